#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvan::devnet {

// Lower-case hex of the bytes.
std::string toHex(const unsigned char *data, std::size_t size);
template <std::size_t N> std::string toHex(const std::array<unsigned char, N> &bytes)
{
    return toHex(bytes.data(), N);
}

// Decodes hex of either case; nullopt for an odd length or a non-hex character.
std::optional<std::vector<unsigned char>> fromHex(std::string_view text);

// True when text is exactly `length` hex characters (lower-case only when asked).
bool isHex(std::string_view text, std::size_t length, bool lowerOnly);

std::string sha256Hex(std::string_view data);
std::array<unsigned char, 32> sha256(const unsigned char *data, std::size_t size);
std::string randomHex(std::size_t bytes);

// Overwrites the characters of a string that held a key or a phrase.
void wipe(std::string &text);

// Initialises libsodium once; throws when it cannot.
void initCrypto();

// An Ed25519 key pair from its 32-byte seed. The seed is what the wallet calls the private key;
// the secret parts are wiped when the object goes away.
class KeyPair {
public:
    static KeyPair fromSeed(const std::array<unsigned char, 32> &seed);
    // nullopt unless seedHex is 64 hex characters.
    static std::optional<KeyPair> fromSeedHex(std::string_view seedHex);
    static KeyPair generate();

    KeyPair(const KeyPair &other);
    KeyPair &operator=(const KeyPair &other);
    ~KeyPair();

    std::string seedHex() const { return toHex(m_seed); }
    std::string addressHex() const { return toHex(m_publicKey); }
    // Hex of the 64-byte detached signature.
    std::string signHex(std::string_view message) const;

private:
    KeyPair() = default;
    std::array<unsigned char, 32> m_seed{};
    std::array<unsigned char, 32> m_publicKey{};
    std::array<unsigned char, 64> m_secretKey{};
};

// Checks a detached Ed25519 signature; false for malformed hex as well.
bool verifySignature(std::string_view addressHex, std::string_view signatureHex,
                     std::string_view message);

} // namespace orvan::devnet

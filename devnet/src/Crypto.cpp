/*
 * Provides hex encoding and decoding, SHA-256 and random bytes through libsodium, and Ed25519 key
 * pairs derived from a 32-byte seed. The KeyPair factories call initCrypto before deriving keys.
 * Seeds and secret keys held in temporary buffers are zeroed with sodium_memzero once used, and
 * the KeyPair destructor zeroes its own. verifySignature checks the exact hex lengths first, which
 * guarantees that the decoding after it succeeds.
 */
#include "Crypto.h"

#include <sodium.h>

#include <stdexcept>

namespace orvan::devnet {

std::string toHex(const unsigned char *data, std::size_t size)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // Writes the high nibble first, so 0x3c becomes "3c".
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0f]);
    }
    return out;
}

static int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::vector<unsigned char>> fromHex(std::string_view text)
{
    // Odd lengths are rejected before any decoding. Empty text yields an empty vector.
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<unsigned char> out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = hexValue(text[2 * i]);
        const int lo = hexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return out;
}

bool isHex(std::string_view text, std::size_t length, bool lowerOnly)
{
    if (text.size() != length)
        return false;
    for (char c : text) {
        const bool lower = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        // Upper-case digits pass only when lowerOnly is false.
        if (!lower && (lowerOnly || !(c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

std::array<unsigned char, 32> sha256(const unsigned char *data, std::size_t size)
{
    std::array<unsigned char, 32> out{};
    crypto_hash_sha256(out.data(), data, size);
    return out;
}

std::string sha256Hex(std::string_view data)
{
    return toHex(sha256(reinterpret_cast<const unsigned char *>(data.data()), data.size()));
}

std::string randomHex(std::size_t bytes)
{
    std::vector<unsigned char> buf(bytes);
    randombytes_buf(buf.data(), buf.size());
    return toHex(buf.data(), buf.size());
}

void wipe(std::string &text)
{
    // clear alone would leave the old characters in the buffer, so they are overwritten first.
    if (!text.empty())
        sodium_memzero(text.data(), text.size());
    text.clear();
}

void initCrypto()
{
    // sodium_init returns 1 when already initialised, so calling this repeatedly is harmless. Only
    // a negative result is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

KeyPair KeyPair::fromSeed(const std::array<unsigned char, 32> &seed)
{
    initCrypto();
    KeyPair pair;
    pair.m_seed = seed;
    // Derives the 32-byte public key and the 64-byte libsodium secret key deterministically from
    // the seed, so the same seed always gives the same address.
    crypto_sign_seed_keypair(pair.m_publicKey.data(), pair.m_secretKey.data(), seed.data());
    return pair;
}

std::optional<KeyPair> KeyPair::fromSeedHex(std::string_view seedHex)
{
    if (!isHex(seedHex, 64, false))
        return std::nullopt;
    auto bytes = fromHex(seedHex);
    std::array<unsigned char, 32> seed{};
    // Cannot be empty here. The isHex check guarantees 64 characters, which decode to exactly 32
    // bytes and fill seed.
    std::copy(bytes->begin(), bytes->end(), seed.begin());
    // The decoded copy holds the private seed, so it is zeroed as soon as it has been copied.
    sodium_memzero(bytes->data(), bytes->size());
    KeyPair pair = fromSeed(seed);
    sodium_memzero(seed.data(), seed.size());
    return pair;
}

KeyPair KeyPair::generate()
{
    initCrypto();
    std::array<unsigned char, 32> seed{};
    randombytes_buf(seed.data(), seed.size());
    KeyPair pair = fromSeed(seed);
    sodium_memzero(seed.data(), seed.size());
    return pair;
}

// Copies duplicate the secret arrays, and each copy zeroes its own arrays in its destructor.
KeyPair::KeyPair(const KeyPair &other) = default;
KeyPair &KeyPair::operator=(const KeyPair &other) = default;

KeyPair::~KeyPair()
{
    sodium_memzero(m_seed.data(), m_seed.size());
    sodium_memzero(m_secretKey.data(), m_secretKey.size());
}

std::string KeyPair::signHex(std::string_view message) const
{
    std::array<unsigned char, crypto_sign_BYTES> sig{};
    // The signature length output is skipped because detached signatures are always
    // crypto_sign_BYTES, which is 64 bytes or 128 hex characters.
    crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char *>(message.data()),
                         message.size(), m_secretKey.data());
    return toHex(sig);
}

bool verifySignature(std::string_view addressHex, std::string_view signatureHex,
                     std::string_view message)
{
    // 64 hex characters are a 32-byte public key and 128 are a 64-byte signature. Passing this
    // check guarantees that both fromHex calls below return values.
    if (!isHex(addressHex, 64, false) || !isHex(signatureHex, 128, false))
        return false;
    initCrypto();
    const auto key = fromHex(addressHex);
    const auto sig = fromHex(signatureHex);
    // libsodium returns 0 only for a valid signature, so any other result reports false.
    return crypto_sign_verify_detached(sig->data(),
                                       reinterpret_cast<const unsigned char *>(message.data()),
                                       message.size(), key->data()) == 0;
}

} // namespace orvan::devnet

/*
 * Converts between raw entropy and BIP39 English mnemonic words in both directions. entropyToWords
 * appends the first SHA-256 byte of the entropy as checksum bits and cuts the resulting bit string
 * into 11-bit word indices. wordsToEntropy looks each word up, packs the indices back into bytes,
 * and compares the trailing checksum bits with a fresh hash of the recovered entropy. Bad entropy
 * sizes throw, while every problem with a phrase is returned as a message.
 */
#include "Bip39.h"

#include "Crypto.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace orvan::devnet {

namespace {

int wordIndex(std::string_view word)
{
    // Built once on first use from the embedded list. It maps each word to its position, so
    // lookups are exact and case-sensitive.
    static const auto index = [] {
        std::unordered_map<std::string_view, int> map;
        for (std::size_t i = 0; i < kBip39English.size(); ++i)
            map.emplace(kBip39English[i], static_cast<int>(i));
        return map;
    }();
    const auto it = index.find(word);
    return it == index.end() ? -1 : it->second;
}

bool bitAt(const std::vector<unsigned char> &bytes, std::size_t bit)
{
    // Bits are read most significant first. Bit 9, for example, is byte 1 shifted right by 6.
    return (bytes[bit / 8] >> (7 - bit % 8)) & 1;
}

} // namespace

std::vector<std::string> entropyToWords(const std::vector<unsigned char> &entropy)
{
    const std::size_t size = entropy.size();
    if (size < 16 || size > 32 || size % 4 != 0)
        throw std::invalid_argument("entropy must be 16 to 32 bytes, a multiple of 4");
    const auto hash = sha256(entropy.data(), size);
    std::vector<unsigned char> bits = entropy;
    // The checksum is size/4 bits, which is at most 8, so one hash byte is enough. Its bits past
    // totalBits are never read.
    bits.push_back(hash[0]); // at most 8 checksum bits are used
    // The total is always a multiple of 11. For example, 16 bytes give 128+4=132 bits (12 words)
    // and 32 bytes give 256+8=264 bits (24 words).
    const std::size_t totalBits = size * 8 + size / 4;

    std::vector<std::string> words;
    for (std::size_t start = 0; start < totalBits; start += 11) {
        int value = 0;
        for (std::size_t b = start; b < start + 11; ++b)
            value = value << 1 | bitAt(bits, b);
        words.emplace_back(kBip39English[value]);
    }
    return words;
}

EntropyResult wordsToEntropy(const std::vector<std::string> &words, std::size_t expectedWords)
{
    const std::size_t count = words.size();
    // An expectedWords of 0 accepts any valid count.
    if (expectedWords > 0 && count != expectedWords)
        return {{}, "the phrase must have exactly " + std::to_string(expectedWords) + " words, not "
                        + std::to_string(count)};
    if (count < 12 || count > 24 || count % 3 != 0)
        return {{}, "the phrase must have 12, 15, 18, 21 or 24 words"};

    const std::size_t totalBits = count * 11;
    // For 12 words: 132 bits, 4 checksum bits, 16 entropy bytes. For 24 words: 264 bits, 8
    // checksum bits, 32 entropy bytes.
    const std::size_t checksumBits = totalBits / 33;
    const std::size_t entropyBytes = (totalBits - checksumBits) / 8;
    // The extra final byte receives the checksum bits, which sit at its top.
    std::vector<unsigned char> bits(entropyBytes + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const int value = wordIndex(words[i]);
        if (value < 0)
            return {{}, "word " + std::to_string(i + 1) + " is not in the BIP39 English list"};
        for (int b = 0; b < 11; ++b) {
            const std::size_t bit = i * 11 + b;
            if ((value >> (10 - b)) & 1)
                bits[bit / 8] |= static_cast<unsigned char>(0x80 >> (bit % 8));
        }
    }
    std::vector<unsigned char> entropy(bits.begin(), bits.begin() + entropyBytes);
    const auto hash = sha256(entropy.data(), entropy.size());
    // Keeps the top checksumBits bits. For example, 4 gives 0xf0 and 8 gives 0xff.
    const unsigned mask = 0xffu << (8 - checksumBits) & 0xffu;
    if ((bits[entropyBytes] & mask) != (hash[0] & mask))
        return {{}, "the phrase's checksum is wrong"};
    return {std::move(entropy), {}};
}

} // namespace orvan::devnet

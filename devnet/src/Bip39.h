#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvan::devnet {

// The BIP39 English list, embedded at build time from data/bip39-english.txt.
extern const std::array<std::string_view, 2048> kBip39English;

// BIP39 words for 16, 20, 24, 28 or 32 bytes of entropy (SHA-256 checksum of ENT/32 bits).
std::vector<std::string> entropyToWords(const std::vector<unsigned char> &entropy);

struct EntropyResult {
    std::vector<unsigned char> entropy; // empty on error
    std::string error;                  // never repeats a word: phrases are secrets
};

// The reverse: words exactly as given (lower-case), count checked when expectedWords > 0.
EntropyResult wordsToEntropy(const std::vector<std::string> &words, std::size_t expectedWords);

} // namespace orvan::devnet

#pragma once

#include <array>
#include <string_view>

namespace orvan::services {

// The BIP39 English list, embedded at build time from data/bip39-english.txt (the devnet's
// copy lives in orvan::devnet, so both link into one binary).
extern const std::array<std::string_view, 2048> kBip39English;

} // namespace orvan::services

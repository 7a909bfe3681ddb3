#pragma once

#include "Options.h"

namespace orvan::devnet {

// Genesis funding of the faucet, enough for millions of airdrops.
inline constexpr double kFaucetFunding = 1e9;

// The devnet until SIGINT/SIGTERM: node servers, key and phrase services. The exit code.
// Expects blockStopSignals() to have run.
int runDevnet(const DevnetOptions &options);

} // namespace orvan::devnet

#pragma once

#include "Options.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orvan::devnet {

struct RewardAccounts {
    std::vector<std::string> addresses; // lower-case, without repeats
    std::string note;                   // why there are none or some were skipped; empty if all fine
};

// The wallet's accounts file: one JSON array of {"publicKey", "privateKey"} objects. Only
// "publicKey" is read; the rest of the text is wiped and never logged.
RewardAccounts readRewardAccounts(const std::filesystem::path &file);

// The mining dashboard's node until SIGINT/SIGTERM: serves /chain (with its query), /chain/tip,
// /nodes and /transactions/new by forwarding to the upstream devnet node, announces the public URL and
// mines reward blocks. The exit code. Expects blockStopSignals() to have run.
int runNode(const NodeOptions &options);

} // namespace orvan::devnet

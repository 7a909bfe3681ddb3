#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvan::devnet {

// Port 5000 belongs to the mining dashboard's node; the devnet's own services never take it.
inline constexpr int kDashboardNodePort = 5000;

// Requests per minute from one source and from all together, as token buckets that hold a
// minute's worth: a burst may take what a minute allows, no more. 0 leaves that side open.
struct RateLimit {
    double perSource = 0;
    double total = 0;
};

// Defaults far above what the wallet and its tests ask, far below what a flood would add.
struct RouteLimits {
    RateLimit mine{60, 240};
    RateLimit accounts{120, 600};
    RateLimit registrations{60, 240}; // counted per new URL
};

// What one server holds at once.
struct ServerLimits {
    std::size_t connections = 512;          // over all client addresses
    std::size_t connectionsPerAddress = 64;
    std::size_t bodyBudget = 8u << 20;      // bytes of request bodies
};

struct DevnetOptions {
    std::string listenAddress = "127.0.0.1";
    std::vector<int> nodePorts{47101, 47102};
    int keyPort = 47201;
    int phrasePort = 47202;
    std::optional<std::filesystem::path> dataDir; // none: a temporary folder, removed at exit
    double airdrop = 100.0;
    ServerLimits server;
    RouteLimits routes;
};

struct NodeOptions {
    std::string publicUrl;
    std::string listenAddress = "127.0.0.1";
    int port = kDashboardNodePort;
    std::string upstream = "http://127.0.0.1:47101";
    std::filesystem::path accounts = "server/accounts.json";
    double miningInterval = 60.0; // seconds
    int difficulty = 4;
    double reward = 1.0;
    ServerLimits server;
};

struct CommandLine {
    enum class Mode { Devnet, Node, Help };
    Mode mode = Mode::Devnet;
    DevnetOptions devnet;
    NodeOptions node;
    std::string error; // non-empty: refuse to start
};

// Arguments after the program name.
CommandLine parseCommandLine(const std::vector<std::string> &args);
std::string usageText();

bool isLoopbackAddress(const std::string &address);
// http://ADDRESS:PORT, with 0.0.0.0 / :: shown as their loopback address.
std::string baseUrl(const std::string &listenAddress, int port);
// True for an http:// or https:// URL with a host and no blanks.
bool isHttpUrl(const std::string &url);

} // namespace orvan::devnet

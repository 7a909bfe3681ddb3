#pragma once

#include "Crypto.h"
#include "Ledger.h"

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace orvan::devnet {

// Entries the node list holds at most, the devnet's own included. The earliest stay: a flood
// of announcements cannot push the devnet's own nodes out or grow the /nodes answer for good.
inline constexpr std::size_t kMaxRegisteredNodes = 64;

// The node URLs that /nodes lists: the devnet's own first, then announced ones.
class NodeRegistry {
public:
    enum class Added { New, Known, Full };
    Added add(const std::string &url);
    std::vector<std::string> list() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_urls;
};

// Bytes of request line and headers a request may take beside its body.
inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// Request bodies deeper than this are refused before parsing.
inline constexpr int kMaxBodyDepth = 32;
// Worker threads per server, at most: one per open connection.
inline constexpr std::size_t kMaxServerThreads = 1024;
// A connection's whole life, however busy: a trickling or ever-asking client cannot keep its
// worker for good.
inline constexpr std::chrono::milliseconds kConnectionDeadline{30000};
// Open connections per client address: one client cannot take all the workers.
inline constexpr std::size_t kMaxConnectionsPerAddress = 64;

// False when `text` opens more than maxDepth arrays or objects at once (strings skipped).
bool nestingWithin(std::string_view text, int maxDepth);

// JSON bodies for 404s and uncaught exceptions, a 1 MiB body limit.
void installCommonHandlers(httplib::Server &server);

// GET /chain (whole, or the tail after a block the client names), GET /chain/tip, GET /nodes,
// POST /transactions/new, POST /nodes/register, GET and POST /mine. `clock` is the time new
// transfers are held to (the fuzzer's seeds were signed at a fixed one).
void installNodeRoutes(httplib::Server &server, Ledger &ledger, NodeRegistry &registry,
                       double (*clock)() = nowSeconds);
// GET /create_account (with the airdrop from `faucet` when airdrop > 0), POST /sign_transaction.
void installKeyRoutes(httplib::Server &server, Ledger &ledger, const KeyPair &faucet,
                      double airdrop);
// POST /private_key_to_mnemonic, POST /mnemonic_to_private_key.
void installPhraseRoutes(httplib::Server &server);

void replyJson(httplib::Response &res, int status, const nlohmann::ordered_json &body);
void replyError(httplib::Response &res, int status, const std::string &message);

struct ConnectionLimits {
    std::chrono::milliseconds deadline = kConnectionDeadline;
    std::size_t perAddress = kMaxConnectionsPerAddress;
};

// httplib's server with ConnectionLimits on every accepted connection. Its own keep-alive loop
// replaces httplib's: every wait, read and write ends by the connection's deadline.
class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(ConnectionLimits limits = {}) : m_limits(limits) {}

private:
    bool process_and_close_socket(socket_t sock) override;
    bool serve(socket_t sock, std::chrono::steady_clock::time_point deadline);
    bool admit(const std::string &address);
    void release(const std::string &address);

    const ConnectionLimits m_limits;
    std::mutex m_mutex;
    std::unordered_map<std::string, std::size_t> m_open; // by peer address
};

// One httplib server on its own thread.
class ServerThread {
public:
    explicit ServerThread(std::unique_ptr<httplib::Server> server);
    ~ServerThread();
    // Binds (port 0: a free one) and serves; the real port, or -1 when the bind failed.
    int start(const std::string &address, int port);
    void stop();
    httplib::Server &server() { return *m_server; }

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
};

// SIGINT and SIGTERM: block them before any thread starts, then wait for one in main.
void blockStopSignals();
int waitForStopSignal();

} // namespace orvan::devnet

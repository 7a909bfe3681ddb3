#pragma once

#include "Crypto.h"
#include "Ledger.h"
#include "Options.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace orvan::devnet {

// Entries the node list holds at most, the devnet's own included. Only nodes that answered
// GET /chain/tip with a tip of this chain get in, so unverified URLs never take a place.
inline constexpr std::size_t kMaxRegisteredNodes = 64;
// Candidates waiting for their check, in all and from one source: a flood from one address
// fills its own share, and the queue drains as the checks fail.
inline constexpr std::size_t kMaxPendingNodes = 256;
inline constexpr std::size_t kMaxPendingNodesPerSource = 32;
// A listed node not seen answering for this long is dropped; it is asked again hourly.
inline constexpr double kNodeExpirySeconds = 24 * 3600.0;
inline constexpr double kNodeRecheckSeconds = 3600.0;

// Seconds on a clock that only moves forward; rate windows and expiry are measured on it.
double monotonicSeconds();

// The node URLs that /nodes lists: the devnet's own first, then announced ones, each listed
// only after its check passed.
class NodeRegistry {
public:
    // True when the node at `url` answered GET /chain/tip with a tip of this chain.
    using Probe = std::function<bool(const std::string &url)>;
    using Clock = std::function<double()>;
    explicit NodeRegistry(Probe probe = {}, Clock clock = monotonicSeconds);
    ~NodeRegistry();

    // One of the devnet's own nodes: listed at once, never dropped.
    void addOwn(const std::string &url);
    enum class Added { Known, Pending, ListFull, QueueFull };
    // A candidate from `source` (the client's address): queued for its check unless it is
    // listed (Known) or queued already (Pending).
    Added propose(const std::string &url, const std::string &source);
    std::vector<std::string> list() const;
    // Listed or queued: proposing it again changes nothing.
    bool knows(const std::string &url) const;

    // Checks every queued candidate and every listed node due for a check, drops listed ones
    // not seen answering for kNodeExpirySeconds. The checker thread calls it; tests too.
    void checkDue();
    // A thread that runs checkDue() whenever candidates wait, and every minute.
    void startChecker();
    void stopChecker();

private:
    bool stopping() const;

    struct Listed {
        std::string url;
        bool own = false;
        double lastSeen = 0;
        double lastAsked = 0;
    };
    struct Candidate {
        std::string url;
        std::string source;
    };

    const Probe m_probe;
    const Clock m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Listed> m_listed;
    std::deque<Candidate> m_pending;
    std::thread m_checker;
    bool m_stop = false;
};

// The check a candidate node passes: GET url/chain/tip answers {"length","hash"} naming a block
// of `ledger`.
NodeRegistry::Probe tipProbe(const Ledger &ledger);

class RateLimiter {
public:
    using Clock = std::function<double()>;
    explicit RateLimiter(RateLimit limit = {}, Clock clock = monotonicSeconds);
    // 0 when `source` may go on (one request counted), else the whole seconds to wait.
    int take(const std::string &source);

private:
    struct Bucket {
        double tokens;
        double at;
    };
    bool refill(Bucket &bucket, double capacity, double now) const;

    const RateLimit m_limit;
    const Clock m_clock;
    std::mutex m_mutex;
    Bucket m_total;
    std::unordered_map<std::string, Bucket> m_sources;
};

// The limited routes of one devnet, shared by its servers.
class RouteLimiters {
public:
    explicit RouteLimiters(const RouteLimits &limits = {},
                           const RateLimiter::Clock &clock = monotonicSeconds)
        : mine(limits.mine, clock), accounts(limits.accounts, clock),
          registrations(limits.registrations, clock)
    {
    }
    RateLimiter mine;
    RateLimiter accounts;
    RateLimiter registrations;
};

// Answers 429 with Retry-After when `limiter` refuses the client of `req`: false then.
bool withinRate(RateLimiter &limiter, const httplib::Request &req, httplib::Response &res);

// Bytes of request line and headers a request may take beside its body.
inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// Request bodies deeper than this are refused before parsing.
inline constexpr int kMaxBodyDepth = 32;
// Arrays, objects and commas a body may hold: the largest honest one (a mined block's 100
// reward addresses) has about 110. Counted as the bytes arrive, before any document exists.
inline constexpr std::size_t kMaxBodyElements = 1024;
// One request's body: every route takes a few KiB at most.
inline constexpr std::size_t kMaxBodyBytes = 64 * 1024;
// Bytes of bodies one server holds at once, over all its connections.
inline constexpr std::size_t kBodyBudget = ServerLimits{}.bodyBudget;
// Worker threads per server, at most: one per open connection.
inline constexpr std::size_t kMaxServerThreads = 1024;
// A connection's whole life, however busy: a trickling or ever-asking client cannot keep its
// worker for good.
inline constexpr std::chrono::milliseconds kConnectionDeadline{30000};
// Open connections per client address: one client cannot take all the workers.
inline constexpr std::size_t kMaxConnectionsPerAddress = ServerLimits{}.connectionsPerAddress;
// Open connections per server over all addresses: behind a tunnel every client has the same
// address, so this bound is the one that holds there.
inline constexpr std::size_t kMaxConnections = ServerLimits{}.connections;

// Nesting and element count of a JSON text, fed as its bytes arrive (strings skipped).
class BodyScanner {
public:
    enum class Fault { None, TooDeep, TooManyElements };
    explicit BodyScanner(int maxDepth = kMaxBodyDepth, std::size_t maxElements = kMaxBodyElements)
        : m_maxDepth(maxDepth), m_maxElements(maxElements)
    {
    }
    // False from the first byte that passes a bound; fault() says which.
    bool feed(std::string_view bytes);
    Fault fault() const { return m_fault; }

private:
    const int m_maxDepth;
    const std::size_t m_maxElements;
    int m_depth = 0;
    std::size_t m_elements = 0;
    bool m_inString = false;
    bool m_escaped = false;
    Fault m_fault = Fault::None;
};

// False when `text` opens more than maxDepth arrays or objects at once (strings skipped).
bool nestingWithin(std::string_view text, int maxDepth);

// JSON bodies for 404s and uncaught exceptions; bodies up to maxBody bytes, not compressed.
// On a GuardedServer a body is also scanned as it arrives and counted against the server's
// budget.
void installCommonHandlers(httplib::Server &server, std::size_t maxBody = kMaxBodyBytes);

// GET /chain (whole, or the tail after a block the client names), GET /chain/tip, GET /nodes,
// POST /transactions/new, POST /nodes/register, GET and POST /mine. `clock` is the time new
// transfers are held to (the fuzzer's seeds were signed at a fixed one).
// `limits`: none, no rate limits.
void installNodeRoutes(httplib::Server &server, Ledger &ledger, NodeRegistry &registry,
                       double (*clock)() = nowSeconds, RouteLimiters *limits = nullptr);
// GET /create_account (with the airdrop from `faucet` when airdrop > 0), POST /sign_transaction.
void installKeyRoutes(httplib::Server &server, Ledger &ledger, const KeyPair &faucet,
                      double airdrop, RouteLimiters *limits = nullptr);
// POST /private_key_to_mnemonic, POST /mnemonic_to_private_key.
void installPhraseRoutes(httplib::Server &server);

// 200 with the snapshot as the body, streamed from its shared parts.
void serveSnapshot(httplib::Response &res, std::shared_ptr<const Ledger::ChainSnapshot> snapshot);

void replyJson(httplib::Response &res, int status, const nlohmann::ordered_json &body);
void replyError(httplib::Response &res, int status, const std::string &message);

struct ConnectionLimits {
    std::chrono::milliseconds deadline = kConnectionDeadline;
    std::size_t perAddress = kMaxConnectionsPerAddress;
    std::size_t total = kMaxConnections;
    std::size_t bodyBudget = kBodyBudget;
};

inline ConnectionLimits connectionLimits(const ServerLimits &limits)
{
    return {kConnectionDeadline, limits.connectionsPerAddress, limits.connections, limits.bodyBudget};
}

// httplib's server with ConnectionLimits on every accepted connection. Its own keep-alive loop
// replaces httplib's: every wait, read and write ends by the connection's deadline.
class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(ConnectionLimits limits = {}) : m_limits(limits) {}

    // Bytes of request bodies held now (reserved when a request's headers are in).
    std::size_t bodyBytesHeld() const { return m_bodyBytes; }

private:
    friend struct RequestGuard;
    bool process_and_close_socket(socket_t sock) override;
    bool serve(socket_t sock, std::chrono::steady_clock::time_point deadline, bool &refusedBody);
    void lingerAfterRefusal(socket_t sock, std::chrono::steady_clock::time_point deadline);
    bool admit(const std::string &address);
    void release(const std::string &address);

    const ConnectionLimits m_limits;
    std::mutex m_mutex;
    std::unordered_map<std::string, std::size_t> m_open; // by peer address
    std::size_t m_openTotal = 0;
    std::atomic<std::size_t> m_bodyBytes{0};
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

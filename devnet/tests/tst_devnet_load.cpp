// The real orvan-devnet under load on loopback: slow and idle clients, and a bounded burst of
// valid, replayed and overspending transactions. Figures are printed, never asserted. Also the
// connection limits of one node server in this process.

#include "DevnetProcess.h"
#include "Ledger.h"
#include "Services.h"
#include "TestHttp.h"
#include "Transaction.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <mutex>
#include <thread>

#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace orvan::testing;
using orvan::devnet::KeyPair;
using Json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

// A connection to 127.0.0.1 from the loopback address `from` (any 127.x.y.z works on Linux),
// reads timing out after 10 s.
int connectLoopback(int port, const char *from = "127.0.0.1")
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // Any 127.x.y.z source works on Linux loopback, so each address stands for a separate client
    // to the server's per-address limit.
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &source.sin_addr);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Failure of bind or connect closes the socket and returns -1.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source) == 0
        && ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
        return fd;
    ::close(fd);
    return -1;
}

// One request on an open connection: the answer's status line and headers, or empty when the
// connection was closed or stayed silent.
std::string exchange(int fd, const std::string &request)
{
    // A short send counts as failure; the requests here are small enough to go out in one call.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
        return {};
    std::string in;
    char buf[4096];
    std::size_t headEnd;
    // An empty result means the peer closed or stayed silent past the 10 s receive timeout before
    // the head was complete.
    while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return {};
        in.append(buf, static_cast<std::size_t>(n));
    }
    // Keeps the status line and headers through the last header's CRLF, leaving out the blank
    // line.
    std::string head = in.substr(0, headEnd + 2);
    // The lower-cased copy has the same length, so an offset found in it indexes the original head
    // too.
    std::string lower = head;
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The body is read off too, so that the next answer starts clean.
    const std::size_t at = lower.find("content-length:");
    // 15 is the length of "content-length:"; stoul skips the spaces after it, so "Content-Length:
    // 42" gives 42.
    std::size_t left = at == std::string::npos ? 0 : std::stoul(head.substr(at + 15));
    // Subtracts the body bytes that came in with the head; min keeps this from going below zero
    // when more arrived.
    left -= std::min(left, in.size() - headEnd - 4);
    while (left > 0) {
        // Reads no more than what is left, so bytes of a following answer stay in the socket.
        const ssize_t n = ::recv(fd, buf, std::min(sizeof buf, left), 0);
        if (n <= 0)
            return {};
        left -= static_cast<std::size_t>(n);
    }
    return head;
}

// True once the peer has closed the connection (anything it sent before is skipped).
bool closedByPeer(int fd)
{
    char buf[4096];
    for (;;) {
        // A zero timeout makes this a check, not a wait: nothing readable now means not closed.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            return false;
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        // A zero-byte read is an orderly close; an error other than would-block or interruption,
        // such as a reset, counts as closed too.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return true;
        if (n < 0)
            return false;
    }
}

// A node server in this process, on a free loopback port, with the limits given.
class LocalNode {
public:
    // A single node server with its own ledger and registry; the keep-alive timeout is set before
    // the routes are installed and the thread started.
    LocalNode(orvan::devnet::ConnectionLimits limits, time_t keepAliveSeconds)
    {
        m_ledger.open(KeyPair::generate().addressHex(), 100.0);
        auto server = std::make_unique<orvan::devnet::GuardedServer>(limits);
        orvan::devnet::installCommonHandlers(*server);
        server->set_keep_alive_timeout(keepAliveSeconds);
        orvan::devnet::installNodeRoutes(*server, m_ledger, m_registry);
        m_server = std::make_unique<orvan::devnet::ServerThread>(std::move(server));
        // Port 0 picks a free port; tests check port() is positive.
        m_port = m_server->start("127.0.0.1", 0);
    }

    int port() const { return m_port; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    orvan::devnet::Ledger m_ledger{std::filesystem::path()};
    orvan::devnet::NodeRegistry m_registry;
    std::unique_ptr<orvan::devnet::ServerThread> m_server; // after what it serves: stops first
    int m_port = -1;
};

// Collected latencies and the wall time of one run, for report.
struct Stats {
    std::vector<double> latenciesMs;
    double seconds = 0;
};

// Takes the values by copy, sorts and picks a rounded rank: for 100 values and p 95, 0.95 × 99 +
// 0.5 = 94.55 gives index 94. Empty input gives 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(rank, values.size() - 1)];
}

void report(const char *what, const Stats &stats)
{
    // The rate divides by at least 1e-9 s so a zero duration cannot divide by zero.
    qInfo("%s: %zu requests in %.3f s, %.0f/s; latency p50 %.2f ms, p95 %.2f ms, p99 %.2f ms", what,
          stats.latenciesMs.size(), stats.seconds,
          static_cast<double>(stats.latenciesMs.size()) / std::max(stats.seconds, 1e-9),
          percentile(stats.latenciesMs, 50), percentile(stats.latenciesMs, 95),
          percentile(stats.latenciesMs, 99));
}

// One keep-alive connection per caller, as a wallet would hold it.
std::unique_ptr<httplib::Client> client(const QString &baseUrl)
{
    // Each caller makes its own client, so threads never share one connection.
    auto c = std::make_unique<httplib::Client>(baseUrl.toStdString());
    c->set_connection_timeout(10);
    c->set_read_timeout(60);
    c->set_keep_alive(true);
    c->set_tcp_nodelay(true); // else its header and body writes meet a delayed ACK
    return c;
}

} // namespace

// One devnet process, started once in initTestCase, serves the tests that use m_devnet; the
// local-node tests and the SIGKILL test start their own.
class TestDevnetLoad : public QObject {
    Q_OBJECT

    DevnetProcess m_devnet;

    // An empty key marks an account that could not be created; callers check it with QVERIFY.
    struct Funded {
        std::optional<KeyPair> key;
        std::string address;
    };

    // Asks the key service for a new account; any status but 200 gives an empty Funded, and a
    // missing field falls back to an empty string.
    Funded createAccount()
    {
        const HttpReply reply = httpGet(m_devnet.keyServiceUrl(), "/create_account");
        if (reply.status != 200)
            return {};
        return {KeyPair::fromSeedHex(reply.json.value("private_key", "")),
                reply.json.value("public_address", "")};
    }

private slots:
    // Every later test relies on this start; a failure reports the process's own error text.
    void initTestCase() { QVERIFY2(m_devnet.start(), qPrintable(m_devnet.errorString())); }

    void slowClientsDoNotStopAPort_data()
    {
        QTest::addColumn<int>("idle");
        QTest::addColumn<int>("trickling");
        QTest::newRow("64 idle") << 64 << 0;
        QTest::newRow("8 trickling") << 0 << 8;
        QTest::newRow("256 idle and 64 trickling") << 256 << 64;
    }

    void slowClientsDoNotStopAPort()
    {
        QFETCH(int, idle);
        QFETCH(int, trickling);
        // Only node 0 gets the slow clients; node 1 is asked afterwards for comparison.
        const int port = QUrl(m_devnet.nodeUrl(0)).port();
        // Many clients, as many addresses: the server bounds each address's connections, and
        // these are spread below that bound over 127.0.0.2 to 127.0.0.17.
        int opened = 0;
        // Client n comes from 127.0.0.(2 + n % 16): 256 idle and 64 trickling make 320, 20 per
        // address.
        const auto nextClient = [&opened, port] {
            const std::string from = "127.0.0." + std::to_string(2 + opened++ % 16);
            return connectLoopback(port, from.c_str());
        };
        std::vector<int> idleFds;
        for (int i = 0; i < idle; ++i)
            if (const int fd = nextClient(); fd >= 0)
                idleFds.push_back(fd);
        std::vector<int> slowFds;
        for (int i = 0; i < trickling; ++i)
            if (const int fd = nextClient(); fd >= 0) {
                // An unfinished header line, so the request never completes while bytes keep
                // trickling in.
                const char head[] = "GET /chain HTTP/1.1\r\nHost: x\r\nX-Slow: ";
                ::send(fd, head, sizeof head - 1, MSG_NOSIGNAL);
                slowFds.push_back(fd);
            }
        QCOMPARE(idleFds.size(), static_cast<std::size_t>(idle));
        QCOMPARE(slowFds.size(), static_cast<std::size_t>(trickling));
        std::atomic<bool> done{false};
        // One byte per slow connection about every second; the sleep is cut into 100 ms steps so
        // done is seen quickly.
        std::thread trickle([&] {
            while (!done) {
                for (int fd : slowFds)
                    ::send(fd, "a", 1, MSG_NOSIGNAL);
                for (int i = 0; i < 10 && !done; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        // The idle and slow connections are all open and busy while this one asks.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Timed for the printed figure only; nothing asserts it.
        const auto asked = std::chrono::steady_clock::now();
        const HttpReply reply = httpGet(m_devnet.nodeUrl(0), "/chain");
        qInfo("GET /chain beside %d idle and %d trickling connections: %.2f ms", idle, trickling,
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count());
        const HttpReply other = httpGet(m_devnet.nodeUrl(1), "/chain");
        // The trickle thread is stopped before the descriptors close, so it never sends on a
        // closed or reused descriptor.
        done = true;
        trickle.join();
        for (int fd : idleFds)
            ::close(fd);
        for (int fd : slowFds)
            ::close(fd);
        QCOMPARE(reply.status, 200);
        // Node 0's answer must match node 1's chain, not merely succeed.
        QCOMPARE(reply.text, other.text);
    }

    void connectionDeadline_data()
    {
        QTest::addColumn<bool>("trickle");
        QTest::newRow("request trickled a byte per 500 ms") << true;
        QTest::newRow("keep-alive requests every 200 ms") << false;
    }

    void connectionDeadline()
    {
        QFETCH(bool, trickle);
        constexpr auto deadline = 3s;
        // Keep-alive 2 s: from 1 s before the deadline on, an answer says "Connection: close".
        LocalNode node({deadline, orvan::devnet::kMaxConnectionsPerAddress}, 2);
        QVERIFY(node.port() > 0);
        const auto start = std::chrono::steady_clock::now();
        const int fd = connectLoopback(node.port());
        QVERIFY(fd >= 0);
        // The trickling client leaves a header line open that is never finished.
        if (trickle) {
            const std::string head = "GET /chain HTTP/1.1\r\nHost: x\r\nX-Slow: ";
            QVERIFY(::send(fd, head.data(), head.size(), MSG_NOSIGNAL) > 0);
        }
        const std::string request = "GET /nodes HTTP/1.1\r\nHost: x\r\n\r\n";
        int answers = 0;
        std::string lastAnswer;
        int othersServed = 0;
        int othersAsked = 0;
        bool closed = false;
        // Without the deadline neither client would be cut off before this bound.
        while (!closed && std::chrono::steady_clock::now() - start < 12s) {
            if (trickle) {
                // A byte every 500 ms keeps the connection from ever looking idle; only the
                // deadline can end it.
                std::this_thread::sleep_for(500ms);
                ::send(fd, "a", 1, MSG_NOSIGNAL);
                closed = closedByPeer(fd);
            } else {
                std::this_thread::sleep_for(200ms);
                // A full request every 200 ms on the same connection; an empty answer means the
                // server closed it.
                const std::string answer = exchange(fd, request);
                closed = answer.empty();
                if (!closed) {
                    ++answers;
                    lastAnswer = answer;
                }
            }
            // Each round a separate client asks for the chain on a fresh connection, and every one
            // must be served while the long connection lives.
            ++othersAsked;
            othersServed += httpGet(node.url(), "/chain").status == 200;
        }
        const auto lived = std::chrono::steady_clock::now() - start;
        ::close(fd);
        QVERIFY2(closed, "the server kept the connection past its deadline");
        QCOMPARE(othersServed, othersAsked);
        if (trickle) {
            // The trickled connection must not be cut before the 3 s deadline.
            QVERIFY(lived >= deadline);
        } else {
            QVERIFY(answers >= 2); // kept alive until then
            // The last answer before the close carried Connection: close.
            QVERIFY2(lastAnswer.find("Connection: close\r\n") != std::string::npos, lastAnswer.c_str());
        }
        qInfo("closed after %.2f s, %d answer(s) on it, %d GET /chain beside it",
              std::chrono::duration<double>(lived).count(), answers, othersServed);
    }

    void connectionsPerAddressAreBounded()
    {
        // LocalNode gets a 120 s deadline and this per-address bound, with 30 s keep-alive.
        constexpr std::size_t bound = 4;
        LocalNode node({120s, bound}, 30);
        QVERIFY(node.port() > 0);
        const std::string request = "GET /nodes HTTP/1.1\r\nHost: x\r\n\r\n";
        std::vector<int> held;
        // One answer each, so that all are counted before the one too many comes.
        for (std::size_t i = 0; i < bound; ++i) {
            held.push_back(connectLoopback(node.port()));
            QVERIFY(held.back() >= 0);
            QVERIFY(exchange(held.back(), request).rfind("HTTP/1.1 200 ", 0) == 0);
        }

        // A fifth connection from the same 127.0.0.1.
        const int extra = connectLoopback(node.port());
        QVERIFY(extra >= 0);
        ::send(extra, request.data(), request.size(), MSG_NOSIGNAL);
        char c;
        // Cleared so that the errno read next is the one recv set.
        errno = 0;
        // With the 10 s receive timeout, a connection left open but silent makes recv fail with
        // EAGAIN or EWOULDBLOCK; a close gives 0 or another error.
        const ssize_t n = ::recv(extra, &c, 1, 0);
        const int recvError = errno;
        ::close(extra);
        QVERIFY(n <= 0);
        QVERIFY2(n == 0 || (recvError != EAGAIN && recvError != EWOULDBLOCK),
                 "the connection beyond the bound was left open");

        // Another address has its own count; the held connections still answer.
        const int elsewhere = connectLoopback(node.port(), "127.0.0.2");
        QVERIFY(elsewhere >= 0);
        QVERIFY(exchange(elsewhere, request).rfind("HTTP/1.1 200 ", 0) == 0);
        ::close(elsewhere);
        for (const int fd : held)
            QVERIFY(exchange(fd, request).rfind("HTTP/1.1 200 ", 0) == 0);

        for (const int fd : held)
            ::close(fd);
        // The server counts a connection off when it sees the close: retried until then.
        bool served = false;
        // Retried every 50 ms for up to 10 s until a new connection from the same address is
        // served.
        for (const auto until = std::chrono::steady_clock::now() + 10s;
             !served && std::chrono::steady_clock::now() < until;) {
            const int fd = connectLoopback(node.port());
            served = fd >= 0 && exchange(fd, request).rfind("HTTP/1.1 200 ", 0) == 0;
            if (fd >= 0)
                ::close(fd);
            if (!served)
                std::this_thread::sleep_for(50ms);
        }
        QVERIFY(served);
    }

    void endlessHeaderLineIsCut()
    {
        // Deadline 120 s and bound 64, so neither limit ends this connection first.
        LocalNode node({120s, 64}, 30);
        QVERIFY(node.port() > 0);
        const int fd = connectLoopback(node.port());
        QVERIFY(fd >= 0);
        // A header line that is begun but never ends.
        const std::string start = "GET /chain HTTP/1.1\r\nX-Long: ";
        QCOMPARE(::send(fd, start.data(), start.size(), MSG_NOSIGNAL), static_cast<ssize_t>(start.size()));
        // Far more than a request may take: the server hangs up long before it has read it all.
        const std::string chunk(64 * 1024, 'a');
        std::size_t sent = 0;
        // Up to 32 MiB in 64 KiB chunks; MSG_NOSIGNAL turns the send on a closed connection into
        // an error, ending the loop, instead of SIGPIPE.
        while (sent < 32u * 1024 * 1024) {
            const ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        ::close(fd);
        // sent counts what the kernel accepted, buffered bytes included, so the bound is 16 MiB.
        QVERIFY2(sent < 16u * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes of one header line taken").arg(sent)));
    }

    void transactionsUnderLoad()
    {
        // Sequential: one sender, one reused connection.
        const Funded payer = createAccount();
        // An account that failed to come from the key service ends the test here.
        QVERIFY(payer.key);
        // A fresh address receives every transfer in this test.
        const std::string sink = KeyPair::generate().addressHex();
        constexpr int kSequential = 100;
        std::set<std::string> accepted;
        Stats sequential;
        {
            auto c = client(m_devnet.nodeUrl(0));
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kSequential; ++i) {
                // 100 transfers of 0.5 each, 50.0 in all, each one signed just before it is sent.
                const auto tx = orvan::devnet::signTransaction(*payer.key, sink, 0.5);
                const auto t0 = std::chrono::steady_clock::now();
                const auto result = c->Post("/transactions/new", orvan::devnet::toJson(tx).dump(),
                                            "application/json");
                sequential.latenciesMs.push_back(std::chrono::duration<double, std::milli>(
                    std::chrono::steady_clock::now() - t0).count());
                QVERIFY(result);
                QCOMPARE(result->status, 201);
                // Accepted ids from both phases are checked against the chain at the end.
                accepted.insert(tx.transactionId);
            }
            sequential.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }

        // Concurrent: two threads per account race to spend 16 x 10.0 of its 100.0; each
        // accepted transfer is replayed on the other port.
        constexpr int kAccounts = 8;
        // 8 accounts × 2 threads × 8 tries makes 128 attempts; each account tries 16 × 10.0 =
        // 160.0 against 100.0.
        constexpr int kThreadsPerAccount = 2;
        constexpr int kTriesPerThread = 8;
        std::vector<Funded> accounts;
        for (int i = 0; i < kAccounts; ++i) {
            accounts.push_back(createAccount());
            QVERIFY(accounts.back().key);
        }
        std::mutex mutex;
        Stats concurrent;
        std::map<std::string, int> acceptedPerAccount;
        int replaysAccepted = 0;
        int otherStatuses = 0;
        std::vector<std::thread> threads;
        const auto start = std::chrono::steady_clock::now();
        for (int a = 0; a < kAccounts; ++a)
            for (int t = 0; t < kThreadsPerAccount; ++t)
                threads.emplace_back([&, a, t] {
                    // Thread t = 0 sends to node 0 and replays on node 1, t = 1 the reverse, so an
                    // account's two threads race on different nodes.
                    auto mine = client(m_devnet.nodeUrl(t % 2));
                    auto other = client(m_devnet.nodeUrl(1 - t % 2));
                    for (int i = 0; i < kTriesPerThread; ++i) {
                        const auto tx = orvan::devnet::signTransaction(*accounts[a].key, sink, 10.0);
                        const std::string body = orvan::devnet::toJson(tx).dump();
                        const auto t0 = std::chrono::steady_clock::now();
                        const auto result = mine->Post("/transactions/new", body, "application/json");
                        const double ms = std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - t0).count();
                        const int status = result ? result->status : 0;
                        int replayStatus = 0;
                        // Only an accepted transfer is replayed, on the other node, where it must
                        // be refused with 400.
                        if (status == 201) {
                            const auto replay = other->Post("/transactions/new", body, "application/json");
                            replayStatus = replay ? replay->status : 0;
                        }
                        // One mutex guards the stats, the counters and the accepted set shared by
                        // all threads.
                        std::lock_guard lock(mutex);
                        concurrent.latenciesMs.push_back(ms);
                        if (status == 201) {
                            accepted.insert(tx.transactionId);
                            ++acceptedPerAccount[accounts[a].address];
                            // Any replay answer but 400, a missing answer (0) included, counts as
                            // a replay accepted.
                            if (replayStatus != 400)
                                ++replaysAccepted;
                        } else if (status != 400) {
                            ++otherStatuses;
                        }
                    }
                });
        for (auto &thread : threads)
            thread.join();
        concurrent.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        report("sequential transfers", sequential);
        report("concurrent transfers (valid and overspending)", concurrent);

        QCOMPARE(otherStatuses, 0);
        QCOMPARE(replaysAccepted, 0);
        for (const auto &account : accounts)
            QCOMPARE(acceptedPerAccount[account.address], 10); // exactly what 100.0 covers

        const HttpReply chain = httpGet(m_devnet.nodeUrl(0), "/chain");
        QCOMPARE(chain.status, 200);
        // Both nodes must return the same chain text.
        QCOMPARE(httpGet(m_devnet.nodeUrl(1), "/chain").text, chain.text);
        std::map<std::string, int> seen;
        std::map<std::string, double> balances;
        // Balances start at zero and are replayed in chain order: a recipient is credited and a
        // non-coinbase sender debited, which must never go below zero.
        for (const auto &block : chain.json["chain"])
            for (const auto &entry : block["transactions"]) {
                const Json &tx = entry["transaction"];
                ++seen[tx["transaction_id"].get<std::string>()];
                const double amount = tx["amount"].get<double>();
                balances[tx["recipient"].get<std::string>()] += amount;
                if (tx["sender"] != orvan::devnet::kCoinbaseSender) {
                    double &left = balances[tx["sender"].get<std::string>()];
                    left -= amount;
                    QVERIFY(left >= 0);
                }
            }
        // Every accepted transfer is in the chain exactly once.
        for (const auto &id : accepted)
            QCOMPARE(seen[id], 1);
        // No transaction id appears twice anywhere in the chain.
        for (const auto &[id, count] : seen)
            QCOMPARE(count, 1);
    }

    void acknowledgedTransfersSurviveSigkill()
    {
        QTemporaryDir dir;
        // A devnet of its own, given the temporary directory, which lasts through the kill and the
        // restart below.
        DevnetProcess devnet({{}, dir.path(), {}, 60000});
        QVERIFY2(devnet.start(), qPrintable(devnet.errorString()));
        const HttpReply account = httpGet(devnet.keyServiceUrl(), "/create_account");
        QCOMPARE(account.status, 200);
        const auto key = KeyPair::fromSeedHex(account.json.value("private_key", ""));
        QVERIFY(key);
        const std::string sink = KeyPair::generate().addressHex();
        std::mutex mutex;
        std::vector<std::string> acknowledged;
        std::atomic<bool> killed{false};
        std::vector<std::thread> threads;
        // Four writers alternate between the two nodes, each sending up to 200 transfers of 0.01.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                auto c = client(devnet.nodeUrl(t % 2));
                for (int i = 0; i < 200 && !killed; ++i) {
                    const auto tx = orvan::devnet::signTransaction(*key, sink, 0.01);
                    const auto result = c->Post("/transactions/new", orvan::devnet::toJson(tx).dump(),
                                                "application/json");
                    // Only transfers answered 201 count as acknowledged.
                    if (result && result->status == 201) {
                        std::lock_guard lock(mutex);
                        acknowledged.push_back(tx.transactionId);
                    }
                }
            });
        // Killed while the writers are busy.
        for (int i = 0; i < 200; ++i) {
            {
                // Waits, up to about 2 s, until 40 acknowledgements have come in.
                std::lock_guard lock(mutex);
                if (acknowledged.size() >= 40)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The process is killed before the flag is set, so the writers are still sending when it
        // dies.
        devnet.killNow();
        killed = true;
        for (auto &thread : threads)
            thread.join();
        QVERIFY(!acknowledged.empty());

        // The same object starts again, over what the killed process left behind.
        QVERIFY2(devnet.start(), qPrintable(devnet.errorString()));
        const HttpReply chain = httpGet(devnet.nodeUrl(0), "/chain");
        QCOMPARE(chain.status, 200);
        std::set<std::string> ids;
        for (const auto &block : chain.json["chain"])
            for (const auto &entry : block["transactions"])
                ids.insert(entry["transaction"]["transaction_id"].get<std::string>());
        // Each transfer acknowledged before the kill must be in the chain after the restart.
        for (const auto &id : acknowledged)
            QVERIFY(ids.count(id) == 1);
        qInfo("%zu acknowledged transfers before SIGKILL, all in the chain after restart",
              acknowledged.size());
        QVERIFY(devnet.stop());
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestDevnetLoad)
#include "tst_devnet_load.moc"

// The limits of the devnet's servers, one row per limit: the request past it is refused, and
// honest use goes on. Real servers on loopback in this process; rate windows and expiry run on
// a clock the test moves.

#include "Ledger.h"
#include "Services.h"
#include "Transaction.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include <QtTest>

using orvan::devnet::KeyPair;
using Json = nlohmann::json;
namespace devnet = orvan::devnet;

namespace {

// A connection to 127.0.0.1 from the loopback address `from`.
int connectFrom(int port, const std::string &from)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    // Reads give up after 10 s, so a server that never answers makes recv fail and ends the read
    // loops instead of hanging the test.
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // Binding to a chosen loopback source before connecting makes each 127.0.0.x look like a
    // separate client to the per-address limits; the zero port lets the kernel pick one.
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &source.sin_addr);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed bind or connect closes the socket and yields -1, which callers treat as no
    // connection.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source) == 0
        && ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
        return fd;
    ::close(fd);
    return -1;
}

// A parsed raw HTTP answer, read by hand so that refusals, closes and headers such as Retry-After
// can be checked exactly as the server sent them.
struct Answer {
    int status = 0; // 0: closed without an answer
    // Lower-cased on parsing, so lookups such as "retry-after" hold whatever case the server used.
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

// One request on an open connection and its answer.
Answer exchangeOn(int fd, const std::string &request)
{
    Answer answer;
    // Partial sends are resumed from the byte reached, so a large body goes out whole unless the
    // server stops taking it.
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break; // refused while sending: the answer may be there all the same
        sent += static_cast<std::size_t>(n);
    }
    std::string in;
    char buf[4096];
    std::size_t headEnd;
    // Reads until the blank line that ends the head; a close or the 10 s timeout before that
    // returns status 0, which the connections row relies on.
    while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return answer;
        in.append(buf, static_cast<std::size_t>(n));
    }
    // The status is the number after the first space, e.g. "HTTP/1.1 429 Too Many Requests" gives
    // 429.
    answer.status = std::atoi(in.c_str() + in.find(' ') + 1);
    // Header lines start right after the status line and run up to the blank line found above.
    std::size_t at = in.find("\r\n") + 2;
    while (at < headEnd) {
        const std::size_t end = in.find("\r\n", at);
        const std::string line = in.substr(at, end - at);
        const std::size_t colon = line.find(':');
        std::string name = line.substr(0, colon);
        for (char &c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The value starts at the first non-space after the colon; a repeated header keeps its
        // last value.
        answer.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        at = end + 2;
    }
    // Whatever arrived past the head is the start of the body.
    answer.body = in.substr(headEnd + 4);
    // Without Content-Length the body is only what came in with the head.
    const std::size_t length = answer.headers.count("content-length")
        ? std::stoul(answer.headers.at("content-length")) : 0;
    while (answer.body.size() < length) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        answer.body.append(buf, static_cast<std::size_t>(n));
    }
    return answer;
}

// Builds raw HTTP/1.1 text with a fixed Host; each extra header must end in CRLF, and only POST
// gets a JSON type and a length matching the body.
std::string request(const std::string &method, const std::string &path, const std::string &body = {},
                    const std::string &extraHeaders = {})
{
    std::string text = method + " " + path + " HTTP/1.1\r\nHost: x\r\n" + extraHeaders;
    if (method == "POST")
        text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

// One request on a connection of its own, from `from`.
Answer ask(int port, const std::string &text, const std::string &from = "127.0.0.1")
{
    // A failed connect gives the default Answer, status 0, the same as a connection closed without
    // an answer.
    const int fd = connectFrom(port, from);
    if (fd < 0)
        return {};
    Answer answer = exchangeOn(fd, text);
    ::close(fd);
    return answer;
}

// `[{},{},…]` of about `bytes` bytes, inside an object as the routes want.
std::string emptyObjects(std::size_t bytes)
{
    // Starts at 18 characters and adds ",{}" while there is room, then closes with "]}", so the
    // result stays just under `bytes`: for 25 it adds one ",{}" (21), stops since 21 + 5 >= 25,
    // and returns 23 bytes with two objects.
    std::string body = "{\"transaction\":[{}";
    while (body.size() + 5 < bytes)
        body += ",{}";
    return body + "]}";
}

// A settable clock in seconds, starting at 1000, handed to the registry and the route limiters so
// windows and expiry move only when a test advances it.
class TestClock {
public:
    double now() const { return m_now.load(); }
    void advance(double seconds) { m_now = m_now.load() + seconds; }
    // The returned function holds `this`, so the clock must outlive whatever got it; every test
    // declares the clock before the Devnet, so it is destroyed after it.
    std::function<double()> function() const
    {
        return [this] { return now(); };
    }

private:
    std::atomic<double> m_now{1000.0};
};

// A node server and a key server over one ledger, with the limits given.
class Devnet {
public:
    // Members are built in declaration order, so m_ledger exists before m_registry's probe is made
    // from it and m_limits shares the clock with the registry.
    Devnet(devnet::ConnectionLimits connections, devnet::RouteLimits routes, TestClock &clock)
        : m_registry(devnet::tipProbe(m_ledger), clock.function()), m_limits(routes, clock.function())
    {
        // The faucet's opening balance funds every transfer() the tests make.
        m_ledger.open(m_faucet.addressHex(), 1e6);
        // Both servers get the same connection limits, each as its own GuardedServer.
        auto node = std::make_unique<devnet::GuardedServer>(connections);
        m_nodeServer = node.get();
        devnet::installCommonHandlers(*node);
        // Route limits use the test clock through m_limits, while the routes themselves get
        // devnet::nowSeconds.
        devnet::installNodeRoutes(*node, m_ledger, m_registry, devnet::nowSeconds, &m_limits);
        m_node = std::make_unique<devnet::ServerThread>(std::move(node));
        // Port 0 lets start pick a free port and return it; the tests check it is positive.
        nodePort = m_node->start("127.0.0.1", 0);
        // The node's own URL is registered first, which is why every listing in these tests begins
        // with it.
        m_registry.addOwn(url(nodePort));
        auto key = std::make_unique<devnet::GuardedServer>(connections);
        devnet::installCommonHandlers(*key);
        devnet::installKeyRoutes(*key, m_ledger, m_faucet, 1.0, &m_limits);
        m_key = std::make_unique<devnet::ServerThread>(std::move(key));
        keyPort = m_key->start("127.0.0.1", 0);
    }

    static std::string url(int port) { return "http://127.0.0.1:" + std::to_string(port); }

    // A transfer the ledger accepts.
    std::string transfer() const
    {
        // A fresh recipient each call makes every transfer distinct; each moves 1.0 from the
        // faucet.
        return devnet::toJson(devnet::signTransaction(m_faucet, KeyPair::generate().addressHex(), 1.0)).dump();
    }

    // A solved block for the current tip.
    std::string minedBlock(const std::string &miner = {}) const
    {
        // The block is built for the tip at call time, so a block made before another is accepted
        // no longer fits the tip; each test call makes it right before sending.
        const auto job = m_ledger.miningJob();
        Json body{{"previous_hash", job.previousHash},
                  {"proof", *devnet::solveProof(job.previousHash, devnet::Ledger::kMinDifficulty)},
                  {"rewards", {KeyPair::generate().addressHex()}}};
        // The optional miner field is how registeredNodes announces a node through POST /mine.
        if (!miner.empty())
            body["miner"] = miner;
        return body.dump();
    }

    std::vector<std::string> listed() const { return m_registry.list(); }
    // Runs the registry's due checks on demand, in place of waiting for them.
    void checkNodes() { m_registry.checkDue(); }
    std::size_t length() const { return m_ledger.length(); }
    // Reads only the node server's count; the key server has its own.
    std::size_t bodyBytesHeld() const { return m_nodeServer->bodyBytesHeld(); }
    devnet::Ledger &ledger() { return m_ledger; }

    int nodePort = -1;
    int keyPort = -1;

private:
    devnet::Ledger m_ledger{std::filesystem::path()};
    KeyPair m_faucet = KeyPair::generate();
    devnet::NodeRegistry m_registry;
    devnet::RouteLimiters m_limits;
    // Taken before ownership moves into m_node, and valid as long as m_node lives.
    devnet::GuardedServer *m_nodeServer = nullptr;
    // After what they serve: they stop first.
    std::unique_ptr<devnet::ServerThread> m_node;
    std::unique_ptr<devnet::ServerThread> m_key;
};

// A second node of the same ledger: one that answers GET /chain/tip as a registered node should.
class AnsweringNode {
public:
    // Serves the Devnet's own ledger, so its /chain/tip matches and the registry's probe accepts
    // it; it has no route limits and its own registry.
    explicit AnsweringNode(devnet::Ledger &ledger)
    {
        auto server = std::make_unique<devnet::GuardedServer>();
        devnet::installCommonHandlers(*server);
        devnet::installNodeRoutes(*server, ledger, m_registry);
        m_server = std::make_unique<devnet::ServerThread>(std::move(server));
        url = Devnet::url(m_server->start("127.0.0.1", 0));
    }
    // Stopping it makes it stop answering, which is what listedNodeExpires needs.
    void stop() { m_server->stop(); }

    std::string url;

private:
    devnet::NodeRegistry m_registry;
    std::unique_ptr<devnet::ServerThread> m_server;
};

// Port 1 on loopback; registeredNodes expects it never to be listed.
const std::string kGoneNode = "http://127.0.0.1:1";

std::string registration(const std::string &url)
{
    return request("POST", "/nodes/register", Json{{"node", url}}.dump());
}

} // namespace

class TestDevnetLimits : public QObject {
    Q_OBJECT

private slots:
    // Each row: what goes past the limit, the refusal, and honest use beside or after it.
    void limits_data()
    {
        QTest::addColumn<QString>("limit");
        // Each row name is shown by QtTest; the column value picks the branch in limits().
        QTest::newRow("body over 64 KiB") << "body bytes";
        QTest::newRow("body with too many elements") << "body elements";
        QTest::newRow("body nested too deeply") << "body depth";
        QTest::newRow("compressed body") << "compressed";
        QTest::newRow("bodies held by one server") << "body budget";
        QTest::newRow("connections over all addresses") << "connections";
        QTest::newRow("POST /mine from one address") << "mine per source";
        QTest::newRow("POST /mine from all addresses") << "mine in total";
        QTest::newRow("GET /create_account from one address") << "accounts per source";
        QTest::newRow("node registrations from one address") << "registrations per source";
    }

    void limits()
    {
        QFETCH(QString, limit);
        TestClock clock;
        devnet::ConnectionLimits connections;
        // Per the rows below, each pair is a per-source and a total bound, and a 0 imposes
        // nothing: with total 0, another address still mines in the "mine per source" row.
        devnet::RouteLimits routes{{0, 0}, {0, 0}, {0, 0}};
        if (limit == "body budget")
            connections.bodyBudget = devnet::kMaxBodyBytes;
        if (limit == "connections")
            connections.total = 4;
        if (limit == "mine per source")
            routes.mine = {2, 0};
        if (limit == "mine in total")
            routes.mine = {0, 2};
        if (limit == "accounts per source")
            routes.accounts = {2, 0};
        if (limit == "registrations per source")
            routes.registrations = {2, 0};
        Devnet net(connections, routes, clock);
        QVERIFY(net.nodePort > 0 && net.keyPort > 0);
        const int port = net.nodePort;
        // After every refusal a normal transfer on a fresh connection must still get 201, showing
        // the refusal left the server serving.
        const auto honestTransfer = [&] {
            return ask(port, request("POST", "/transactions/new", net.transfer())).status;
        };

        if (limit == "body bytes") {
            // 1 MiB is far past the 64 KiB limit, so 413 is expected; the send may be cut short,
            // which exchangeOn tolerates.
            const Answer refused = ask(port, request("POST", "/transactions/new", emptyObjects(1 << 20)));
            QCOMPARE(refused.status, 413);
            QCOMPARE(honestTransfer(), 201);
        } else if (limit == "body elements") {
            // 1 KiB under the byte limit, so only the element count can cause the 413, and the
            // error text must say so.
            const std::string body = emptyObjects(devnet::kMaxBodyBytes - 1024);
            const Answer refused = ask(port, request("POST", "/transactions/new", body));
            QCOMPARE(refused.status, 413);
            QVERIFY2(Json::parse(refused.body)["error"].get<std::string>().find("elements") != std::string::npos,
                     refused.body.c_str());
            QCOMPARE(honestTransfer(), 201);
        } else if (limit == "body depth") {
            // Forty nested arrays inside an object: small in bytes, refused for depth alone with
            // 400.
            const std::string body = "{\"a\":" + std::string(40, '[') + std::string(40, ']') + "}";
            const Answer refused = ask(port, request("POST", "/transactions/new", body));
            QCOMPARE(refused.status, 400);
            QCOMPARE(Json::parse(refused.body)["error"], "the body is nested too deeply");
            QCOMPARE(honestTransfer(), 201);
        } else if (limit == "compressed") {
            // A valid transfer marked as gzip is refused with 415 as an encoding, not parsed.
            const Answer refused = ask(port, request("POST", "/transactions/new", net.transfer(),
                                                     "Content-Encoding: gzip\r\n"));
            QCOMPARE(refused.status, 415);
            QCOMPARE(honestTransfer(), 201);
        } else if (limit == "body budget") {
            // One client holds the whole budget with a body it sends slowly.
            const int holder = connectFrom(port, "127.0.0.2");
            QVERIFY(holder >= 0);
            // Declares a body of the full budget but sends only "{", so the server waits on the
            // rest while holding it.
            const std::string head = "POST /transactions/new HTTP/1.1\r\nHost: x\r\nContent-Length: "
                + std::to_string(devnet::kMaxBodyBytes) + "\r\n\r\n{";
            QVERIFY(::send(holder, head.data(), head.size(), MSG_NOSIGNAL) > 0);
            // The held count reaches the declared length although one byte arrived, so the budget
            // is taken from Content-Length; QTRY waits for the server thread.
            QTRY_COMPARE(net.bodyBytesHeld(), devnet::kMaxBodyBytes);
            // Any further body is refused with 503 and Retry-After 1 while the budget is taken.
            const Answer refused = ask(port, request("POST", "/transactions/new", net.transfer()));
            QCOMPARE(refused.status, 503);
            QCOMPARE(refused.headers.at("retry-after"), "1");
            // Reading is still free, and the budget comes back with the holder gone.
            QCOMPARE(ask(port, request("GET", "/chain/tip")).status, 200);
            ::close(holder);
            QTRY_COMPARE(net.bodyBytesHeld(), std::size_t(0));
            QCOMPARE(honestTransfer(), 201);
        } else if (limit == "connections") {
            // Every address below its own bound, the server at its total.
            std::vector<int> held;
            for (int i = 0; i < 4; ++i) {
                held.push_back(connectFrom(port, "127.0.0." + std::to_string(2 + i)));
                QCOMPARE(exchangeOn(held.back(), request("GET", "/chain/tip")).status, 200);
            }
            // A fifth from a fresh address is closed unanswered, giving status 0, although that
            // address has no connection yet.
            QCOMPARE(ask(port, request("GET", "/chain/tip"), "127.0.0.9").status, 0);
            ::close(held.back());
            held.pop_back();
            // Counted off when the server sees the close: asked again until then (a generous bound:
            // a loaded or instrumented run takes seconds).
            int status = 0;
            // Up to 300 tries 100 ms apart, about 30 s.
            for (int tries = 0; tries < 300 && status != 200; ++tries) {
                status = ask(port, request("GET", "/chain/tip"), "127.0.0.9").status;
                if (status != 200)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            QCOMPARE(status, 200);
            // The connections held open are still served after the refusal.
            for (const int fd : held)
                QCOMPARE(exchangeOn(fd, request("GET", "/chain/tip")).status, 200);
            for (const int fd : held)
                ::close(fd);
        } else if (limit == "mine per source" || limit == "mine in total") {
            const std::size_t before = net.length();
            // Two blocks fill either bound of 2.
            for (int i = 0; i < 2; ++i)
                QCOMPARE(ask(port, request("POST", "/mine", net.minedBlock())).status, 201);
            const Answer refused = ask(port, request("POST", "/mine", net.minedBlock()));
            QCOMPARE(refused.status, 429);
            QCOMPARE(refused.headers.at("retry-after"), "30"); // one of 2 a minute
            // The refused block did not extend the chain.
            QCOMPARE(net.length(), before + 2);
            // Another address: free of this one's count, not of the total.
            const int elsewhere = ask(port, request("POST", "/mine", net.minedBlock()), "127.0.0.2").status;
            QCOMPARE(elsewhere, limit == "mine per source" ? 201 : 429);
            // Thirty seconds on the test clock frees one of the two slots, matching the
            // Retry-After above.
            clock.advance(30);
            QCOMPARE(ask(port, request("POST", "/mine", net.minedBlock())).status, 201);
        } else if (limit == "accounts per source") {
            for (int i = 0; i < 2; ++i)
                QCOMPARE(ask(net.keyPort, request("GET", "/create_account")).status, 200);
            const std::size_t before = net.length();
            const Answer refused = ask(net.keyPort, request("GET", "/create_account"));
            QCOMPARE(refused.status, 429);
            QCOMPARE(refused.headers.at("retry-after"), "30");
            // The refused call left the chain length unchanged.
            QCOMPARE(net.length(), before); // no airdrop block
            QCOMPARE(ask(net.keyPort, request("GET", "/create_account"), "127.0.0.2").status, 200);
            clock.advance(30);
            QCOMPARE(ask(net.keyPort, request("GET", "/create_account")).status, 200);
        } else if (limit == "registrations per source") {
            // 202: the URL is accepted as a candidate, not yet listed.
            QCOMPARE(ask(port, registration("http://a.example")).status, 202);
            QCOMPARE(ask(port, registration("http://b.example")).status, 202);
            const Answer refused = ask(port, registration("http://c.example"));
            QCOMPARE(refused.status, 429);
            QCOMPARE(refused.headers.at("retry-after"), "30");
            // A URL already waiting costs nothing; another address has its own count.
            QCOMPARE(ask(port, registration("http://a.example")).status, 202);
            QCOMPARE(ask(port, registration("http://c.example"), "127.0.0.2").status, 202);
        } else {
            // Reached only if a row names a branch that limits() lacks.
            QFAIL("no such row");
        }
    }

    void registeredNodes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("POST /nodes/register") << "register";
        QTest::newRow("the miner field of POST /mine") << "miner";
    }

    // Listed only after it answered with this chain's tip; one that never answers never is.
    void registeredNodes()
    {
        QFETCH(QString, how);
        TestClock clock;
        // Default limits, so only the registry's checks are under test.
        Devnet net({}, {}, clock);
        AnsweringNode live(net.ledger());
        const auto announce = [&](const std::string &url) {
            return how == "register"
                ? ask(net.nodePort, registration(url)).status
                : ask(net.nodePort, request("POST", "/mine", net.minedBlock(url))).status;
        };
        const int accepted = how == "register" ? 202 : 201;
        QCOMPARE(announce(kGoneNode), accepted);
        QCOMPARE(announce(live.url), accepted);
        // Before any check only the node itself is listed; both announced URLs are merely
        // candidates.
        QCOMPARE(net.listed().size(), std::size_t(1));
        net.checkNodes();
        // After one round the live node follows the node's own URL and the one that never answers
        // is gone.
        QCOMPARE(net.listed(), (std::vector<std::string>{Devnet::url(net.nodePort), live.url}));
    }

    // 1,000 registrations of nodes that never answer, all from one address: an honest node is
    // listed all the same, from another address at once and from the same one after the wait.
    void floodOfRegistrations()
    {
        TestClock clock;
        Devnet net({}, {}, clock);
        AnsweringNode honest(net.ledger());
        AnsweringNode honestBehindTunnel(net.ledger());
        std::map<int, int> statuses;
        for (int i = 0; i < 1000; ++i)
            ++statuses[ask(net.nodePort, registration("http://127.0.0.3:" + std::to_string(20000 + i))).status];
        // At most kMaxPendingNodesPerSource are taken from one address.
        QVERIFY(statuses[202] <= static_cast<int>(devnet::kMaxPendingNodesPerSource));
        QVERIFY(statuses[429] > 0);
        // Every answer is one of 202, 503 or 429; none failed to connect or got another status.
        QCOMPARE(statuses[202] + statuses[503] + statuses[429], 1000);

        QCOMPARE(ask(net.nodePort, registration(honest.url), "127.0.0.2").status, 202);
        net.checkNodes(); // the flood's candidates fail and leave the queue
        // Past the wait the flooding address may register again, as the next line checks.
        clock.advance(60);
        QCOMPARE(ask(net.nodePort, registration(honestBehindTunnel.url)).status, 202);
        net.checkNodes();
        // Listed in order: own URL, then nodes in the order they passed their check.
        QCOMPARE(net.listed(), (std::vector<std::string>{Devnet::url(net.nodePort), honest.url,
                                                         honestBehindTunnel.url}));
    }

    void listedNodeExpires()
    {
        TestClock clock;
        Devnet net({}, {}, clock);
        AnsweringNode node(net.ledger());
        QCOMPARE(ask(net.nodePort, registration(node.url)).status, 202);
        net.checkNodes();
        QCOMPARE(net.listed().size(), std::size_t(2));
        node.stop();
        // Asked again hourly; kept while it was seen within a day.
        clock.advance(devnet::kNodeExpirySeconds - devnet::kNodeRecheckSeconds);
        net.checkNodes();
        QCOMPARE(net.listed().size(), std::size_t(2));
        // Now kNodeExpirySeconds + kNodeRecheckSeconds after it was last seen, so this failed
        // check removes it.
        clock.advance(2 * devnet::kNodeRecheckSeconds);
        net.checkNodes();
        QCOMPARE(net.listed(), std::vector<std::string>{Devnet::url(net.nodePort)}); // its own stay
    }

    void nodeListIsBounded()
    {
        TestClock clock;
        // Every candidate answers here: what is tested is the bound, not the check.
        devnet::NodeRegistry registry([](const std::string &) { return true; }, clock.function());
        registry.addOwn("http://own.example");
        const auto url = [](std::size_t i) { return "http://node-" + std::to_string(i) + ".example"; };
        // kMaxRegisteredNodes - 1 candidates plus the own URL fill the list exactly; sources
        // 10.0.0.(i % 200) spread them over 200 addresses.
        for (std::size_t i = 1; i < devnet::kMaxRegisteredNodes; ++i) {
            QCOMPARE(registry.propose(url(i), "10.0.0." + std::to_string(i % 200)),
                     devnet::NodeRegistry::Added::Pending);
            // Checks run every 16 proposals, so candidates are checked as the loop goes rather
            // than all at the end.
            if (i % 16 == 0)
                registry.checkDue();
        }
        registry.checkDue();
        QCOMPARE(registry.list().size(), devnet::kMaxRegisteredNodes);
        // A listed URL is reported Known even with the list full.
        QCOMPARE(registry.propose(url(5), "10.0.0.1"), devnet::NodeRegistry::Added::Known);
        // A new URL is refused as ListFull once the bound is reached.
        QCOMPARE(registry.propose(url(1000), "10.0.0.1"), devnet::NodeRegistry::Added::ListFull);
        // The node's own URL stays first.
        QCOMPARE(registry.list().front(), "http://own.example");
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestDevnetLimits)
#include "tst_devnet_limits.moc"

// The real orvan-devnet under load on loopback: slow and idle clients, and a bounded burst of
// valid, replayed and overspending transactions. Figures are printed, never asserted.

#include "DevnetProcess.h"
#include "Ledger.h"
#include "TestHttp.h"
#include "Transaction.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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

namespace {

int connectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

struct Stats {
    std::vector<double> latenciesMs;
    double seconds = 0;
};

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
    qInfo("%s: %zu requests in %.3f s, %.0f/s; latency p50 %.2f ms, p95 %.2f ms, p99 %.2f ms", what,
          stats.latenciesMs.size(), stats.seconds,
          static_cast<double>(stats.latenciesMs.size()) / std::max(stats.seconds, 1e-9),
          percentile(stats.latenciesMs, 50), percentile(stats.latenciesMs, 95),
          percentile(stats.latenciesMs, 99));
}

// One keep-alive connection per caller, as a wallet would hold it.
std::unique_ptr<httplib::Client> client(const QString &baseUrl)
{
    auto c = std::make_unique<httplib::Client>(baseUrl.toStdString());
    c->set_connection_timeout(10);
    c->set_read_timeout(60);
    c->set_keep_alive(true);
    c->set_tcp_nodelay(true); // else its header and body writes meet a delayed ACK
    return c;
}

} // namespace

class TestDevnetLoad : public QObject {
    Q_OBJECT

    DevnetProcess m_devnet;

    struct Funded {
        std::optional<KeyPair> key;
        std::string address;
    };

    Funded createAccount()
    {
        const HttpReply reply = httpGet(m_devnet.keyServiceUrl(), "/create_account");
        if (reply.status != 200)
            return {};
        return {KeyPair::fromSeedHex(reply.json.value("private_key", "")),
                reply.json.value("public_address", "")};
    }

private slots:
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
        const int port = QUrl(m_devnet.nodeUrl(0)).port();
        std::vector<int> idleFds;
        for (int i = 0; i < idle; ++i)
            if (const int fd = connectLoopback(port); fd >= 0)
                idleFds.push_back(fd);
        std::vector<int> slowFds;
        for (int i = 0; i < trickling; ++i)
            if (const int fd = connectLoopback(port); fd >= 0) {
                const char head[] = "GET /chain HTTP/1.1\r\nHost: x\r\nX-Slow: ";
                ::send(fd, head, sizeof head - 1, MSG_NOSIGNAL);
                slowFds.push_back(fd);
            }
        QCOMPARE(idleFds.size(), static_cast<std::size_t>(idle));
        QCOMPARE(slowFds.size(), static_cast<std::size_t>(trickling));
        std::atomic<bool> done{false};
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
        const HttpReply reply = httpGet(m_devnet.nodeUrl(0), "/chain");
        const HttpReply other = httpGet(m_devnet.nodeUrl(1), "/chain");
        done = true;
        trickle.join();
        for (int fd : idleFds)
            ::close(fd);
        for (int fd : slowFds)
            ::close(fd);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.text, other.text);
    }

    void transactionsUnderLoad()
    {
        // Sequential: one sender, one reused connection.
        const Funded payer = createAccount();
        QVERIFY(payer.key);
        const std::string sink = KeyPair::generate().addressHex();
        constexpr int kSequential = 100;
        std::set<std::string> accepted;
        Stats sequential;
        {
            auto c = client(m_devnet.nodeUrl(0));
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kSequential; ++i) {
                const auto tx = orvan::devnet::signTransaction(*payer.key, sink, 0.5);
                const auto t0 = std::chrono::steady_clock::now();
                const auto result = c->Post("/transactions/new", orvan::devnet::toJson(tx).dump(),
                                            "application/json");
                sequential.latenciesMs.push_back(std::chrono::duration<double, std::milli>(
                    std::chrono::steady_clock::now() - t0).count());
                QVERIFY(result);
                QCOMPARE(result->status, 201);
                accepted.insert(tx.transactionId);
            }
            sequential.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }

        // Concurrent: two threads per account race to spend 16 x 10.0 of its 100.0; each
        // accepted transfer is replayed on the other port.
        constexpr int kAccounts = 8;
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
                        if (status == 201) {
                            const auto replay = other->Post("/transactions/new", body, "application/json");
                            replayStatus = replay ? replay->status : 0;
                        }
                        std::lock_guard lock(mutex);
                        concurrent.latenciesMs.push_back(ms);
                        if (status == 201) {
                            accepted.insert(tx.transactionId);
                            ++acceptedPerAccount[accounts[a].address];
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
        QCOMPARE(httpGet(m_devnet.nodeUrl(1), "/chain").text, chain.text);
        std::map<std::string, int> seen;
        std::map<std::string, double> balances;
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
        for (const auto &id : accepted)
            QCOMPARE(seen[id], 1);
        for (const auto &[id, count] : seen)
            QCOMPARE(count, 1);
    }

    void acknowledgedTransfersSurviveSigkill()
    {
        QTemporaryDir dir;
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
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                auto c = client(devnet.nodeUrl(t % 2));
                for (int i = 0; i < 200 && !killed; ++i) {
                    const auto tx = orvan::devnet::signTransaction(*key, sink, 0.01);
                    const auto result = c->Post("/transactions/new", orvan::devnet::toJson(tx).dump(),
                                                "application/json");
                    if (result && result->status == 201) {
                        std::lock_guard lock(mutex);
                        acknowledged.push_back(tx.transactionId);
                    }
                }
            });
        // Killed while the writers are busy.
        for (int i = 0; i < 200; ++i) {
            {
                std::lock_guard lock(mutex);
                if (acknowledged.size() >= 40)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        devnet.killNow();
        killed = true;
        for (auto &thread : threads)
            thread.join();
        QVERIFY(!acknowledged.empty());

        QVERIFY2(devnet.start(), qPrintable(devnet.errorString()));
        const HttpReply chain = httpGet(devnet.nodeUrl(0), "/chain");
        QCOMPARE(chain.status, 200);
        std::set<std::string> ids;
        for (const auto &block : chain.json["chain"])
            for (const auto &entry : block["transactions"])
                ids.insert(entry["transaction"]["transaction_id"].get<std::string>());
        for (const auto &id : acknowledged)
            QVERIFY(ids.count(id) == 1);
        qInfo("%zu acknowledged transfers before SIGKILL, all in the chain after restart",
              acknowledged.size());
        QVERIFY(devnet.stop());
    }
};

QTEST_GUILESS_MAIN(TestDevnetLoad)
#include "tst_devnet_load.moc"

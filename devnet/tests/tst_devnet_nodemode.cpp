// The mining dashboard's node, started through server/app.py against a real devnet.

#include "DevnetProcess.h"
#include "TestHttp.h"
#include "Transaction.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvan::testing;
using Json = nlohmann::json;

namespace {

// Starts server/app.py as a child Python process, with one node of a shared devnet as its
// upstream, and drives it over HTTP as a client would. Each test launches the script through
// startAppPy and then blocks in waitFor until the expected "Node listening on" line appears; only
// after that does it send requests. The devnet is started once in initTestCase and shared by every
// test. Each app.py process is a QObject child of the test object, so cleanup can find it
// afterwards, stop it if it still runs and delete it. The tests cover serving the chain, being
// listed by the devnet, mining rewards, forwarding conditional, tail and tip requests, and the
// error for a missing binary.
const QString kPublicUrl = QStringLiteral("https://example.trycloudflare.com");

// Returns a loopback port that the kernel chose, or -1 when the socket cannot be bound. The socket
// is closed before returning, so the port is only handed on as a number for app.py to bind.
int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    int port = -1;
    // addr was zero-initialised, so its port is 0, which makes bind pick a free ephemeral port;
    // getsockname then reads back the port that was actually given.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// Reads the node's output while waiting for `done`; the deadline only bounds a failure.
template <typename Done> bool waitFor(QProcess &node, QByteArray &output, Done done)
{
    // A 90 s bound over the whole wait. A condition that is met early returns at once, and a node
    // that exits returns false without waiting out the deadline.
    QDeadlineTimer deadline(90000);
    while (!deadline.hasExpired()) {
        // Output is collected before done() runs, so a condition that matches on output sees every
        // byte read so far.
        output += node.readAllStandardOutput();
        if (done())
            return true;
        if (node.state() == QProcess::NotRunning)
            return false;
        // Even with no output, this returns within 200 ms, so conditions that poll HTTP state
        // instead of output are checked again about five times a second.
        node.waitForReadyRead(200);
    }
    return false;
}

// True when any block holds a transaction from the coinbase sender to address whose amount is a
// float equal to 1.0. A chain without a "chain" key is treated as an empty array and gives false.
bool rewardedInChain(const Json &chain, const std::string &address)
{
    for (const auto &block : chain.value("chain", Json::array()))
        for (const auto &entry : block["transactions"]) {
            const Json &tx = entry["transaction"];
            if (tx["sender"] == orvan::devnet::kCoinbaseSender && tx["recipient"] == address
                && tx["amount"].is_number_float() && tx["amount"].get<double>() == 1.0)
                return true;
        }
    return false;
}

} // namespace

class TestDevnetNodeMode : public QObject {
    Q_OBJECT

    DevnetProcess m_devnet;

    // The process is parented to the test object, so cleanup deletes it. It is not waited for
    // here, and callers must wait for its output before sending requests. ORVAN_DEVNET_BIN names
    // the binary the script should use.
    QProcess *startAppPy(const QStringList &args, const QString &binary)
    {
        auto *process = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVAN_DEVNET_BIN", binary);
        process->setProcessEnvironment(env);
        // Runs the script from the parent of app.py's own folder.
        process->setWorkingDirectory(QFileInfo(QStringLiteral(ORVAN_APP_PY)).absolutePath() + "/..");
        process->start(QStringLiteral(ORVAN_PYTHON3), QStringList{QStringLiteral(ORVAN_APP_PY)} + args);
        return process;
    }

private slots:
    // One devnet serves every test in this class; on failure, its errorString explains why the
    // start failed.
    void initTestCase() { QVERIFY2(m_devnet.start(), qPrintable(m_devnet.errorString())); }

    // A failed check leaves its node running; end it before the next test.
    void cleanup()
    {
        // Every QProcess child is visited, finished ones included, so each test's nodes are
        // deleted and the next test starts with none.
        for (QProcess *process : findChildren<QProcess *>()) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
            delete process;
        }
    }

    // Full node mode: a funded account in accounts.json, mining every second at difficulty 1,
    // until the devnet both lists the node and records a reward for the account.
    void servesAnnouncesAndMines()
    {
        const HttpReply account = httpGet(m_devnet.keyServiceUrl(), "/create_account");
        QCOMPARE(account.status, 200);
        const std::string address = account.json["public_address"];
        const std::string privateKey = account.json["private_key"];

        QTemporaryDir dir;
        QFile accounts(dir.filePath("accounts.json"));
        QVERIFY(accounts.open(QIODevice::WriteOnly));
        // The accounts file is a JSON array of objects holding publicKey and privateKey; this one
        // holds the single freshly airdropped account.
        accounts.write(QByteArray::fromStdString(
            Json::array({{{"publicKey", address}, {"privateKey", privateKey}}}).dump()));
        accounts.close();

        const int port = freeLoopbackPort();
        QVERIFY(port > 0);
        // The devnet lists a node only once it answered at its URL: here the tunnel's URL is the
        // node's own.
        const QString nodeUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
        // --url is the same loopback URL the node serves, so the devnet can reach the URL it is
        // told about.
        QProcess *node = startAppPy({"--url", nodeUrl, "--port", QString::number(port),
                                     "--upstream", m_devnet.nodeUrl(0), "--accounts",
                                     accounts.fileName(), "--mining-interval", "1",
                                     "--difficulty", "1"},
                                    DevnetProcess::defaultBinary());
        QByteArray output;
        // The trailing newline makes the match exact. Without it, waiting for port 80 would also
        // be satisfied by a line naming port 8080.
        QVERIFY(waitFor(*node, output, [&] {
            return output.contains("Node listening on " + nodeUrl.toUtf8() + "\n");
        }));

        const HttpReply chain = httpGet(nodeUrl, "/chain");
        QCOMPARE(chain.status, 200);
        QVERIFY(chain.json["chain"].is_array() && !chain.json["chain"].empty());

        // The listing is read from devnet node 1, not the upstream node 0. A nonzero std::count
        // converts to true.
        QVERIFY(waitFor(*node, output, [&] {
            const Json nodes = httpGet(m_devnet.nodeUrl(1), "/nodes").json;
            return nodes.is_object() && nodes["nodes"].is_array()
                && std::count(nodes["nodes"].begin(), nodes["nodes"].end(), nodeUrl.toStdString());
        }));
        // Needs both the reward in the upstream's chain and the node's own "Mined block" line.
        QVERIFY(waitFor(*node, output, [&] {
            return rewardedInChain(httpGet(m_devnet.nodeUrl(0), "/chain").json, address)
                && output.contains("Mined block");
        }));
        // The node answers with the devnet's ledger, reward included.
        QVERIFY(rewardedInChain(httpGet(nodeUrl, "/chain").json, address));

        // terminate sends SIGTERM. The node must exit normally with code 0, and its full output,
        // read after the exit, must never contain the private key.
        node->terminate();
        QVERIFY(node->waitForFinished(30000));
        output += node->readAllStandardOutput();
        QCOMPARE(node->exitStatus(), QProcess::NormalExit);
        QCOMPARE(node->exitCode(), 0);
        QVERIFY(!output.contains(QByteArray::fromStdString(privateKey)));
    }

    // A node without accounts: it mines nothing, so the chain stays put. Its URL, or empty.
    QString startIdleNode(const QTemporaryDir &dir)
    {
        // The accounts path lies in a fresh temporary directory and is never written. The process
        // started here is not returned, and cleanup stops it after the test.
        const int port = freeLoopbackPort();
        if (port <= 0)
            return {};
        QProcess *node = startAppPy({"--url", kPublicUrl, "--port", QString::number(port),
                                     "--upstream", m_devnet.nodeUrl(0), "--accounts",
                                     dir.filePath("accounts.json")},
                                    DevnetProcess::defaultBinary());
        QByteArray output;
        const QString nodeUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
        // The line waited for names the loopback URL, not the kPublicUrl passed as --url.
        return waitFor(*node, output, [&] {
            return output.contains("Node listening on " + nodeUrl.toUtf8() + "\n");
        }) ? nodeUrl : QString();
    }

    // The node's /chain must match the upstream byte for byte, ETag included. A matching
    // If-None-Match gives 304 with an empty body and the same tag, while a different tag gives the
    // full 200 body.
    void forwardsConditionalChainRequests()
    {
        QTemporaryDir dir;
        const QString nodeUrl = startIdleNode(dir);
        QVERIFY(!nodeUrl.isEmpty());

        const HttpReply upstream = httpGet(m_devnet.nodeUrl(0), "/chain");
        const HttpReply first = httpGet(nodeUrl, "/chain");
        QCOMPARE(first.status, 200);
        QCOMPARE(first.text, upstream.text);
        const std::string tag = first.header("ETag");
        QVERIFY(!tag.empty());
        QCOMPARE(tag, upstream.header("ETag"));

        const HttpReply same = httpGet(nodeUrl, "/chain", {{"If-None-Match", tag}});
        QCOMPARE(same.status, 304);
        QVERIFY(same.text.empty());
        QCOMPARE(same.header("ETag"), tag);

        const HttpReply other = httpGet(nodeUrl, "/chain", {{"If-None-Match", "\"other\""}});
        QCOMPARE(other.status, 200);
        QCOMPARE(other.text, upstream.text);
        QCOMPARE(other.header("ETag"), tag);
    }

    void forwardsChainTailAndTip()
    {
        // The airdrop adds a block, so chain[1] exists below and its previous_hash is the hash of
        // block 1.
        QCOMPARE(httpGet(m_devnet.keyServiceUrl(), "/create_account").status, 200); // two blocks at least
        QTemporaryDir dir;
        const QString nodeUrl = startIdleNode(dir);
        QVERIFY(!nodeUrl.isEmpty());

        const HttpReply tip = httpGet(m_devnet.nodeUrl(0), "/chain/tip");
        QCOMPARE(tip.status, 200);
        // Two cases use the whole length with the last hash: a tip that is current gives an empty
        // 200 tail. The others are block 1 with its own hash (200), the wrong hash at the tip
        // (409) and after=0 (400).
        const std::string length = std::to_string(tip.json["length"].get<std::size_t>());
        const std::string last = tip.json["hash"];
        const std::string first = httpGet(m_devnet.nodeUrl(0), "/chain").json["chain"][1]["previous_hash"];
        const std::pair<std::string, int> requests[] = {
            {"/chain/tip", 200},
            {"/chain?after=" + length + "&hash=" + last, 200},
            {"/chain?after=1&hash=" + first, 200},
            {"/chain?after=" + length + "&hash=" + first, 409},
            {"/chain?after=0&hash=" + last, 400},
        };
        for (const auto &[target, status] : requests) {
            const HttpReply upstream = httpGet(m_devnet.nodeUrl(0), target);
            // Only the forwarded request carries the tip's ETag. Because status, body and ETag
            // must equal the upstream's unconditional answer, the header changes nothing on these
            // paths.
            const HttpReply forwarded = httpGet(nodeUrl, target, {{"If-None-Match", tip.header("ETag")}});
            QCOMPARE(upstream.status, status);
            QCOMPARE(forwarded.status, status);
            QCOMPARE(forwarded.text, upstream.text);
            QCOMPARE(forwarded.header("ETag"), upstream.header("ETag"));
        }
    }

    void appPyExplainsAMissingBinary()
    {
        // With a binary path that does not exist, the script must exit with code 1 and name
        // ORVAN_DEVNET_BIN on stderr.
        QProcess *script = startAppPy({"--url", kPublicUrl}, "/nonexistent/orvan-devnet");
        QVERIFY(script->waitForFinished(60000));
        QCOMPARE(script->exitCode(), 1);
        QVERIFY(script->readAllStandardError().contains("ORVAN_DEVNET_BIN"));
    }
};

// A main without a GUI application; the moc include below is needed because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(TestDevnetNodeMode)
#include "tst_devnet_nodemode.moc"

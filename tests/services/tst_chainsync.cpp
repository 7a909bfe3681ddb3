#include "services/WalletService.h"
#include "platform/HttpClient.h"
#include "platform/Json.h"
#include "services/ChainState.h"
#include "support/DiagCapture.h"
#include "support/FakeServer.h"
#include "support/RunTask.h"
#include "support/WalletFixture.h"

#include <QCryptographicHash>
#include <QtTest>

using namespace std::chrono_literals;
using W = WalletFixture;
using Flaw = FakeServer::Flaw;

namespace {

using Block = std::vector<std::string>; // the transaction members of one block

std::string sha256(const std::string &text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex().toStdString();
}

// A chain whose blocks name their predecessor's hash, served the way the devnet's nodes serve it:
// whole, as a tail after any of its blocks, and its tip.
struct Chain {
    std::vector<std::string> blocks;

    Chain &add(Block transactions)
    {
        std::string text = R"({"index":)" + std::to_string(blocks.size() + 1) + R"(,"previous_hash":")" +
                           (blocks.empty() ? std::string("0") : sha256(blocks.back())) + R"(","transactions":[)";
        for (std::size_t i = 0; i < transactions.size(); ++i)
            text += (i ? "," : "") + transactions[i];
        blocks.push_back(text + "]}");
        return *this;
    }
    std::string tipHash() const { return sha256(blocks.back()); }
    std::string body(std::size_t from, bool markFrom = true) const
    {
        std::string out = markFrom ? R"({"from":)" + std::to_string(from) + R"(,"chain":[)" : R"({"chain":[)";
        for (std::size_t i = from; i < blocks.size(); ++i)
            out += (i > from ? "," : "") + blocks[i];
        return out + R"(],"length":)" + std::to_string(blocks.size()) + "}";
    }
    static std::string tailTarget(std::size_t after, const std::string &hash)
    {
        return "/chain?after=" + std::to_string(after) + "&hash=" + hash;
    }
    // Answers every request a node of ours answers.
    void serve(FakeServer &node) const
    {
        node.get("/nodes", 404, "");
        node.get("/chain", 200, body(0, false));
        node.get("/chain/tip", 200, R"({"length":)" + std::to_string(blocks.size()) + R"(,"hash":")" + tipHash() + R"("})");
        for (std::size_t k = 1; k <= blocks.size(); ++k)
            node.get(tailTarget(k, sha256(blocks[k - 1])), 200, body(k));
    }
};

std::vector<std::string> targets(const FakeServer &node, const std::string &prefix)
{
    std::vector<std::string> found;
    for (const auto &request : node.requests())
        if (request.target.rfind(prefix, 0) == 0)
            found.push_back(request.target);
    return found;
}

} // namespace

class ChainSyncTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WalletService> makeService(W &wallet, const QStringList &nodes)
    {
        wallet.preferences.setStringList(PrefKey::nodes, nodes);
        wallet.settings.chainStateFile = wallet.dir.filePath(QStringLiteral("chain-state.json"));
        return std::make_unique<WalletService>(wallet.preferences, wallet.credentials, wallet.http, wallet.settings);
    }

private slots:
    // A refresh after new blocks asks for the blocks after the kept tip, and only for them.
    void refreshReadsOnlyTheTail();
    // What was read survives a restart: the next run only asks the node to confirm its tip.
    void restartReadsNothingAgain();
    // The kept file is written in the form the general JSON writer gives, whatever the texts
    // hold, and reads back as it was.
    void keptFileForm();
    // A kept state that does not fit this account is never trusted: the chain is read whole.
    void keptStateThatDoesNotFit_data();
    void keptStateThatDoesNotFit();
    // A tail that does not continue the kept tip, or a node that refuses or rewinds, means the
    // whole chain is read again from that node; a node that knows no tails is read whole.
    void tailsThatCannotBeUsed_data();
    void tailsThatCannotBeUsed();
    // The nodes disagree: a node ahead whose chain extends ours is read from; any other
    // difference is told in words.
    void secondOpinion_data();
    void secondOpinion();
    // A node that trickles its answer costs a few seconds: the next node is asked as well, and
    // the first complete answer decides. A node that could not be reached rests.
    void slowAndDeadNodes();
    // A node that trickles every answer, its list of nodes and its tip too, fails those small
    // requests at their short deadline and rests: the balance comes from the healthy node.
    void tricklingNodeHoldsNothingUp_data();
    void tricklingNodeHoldsNothingUp();
};

void ChainSyncTest::refreshReadsOnlyTheTail()
{
    FakeServer node;
    Chain chain;
    chain.add({tx(W::kPeer, W::kOwn, "5.0")}).add(Block{}).add({tx(W::kOwn, W::kPeer, "1.5")});
    chain.serve(node);
    W wallet;
    auto service = makeService(wallet, {node.url()});
    QCOMPARE(runTask(service->getBalance()), 3.5);
    QCOMPARE(targets(node, "/chain?").size(), 0u); // nothing kept yet: the whole chain

    const std::string asked = Chain::tailTarget(3, chain.tipHash());
    chain.add({tx(W::kPeer, W::kOwn, "2.25", "1700000001.0", "t2")}).add(Block{});
    chain.serve(node);
    DiagCapture diag;
    const WalletReading reading = runTask(service->readWallet());
    QCOMPARE(reading.balance, 5.75);
    QCOMPARE(reading.transactions.size(), 3);
    QCOMPARE(reading.transactions.last().transactionId(), "t2");
    QCOMPARE(targets(node, "/chain?"), std::vector<std::string>{asked});
    QCOMPARE(node.count("GET", "/chain"), 2); // the whole read, then the tail
    QCOMPARE(diag.linesStartingWith("the legnth of chain is "), QStringList{"the legnth of chain is 5"});
    QCOMPARE(service->lastChain()->blocks, 5u);
}

void ChainSyncTest::restartReadsNothingAgain()
{
    FakeServer node;
    Chain chain;
    chain.add({tx(W::kPeer, W::kOwn, "5.0", "1700000000.5", "r1")})
        .add({tx(W::kOwn, W::kPeer, "0.5", "-12", "s1"), tx(W::kOwn, W::kOwn, "0.125", "1700000002", "self \u00e9")});
    chain.serve(node);
    W wallet;
    const WalletReading first = runTask(makeService(wallet, {node.url()})->readWallet());
    QCOMPARE(first.balance, 4.5);
    const QString file = wallet.settings.chainStateFile;
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                     QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(file) & others, QFile::Permissions());

    auto again = makeService(wallet, {node.url()});
    const WalletReading kept = runTask(again->readWallet());
    QCOMPARE(kept.balance, 4.5);
    QCOMPARE(targets(node, "/chain?"), std::vector<std::string>{Chain::tailTarget(2, chain.tipHash())});
    QCOMPARE(node.count("GET", "/chain"), 2);
    // Every detail comes back from the file as the chain gave it.
    const auto describe = [](const QList<Transaction> &list) {
        QStringList lines;
        for (const Transaction &t : list)
            lines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                         .arg(t.sender(), t.recipient(), QString::number(t.amount(), 'g', 17),
                              QString::number(t.msSinceEpoch()), t.transactionId(), t.isSent() ? "sent" : "received");
        return lines;
    };
    QCOMPARE(describe(kept.transactions), describe(first.transactions));
    QCOMPARE(describe(first.transactions),
             (QStringList{QStringLiteral("%1 %2 5 1700000000500 r1 received").arg(W::kPeer, W::kOwn),
                          QStringLiteral("%1 %2 0.5 -12000 s1 sent").arg(W::kOwn, W::kPeer),
                          QStringLiteral("%1 %1 0.125 1700000002000 self \u00e9 sent").arg(W::kOwn)}));
}

void ChainSyncTest::keptFileForm()
{
    ChainState state;
    state.address = QStringLiteral("own \"quoted\" \\ \t\n\r\b\f\x01\x1f\x7f é € 𝄞");
    state.tip = {12345678901ULL, "c0ffee"};
    const QString peer = QStringLiteral("peer");
    state.transactions = {
        Transaction(peer, state.address, 5.0, 1700000000500, QStringLiteral("r1"), false),
        Transaction(state.address, peer, 0.1 + 0.2, -12000, QStringLiteral("\u0000 \u001b"), true),
        Transaction(state.address, state.address, 1e-7, 0, QString(), true),
        Transaction(peer, state.address, 1e300, std::numeric_limits<qint64>::min(), QStringLiteral("x"), false),
    };
    nlohmann::ordered_json transactions = nlohmann::ordered_json::array();
    for (const Transaction &t : state.transactions)
        transactions.push_back({{"sender", t.sender().toStdString()},
                                {"recipient", t.recipient().toStdString()},
                                {"amount", t.amount()},
                                {"timestamp", t.msSinceEpoch()},
                                {"transaction_id", t.transactionId().toStdString()}});
    const nlohmann::ordered_json json{{"version", ChainStateFile::kVersion},
                                      {"address", state.address.toStdString()},
                                      {"length", state.tip.length},
                                      {"hash", state.tip.hash.toStdString()},
                                      {"transactions", std::move(transactions)}};
    const QByteArray written = ChainStateFile::toJson(state);
    QCOMPARE(written, compactJson(json));

    const ChainState read = ChainStateFile::fromJson(written, state.address);
    QCOMPARE(read.tip.length, state.tip.length);
    QCOMPARE(read.tip.hash, state.tip.hash);
    QCOMPARE(read.transactions.size(), state.transactions.size());
    for (qsizetype i = 0; i < read.transactions.size(); ++i) {
        const Transaction &a = read.transactions[i];
        const Transaction &b = state.transactions[i];
        QCOMPARE(a.sender(), b.sender());
        QCOMPARE(a.recipient(), b.recipient());
        QCOMPARE(a.amount(), b.amount());
        QCOMPARE(a.msSinceEpoch(), b.msSinceEpoch());
        QCOMPARE(a.transactionId(), b.transactionId());
        QCOMPARE(a.isSent(), b.isSent());
    }
}

void ChainSyncTest::keptStateThatDoesNotFit_data()
{
    QTest::addColumn<QByteArray>("content");
    const QByteArray valid = R"({"version":1,"address":"own-address","length":1,"hash":"HASH","transactions":[]})";
    QTest::newRow("damaged") << QByteArray(R"({"version":1,"address":"own-addr)");
    QTest::newRow("not an object") << QByteArray("[]");
    QTest::newRow("another version") << QByteArray(valid).replace(R"("version":1)", R"("version":2)");
    QTest::newRow("another account") << QByteArray(valid).replace("own-address", "peer-address");
    QTest::newRow("another account's transactions")
        << QByteArray(valid).replace(R"("transactions":[])",
                                     R"("transactions":[{"sender":"a","recipient":"b","amount":1.0,)"
                                     R"("timestamp":1,"transaction_id":"x"}])");
    QTest::newRow("amount written whole")
        << QByteArray(valid).replace(R"("transactions":[])",
                                     R"("transactions":[{"sender":"a","recipient":"own-address","amount":1,)"
                                     R"("timestamp":1,"transaction_id":"x"}])");
}

void ChainSyncTest::keptStateThatDoesNotFit()
{
    QFETCH(QByteArray, content);
    FakeServer node;
    Chain chain;
    chain.add({tx(W::kPeer, W::kOwn, "5.0")});
    chain.serve(node);
    W wallet;
    auto service = makeService(wallet, {node.url()});
    QFile file(wallet.settings.chainStateFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content.replace("HASH", QByteArray::fromStdString(chain.tipHash())));
    file.close();

    DiagCapture diag;
    QCOMPARE(runTask(service->getBalance()), 5.0);
    QCOMPARE(targets(node, "/chain?").size(), 0u);
    QCOMPARE(diag.linesStartingWith("Kept chain state ignored (").size(), 1);
}

void ChainSyncTest::tailsThatCannotBeUsed_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<double>("balance");
    QTest::addColumn<int>("wholeReads"); // after the first read
    QTest::newRow("tail on another chain") << "forged tail" << 7.0 << 1;
    QTest::newRow("tail from another block") << "shifted from" << 7.0 << 1;
    QTest::newRow("refused") << "409" << 7.0 << 1;
    QTest::newRow("rewound to a shorter chain") << "rewind" << 5.0 << 1;
    QTest::newRow("knows no tails") << "ignores query" << 7.0 << 0;
}

void ChainSyncTest::tailsThatCannotBeUsed()
{
    QFETCH(QString, how);
    QFETCH(double, balance);
    QFETCH(int, wholeReads);
    FakeServer node;
    Chain chain;
    chain.add({tx(W::kPeer, W::kOwn, "5.0")}).add(Block{});
    chain.serve(node);
    W wallet;
    auto service = makeService(wallet, {node.url()});
    QCOMPARE(runTask(service->getBalance()), 5.0);

    const std::string asked = Chain::tailTarget(2, chain.tipHash());
    Chain grown = chain;
    grown.add({tx(W::kPeer, W::kOwn, "2.0")});
    grown.serve(node);
    if (how == "forged tail") { // a block that claims to follow another one
        Chain other;
        other.add(Block{}).add(Block{}).add({tx(W::kPeer, W::kOwn, "900.0")});
        node.get(asked, 200, other.body(2));
    } else if (how == "shifted from") {
        node.get(asked, 200, grown.body(1));
    } else if (how == "409") {
        node.get(asked, 409, R"({"error":"not on this chain"})");
    } else if (how == "rewind") {
        Chain shorter;
        shorter.add({tx(W::kPeer, W::kOwn, "5.0")});
        shorter.serve(node);
        node.get(asked, 409, R"({"error":"not on this chain"})");
    } else if (how == "ignores query") {
        node.get(asked, 200, grown.body(0, false));
    }
    QCOMPARE(runTask(service->getBalance()), balance);
    QCOMPARE(node.count("GET", "/chain") - 1 - 1, wholeReads);
}

void ChainSyncTest::secondOpinion_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<double>("balance");
    QTest::addColumn<bool>("readFromSecond");
    QTest::addColumn<QString>("disagreement");
    QTest::newRow("agrees") << "same" << 5.0 << false << "";
    QTest::newRow("ahead on the same chain") << "ahead" << 8.0 << true << "";
    QTest::newRow("same length, another chain") << "forked" << 5.0 << false
                                                << "Nodes disagree: %1 has another chain of the same length.";
    QTest::newRow("ahead on another chain") << "forked ahead" << 5.0 << false
                                            << "Nodes disagree: %1 is 2 blocks ahead on another chain.";
    QTest::newRow("far behind") << "behind" << 5.0 << false << "Nodes disagree: %1 is 3 blocks behind.";
    QTest::newRow("says nothing of its tip") << "no tip" << 5.0 << false << "";
}

void ChainSyncTest::secondOpinion()
{
    QFETCH(QString, second);
    QFETCH(double, balance);
    QFETCH(bool, readFromSecond);
    QFETCH(QString, disagreement);
    FakeServer a, b;
    Chain chain;
    chain.add({tx(W::kPeer, W::kOwn, "5.0")}).add(Block{}).add(Block{}).add(Block{});
    chain.serve(a);
    Chain other = chain;
    if (second == "ahead")
        other.add({tx(W::kPeer, W::kOwn, "3.0")});
    if (second == "forked" || second == "forked ahead") {
        other = Chain();
        other.add({tx(W::kPeer, W::kOwn, "5.0")}).add(Block{}).add(Block{}).add({tx(W::kPeer, W::kOwn, "1.0")});
        if (second == "forked ahead")
            other.add(Block{}).add(Block{});
    }
    if (second == "behind")
        other.blocks.resize(1);
    other.serve(b);
    if (second == "no tip")
        b.get("/chain/tip", 404, "");
    W wallet;
    auto service = makeService(wallet, {a.url(), b.url()});

    QCOMPARE(runTask(service->getBalance()), balance);
    QCOMPARE(service->lastChain()->url, readFromSecond ? b.url() : a.url());
    QCOMPARE(service->nodes().disagreement(), disagreement.isEmpty() ? QString() : disagreement.arg(b.url()));
    QCOMPARE(b.count("GET", "/chain/tip"), 1);
    QCOMPARE(targets(b, "/chain").size(), targets(b, "/chain/tip").size() + targets(b, "/chain?").size()); // never whole
    if (second != "no tip")
        QCOMPARE(service->nodes().tip(b.url())->length, quint64(other.blocks.size()));
}

void ChainSyncTest::slowAndDeadNodes()
{
    FakeServer slow, dead, healthy;
    Chain chain;
    chain.add({tx(W::kPeer, W::kOwn, "5.0")});
    chain.serve(slow);
    chain.serve(healthy);
    slow.reply("GET", "/chain", {.status = 200, .body = chain.body(0, false), .flaw = Flaw::trickle, .pace = 1s});
    dead.reply("GET", "/nodes", {.status = 200, .body = "{}", .flaw = Flaw::cut});
    dead.reply("GET", "/chain", {.status = 200, .body = chain.body(0, false), .flaw = Flaw::cut});
    W wallet;
    wallet.settings.chainHedgeAfter = 200ms;
    auto service = makeService(wallet, {slow.url(), dead.url(), healthy.url()});

    QSignalSpy progress(service.get(), &WalletService::chainProgressChanged);
    QCOMPARE(runTask(service->getBalance()), 5.0);
    QCOMPARE(service->lastChain()->url, healthy.url());
    QVERIFY(progress.size() >= 2);                 // started and ended
    QCOMPARE(service->chainProgress().url, QString()); // no read runs now
    const int deadAsked = dead.count("GET", "/nodes") + dead.count("GET", "/chain");
    QVERIFY(deadAsked >= 1);
    QCOMPARE(service->nodeOutcome(dead.url()).kind, NodeOutcome::Kind::failed);

    runTask(service->getBalance());
    QCOMPARE(dead.count("GET", "/nodes") + dead.count("GET", "/chain"), deadAsked); // resting
}

void ChainSyncTest::tricklingNodeHoldsNothingUp_data()
{
    QTest::addColumn<bool>("slowFirst");
    QTest::addColumn<QStringList>("trickling");
    QTest::newRow("first in the list, every answer") << true << QStringList{"/nodes", "/chain", "/chain/tip"};
    QTest::newRow("its tip, asked after the read") << false << QStringList{"/chain/tip"};
}

void ChainSyncTest::tricklingNodeHoldsNothingUp()
{
    QFETCH(bool, slowFirst);
    QFETCH(QStringList, trickling);
    FakeServer slow, healthy;
    Chain chain;
    chain.add({tx(W::kPeer, W::kOwn, "5.0")});
    chain.serve(healthy);
    chain.serve(slow);
    for (const QString &path : trickling)
        slow.reply("GET", path.toStdString(),
                   {.status = 200, .body = std::string(200, ' ') + "{}", .flaw = Flaw::trickle, .pace = 1s});
    // Only the short deadline ends a trickle here: no lowest rate, no hedge within the test's time.
    W wallet(1h);
    wallet.settings.shortAnswerDeadline = 300ms;
    wallet.settings.chainHedgeAfter = 1h;
    auto service = makeService(wallet, slowFirst ? QStringList{slow.url(), healthy.url()}
                                                 : QStringList{healthy.url(), slow.url()});

    QCOMPARE(runTask(service->getBalance()), 5.0);
    QCOMPARE(service->lastChain()->url, healthy.url());
    QCOMPARE(service->nodes().disagreement(), QString());
    if (slowFirst) {
        const NodeOutcome outcome = service->nodeOutcome(slow.url());
        QCOMPARE(outcome.kind, NodeOutcome::Kind::failed);
        QVERIFY(outcome.unreachable);
        QCOMPARE(slow.count("GET", "/chain"), 0); // resting since its list failed
    } else {
        QCOMPARE(slow.count("GET", "/chain/tip"), 1);
    }
}

QTEST_GUILESS_MAIN(ChainSyncTest)
#include "tst_chainsync.moc"

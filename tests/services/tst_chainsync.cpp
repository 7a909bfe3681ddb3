#include "services/WalletService.h"
#include "platform/HttpClient.h"
#include "platform/Json.h"
#include "services/ChainState.h"
#include "support/DiagCapture.h"
#include "support/FakeServer.h"
#include "support/RunTask.h"
#include "support/ServedChain.h"
#include "support/WalletFixture.h"

#include <QtTest>

using namespace std::chrono_literals;
using W = WalletFixture;
using Flaw = FakeServer::Flaw;

namespace {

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

    // `chosen`: the nodes that vouch (the defaults); all of `nodes` unless given.
    std::unique_ptr<WalletService> makeService(W &wallet, const QStringList &nodes,
                                               std::optional<QStringList> chosen = std::nullopt)
    {
        wallet.preferences.setStringList(PrefKey::nodes, nodes);
        wallet.settings.defaultNodeUrls = chosen.value_or(nodes);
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
    // Any answer to a tail request but a valid tail (a refusal of any status, a tail of another
    // chain, a whole chain, a 304 to a request without a tag, garbage) means the whole chain is
    // read from that node in the same pass; the node is not failed for it.
    void tailsThatCannotBeUsed_data();
    void tailsThatCannotBeUsed();
    // A node that knows only "/chain" would cost the whole chain at every refresh: once it has
    // shown that, a node that gives tails is read first.
    void nodeWithoutTailsGoesLast();
    // Another chosen node vouches for the chain read: the same tip, a chain that holds it, or
    // the same block at its own lower height (the balance then stops there). Anything else is
    // told in words, and a chain nobody else vouches for is unconfirmed.
    void secondOpinion_data();
    void secondOpinion();
    // A node ahead whose tail stalls or trickles gets a hedge's time, then the balance shows.
    void slowAheadNodeHoldsNothingUp_data();
    void slowAheadNodeHoldsNothingUp();
    // One lying node, serving the honest chain and one forged block paying the own address,
    // never sets the balance, by whatever road it is reached.
    void lyingNode_data();
    void lyingNode();
    // A read that keeps moving, however slowly, is neither hedged nor cut.
    void steadySlowReadIsLeftAlone();
    // A payment whose time no date can show counts with its amount, survives a restart and is
    // counted for the status line; the node is not refused for it.
    void unknownTimeDoesNotLockTheAddress();
    // Once the keys are gone nothing is read or kept: no request, no file for an empty address.
    void noReadWithoutAnAccount();
    // Forgetting the account cuts the read that runs: no tail, no tip is asked for it afterwards.
    void forgetCutsTheRunningRead();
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
    const QByteArray hash = QByteArray::fromStdString(sha256("tip"));
    state.tip = {12345678901ULL, hash};
    state.recent = {QByteArray::fromStdString(sha256("before")), hash};
    const QString peer = QStringLiteral("peer");
    state.transactions = {
        Transaction(peer, state.address, 5.0, 1700000000500, QStringLiteral("r1"), false, 3),
        Transaction(state.address, peer, 0.1 + 0.2, -12000, QStringLiteral("\u0000 \u001b"), true, 12345678901ULL),
        Transaction(state.address, state.address, 1e-7, 0, QString(), true),
        Transaction(peer, state.address, 1e300, Transaction::kUnknownTime, QStringLiteral("x"), false, 7),
    };
    nlohmann::ordered_json transactions = nlohmann::ordered_json::array();
    for (const Transaction &t : state.transactions)
        transactions.push_back({{"sender", t.sender().toStdString()},
                                {"recipient", t.recipient().toStdString()},
                                {"amount", t.amount()},
                                {"timestamp", t.hasTime() ? nlohmann::ordered_json(t.msSinceEpoch()) : nullptr},
                                {"transaction_id", t.transactionId().toStdString()},
                                {"block", t.block()}});
    const nlohmann::ordered_json json{{"version", ChainStateFile::kVersion},
                                      {"address", state.address.toStdString()},
                                      {"length", state.tip.length},
                                      {"hash", state.tip.hash.toStdString()},
                                      {"recent", {state.recent[0].toStdString(), state.recent[1].toStdString()}},
                                      {"transactions", std::move(transactions)}};
    const QByteArray written = ChainStateFile::toJson(state);
    QCOMPARE(written, compactJson(json));

    const ChainState read = ChainStateFile::fromJson(written, state.address);
    QCOMPARE(read.tip.length, state.tip.length);
    QCOMPARE(read.tip.hash, state.tip.hash);
    QCOMPARE(read.recent, state.recent);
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
        QCOMPARE(a.block(), b.block());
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
    // It goes into a URL and is compared with what nodes say: 64 lowercase hex digits only.
    QTest::newRow("hash not a block hash") << QByteArray(valid).replace("HASH", "HASH&after=0");
    QTest::newRow("hash in capitals") << QByteArray(valid).replace("HASH", "UPPERHASH");
    QTest::newRow("recent hashes not ending at the tip")
        << QByteArray(valid).replace(R"("transactions")", R"("recent":[")" + QByteArray(64, 'a') + R"("],"transactions")");
    const auto own = [&valid](const QByteArray &member) {
        return QByteArray(valid).replace(R"("transactions":[])", R"("transactions":[{"sender":"a","recipient":"own-address",)"
                                                                  R"("amount":1.0,"transaction_id":"x",)" + member + "}]");
    };
    QTest::newRow("time beyond any date") << own(R"("timestamp":9000000000000000)");
    QTest::newRow("time as text") << own(R"("timestamp":"1")");
    QTest::newRow("block past the tip") << own(R"("timestamp":1,"block":2)");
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
    const QByteArray hash = QByteArray::fromStdString(chain.tipHash());
    file.write(content.replace("UPPERHASH", hash.toUpper()).replace("HASH", hash));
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
    QTest::newRow("bad request") << "400" << 7.0 << 1;
    QTest::newRow("knows only /chain (404 to a query)") << "404" << 7.0 << 1;
    QTest::newRow("method not allowed") << "405" << 7.0 << 1;
    QTest::newRow("server error") << "500" << 7.0 << 1;
    QTest::newRow("unavailable") << "503" << 7.0 << 1;
    QTest::newRow("not modified, though no tag was sent") << "304" << 7.0 << 1;
    QTest::newRow("not JSON") << "garbage" << 7.0 << 1;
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
    } else if (how == "garbage") {
        node.get(asked, 200, "<html>not here</html>");
    } else if (how.toInt() > 0) {
        node.reply("GET", asked, {.status = how.toInt(), .body = "", .contentType = "text/plain"});
    }
    QCOMPARE(runTask(service->getBalance()), balance);
    QCOMPARE(node.count("GET", "/chain") - 1 - 1, wholeReads);
    QCOMPARE(service->nodeOutcome(node.url()).kind, NodeOutcome::Kind::answered);
    // And the next refresh starts from what that read kept.
    QCOMPARE(runTask(service->getBalance()), balance);
}

void ChainSyncTest::nodeWithoutTailsGoesLast()
{
    FakeServer strict, tails;
    Chain chain;
    chain.add({tx(W::kPeer, W::kOwn, "5.0")});
    chain.serve(tails);
    // Knows only "/chain": 404 to its tip and to any query.
    const auto serveStrictly = [&strict, &chain] {
        strict.get("/chain", 200, chain.body(0, false));
        strict.get("/chain/tip", 404, "");
        for (std::size_t k = 1; k <= chain.blocks.size(); ++k)
            strict.get(Chain::tailTarget(k, sha256(chain.blocks[k - 1])), 404, "");
    };
    serveStrictly();
    W wallet;
    auto service = makeService(wallet, {strict.url(), tails.url()});
    QCOMPARE(runTask(service->getBalance()), 5.0);
    chain.add({tx(W::kPeer, W::kOwn, "2.0")});
    chain.serve(tails);
    serveStrictly();
    QCOMPARE(runTask(service->getBalance()), 7.0); // the strict node, read whole again
    QCOMPARE(strict.count("GET", "/chain"), 3);    // whole, the refused tail, whole
    QCOMPARE(int(service->nodes().confirmation().kind), int(ChainConfirmation::Kind::confirmed));

    // Now the other node is read, by its tail; the strict node, which cannot say its tip,
    // vouches by showing its chain.
    QCOMPARE(runTask(service->getBalance()), 7.0);
    QCOMPARE(service->lastChain()->url, tails.url());
    QCOMPARE(targets(tails, "/chain?").back(), Chain::tailTarget(2, chain.tipHash()));
    QCOMPARE(strict.count("GET", "/chain"), 5); // its refused tail and its whole chain
    QCOMPARE(int(service->nodes().confirmation().kind), int(ChainConfirmation::Kind::confirmed));
    QCOMPARE(*wallet.preferences.stringList(PrefKey::nodes), (QStringList{strict.url(), tails.url()}));
}

void ChainSyncTest::secondOpinion_data()
{
    using Kind = ChainConfirmation::Kind;
    QTest::addColumn<QString>("second");
    QTest::addColumn<double>("balance");
    QTest::addColumn<quint64>("blocks"); // in the balance
    QTest::addColumn<int>("disagreement"); // NodeDisagreement::Kind, about b
    QTest::addColumn<quint64>("by");           // blocks b is behind or ahead
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("alone"); // "a", "b" or ""
    QTest::addColumn<quint64>("pending");
    using D = NodeDisagreement::Kind;
    QTest::newRow("agrees") << "same" << 5.0 << 4ull << int(D::none) << 0ull << int(Kind::confirmed) << "" << 0ull;
    QTest::newRow("ahead on the same chain") << "ahead" << 5.0 << 4ull << int(D::none) << 0ull << int(Kind::partly)
                                             << "b" << 1ull;
    QTest::newRow("same length, another chain") << "forked" << 5.0 << 4ull << int(D::sameLength) << 0ull
                                                << int(Kind::unconfirmed) << "a" << 0ull;
    QTest::newRow("ahead on another chain") << "forked ahead" << 5.0 << 4ull << int(D::aheadOnAnotherChain) << 2ull
                                            << int(Kind::unconfirmed) << "a" << 0ull;
    QTest::newRow("behind on the same chain: the balance stops at its height")
        << "behind" << 5.0 << 1ull << int(D::behind) << 3ull << int(Kind::partly) << "a" << 3ull;
    QTest::newRow("one behind on the same chain") << "one behind" << 0.0 << 3ull << int(D::none) << 0ull
                                                  << int(Kind::partly) << "a" << 1ull;
    QTest::newRow("behind on another chain") << "forked behind" << 5.0 << 4ull << int(D::behindOnAnotherChain) << 1ull
                                             << int(Kind::unconfirmed) << "a" << 0ull;
    // It shows its chain instead: here the tail after ours, empty.
    QTest::newRow("says nothing of its tip") << "no tip" << 5.0 << 4ull << int(D::none) << 0ull << int(Kind::confirmed)
                                             << "" << 0ull;
}

void ChainSyncTest::secondOpinion()
{
    QFETCH(QString, second);
    QFETCH(double, balance);
    QFETCH(quint64, blocks);
    QFETCH(int, disagreement);
    QFETCH(quint64, by);
    QFETCH(int, kind);
    QFETCH(QString, alone);
    QFETCH(quint64, pending);
    FakeServer a, b;
    Chain chain; // the payment in the first block, or in the last
    if (second == "one behind")
        chain.add(Block{}).add(Block{}).add(Block{}).add({tx(W::kPeer, W::kOwn, "5.0")});
    else
        chain.add({tx(W::kPeer, W::kOwn, "5.0")}).add(Block{}).add(Block{}).add(Block{});
    chain.serve(a);
    Chain other = chain;
    if (second == "ahead")
        other.add({tx(W::kPeer, W::kOwn, "3.0")});
    if (second == "forked" || second == "forked ahead" || second == "forked behind") {
        other = Chain();
        other.add({tx(W::kPeer, W::kOwn, "5.0")}).add(Block{}).add({tx(W::kPeer, W::kOwn, "1.0")});
        if (second == "forked")
            other.add(Block{});
        if (second == "forked ahead")
            other.add(Block{}).add(Block{}).add(Block{});
    }
    if (second == "behind")
        other.blocks.resize(1);
    if (second == "one behind")
        other.blocks.resize(3);
    other.serve(b);
    if (second == "no tip")
        b.get("/chain/tip", 404, "");
    W wallet;
    auto service = makeService(wallet, {a.url(), b.url()});

    const WalletReading reading = runTask(service->readWallet());
    QCOMPARE(reading.balance, balance);
    QCOMPARE(service->lastChain()->url, a.url());
    QCOMPARE(service->lastChain()->blocks, blocks);
    const NodeDisagreement told = service->nodes().disagreement();
    QCOMPARE(int(told.kind), disagreement);
    QCOMPARE(told.node, disagreement == int(NodeDisagreement::Kind::none) ? QString() : b.url());
    QCOMPARE(told.blocks, by);
    const ChainConfirmation confirmation = service->nodes().confirmation();
    QCOMPARE(int(confirmation.kind), kind);
    QCOMPARE(confirmation.node, alone.isEmpty() ? QString() : alone == "a" ? a.url() : b.url());
    QCOMPARE(confirmation.pendingBlocks, pending);
    QCOMPARE(reading.confirmed, kind != int(ChainConfirmation::Kind::unconfirmed));
    QCOMPARE(b.count("GET", "/chain/tip"), 1);
    QCOMPARE(targets(b, "/chain").size(), targets(b, "/chain/tip").size() + targets(b, "/chain?").size()); // never whole
    if (second != "no tip")
        QCOMPARE(service->nodes().tip(b.url())->length, quint64(other.blocks.size()));

    // The next read starts from the blocks the balance stood on.
    const std::vector<std::string> before = targets(a, "/chain?");
    runTask(service->readWallet());
    const std::vector<std::string> after = targets(a, "/chain?");
    QCOMPARE(after.size(), before.size() + 1);
    QCOMPARE(after.back(), Chain::tailTarget(blocks, sha256(chain.blocks[blocks - 1])));
}

void ChainSyncTest::slowAheadNodeHoldsNothingUp_data()
{
    QTest::addColumn<int>("flaw");
    QTest::newRow("stalls") << int(Flaw::stall);
    QTest::newRow("trickles") << int(Flaw::trickle);
}

void ChainSyncTest::slowAheadNodeHoldsNothingUp()
{
    QFETCH(int, flaw);
    FakeServer a, b;
    Chain chain;
    chain.add({tx(W::kPeer, W::kOwn, "5.0")});
    chain.serve(a);
    Chain ahead = chain;
    ahead.add({tx(W::kPeer, W::kOwn, "3.0")});
    ahead.serve(b);
    b.reply("GET", Chain::tailTarget(1, chain.tipHash()),
            {.status = 200, .body = ahead.body(1), .flaw = Flaw(flaw), .pace = 1s});
    W wallet(1h); // no lowest rate within the test's time: only the hedge's budget ends it
    wallet.settings.chainHedgeAfter = 300ms;
    auto service = makeService(wallet, {a.url(), b.url()});

    QCOMPARE(runTask(service->getBalance()), 5.0);
    QVERIFY(service->nodes().disagreement() == (NodeDisagreement{NodeDisagreement::Kind::aheadButSilent, b.url(), 1}));
    QCOMPARE(int(service->nodes().confirmation().kind), int(ChainConfirmation::Kind::unconfirmed));
    QCOMPARE(service->chainProgress().url, QString());

    // Once it answers, the line says so no more.
    b.get(Chain::tailTarget(1, chain.tipHash()), 200, ahead.body(1));
    QCOMPARE(runTask(service->getBalance()), 5.0);
    QVERIFY(service->nodes().disagreement() == NodeDisagreement{});
    QCOMPARE(int(service->nodes().confirmation().kind), int(ChainConfirmation::Kind::partly));
}

void ChainSyncTest::lyingNode_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<double>("balance");
    QTest::addColumn<int>("kind");
    using Kind = ChainConfirmation::Kind;
    QTest::newRow("named first in an honest node's list") << "named" << 100.0 << int(Kind::confirmed);
    QTest::newRow("wins the hedge with one extra block") << "hedge" << 100.0 << int(Kind::partly);
    QTest::newRow("ahead by one block, next in the stored list") << "ahead" << 100.0 << int(Kind::confirmed);
    QTest::newRow("a chain of its own, won by the hedge") << "forked" << 100.0 << int(Kind::confirmed);
    // The honest nodes cannot be reached: its chain shows, said to be its word alone.
    QTest::newRow("an alias of itself as second opinion") << "alias" << 150.0 << int(Kind::unconfirmed);
}

void ChainSyncTest::lyingNode()
{
    QFETCH(QString, road);
    QFETCH(double, balance);
    QFETCH(int, kind);
    FakeServer a, b, liar;
    Chain honest;
    honest.add({tx(W::kPeer, W::kOwn, "100.0", "1700000000.0", "h1")}).add(Block{});
    honest.serve(a);
    honest.serve(b);
    Chain forged = honest;
    if (road == "forked")
        forged = Chain().add({tx(W::kPeer, W::kOwn, "100.0", "1700000000.0", "f1")}).add(Block{});
    forged.add({tx(W::kPeer, W::kOwn, "50.0", "1700000001.0", "forged")});
    forged.serve(liar);
    const QString alias = QString(liar.url()).replace("127.0.0.1", "localhost");
    QStringList stored{a.url(), b.url(), liar.url()};
    if (road == "named")
        a.get("/nodes", 200, R"({"nodes":[")" + liar.url().toStdString() + R"("]})");
    if (road == "ahead")
        stored = {a.url(), liar.url(), b.url()};
    if (road == "hedge" || road == "forked") // the honest nodes are slow to give their chain
        for (FakeServer *node : {&a, &b})
            node->reply("GET", "/chain", {.status = 200, .body = honest.body(0, false), .delay = 1500ms});
    if (road == "alias") {
        stored = {a.url(), b.url(), liar.url(), alias};
        for (FakeServer *node : {&a, &b}) {
            node->reply("GET", "/chain", {.status = 200, .body = honest.body(0, false), .flaw = Flaw::cut});
            node->reply("GET", "/chain/tip", {.status = 200, .body = "{}", .flaw = Flaw::cut});
        }
    }
    W wallet;
    wallet.settings.chainHedgeAfter = 200ms;
    auto service = makeService(wallet, stored, QStringList{a.url(), b.url()});

    const WalletReading reading = runTask(service->readWallet());
    QCOMPARE(reading.balance, balance);
    QCOMPARE(int(service->nodes().confirmation().kind), kind);
    QCOMPARE(reading.confirmed, kind != int(ChainConfirmation::Kind::unconfirmed));
    if (kind == int(ChainConfirmation::Kind::unconfirmed))
        QCOMPARE(service->nodes().confirmation().node, liar.url());
    if (road == "named") {
        QCOMPARE(wallet.preferences.stringList(PrefKey::nodes)->first(), liar.url()); // stored as the list says
        QCOMPARE(liar.count("GET", "/chain"), 0);
    }
    if (road == "ahead")
        QCOMPARE(targets(liar, "/chain").size(), 0u); // it has no say at all
    // What is kept is what the chosen nodes hold: the next read asks them for what follows it.
    if (balance == 100.0) {
        runTask(service->readWallet());
        QCOMPARE(targets(a, "/chain?").back(), Chain::tailTarget(2, honest.tipHash()));
    }
}

void ChainSyncTest::steadySlowReadIsLeftAlone()
{
    FakeServer slow, fast;
    Chain chain;
    chain.add({tx(W::kPeer, W::kOwn, "5.0")});
    for (int i = 0; i < 12; ++i)
        chain.add({tx(W::kPeer, W::kPeer, "1.0"), tx(W::kPeer, W::kPeer, "2.0")});
    chain.serve(slow);
    chain.serve(fast);
    // About two seconds of a byte every millisecond: never still for the hedge's span.
    slow.reply("GET", "/chain", {.status = 200, .body = chain.body(0, false), .flaw = Flaw::trickle, .pace = 1ms});
    W wallet(1h);
    wallet.settings.chainHedgeAfter = 300ms;
    auto service = makeService(wallet, {slow.url(), fast.url()});

    QCOMPARE(runTask(service->getBalance()), 5.0);
    QCOMPARE(service->lastChain()->url, slow.url());
    QCOMPARE(fast.count("GET", "/chain"), 0);
}

void ChainSyncTest::unknownTimeDoesNotLockTheAddress()
{
    FakeServer node;
    Chain chain;
    chain.add({tx(W::kPeer, W::kOwn, "5.0", "1700000000.0", "ok")})
        .add({tx(W::kPeer, W::kOwn, "0.00000001", "1e13", "lock"), tx(W::kOwn, W::kPeer, "1.0", "-1e300", "old")});
    chain.serve(node);
    W wallet;
    const WalletReading reading = runTask(makeService(wallet, {node.url()})->readWallet());
    QCOMPARE(reading.balance, 5.0 + 0.00000001 - 1.0);
    QCOMPARE(reading.transactions.size(), 3);
    QVERIFY(reading.transactions[0].hasTime());
    QVERIFY(!reading.transactions[1].hasTime());
    QVERIFY(!reading.transactions[1].timestamp().isValid());
    QCOMPARE(reading.transactions[1].amount(), 0.00000001);

    auto again = makeService(wallet, {node.url()});
    const WalletReading kept = runTask(again->readWallet());
    QCOMPARE(kept.balance, reading.balance);
    QCOMPARE(targets(node, "/chain?").size(), 1u); // from the kept file, not read again
    QVERIFY(!kept.transactions[2].hasTime());
    QCOMPARE(again->lastChain()->unknownTimes, 2u);
}

void ChainSyncTest::noReadWithoutAnAccount()
{
    FakeServer node;
    Chain chain;
    chain.add({tx(W::kPeer, W::kOwn, "5.0")});
    chain.serve(node);
    W wallet;
    runTask(wallet.credentials.remove(PrefKey::privateKey));
    auto service = makeService(wallet, {node.url()});
    try {
        runTask(service->readWallet());
        QFAIL("read without a key");
    } catch (const std::exception &e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 "Error calculating balance: Exception: No private key found in the credential store");
    }
    QCOMPARE(node.requests().size(), 0u);
    QVERIFY(!QFile::exists(wallet.settings.chainStateFile));
    QVERIFY(service->hasAccount());
    wallet.preferences.remove(PrefKey::publicKey);
    QVERIFY(!service->hasAccount());
}

void ChainSyncTest::forgetCutsTheRunningRead()
{
    FakeServer node;
    Chain chain;
    chain.add({tx(W::kPeer, W::kOwn, "5.0")});
    chain.serve(node);
    node.reply("GET", "/chain", {.status = 200, .body = chain.body(0, false), .flaw = Flaw::trickle, .pace = 50ms});
    W wallet(1h);
    auto service = makeService(wallet, {node.url()});
    auto reading = service->readWallet();
    QTRY_VERIFY(!service->chainProgress().url.isEmpty());
    service->forgetKeys();
    bool failed = false;
    try {
        runTask(std::move(reading));
    } catch (const std::exception &) {
        failed = true;
    }
    QVERIFY(failed);
    const std::size_t asked = node.requests().size();
    QTest::qWait(300);
    QCOMPARE(node.requests().size(), asked);
    QCOMPARE(node.count("GET", "/chain/tip"), 0);
    QVERIFY(!QFile::exists(wallet.settings.chainStateFile));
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
    QVERIFY(service->nodes().disagreement() == NodeDisagreement{});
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

/*
 * Runs WalletService against local FakeServer nodes and a FakeServer key service. It covers
 * refreshing the node list, reading the chain and balance with fallback from node to node,
 * recording each node's outcome, and signing and sending transactions. Each slot builds a
 * WalletFixture (preferences, credentials, HTTP and settings), points the node-list preference at
 * its servers, and drives the service's tasks to completion with runTask or failureOf. Diagnostic
 * lines are captured per slot, compared by their exact wording, and after every slot scanned so
 * that none holds the fixture's private key.
 */
#include "platform/AppError.h"
#include "services/WalletService.h"
#include "support/DiagCapture.h"
#include "support/FakeServer.h"
#include "support/RunTask.h"
#include "support/WalletFixture.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
// A loopback address on port 1, used wherever a node must fail to connect.
const QString kUnreachable = QStringLiteral("http://127.0.0.1:1");
} // namespace

// Lets SendResult::Kind serve as a column type in sendResults_data.
Q_DECLARE_METATYPE(SendResult::Kind)

class WalletServiceTest : public QObject {
    Q_OBJECT

private slots:
    // A fresh capture for each slot, so lines from one slot never count in another.
    void init() { m_diag = std::make_unique<DiagCapture>(); }
    void cleanup()
    {
        // Every line the finished slot produced is checked for the private key before the capture
        // is dropped.
        for (const QString &line : m_diag->lines())
            QVERIFY2(!line.contains(WalletFixture::kPrivateKey), "a diagnostic line holds the private key");
        m_diag.reset();
    }

    void nodeRefresh_data();
    void nodeRefresh();
    void nodeListIsBounded();
    void missingNodeListFailsWithoutRequests();
    void chainReadPicksOwnTransactions();
    void nodeFallback_data();
    void nodeFallback();
    void allNodesFailing();
    void nodeOutcomesAreRecorded();
    void ownAddressIsReadAtEveryChainRead();
    void sendResults_data();
    void sendResults();
    void sendPostsTheSignedBytesToTheNodes();
    void signingBodyWritesShortestNumbers_data();
    void signingBodyWritesShortestNumbers();
    void responseLineQuotesTheNodeAsGiven();

private:
    std::unique_ptr<DiagCapture> m_diag;
};

// A's and B's columns give each server's /nodes reply. In bodies and expected lists, the letters A
// and B are replaced by the two servers' URLs.
void WalletServiceTest::nodeRefresh_data()
{
    QTest::addColumn<int>("statusA");
    QTest::addColumn<QString>("bodyA");
    QTest::addColumn<int>("statusB");
    QTest::addColumn<QString>("bodyB");
    QTest::addColumn<bool>("aUnreachable");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("updatedLines");
    QTest::addColumn<int>("errorLines");

    const QString p = QStringLiteral("https://p.example"), q = QStringLiteral("https://q.example");
    // The answer's nodes come first, followed by the known A and B. B's 500 adds no error line.
    QTest::newRow("answer first, failed node silent")
        << 200 << R"({"nodes":["https://p.example","https://q.example"]})" << 500 << "" << false
        << QStringList{p, q, "A", "B"} << 1 << 0;
    // Both servers answer and the stored list follows B's answer, so p is dropped while q is kept.
    QTest::newRow("last good answer wins")
        << 200 << R"({"nodes":["https://p.example"]})" << 200 << R"({"nodes":["https://q.example"]})" << false
        << QStringList{q, "A", "B"} << 2 << 0;
    // A's answer names A itself, which is not stored twice.
    QTest::newRow("repeats dropped") << 200 << R"({"nodes":["A"]})" << 404 << "" << false
                                     << QStringList{"A", "B"} << 1 << 0;
    // A malformed answer still logs its "Updated" line plus one error, and leaves the list as it
    // was.
    QTest::newRow("no nodes array") << 200 << R"({"peers":[]})" << 404 << "" << false
                                    << QStringList{"A", "B"} << 1 << 1;
    QTest::newRow("entry not a text") << 200 << R"({"nodes":["https://p.example",7]})" << 404 << "" << false
                                      << QStringList{"A", "B"} << 1 << 1;
    QTest::newRow("body not JSON") << 200 << "<html>busy</html>" << 404 << "" << false
                                   << QStringList{"A", "B"} << 1 << 1;
    // A cannot be reached, which logs one error for A, yet B's answer is still applied.
    QTest::newRow("unreachable node, pass goes on")
        << 0 << "" << 200 << R"({"nodes":["https://q.example"]})" << true << QStringList{q, "A", "B"} << 1 << 1;
}

void WalletServiceTest::nodeRefresh()
{
    QFETCH(int, statusA);
    QFETCH(QString, bodyA);
    QFETCH(int, statusB);
    QFETCH(QString, bodyB);
    QFETCH(bool, aUnreachable);
    QFETCH(QStringList, expected);
    QFETCH(int, updatedLines);
    QFETCH(int, errorLines);

    FakeServer a, b;
    const QString urlA = aUnreachable ? kUnreachable : a.url();
    // Swaps every capital A and B for the URLs. Only A's bodies go through it, and they hold no
    // other capital A or B.
    auto named = [&](QString text) { return text.replace(u'A', urlA).replace(u'B', b.url()); };
    a.get("/nodes", statusA, named(bodyA).toStdString());
    b.get("/nodes", statusB, bodyB.toStdString());

    WalletFixture wallet;
    wallet.preferences.setStringList(PrefKey::nodes, {urlA, b.url()});
    WalletService service(wallet.preferences, wallet.credentials, wallet.http, wallet.settings);
    // Drops the lines logged during construction, so only the refresh's lines are counted.
    m_diag->clear();
    // An empty failure text means the refresh task completed without throwing.
    QCOMPARE(failureOf(service.updateKnownNodes()), QString());

    QStringList want;
    for (const QString &entry : expected)
        want.append(entry == "A" ? urlA : entry == "B" ? b.url() : entry);
    QCOMPARE(*wallet.preferences.stringList(PrefKey::nodes), want);
    QCOMPARE(m_diag->linesStartingWith("Updated nodes from ").size(), updatedLines);
    QCOMPARE(m_diag->linesStartingWith("Error updating nodes from " + urlA + ": ").size(), errorLines);
    // B logs no error in any row, even in the rows where it replies 500 or 404.
    QVERIFY(m_diag->linesStartingWith("Error updating nodes from " + b.url()).isEmpty());
    // Only the non-JSON row has a body starting with '<'.
    if (bodyA.startsWith(u'<')) {
        // The body is logged first, then the failure to read it.
        QCOMPARE(m_diag->lines().at(0), "Updated nodes from " + urlA + " the nodes are <html>busy</html>");
        QVERIFY(m_diag->lines().at(1).startsWith("Error updating nodes from " + urlA + ": "));
    }
}

void WalletServiceTest::nodeListIsBounded()
{
    FakeServer a;
    std::string many = R"({"nodes":[)";
    for (int i = 0; i < 100; ++i)
        many += (i ? "," : "") + ("\"https://n" + std::to_string(i) + ".example\"");
    a.get("/nodes", 200, many + "]}");

    WalletFixture wallet;
    wallet.preferences.setStringList(PrefKey::nodes, {a.url()});
    WalletService service(wallet.preferences, wallet.credentials, wallet.http, wallet.settings);
    runTask(service.updateKnownNodes());

    // The answer fills the room left; the node that was known keeps its place.
    const QStringList stored = *wallet.preferences.stringList(PrefKey::nodes);
    // The list is capped at kMaxStoredNodes. Answer entries fill every place but one, and the
    // known node comes last.
    QCOMPARE(stored.size(), WalletService::kMaxStoredNodes);
    QCOMPARE(stored.first(), "https://n0.example");
    QCOMPARE(stored.at(62), "https://n62.example");
    QCOMPARE(stored.last(), a.url());
    // The logged answer is cut short.
    const QStringList updated = m_diag->linesStartingWith("Updated nodes from ");
    QCOMPARE(updated.size(), 1);
    // The logged line stays under 1200 characters, though the answer is longer, and ends with the
    // answer's full byte count.
    QVERIFY(updated.first().size() < 1200);
    // many still lacks the closing "]}" that was added when serving it, which accounts for the two
    // extra bytes.
    QVERIFY(updated.first().endsWith(QStringLiteral("(%1 bytes)").arg(many.size() + 2)));
}

void WalletServiceTest::missingNodeListFailsWithoutRequests()
{
    FakeServer a;
    WalletFixture wallet;
    WalletService service(wallet.preferences, wallet.credentials, wallet.http, wallet.settings);

    // Without a node-list preference the task fails at once, and no request reaches the server.
    QCOMPARE(failureOf(service.updateKnownNodes()), "Exception: No nodes found in the preference store");
    // getBalance wraps the same failure text in its own prefix.
    QCOMPARE(failureOf(service.getBalance()),
             "Exception: Error calculating balance: Exception: No nodes found in the preference store");
    QVERIFY(a.requests().empty());
}

void WalletServiceTest::chainReadPicksOwnTransactions()
{
    using W = WalletFixture;
    FakeServer node;
    // Blocks with no transactions or null transactions, entries without a transaction object, and
    // an entry without a recipient are skipped. The payment to "someone" is left out, so t1 to t4
    // remain.
    const std::string body = R"({"chain":[{"index":1},{"index":2,"transactions":null},{"index":3,"transactions":[)" +
                             tx(W::kPeer, W::kOwn, "10.0", "0.0125", "t1") + R"(,{"other":1},{"transaction":null},)" +
                             R"({"transaction":{"sender":"own-address","amount":3.0}},)" +
                             tx(W::kPeer, "someone", "7") + R"(]},{"index":4,"transactions":[)" +
                             tx(W::kPeer, W::kOwn, "2.5", "1700000000", "t2") + "," +
                             tx(W::kOwn, W::kPeer, "4.0", "1700000001.5", "t3") + "," +
                             tx(W::kOwn, W::kOwn, "1e0", "1700000002.0", "t4") + "]}]}";
    node.get("/chain", 200, body);
    node.get("/nodes", 404, "");

    WalletFixture wallet;
    wallet.preferences.setStringList(PrefKey::nodes, {node.url()});
    WalletService service(wallet.preferences, wallet.credentials, wallet.http, wallet.settings);

    const QList<Transaction> list = runTask(service.getTransactions());
    QStringList ids;
    QList<bool> sent;
    for (const Transaction &t : list) {
        ids.append(t.transactionId());
        sent.append(t.isSent());
    }
    // Only transactions that touch the own address are kept, in chain order.
    QCOMPARE(ids, (QStringList{"t1", "t2", "t3", "t4"}));
    // t4 goes from the own address to itself and counts as sent.
    QCOMPARE(sent, (QList<bool>{false, false, true, true}));
    // A timestamp of 0.0125 seconds is 12.5 ms and lands on 12.
    QCOMPARE(list[0].timestamp().toMSecsSinceEpoch(), 12);
    // Whole seconds since the epoch are scaled to milliseconds.
    QCOMPARE(list[1].timestamp().toMSecsSinceEpoch(), 1700000000000);
    QCOMPARE(list[1].toJson().value("timestamp").toDateTime(), list[1].timestamp());
    // The JSON form has exactly these five keys and no sent flag.
    QCOMPARE(list[1].toJson().keys(), (QStringList{"amount", "recipient", "sender", "timestamp", "transaction_id"}));
    QVERIFY(m_diag->lines().contains("the legnth of chain is 4"));

    m_diag->clear();
    // Received 10 + 2.5 minus sent 4 gives 8.5. t4, sent to itself, leaves the sum unchanged.
    QCOMPARE(runTask(service.getBalance()), 8.5);
    QVERIFY(m_diag->lines().contains("balance is 8.5"));
}

void WalletServiceTest::nodeFallback_data()
{
    // The columns describe only the first node's reply; the second node always answers with one
    // 5.0 receipt.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("errorLogged");
    QTest::addColumn<bool>("lengthLogged");

    const QString integerAmount =
        QString::fromStdString(chain({{tx(WalletFixture::kPeer, WalletFixture::kOwn, "5")}}));
    QTest::newRow("404 is skipped silently") << 404 << "" << 0 << false << false;
    // The block count is known before the walk that fails.
    QTest::newRow("integer-written amount fails the node") << 200 << integerAmount << 0 << true << true;
    QTest::newRow("body not JSON") << 200 << R"({"chain":[)" << 0 << true << false;
    QTest::newRow("no chain array") << 200 << R"({"blocks":[]})" << 0 << true << false;
    // A delay of 5000 ms, far beyond the 300 ms the fixture is built with below.
    QTest::newRow("hanging node is given up") << 200 << "{}" << 5000 << true << false;
}

void WalletServiceTest::nodeFallback()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(int, delayMs);
    QFETCH(bool, errorLogged);
    QFETCH(bool, lengthLogged);

    FakeServer first, second;
    first.reply("GET", "/chain", {status, body.toStdString(), std::chrono::milliseconds(delayMs)});
    second.get("/chain", 200, chain({{tx(WalletFixture::kPeer, WalletFixture::kOwn, "5.0")}}));

    WalletFixture wallet(300ms);
    wallet.preferences.setStringList(PrefKey::nodes, {first.url(), second.url()});
    WalletService service(wallet.preferences, wallet.credentials, wallet.http, wallet.settings);

    // Whatever the first node does, the balance comes from the second node.
    QCOMPARE(runTask(service.getBalance()), 5.0);
    QCOMPARE(m_diag->linesStartingWith("Error retrieving transactions from " + first.url() + ": ").size(),
             errorLogged ? 1 : 0);
    // The second node's chain is requested exactly once.
    QCOMPARE(second.count("GET", "/chain"), 1);
    // The second node's count, and before it the first one's when its walk failed.
    const QStringList lengths = m_diag->linesStartingWith("the legnth of chain is ");
    // One count line from the second node, or two when the first node's chain parsed but reading
    // its transactions then failed.
    const QStringList expected(lengthLogged ? 2 : 1, QStringLiteral("the legnth of chain is 1"));
    QCOMPARE(lengths, expected);
}

void WalletServiceTest::allNodesFailing()
{
    FakeServer a, b;
    a.get("/chain", 500, "");
    b.get("/chain", 200, "not json");
    WalletFixture wallet;
    wallet.preferences.setStringList(PrefKey::nodes, {a.url(), b.url()});
    WalletService service(wallet.preferences, wallet.credentials, wallet.http, wallet.settings);

    QCOMPARE(failureOf(service.getBalance()),
             "Exception: Error calculating balance: Exception: Failed to get transactions from any available node");
}

void WalletServiceTest::nodeOutcomesAreRecorded()
{
    FakeServer refusing, answering;
    refusing.get("/chain", 503, "");
    answering.get("/nodes", 200, R"({"nodes":[]})");
    answering.get("/chain", 200, chain({{}, {tx(WalletFixture::kPeer, WalletFixture::kOwn, "5.0")}}));
    WalletFixture wallet;
    // Three nodes give three outcomes: refused with a status, answered, and failed to connect.
    wallet.preferences.setStringList(PrefKey::nodes, {refusing.url(), answering.url(), kUnreachable});
    WalletService service(wallet.preferences, wallet.credentials, wallet.http, wallet.settings);
    QSignalSpy changed(&service, &WalletService::nodeStatusChanged);
    // No chain source exists before the first chain read.
    QVERIFY(!service.lastChain());

    QCOMPARE(runTask(service.getBalance()), 5.0);
    // The latest request of each node counts: /nodes for all three, /chain for the first two.
    const NodeOutcome refused = service.nodeOutcome(refusing.url());
    QCOMPARE(refused.kind, NodeOutcome::Kind::refused);
    QCOMPARE(refused.status, 503);
    const NodeOutcome answered = service.nodeOutcome(answering.url());
    QCOMPARE(answered.kind, NodeOutcome::Kind::answered);
    QCOMPARE(answered.status, 200);
    // The recorded request time is never negative.
    QVERIFY(answered.milliseconds >= 0);
    const NodeOutcome failed = service.nodeOutcome(kUnreachable);
    QCOMPARE(failed.kind, NodeOutcome::Kind::failed);
    QVERIFY(!failed.error.isEmpty());
    // A URL that was never requested reports notAsked.
    QCOMPARE(service.nodeOutcome(QStringLiteral("https://never.example")).kind, NodeOutcome::Kind::notAsked);

    const std::optional<ChainSource> source = service.lastChain();
    QVERIFY(source);
    QCOMPARE(source->url, answering.url());
    // The chain read has two blocks, an empty one followed by the one holding the receipt.
    QCOMPARE(source->blocks, std::size_t(2));
    QVERIFY(source->at.secsTo(QDateTime::currentDateTimeUtc()) < 60);
    // Only a lower bound on the change signals is checked.
    QVERIFY(changed.count() >= 4);
}

void WalletServiceTest::ownAddressIsReadAtEveryChainRead()
{
    FakeServer node;
    node.get("/chain", 200,
             chain({{tx(WalletFixture::kPeer, WalletFixture::kOwn, "3.0"), tx("third", "new-address", "7.0")}}));
    WalletFixture wallet;
    wallet.preferences.setStringList(PrefKey::nodes, {node.url()});
    WalletService service(wallet.preferences, wallet.credentials, wallet.http, wallet.settings);
    QCOMPARE(runTask(service.getBalance()), 3.0);

    // Another account is set up in the same run.
    wallet.preferences.setString(PrefKey::publicKey, "new-address");
    runTask(wallet.credentials.write(PrefKey::privateKey, WalletFixture::kPrivateKey));
    // The same service now gives 7.0, so the own address is taken afresh at each chain read.
    QCOMPARE(runTask(service.getBalance()), 7.0);
    QCOMPARE(service.publicKey(), "new-address");
}

void WalletServiceTest::sendResults_data()
{
    QTest::addColumn<QStringList>("nodeStatuses"); // one node per entry; "none" = no node list
    QTest::addColumn<int>("signStatus");
    QTest::addColumn<double>("amount");
    QTest::addColumn<SendResult::Kind>("kind");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<int>("signRequests");

    using K = SendResult::Kind;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Only a 201 counts as acceptance. The detail is the accepting node's URL, shown as NODE2
    // after the replacement below.
    QTest::newRow("only the 201 node accepts") << QStringList{"200", "500", "201"} << 200 << 5.0 << K::sent << "NODE2"
                                               << 1;
    // A 200 from a node is a refusal, and it carries no detail.
    QTest::newRow("200 is a refusal") << QStringList{"200", "400"} << 200 << 5.0 << K::refused << "" << 1;
    // Without nodes the send fails before signing is requested.
    QTest::newRow("empty node list") << QStringList{} << 200 << 5.0 << K::failed
                                     << "Exception: No nodes found in the preference store" << 0;
    QTest::newRow("no node list") << QStringList{"none"} << 200 << 5.0 << K::failed
                                  << "Exception: No nodes found in the preference store" << 0;
    // A 400 from the key service fails the send after one sign request.
    QTest::newRow("signing refused") << QStringList{"201"} << 400 << 5.0 << K::failed
                                     << "Exception: Failed to sign transaction" << 1;
    // A NaN amount is refused before any request is made.
    QTest::newRow("amount not finite") << QStringList{"201"} << 200 << nan << K::failed
                                       << "Exception: The amount must be a finite number" << 0;
}

void WalletServiceTest::sendResults()
{
    QFETCH(QStringList, nodeStatuses);
    QFETCH(int, signStatus);
    QFETCH(double, amount);
    QFETCH(SendResult::Kind, kind);
    QFETCH(QString, detail);
    QFETCH(int, signRequests);

    FakeServer keyService;
    keyService.post("/sign_transaction", signStatus, R"({"sender":"own-address","signature":"ab"})");
    std::vector<std::unique_ptr<FakeServer>> nodes;
    QStringList urls;
    WalletFixture wallet;
    // "none" leaves the preference unset, whereas an empty column sets it to a list with no
    // entries.
    if (nodeStatuses != QStringList{"none"}) {
        for (const QString &status : nodeStatuses) {
            nodes.push_back(std::make_unique<FakeServer>());
            nodes.back()->post("/transactions/new", status.toInt(), "{}");
            urls.append(nodes.back()->url());
        }
        wallet.preferences.setStringList(PrefKey::nodes, urls);
    }
    wallet.settings.keyServiceUrl = keyService.url();
    WalletService service(wallet.preferences, wallet.credentials, wallet.http, wallet.settings);
    runTask(service._updateKeys());

    SendResult result = runTask(service.sendTransaction("recipient-address", amount));
    for (int i = 0; i < urls.size(); ++i)
        result.detail.replace(urls[i], QStringLiteral("NODE%1").arg(i));
    QCOMPARE(result.kind, kind);
    QCOMPARE(result.detail, detail);
    QCOMPARE(keyService.count("POST", "/sign_transaction"), signRequests);

    // Nodes are tried in the drawn order, each once, until one accepts.
    QStringList tried;
    for (const QString &line : m_diag->linesStartingWith("Sending transaction to "))
        tried.append(line.mid(QStringLiteral("Sending transaction to ").size()));
    const qsizetype accepted = nodeStatuses.indexOf("201");
    // The order is drawn anew, so the expected tries are the accepting node's place in the log
    // plus one (two when it was drawn second), or every node when none accepts.
    const qsizetype expectedTries = accepted >= 0 ? tried.indexOf(urls.value(accepted)) + 1 : urls.size();
    // No node is tried when signing was never requested.
    QCOMPARE(tried.size(), signRequests ? expectedTries : 0);
    for (int i = 0; i < int(nodes.size()); ++i)
        QCOMPARE(nodes[i]->count("POST", "/transactions/new"), tried.contains(urls[i]) ? 1 : 0);
}

void WalletServiceTest::sendPostsTheSignedBytesToTheNodes()
{
    // Spacing and member order of the key service's answer reach the nodes untouched.
    const std::string signedBytes = R"({ "sender" : "own-address", "amount" : 5.0, "signature" : "abcd" })";
    FakeServer keyService, a, b, c;
    keyService.post("/sign_transaction", 200, signedBytes);
    // Every node refuses, so each send tries all three.
    for (FakeServer *node : {&a, &b, &c})
        node->post("/transactions/new", 503, "{}");

    WalletFixture wallet;
    wallet.preferences.setStringList(PrefKey::nodes, {a.url(), b.url(), c.url()});
    wallet.settings.keyServiceUrl = keyService.url();
    WalletService service(wallet.preferences, wallet.credentials, wallet.http, wallet.settings);
    runTask(service._updateKeys());

    QSet<QStringList> orders;
    // Twelve rounds make it unlikely that every draw comes out in the same order.
    for (int round = 0; round < 12; ++round) {
        runTask(service.sendTransaction("recipient-address", 5));
        QStringList order;
        for (const QString &line : m_diag->linesStartingWith("Sending transaction to "))
            order.append(line.mid(QStringLiteral("Sending transaction to ").size()));
        m_diag->clear();
        QCOMPARE(order.size(), 3);
        orders.insert(order);
    }
    QVERIFY2(orders.size() > 1, "every send draws a new order");
    // Drawing an order leaves the stored node list untouched.
    QCOMPARE(*wallet.preferences.stringList(PrefKey::nodes), (QStringList{a.url(), b.url(), c.url()}));

    const auto signRequest = keyService.requests().front();
    // The sign request holds private_key, recipient and amount in this order, with 5 written as
    // 5.0.
    QCOMPARE(signRequest.body, R"({"private_key":")" + WalletFixture::kPrivateKey.toStdString() +
                                   R"(","recipient":"recipient-address","amount":5.0})");
    QCOMPARE(signRequest.header("Content-Type"), "application/json");
    QCOMPARE(keyService.count("POST", "/sign_transaction"), 12);
    for (FakeServer *node : {&a, &b, &c}) {
        for (const auto &request : node->requests()) {
            if (request.method != "POST")
                continue;
            QCOMPARE(request.body, signedBytes);
            QCOMPARE(request.header("Content-Type"), "application/json");
        }
        // GET requests carry no Content-Type header.
        for (const auto &request : node->requests())
            if (request.method == "GET")
                QVERIFY(!request.hasHeader("Content-Type"));
    }
}

void WalletServiceTest::signingBodyWritesShortestNumbers_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("written");
    // Whole values keep a trailing ".0", while very small and very large values switch to exponent
    // form, as the rows below show.
    QTest::newRow("whole") << 5.0 << "5.0";
    QTest::newRow("small") << 1e-5 << "0.00001";
    QTest::newRow("tiny") << 1e-7 << "1e-7";
    QTest::newRow("large") << 1e16 << "10000000000000000.0";
    QTest::newRow("huge") << 1e22 << "1e+22";
    // The shortest text that reads back as the same double.
    QTest::newRow("inexact sum") << 0.1 + 0.2 << "0.30000000000000004";
}

void WalletServiceTest::signingBodyWritesShortestNumbers()
{
    QFETCH(double, amount);
    QFETCH(QString, written);
    FakeServer keyService;
    // The key service refuses, so only the body sent to it and the log line are examined.
    keyService.post("/sign_transaction", 400, "{}");
    WalletFixture wallet;
    wallet.settings.keyServiceUrl = keyService.url();
    WalletService service(wallet.preferences, wallet.credentials, wallet.http, wallet.settings);
    runTask(service._updateKeys());

    QCOMPARE(failureOf(service.prepareTransactionForSending("r", amount)), "Exception: Failed to sign transaction");
    QCOMPARE(keyService.requests().front().body, R"({"private_key":")" + WalletFixture::kPrivateKey.toStdString() +
                                                     R"(","recipient":"r","amount":)" + written.toStdString() + "}");
    // The logged data holds recipient and amount but never the private key.
    QCOMPARE(m_diag->linesStartingWith("data is "), QStringList{R"(data is {"recipient":"r","amount":)" + written + "}"});
}

void WalletServiceTest::responseLineQuotesTheNodeAsGiven()
{
    // Encoded characters read like placeholders: "%1F", "%2F".
    FakeServer keyService, node;
    keyService.post("/sign_transaction", 200, R"({"signature":"ab"})");
    // The served path holds a raw 0x1F byte and a slash, which are what %1F and %2F stand for in
    // the configured URL.
    node.post("/pool\x1f/main/transactions/new", 201, "{}");
    const QString url = node.url() + QStringLiteral("/pool%1F%2Fmain");

    WalletFixture wallet;
    wallet.preferences.setStringList(PrefKey::nodes, {url});
    wallet.settings.keyServiceUrl = keyService.url();
    WalletService service(wallet.preferences, wallet.credentials, wallet.http, wallet.settings);
    runTask(service._updateKeys());

    const SendResult sent = runTask(service.sendTransaction("recipient-address", 5));
    QCOMPARE(sent.kind, SendResult::Kind::sent);
    // Both the detail and the response line quote the URL as configured, with %1F and %2F left
    // untouched rather than filled in as QString argument placeholders.
    QCOMPARE(sent.detail, url);
    QCOMPARE(m_diag->linesStartingWith("Response from "), QStringList{"Response from " + url + ": 201"});
}

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(WalletServiceTest)
#include "tst_walletservice.moc"

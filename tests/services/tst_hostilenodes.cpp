#include "services/WalletService.h"
#include "platform/HttpClient.h"
#include "support/DiagCapture.h"
#include "support/FakeServer.h"
#include "support/RunTask.h"
#include "support/WalletFixture.h"

#include <QtTest>

using namespace std::chrono_literals;
using W = WalletFixture;
using Flaw = FakeServer::Flaw;

// A public node can be slow, broken or hostile. Node A, asked first, misbehaves; node B is
// healthy. A costs only its own turn, bounded by the deadlines, and the balance comes from B.
class HostileNodesTest : public QObject {
    Q_OBJECT

private slots:
    void healthyNodeAnswers_data()
    {
        QTest::addColumn<int>("flaw");
        QTest::addColumn<QByteArray>("body"); // A's "/chain"
        QTest::addColumn<bool>("resets");
        const QByteArray chainA = QByteArray::fromStdString(chain({{tx(W::kPeer, W::kOwn, "500.0")}}));
        QTest::newRow("trickles one byte at a time") << int(Flaw::trickle) << chainA << false;
        QTest::newRow("stalls mid-body") << int(Flaw::stall) << chainA << false;
        QTest::newRow("cuts mid-body") << int(Flaw::cut) << chainA << false;
        QTest::newRow("resets mid-body") << int(Flaw::cut) << chainA << true;
        QTest::newRow("streams 1.5 GB of junk") << int(Flaw::junk) << QByteArray() << false;
        QTest::newRow("nests a megabyte deep") << int(Flaw::none)
                                               << QByteArray(1 << 19, '[') + QByteArray(1 << 19, ']') << false;
    }
    void healthyNodeAnswers()
    {
        QFETCH(int, flaw);
        QFETCH(QByteArray, body);
        QFETCH(bool, resets);
        FakeServer a(resets), b;
        a.get("/nodes", 404, "");
        b.get("/nodes", 404, "");
        a.reply("GET", "/chain", {.status = 200, .body = body.toStdString(), .flaw = Flaw(flaw), .pace = 400ms,
                                  .junkBytes = std::size_t(1536) << 20});
        b.get("/chain", 200, chain({{tx(W::kPeer, W::kOwn, "7.5"), tx(W::kOwn, W::kPeer, "2.0")}}));

        WalletFixture wallet;
        wallet.preferences.setStringList(PrefKey::nodes, {a.url(), b.url()});
        // Below 100 bytes per second for a second, or 20 seconds in all, is too slow.
        HttpClient http({.timeout = 1s, .deadline = 20s, .lowSpeedBytes = 100});
        WalletService service(wallet.preferences, wallet.credentials, http, wallet.settings);
        DiagCapture diag;

        QCOMPARE(runTask(service.getBalance()), 5.5);
        QCOMPARE(a.count("GET", "/chain"), 1);
        QCOMPARE(b.count("GET", "/chain"), 1);
        // A fails, or is overtaken by B and cut before it has failed.
        QVERIFY(diag.linesStartingWith("Error retrieving transactions from " + a.url() + ": ").size() <= 1);
    }

    // A node that answers "/nodes" with 100,000 entries takes no place from the nodes known
    // before it, and what it sent reaches the log only in part.
    void floodedNodeListKeepsTheKnownNodes()
    {
        FakeServer a, b;
        std::string many = R"({"nodes":[)";
        // Addresses that refuse at once, so the entries that make it into the list cost little.
        for (int i = 0; i < 100000; ++i)
            many += (i ? "," : "") + ("\"http://127.0.0.1:1/n" + std::to_string(i) + "\"");
        a.get("/nodes", 200, many + "]}");
        b.get("/nodes", 404, "");
        b.get("/chain", 200, chain({{tx(W::kPeer, W::kOwn, "3.0")}}));

        WalletFixture wallet;
        wallet.preferences.setStringList(PrefKey::nodes, {b.url(), a.url()});
        WalletService service(wallet.preferences, wallet.credentials, wallet.http, wallet.settings);
        DiagCapture diag;
        for (int pass = 0; pass < 2; ++pass)
            QCOMPARE(runTask(service.getBalance()), 3.0);

        const QStringList stored = *wallet.preferences.stringList(PrefKey::nodes);
        QCOMPARE(stored.size(), WalletService::kMaxStoredNodes);
        QVERIFY(stored.contains(b.url()) && stored.contains(a.url()));
        // The 2 MB answer went to the log cut short, at each pass.
        const QStringList updated = diag.linesStartingWith("Updated nodes from " + a.url());
        QCOMPARE(updated.size(), 2);
        for (const QString &line : updated)
            QVERIFY2(line.size() < 1200, qPrintable(QString::number(line.size())));
    }
};

QTEST_GUILESS_MAIN(HostileNodesTest)
#include "tst_hostilenodes.moc"

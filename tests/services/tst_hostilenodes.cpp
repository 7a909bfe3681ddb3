#include "services/WalletService.h"
#include "platform/HttpClient.h"
#include "support/DiagCapture.h"
#include "support/FakeServer.h"
#include "support/RunTask.h"
#include "support/WalletFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

    // Only node URLs are stored from a "/nodes" answer, as written; the rest are dropped with
    // one log line that counts them and quotes none of them.
    void nodeEntriesChecked_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("kept");
        const QString host = QStringLiteral("https://n.example");
        QTest::newRow("https") << host << true;
        QTest::newRow("http with port and path") << QStringLiteral("http://10.0.0.7:47101/node") << true;
        QTest::newRow("longest") << host + u'/' + QString(NodeList::kMaxNodeUrlLength - host.size() - 1, u'a') << true;
        QTest::newRow("entity text in the path") << host + QStringLiteral("/&lt;b&gt;x") << true;
        QTest::newRow("too long") << host + u'/' + QString(NodeList::kMaxNodeUrlLength - host.size(), u'a') << false;
        QTest::newRow("not a URL") << QStringLiteral("not a node") << false;
        QTest::newRow("no host") << QStringLiteral("https://") << false;
        QTest::newRow("other scheme") << QStringLiteral("ftp://n.example") << false;
        QTest::newRow("query") << host + QStringLiteral("?to=evil") << false;
        QTest::newRow("fragment") << host + QStringLiteral("#x") << false;
        QTest::newRow("escape sequence") << host + QStringLiteral("/\x1b[2J") << false;
        QTest::newRow("carriage return") << host + QStringLiteral("\r") << false;
        QTest::newRow("C1 control") << host + QChar(0x9b) + QStringLiteral("31m") << false;
        QTest::newRow("right-to-left override") << host + QChar(0x202e) << false;
        QTest::newRow("markup") << host + QStringLiteral("/<b>x</b>") << false;
        QTest::newRow("space") << QStringLiteral("https://n.example/a b") << false;
    }
    void nodeEntriesChecked()
    {
        QFETCH(QString, entry);
        QFETCH(bool, kept);
        FakeServer a;
        const QString good = QStringLiteral("https://good.example");
        a.get("/nodes", 200, QJsonDocument(QJsonObject{{"nodes", QJsonArray{entry, good, entry}}}).toJson().toStdString());

        WalletFixture wallet;
        wallet.preferences.setStringList(PrefKey::nodes, {a.url()});
        WalletService service(wallet.preferences, wallet.credentials, wallet.http, wallet.settings);
        DiagCapture diag;
        runTask(service.updateKnownNodes());

        const QStringList stored = *wallet.preferences.stringList(PrefKey::nodes);
        QCOMPARE(stored, kept ? QStringList({entry, good, a.url()}) : QStringList({good, a.url()}));
        const QStringList dropped = diag.linesStartingWith(QStringLiteral("Dropped "));
        QCOMPARE(dropped.size(), kept ? 0 : 1);
        if (!kept) {
            QCOMPARE(dropped.first(), QStringLiteral("Dropped 2 \"/nodes\" entries from %1 that are not node URLs").arg(a.url()));
        }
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

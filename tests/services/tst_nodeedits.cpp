#include "services/WalletService.h"
#include "support/FakeServer.h"
#include "support/RunTask.h"
#include "support/WalletFixture.h"

#include <QtTest>

#include <functional>

using namespace std::chrono_literals;
using Edit = NodeList::Edit;

namespace {
const QString kLocal = QStringLiteral("http://127.0.0.1:47101");
const QString kRemote = QStringLiteral("https://b.example");
} // namespace

// The user's edits of the stored node list: what is accepted, what is refused, and that an
// edit holds against the refresh passes and reads around it.
class NodeEditsTest : public QObject {
    Q_OBJECT

private slots:
    void addChecksTheUrl_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("stored"); // the entry appended when accepted

        QTest::newRow("https anywhere") << "https://node.example" << Edit::done << "https://node.example";
        QTest::newRow("https to an address") << "https://10.0.0.5:8443" << Edit::done << "https://10.0.0.5:8443";
        QTest::newRow("trimmed, lower case, no slash")
            << "  HTTPS://Node.Example:8443/api//  " << Edit::done << "https://node.example:8443/api";
        QTest::newRow("http to loopback") << "http://127.0.0.1:5000/" << Edit::done << "http://127.0.0.1:5000";
        QTest::newRow("http to localhost") << "http://localhost:5000" << Edit::done << "http://localhost:5000";
        QTest::newRow("http to ::1") << "http://[::1]:5000" << Edit::done << "http://[::1]:5000";
        QTest::newRow("http to a remote host") << "http://node.example" << Edit::notAllowed << "";
        QTest::newRow("http to the home network") << "http://192.168.1.5:5000" << Edit::notAllowed << "";
        QTest::newRow("ftp") << "ftp://node.example" << Edit::notAllowed << "";
        QTest::newRow("empty") << "" << Edit::notAUrl << "";
        QTest::newRow("spaces") << "   " << Edit::notAUrl << "";
        QTest::newRow("junk") << "node please" << Edit::notAUrl << "";
        QTest::newRow("no host") << "https://" << Edit::notAUrl << "";
        QTest::newRow("a file") << "file:///etc/passwd" << Edit::notAUrl << "";
        QTest::newRow("query") << "https://node.example/?a=1" << Edit::notAUrl << "";
        QTest::newRow("space in host") << "https://node example" << Edit::notAUrl << "";
        QTest::newRow("duplicate") << kRemote + "/" << Edit::duplicate << "";
        QTest::newRow("duplicate, other case") << " HTTP://127.0.0.1:47101" << Edit::duplicate << "";
    }
    void addChecksTheUrl()
    {
        QFETCH(QString, typed);
        QFETCH(Edit, edit);
        QFETCH(QString, stored);
        WalletFixture wallet;
        wallet.preferences.setStringList(PrefKey::nodes, {kLocal, kRemote});
        NodeList nodes(wallet.preferences, wallet.http);
        QSignalSpy changed(&nodes, &NodeList::changed);

        QCOMPARE(nodes.add(typed), edit);
        const QStringList want = stored.isEmpty() ? QStringList{kLocal, kRemote} : QStringList{kLocal, kRemote, stored};
        QCOMPARE(*nodes.stored(), want);
        QCOMPARE(changed.count(), stored.isEmpty() ? 0 : 1);
    }

    void removeAndMove()
    {
        const QString a = QStringLiteral("https://a.example"), c = QStringLiteral("https://c.example");
        WalletFixture wallet;
        wallet.preferences.setStringList(PrefKey::nodes, {a, kRemote, c});
        NodeList nodes(wallet.preferences, wallet.http);
        nodes.record(a, {.kind = NodeOutcome::Kind::refused, .status = 503});
        nodes.recordTip(a, {7, "aa"});
        nodes.record(c, {.kind = NodeOutcome::Kind::answered, .status = 200});
        nodes.setDisagreement({NodeDisagreement::Kind::aheadOnAnotherChain, a, 1});
        QSignalSpy changed(&nodes, &NodeList::changed);

        QCOMPARE(nodes.move(c, -1), Edit::done);
        QCOMPARE(nodes.move(a, +1), Edit::done);
        QCOMPARE(*nodes.stored(), (QStringList{c, a, kRemote}));
        QCOMPARE(nodes.move(c, -1), Edit::done); // already first: nothing moves
        QCOMPARE(*nodes.stored(), (QStringList{c, a, kRemote}));
        QCOMPARE(nodes.outcome(c).kind, NodeOutcome::Kind::answered); // a moved node keeps its outcome
        QCOMPARE(changed.count(), 2);

        QCOMPARE(nodes.remove(a), Edit::done);
        QCOMPARE(*nodes.stored(), (QStringList{c, kRemote}));
        QCOMPARE(nodes.outcome(a).kind, NodeOutcome::Kind::notAsked);
        QVERIFY(!nodes.tip(a));
        QVERIFY(nodes.disagreement() == NodeDisagreement{}); // it named the node removed
        QCOMPARE(nodes.remove(c), Edit::done);
        QCOMPARE(nodes.remove(kRemote), Edit::lastNode);
        QCOMPARE(*nodes.stored(), QStringList{kRemote});
    }

    // Back to the defaults, ORVAN_NODE_URLS included; a default node keeps its outcome.
    void resetGoesBackToTheDefaults()
    {
        FakeServer d2;
        d2.get("/nodes", 200, R"({"nodes":[]})");
        qputenv("ORVAN_NODE_URLS", ("https://d1.example/, " + d2.url()).toUtf8());
        WalletFixture wallet;
        wallet.settings = Settings::fromEnvironment();
        qunsetenv("ORVAN_NODE_URLS");
        const QString unreachable = QStringLiteral("http://127.0.0.1:1");
        wallet.preferences.setStringList(PrefKey::nodes, {d2.url(), unreachable});
        WalletService service(wallet.preferences, wallet.credentials, wallet.http, wallet.settings);
        runTask(service.updateKnownNodes());
        QCOMPARE(service.nodeOutcome(d2.url()).kind, NodeOutcome::Kind::answered);
        QCOMPARE(service.nodeOutcome(unreachable).kind, NodeOutcome::Kind::failed);

        QCOMPARE(service.resetNodes(), Edit::done);
        QCOMPARE(*service.getServers(), (QStringList{"https://d1.example", d2.url()}));
        QCOMPARE(service.nodeOutcome(d2.url()).kind, NodeOutcome::Kind::answered);
        QCOMPARE(service.nodeOutcome(unreachable).kind, NodeOutcome::Kind::notAsked);
    }

    // Each edit is on disk at once: another store on the same file, as a new run has, reads it,
    // and is the list the next start goes back to.
    void editsAreStoredAtOnce()
    {
        WalletFixture wallet;
        wallet.preferences.setStringList(PrefKey::nodes, {kLocal});
        NodeList nodes(wallet.preferences, wallet.http, {kLocal});
        const QString path = wallet.dir.filePath(QStringLiteral("preferences.ini"));
        const std::function<void()> edits[] = {
            [&] { nodes.add(kRemote); },
            [&] { nodes.move(kRemote, -1); },
            [&] { nodes.remove(kLocal); },
        };
        for (const auto &edit : edits) {
            edit();
            PreferenceStore again(path);
            QCOMPARE(NodeList(again, wallet.http).stored(), nodes.stored());
            QCOMPARE(again.stringList(PrefKey::chosenNodes), nodes.stored()); // what the next start uses
        }
        QCOMPARE(*nodes.stored(), QStringList{kRemote});
        // Back to the defaults, nothing is chosen any more.
        QCOMPARE(nodes.reset({kLocal}), Edit::done);
        QVERIFY(!PreferenceStore(path).contains(PrefKey::chosenNodes));
    }

    // A node learned from another node's list never becomes one that vouches, nor outlives the
    // run, whatever the user edits around it; chains are read from the chosen nodes first.
    void learnedNodesAreNeverChosen()
    {
        WalletFixture wallet;
        const QString learned = QStringLiteral("https://learned.example");
        wallet.preferences.setStringList(PrefKey::nodes, {learned, kLocal});
        NodeList nodes(wallet.preferences, wallet.http, {kLocal});
        QCOMPARE(nodes.readOrder(*nodes.stored()), (QStringList{kLocal, learned}));
        QCOMPARE(nodes.add(kRemote), Edit::done);
        QCOMPARE(nodes.move(learned, 1), Edit::done);
        QCOMPARE(*nodes.stored(), (QStringList{kLocal, learned, kRemote}));
        QCOMPARE(nodes.chosen(), (QStringList{kLocal, kRemote}));
        QCOMPARE(wallet.preferences.stringList(PrefKey::chosenNodes), (QStringList{kLocal, kRemote}));
        QVERIFY(!nodes.isChosen(learned));
        QCOMPARE(nodes.readOrder(*nodes.stored()), (QStringList{kLocal, kRemote, learned}));
    }

    void addingBeyondTheBoundIsRefused()
    {
        WalletFixture wallet;
        QStringList full;
        for (int i = 0; i < NodeList::kMaxStoredNodes; ++i)
            full.append(QStringLiteral("https://n%1.example").arg(i));
        wallet.preferences.setStringList(PrefKey::nodes, full.mid(1));
        NodeList nodes(wallet.preferences, wallet.http);
        QCOMPARE(nodes.add(full.first()), Edit::done);
        QCOMPARE(nodes.add(QStringLiteral("https://one-more.example")), Edit::full);
        QCOMPARE(nodes.stored()->size(), NodeList::kMaxStoredNodes);
    }

    // A pass that began before an edit stores its answer before the edited list, not before the
    // list it began with: a removed node stays removed, a moved one where it was put.
    void editDuringARefreshPassHolds()
    {
        FakeServer a, b;
        a.reply("GET", "/nodes", {.status = 200, .body = "{\"nodes\":[\"https://p.example\"]}", .delay = 300ms});
        // (no raw string above: moc reads its "//" as a comment)
        b.get("/nodes", 404, "");
        const QString c = QStringLiteral("https://c.example");
        WalletFixture wallet;
        wallet.preferences.setStringList(PrefKey::nodes, {a.url(), b.url(), c});
        NodeList nodes(wallet.preferences, wallet.http);

        QCoro::Task<void> pass = nodes.refresh();
        QTRY_COMPARE(a.count("GET", "/nodes"), 1);
        QCOMPARE(nodes.remove(b.url()), Edit::done);
        QCOMPARE(nodes.move(c, -1), Edit::done);
        runTask(std::move(pass));
        // b was in the list the pass began with, so it was still asked once.
        QCOMPARE(b.count("GET", "/nodes"), 1);
        QCOMPARE(*nodes.stored(), (QStringList{"https://p.example", c, a.url()}));
    }

    // What the user stored is what the next refresh and chain read ask.
    void nextReadUsesTheEditedList()
    {
        using W = WalletFixture;
        FakeServer first, added;
        for (FakeServer *node : {&first, &added}) {
            node->get("/nodes", 200, R"({"nodes":[]})");
            node->get("/chain", 200, chain({{tx(W::kPeer, W::kOwn, "4.0")}}));
        }
        WalletFixture wallet;
        wallet.preferences.setStringList(PrefKey::nodes, {first.url()});
        WalletService service(wallet.preferences, wallet.credentials, wallet.http, wallet.settings);
        QCOMPARE(service.addNode(added.url() + "/"), Edit::done);
        QCOMPARE(service.removeNode(first.url()), Edit::done);

        QCOMPARE(runTask(service.getBalance()), 4.0);
        QCOMPARE(added.count("GET", "/nodes"), 1);
        QCOMPARE(added.count("GET", "/chain"), 1);
        QVERIFY(first.requests().empty());
        QCOMPARE(service.lastChain()->url, added.url());
    }
};

QTEST_GUILESS_MAIN(NodeEditsTest)
#include "tst_nodeedits.moc"

/*
 * Tests the node status line under the wallet balance and the panel it opens. Some tests drive the
 * real Application over FakeServer nodes and let the wallet's own reads fill the status. Others
 * build NodeStatusLine or NodeStatusScreen around their own NodeList and set each case through
 * recordChain, record and setConfirmation. Each test then compares the line's text, its accessible
 * name and its "warning" property with the panel's labels. Data-driven cases pin the wording of
 * chainProgressText and of chain confirmation, and every label built from a node URL is checked
 * with drawnAsWritten to show as plain text.
 */
#include "gui/app/Application.h"
#include "gui/app/MyApp.h"
#include "gui/app/Navigator.h"
#include "gui/wallet/NodeStatus.h"
#include "gui/wallet/WalletScreen.h"
#include "gui/widgets/Registry.h"
#include "services/WalletService.h"
#include "support/DrawnText.h"
#include "support/FakeServer.h"
#include "support/RunTask.h"
#include "support/WalletFixture.h"
#include "wallet/WalletCubit.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QtTest>

using namespace std::chrono_literals;
using W = WalletFixture;

// QTest::addColumn and QFETCH can only carry types known to the meta-type system, so both column
// types are declared here.
Q_DECLARE_METATYPE(ChainProgress)
Q_DECLARE_METATYPE(ChainConfirmation::Kind)

namespace {
// The window, wide, on the wallet home.
Navigator &showWallet(Application &app)
{
    app.window().resize(1100, 800);
    app.window().show();
    Navigator &navigator = app.window().navigator();
    // pushReplacement leaves the wallet home as the only screen, so popping the panel with Escape
    // lands back on it.
    navigator.pushReplacement(new WalletScreen(app.window().context()));
    return navigator;
}
} // namespace

// The status line under the balance and its panel, over one answering and one refusing node
// and one that cannot be reached.
class NodeStatusTest : public QObject {
    Q_OBJECT

private slots:
    void lineAndPanelShowWhatTheReadsFound()
    {
        // Neither server names further nodes (404 and 503 on "/nodes"), so the line counts just
        // the three defaults.
        FakeServer answering, refusing;
        answering.get("/nodes", 404, "");
        // Three blocks, the third holding one payment to the own address: the "3 blocks" the line
        // reports.
        answering.get("/chain", 200, chain({{}, {}, {tx(W::kPeer, W::kOwn, "3.0")}}));
        refusing.get("/nodes", 503, "");
        refusing.get("/chain", 503, "");
        const QString unreachable = QStringLiteral("http://127.0.0.1:1");
        WalletFixture wallet;
        // The panel rows are expected in this same order: refusing, answering, unreachable.
        wallet.settings.defaultNodeUrls = {refusing.url(), answering.url(), unreachable};
        Application app({wallet.preferences, wallet.credentials, wallet.http, wallet.settings});
        Navigator &navigator = showWallet(app);

        auto *line = navigator.top()->findChild<QAbstractButton *>(QStringLiteral("nodeStatusButton"));
        QVERIFY(line);
        // The refusing node, which the user chose too, cannot vouch for the chain.
        QTRY_COMPARE(line->text(), "3 nodes · last chain from " + answering.url() + ", just now, 3 blocks · Balance "
                                   "unconfirmed: only " + answering.url() + " gave this chain");
        // The line's accessible name must carry the whole visible text, warning included.
        QCOMPARE(line->accessibleName(), line->text());
        // Requests counted once the line has settled; the same sum is compared after the panel
        // opens, and any read the panel made would raise it.
        const int requests = answering.count("GET", "/chain") + answering.count("GET", "/nodes") +
                             refusing.count("GET", "/chain") + refusing.count("GET", "/nodes");

        // Focus and Space rather than click(), so the line is shown to open its panel from the
        // keyboard.
        line->setFocus();
        QTest::keyClick(line, Qt::Key_Space);
        QTRY_COMPARE(QString(navigator.top()->metaObject()->className()), "NodeStatusScreen");
        QStringList rows;
        // Each URL label shares a parent with its outcome label, which gives one "url | outcome"
        // row per node.
        for (const QLabel *url : navigator.top()->findChildren<QLabel *>(QStringLiteral("nodeUrl")))
            rows << url->text() + " | " + url->parentWidget()->findChild<QLabel *>(QStringLiteral("nodeOutcome"))->text();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0], refusing.url() + " | refused with status 503");
        // Response time varies from run to run, so only its form "answered in N ms" is matched.
        QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(answering.url()) + R"( \| answered in \d+ ms$)")
                     .match(rows[1]).hasMatch(), qPrintable(rows[1]));
        // The network error text is not fixed, so only the "failed: " prefix is checked.
        QVERIFY2(rows[2].startsWith(unreachable + " | failed: "), qPrintable(rows[2]));

        // The panel is made of what was recorded: opening it asked no node anything.
        QCOMPARE(answering.count("GET", "/chain") + answering.count("GET", "/nodes") +
                     refusing.count("GET", "/chain") + refusing.count("GET", "/nodes"),
                 requests);
        QTest::keyClick(navigator.top(), Qt::Key_Escape);
        QTRY_COMPARE(QString(navigator.top()->metaObject()->className()), "WalletScreen");
    }

    // A node URL that looks like markup shows as written, never as markup. A "/nodes" answer
    // can name only node URLs; text that is none comes from the user's own ORVAN_NODE_URLS.
    void hostileEntriesShowAsWritten_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("learned"); // from a "/nodes" answer, else among the defaults
        QTest::newRow("bold") << "/<b>x</b>" << false;
        QTest::newRow("link") << "/<a href=\"http://evil.example/\">update here</a>" << false;
        // Learned from "/nodes" instead: drawn as rich text, the entities would appear as angle
        // brackets, so the literal "&lt;" must survive.
        QTest::newRow("entity") << "/&lt;b&gt;x" << true;
    }
    void hostileEntriesShowAsWritten()
    {
        QFETCH(QString, path);
        QFETCH(bool, learned);
        FakeServer answering;
        const QString hostile = answering.url() + path;
        // When learned, the "/nodes" answer lists the hostile URL; otherwise it lists no node and
        // the URL comes from the defaults.
        answering.get("/nodes", 200, QJsonDocument(QJsonObject{{"nodes", learned ? QJsonArray{hostile} : QJsonArray{}}}).toJson().toStdString());
        answering.get("/chain", 200, chain({{}}));
        WalletFixture wallet;
        // Learned: only the answering server is a default. Otherwise the hostile URL is a default
        // ahead of it.
        wallet.settings.defaultNodeUrls = learned ? QStringList{answering.url()} : QStringList{hostile, answering.url()};
        Application app({wallet.preferences, wallet.credentials, wallet.http, wallet.settings});
        Navigator &navigator = showWallet(app);
        auto &service = app.registry().get<WalletCubit>().walletService();
        // Waits for the first chain read to finish before a second refresh is forced.
        QTRY_VERIFY(service.lastChain());
        // A node it names is asked from the next refresh on; it never gives the chain while the
        // chosen node answers.
        runTask(app.registry().get<WalletCubit>().getBalance());
        // Waits until the hostile entry has an outcome of its own, so its row on the panel shows a
        // real result.
        QTRY_VERIFY(service.nodeOutcome(hostile).kind != NodeOutcome::Kind::notAsked);
        QCOMPARE(service.lastChain()->url, answering.url());

        navigator.top()->findChild<QAbstractButton *>(QStringLiteral("nodeStatusButton"))->click();
        QCOMPARE(navigator.top()->metaObject()->className(), "NodeStatusScreen");
        const QList<QLabel *> urls = navigator.top()->findChildren<QLabel *>(QStringLiteral("nodeUrl"));
        // One row for the hostile entry and one for the answering server, with the hostile one
        // expected first in both cases.
        QCOMPARE(urls.size(), 2);
        QCOMPARE(urls[0]->text(), hostile);
        // Every label on the panel is checked, not only the URL labels, since outcomes and
        // confirmation text may repeat a URL.
        for (QLabel *label : navigator.top()->findChildren<QLabel *>())
            QVERIFY2(drawnAsWritten(label), qPrintable(label->objectName() + ": " + label->text()));
    }

    void beforeAnyReadTheNodesAreNotYetAsked()
    {
        FakeServer slow; // still thinking while the screens are made
        // Five seconds before any answer, so no read can finish while the line and the panel below
        // are built.
        slow.reply("GET", "/nodes", {.status = 404, .body = "", .delay = 5s});
        WalletFixture wallet;
        wallet.settings.defaultNodeUrls = {slow.url()};
        Application app({wallet.preferences, wallet.credentials, wallet.http, wallet.settings});
        auto &service = app.registry().get<WalletCubit>().walletService();
        // Built directly over the service instead of through the wallet screen; its first text
        // must already hold before any outcome exists.
        NodeStatusLine line(app.window().context(), service);
        // One node gives the singular "node".
        QCOMPARE(line.text(), "1 node · no chain read yet");
        NodeStatusScreen panel(app.window().context(), service);
        QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("nodeOutcome"))->text(), "not yet asked");
    }

    // How far a read is, in the words the line and the loading page share.
    void progressInWords_data()
    {
        QTest::addColumn<ChainProgress>("progress");
        QTest::addColumn<QString>("text");
        const QString url = QStringLiteral("http://127.0.0.1:47101");
        const QString reading = "Reading the chain from " + url + ": ";
        // No URL means no read is under way: the text is empty whatever the elapsed time.
        QTest::newRow("no read") << ChainProgress{.elapsedMs = 5000} << "";
        // A quick refresh never flickers.
        QTest::newRow("under a second") << ChainProgress{.url = url, .bytes = 5000, .blocks = 3, .elapsedMs = 999} << "";
        // Sizes are decimal: 120,400,000 bytes is 120.4 MB. With no total, the block count stands
        // in for it.
        QTest::newRow("unknown total: the blocks")
            << ChainProgress{.url = url, .bytes = 120'400'000, .blocks = 1234, .elapsedMs = 1000}
            << reading + "120.4 MB, 1234 blocks";
        // 5,300 bytes shows as whole kilobytes, "5 kB", and one block takes the singular.
        QTest::newRow("one block") << ChainProgress{.url = url, .bytes = 5'300, .blocks = 1, .elapsedMs = 2000}
                                   << reading + "5 kB, 1 block";
        // With a known total the text gives "of" the total and drops the blocks. Without a rate,
        // no time is given.
        QTest::newRow("known total")
            << ChainProgress{.url = url, .bytes = 120'400'000, .total = 300'000'000, .blocks = 99, .elapsedMs = 30'000}
            << reading + "120.4 MB of 300.0 MB";
        // (300,000,000 − 120,400,000) / 3,900,000 ≈ 46.05 s, shown as "about 46 s".
        QTest::newRow("known total and rate: the time left")
            << ChainProgress{.url = url, .bytes = 120'400'000, .total = 300'000'000, .blocks = 99, .elapsedMs = 30'000,
                             .bytesPerSecond = 3'900'000}
            << reading + "120.4 MB of 300.0 MB, 3.9 MB/s, about 46 s left";
        // 290,000,000 / 1,200,000 ≈ 241.7 s, just over four minutes, so "about 4 min".
        QTest::newRow("minutes left")
            << ChainProgress{.url = url, .bytes = 10'000'000, .total = 300'000'000, .elapsedMs = 9000,
                             .bytesPerSecond = 1'200'000}
            << reading + "10.0 MB of 300.0 MB, 1.2 MB/s, about 4 min left";
        // 500,000,000 / 40,000 = 12,500 s ≈ 3.5 h, shown as "about 3 h". Zero bytes reads "0 kB"
        // and the rate "40 kB/s".
        QTest::newRow("hours left")
            << ChainProgress{.url = url, .bytes = 0, .total = 500'000'000, .elapsedMs = 9000, .bytesPerSecond = 40'000}
            << reading + "0 kB of 500.0 MB, 40 kB/s, about 3 h left";
        // 1,000 bytes left at 3.9 MB/s is far under a second, yet it reads "1 s". 299,999,000
        // bytes rounds to "300.0 MB".
        QTest::newRow("the last bytes: never 0 s")
            << ChainProgress{.url = url, .bytes = 299'999'000, .total = 300'000'000, .elapsedMs = 9000,
                             .bytesPerSecond = 3'900'000}
            << reading + "300.0 MB of 300.0 MB, 3.9 MB/s, about 1 s left";
        // No total, so the rate follows the blocks and no time left can be given.
        QTest::newRow("unknown total and rate")
            << ChainProgress{.url = url, .bytes = 120'400'000, .blocks = 1234, .elapsedMs = 30'000,
                             .bytesPerSecond = 3'900'000}
            << reading + "120.4 MB, 1234 blocks, 3.9 MB/s";
    }
    void progressInWords()
    {
        QFETCH(ChainProgress, progress);
        QFETCH(QString, text);
        QCOMPARE(chainProgressText(progress), text);
    }

    // How far the chosen nodes vouch for the chain, and the own transactions no date can show,
    // on the line and on the panel it opens; amber only when the balance is unconfirmed.
    void confirmationAndUnknownTimes_data()
    {
        QTest::addColumn<ChainConfirmation::Kind>("kind");
        QTest::addColumn<quint64>("pending");
        QTest::addColumn<int>("unknownTimes");
        QTest::addColumn<QString>("vouched"); // %1: the node read
        QTest::addColumn<bool>("warning");
        using Kind = ChainConfirmation::Kind;
        // %1 is filled with the node that was read; the row's "vouched" text is expanded the same
        // way in the test.
        const QString unconfirmed = QStringLiteral("Balance unconfirmed: only %1 gave this chain");
        QTest::newRow("confirmed") << Kind::confirmed << quint64(0) << 0 << "" << false;
        QTest::newRow("partly, one block") << Kind::partly << quint64(1) << 0
                                           << "1 newer block from %1 waits for another node to confirm it" << false;
        // Two blocks switch the wording to the plural "blocks … wait … them".
        QTest::newRow("partly, two blocks") << Kind::partly << quint64(2) << 0
                                            << "2 newer blocks from %1 wait for another node to confirm them" << false;
        QTest::newRow("unconfirmed") << Kind::unconfirmed << quint64(0) << 0 << unconfirmed << true;
        // An invalid time alone adds its own segment and never turns the line amber.
        QTest::newRow("one invalid time") << Kind::confirmed << quint64(0) << 1 << "" << false;
        QTest::newRow("unconfirmed, three invalid times") << Kind::unconfirmed << quint64(0) << 3 << unconfirmed << true;
    }
    void confirmationAndUnknownTimes()
    {
        QFETCH(ChainConfirmation::Kind, kind);
        QFETCH(quint64, pending);
        QFETCH(int, unknownTimes);
        QFETCH(QString, vouched);
        QFETCH(bool, warning);
        FakeServer quiet;
        quiet.get("/nodes", 404, "");
        WalletFixture wallet;
        wallet.settings.defaultNodeUrls = {quiet.url()};
        // The record the line shows: ours, so that the test can say what the chain read found.
        NodeList nodes(wallet.preferences, wallet.http);
        Application app({wallet.preferences, wallet.credentials, wallet.http, wallet.settings});
        auto &service = app.registry().get<WalletCubit>().walletService();
        const QString read = QStringLiteral("http://127.0.0.1:47101/");
        // Recorded two hours ago with 12 blocks, so the line reads "2 h ago, 12 blocks".
        nodes.recordChain({.url = read, .at = QDateTime::currentDateTimeUtc().addSecs(-2 * 3600), .blocks = 12,
                           .unknownTimes = std::size_t(unknownTimes)});
        NodeStatusLine line(app.window().context(), service, nodes);
        const QString chainRead = "1 node · last chain from " + read + ", 2 h ago, 12 blocks";
        // Segment for transactions with an invalid time: none for zero, singular for one, plural
        // with the count above that.
        const QString times = unknownTimes == 0   ? QString()
                              : unknownTimes == 1 ? " · 1 transaction has an invalid time"
                                                  : QStringLiteral(" · %1 transactions have an invalid time").arg(unknownTimes);
        // Before any confirmation is set, the line has no vouched segment and no warning.
        QCOMPARE(line.text(), chainRead + times);
        QVERIFY(!line.property("warning").toBool());

        nodes.setConfirmation({.kind = kind, .node = read, .pendingBlocks = pending});
        // The vouched words sit between the chain read and the invalid-time segment.
        const QString said = vouched.isEmpty() ? QString() : " · " + vouched.arg(read);
        QCOMPARE(line.text(), chainRead + said + times);
        QCOMPARE(line.accessibleName(), line.text());
        QCOMPARE(line.property("warning").toBool(), warning);

        line.click();
        QCOMPARE(app.window().navigator().top()->metaObject()->className(), "NodeStatusScreen");
        auto *panel = app.window().navigator().top()->findChild<QLabel *>(QStringLiteral("nodesConfirmation"));
        QVERIFY(panel);
        QCOMPARE(panel->text(), vouched.isEmpty() ? QString() : vouched.arg(read));
        // The window is never shown here, so visibility is measured relative to the panel's window
        // instead of with isVisible.
        QCOMPARE(panel->isVisibleTo(panel->window()), !vouched.isEmpty());
        QCOMPARE(panel->property("warning").toBool(), warning);

        // Confirmed again (a later read): the line and the panel say nothing more.
        nodes.setConfirmation({});
        QCOMPARE(line.text(), chainRead + times);
        QVERIFY(!line.property("warning").toBool());
        // Clearing the confirmation also empties and hides the panel label that is already open.
        QVERIFY(panel->text().isEmpty() && !panel->isVisibleTo(panel->window()));
    }

    // A chosen proxy that cannot be reached stops every request: the line says so in amber until
    // a node answers again.
    void unreachableProxyOnTheLine()
    {
        WalletFixture wallet;
        const QString node = QStringLiteral("http://127.0.0.1:47101");
        // The chosen node goes into preferences before this NodeList is created over them.
        wallet.preferences.setStringList(PrefKey::nodes, {node});
        wallet.settings.defaultNodeUrls = {QStringLiteral("http://127.0.0.1:1")};
        NodeList nodes(wallet.preferences, wallet.http);
        Application app({wallet.preferences, wallet.credentials, wallet.http, wallet.settings});
        wallet.preferences.setStringList(PrefKey::nodes, {node}); // the start list replaced it
        auto &service = app.registry().get<WalletCubit>().walletService();
        NodeStatusLine line(app.window().context(), service, nodes);
        // A failed outcome marked unreachable puts its error text on the line and sets the
        // warning, even with no chain read.
        nodes.record(node, {.kind = NodeOutcome::Kind::failed, .error = "Proxy not reachable: 127.0.0.1:9050",
                            .unreachable = true});
        QCOMPARE(line.text(), "1 node · no chain read yet · Proxy not reachable: 127.0.0.1:9050");
        QVERIFY(line.property("warning").toBool());
        // A single answered outcome from the same node removes both the proxy text and the
        // warning.
        nodes.record(node, {.kind = NodeOutcome::Kind::answered, .milliseconds = 5, .status = 200});
        QCOMPARE(line.text(), "1 node · no chain read yet");
        QVERIFY(!line.property("warning").toBool());
    }

    // A node URL is the node's own text: the panel shows it as written, never as markup.
    void confirmationShowsTheNodeAsWritten()
    {
        WalletFixture wallet;
        wallet.settings.defaultNodeUrls = {QStringLiteral("http://127.0.0.1:1")};
        NodeList nodes(wallet.preferences, wallet.http);
        Application app({wallet.preferences, wallet.credentials, wallet.http, wallet.settings});
        app.window().resize(1100, 800);
        app.window().show();
        const QString hostile = QStringLiteral("http://127.0.0.1:47101/<b>x</b>");
        nodes.setConfirmation({.kind = ChainConfirmation::Kind::unconfirmed, .node = hostile});
        // The panel is built over the test's NodeList, so the confirmation set just above is what
        // it shows.
        app.window().navigator().pushReplacement(new NodeStatusScreen(app.window().context(), nodes));
        auto *panel = app.window().navigator().top()->findChild<QLabel *>(QStringLiteral("nodesConfirmation"));
        // Waits until the window is exposed before checking how the panel label is drawn.
        QVERIFY(QTest::qWaitForWindowExposed(&app.window()));
        QCOMPARE(panel->text(), "Balance unconfirmed: only " + hostile + " gave this chain");
        QVERIFY(drawnAsWritten(panel));
    }

    // A second node at the same height on another chain is told in words on the line and in the
    // panel, with each node's tip; a long read shows how far it is, and the line returns after.
    void disagreementAndProgress()
    {
        FakeServer first, second;
        const std::string body = chain({{tx(W::kPeer, W::kOwn, "3.0")}});
        first.get("/nodes", 404, "");
        // The chain is sent as a trickle at a 15 ms pace, so the read lasts long enough for its
        // progress to show on the line.
        first.reply("GET", "/chain", {.status = 200, .body = body, .flaw = FakeServer::Flaw::trickle, .pace = 15ms});
        second.get("/nodes", 404, "");
        // The second node serves only a tip of the same length, one block, with another hash: a
        // rival chain of equal height.
        second.get("/chain/tip", 200, R"({"length":1,"hash":"ffffffffffffffffffff"})");
        WalletFixture wallet;
        wallet.settings.defaultNodeUrls = {first.url(), second.url()};
        wallet.settings.chainHedgeAfter = 1h;
        Application app({wallet.preferences, wallet.credentials, wallet.http, wallet.settings});
        Navigator &navigator = showWallet(app);
        auto *line = navigator.top()->findChild<QAbstractButton *>(QStringLiteral("nodeStatusButton"));

        // The trickled read can take a while, hence the ten-second wait for the progress text.
        QTRY_VERIFY_WITH_TIMEOUT(line->text().startsWith("Reading the chain from " + first.url() + ": "), 10000);
        // Progress without a known total: kilobytes and the block count, singular or plural.
        QVERIFY2(line->text().contains(QRegularExpression(R"(: \d+ kB, \d+ blocks?$)")), qPrintable(line->text()));
        const QString disagree = "Nodes disagree: " + second.url() + " has another chain of the same length.";
        // Once the read ends, the line returns to its usual form, adding the unconfirmed balance
        // and the disagreement.
        QTRY_COMPARE_WITH_TIMEOUT(line->text(),
                                  "2 nodes · last chain from " + first.url() + ", just now, 1 block · Balance unconfirmed: "
                                  "only " + first.url() + " gave this chain · " + disagree,
                                  10000);
        QVERIFY(line->property("warning").toBool());

        line->click();
        QCOMPARE(navigator.top()->metaObject()->className(), "NodeStatusScreen");
        QCOMPARE(navigator.top()->findChild<QLabel *>(QStringLiteral("nodesDisagreement"))->text(), disagree);
        QStringList tips;
        for (const QLabel *tip : navigator.top()->findChildren<QLabel *>(QStringLiteral("nodeTip")))
            tips << tip->text();
        // One tip per node. The first node's hash is not fixed here, so only its height is
        // checked.
        QCOMPARE(tips.size(), 2);
        QVERIFY2(tips[0].startsWith("at block 1 ("), qPrintable(tips[0]));
        // The second node's twenty-character hash is shown cut to its first twelve characters and
        // an ellipsis.
        QCOMPARE(tips[1], "at block 1 (ffffffffffff…)");
    }
};

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class lives in this
// .cpp.
QTEST_MAIN(NodeStatusTest)
#include "tst_nodestatus.moc"

#include "gui/app/Application.h"
#include "gui/app/MyApp.h"
#include "gui/app/Navigator.h"
#include "gui/app/Registry.h"
#include "gui/wallet/NodeStatus.h"
#include "gui/wallet/WalletScreen.h"
#include "services/WalletService.h"
#include "support/DrawnText.h"
#include "support/FakeServer.h"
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

namespace {
// The window, wide, on the wallet home.
Navigator &showWallet(Application &app)
{
    app.window().resize(1100, 800);
    app.window().show();
    Navigator &navigator = app.window().navigator();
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
        FakeServer answering, refusing;
        answering.get("/nodes", 404, "");
        answering.get("/chain", 200, chain({{}, {}, {tx(W::kPeer, W::kOwn, "3.0")}}));
        refusing.get("/nodes", 503, "");
        refusing.get("/chain", 503, "");
        const QString unreachable = QStringLiteral("http://127.0.0.1:1");
        WalletFixture wallet;
        wallet.settings.defaultNodeUrls = {refusing.url(), answering.url(), unreachable};
        Application app({wallet.preferences, wallet.credentials, wallet.http, wallet.settings});
        Navigator &navigator = showWallet(app);

        auto *line = navigator.top()->findChild<QAbstractButton *>(QStringLiteral("nodeStatusButton"));
        QVERIFY(line);
        QTRY_COMPARE(line->text(), "3 nodes · last chain from " + answering.url() + ", just now, 3 blocks");
        QCOMPARE(line->accessibleName(), line->text());
        const int requests = answering.count("GET", "/chain") + answering.count("GET", "/nodes") +
                             refusing.count("GET", "/chain") + refusing.count("GET", "/nodes");

        line->setFocus();
        QTest::keyClick(line, Qt::Key_Space);
        QTRY_COMPARE(QString(navigator.top()->metaObject()->className()), "NodeStatusScreen");
        QStringList rows;
        for (const QLabel *url : navigator.top()->findChildren<QLabel *>(QStringLiteral("nodeUrl")))
            rows << url->text() + " | " + url->parentWidget()->findChild<QLabel *>(QStringLiteral("nodeOutcome"))->text();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0], refusing.url() + " | refused with status 503");
        QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(answering.url()) + R"( \| answered in \d+ ms$)")
                     .match(rows[1]).hasMatch(), qPrintable(rows[1]));
        QVERIFY2(rows[2].startsWith(unreachable + " | failed: "), qPrintable(rows[2]));

        // The panel is made of what was recorded: opening it asked no node anything.
        QCOMPARE(answering.count("GET", "/chain") + answering.count("GET", "/nodes") +
                     refusing.count("GET", "/chain") + refusing.count("GET", "/nodes"),
                 requests);
        QTest::keyClick(navigator.top(), Qt::Key_Escape);
        QTRY_COMPARE(QString(navigator.top()->metaObject()->className()), "WalletScreen");
    }

    // A node can name any text as a node: the panel shows it as written, never as markup.
    void hostileEntriesShowAsWritten_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("bold") << "/<b>x</b>";
        QTest::newRow("link") << "/<a href=\"http://evil.example/\">update here</a>";
        QTest::newRow("entity") << "/&lt;b&gt;x";
    }
    void hostileEntriesShowAsWritten()
    {
        QFETCH(QString, path);
        FakeServer answering;
        const QString hostile = answering.url() + path;
        answering.get("/nodes", 200, QJsonDocument(QJsonObject{{"nodes", QJsonArray{hostile}}}).toJson().toStdString());
        answering.get("/chain", 200, chain({{}}));
        WalletFixture wallet;
        wallet.settings.defaultNodeUrls = {answering.url()};
        Application app({wallet.preferences, wallet.credentials, wallet.http, wallet.settings});
        Navigator &navigator = showWallet(app);
        auto &service = app.registry().get<WalletCubit>().walletService();
        QTRY_VERIFY(service.lastChain() && service.nodeOutcome(hostile).kind != NodeOutcome::Kind::notAsked);

        navigator.top()->findChild<QAbstractButton *>(QStringLiteral("nodeStatusButton"))->click();
        QCOMPARE(navigator.top()->metaObject()->className(), "NodeStatusScreen");
        const QList<QLabel *> urls = navigator.top()->findChildren<QLabel *>(QStringLiteral("nodeUrl"));
        QCOMPARE(urls.size(), 2);
        QCOMPARE(urls[0]->text(), hostile);
        for (QLabel *label : navigator.top()->findChildren<QLabel *>())
            QVERIFY2(drawnAsWritten(label), qPrintable(label->objectName() + ": " + label->text()));
    }

    void beforeAnyReadTheNodesAreNotYetAsked()
    {
        FakeServer slow; // still thinking while the screens are made
        slow.reply("GET", "/nodes", {.status = 404, .body = "", .delay = 5s});
        WalletFixture wallet;
        wallet.settings.defaultNodeUrls = {slow.url()};
        Application app({wallet.preferences, wallet.credentials, wallet.http, wallet.settings});
        auto &service = app.registry().get<WalletCubit>().walletService();
        NodeStatusLine line(app.window().context(), service);
        QCOMPARE(line.text(), "1 node · no chain read yet");
        NodeStatusScreen panel(app.window().context(), service);
        QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("nodeOutcome"))->text(), "not yet asked");
    }

    // A second node at the same height on another chain is told in words on the line and in the
    // panel, with each node's tip; a long read shows how far it is, and the line returns after.
    void disagreementAndProgress()
    {
        FakeServer first, second;
        const std::string body = chain({{tx(W::kPeer, W::kOwn, "3.0")}});
        first.get("/nodes", 404, "");
        first.reply("GET", "/chain", {.status = 200, .body = body, .flaw = FakeServer::Flaw::trickle, .pace = 15ms});
        second.get("/nodes", 404, "");
        second.get("/chain/tip", 200, R"({"length":1,"hash":"ffffffffffffffffffff"})");
        WalletFixture wallet;
        wallet.settings.defaultNodeUrls = {first.url(), second.url()};
        wallet.settings.chainHedgeAfter = 1h;
        Application app({wallet.preferences, wallet.credentials, wallet.http, wallet.settings});
        Navigator &navigator = showWallet(app);
        auto *line = navigator.top()->findChild<QAbstractButton *>(QStringLiteral("nodeStatusButton"));

        QTRY_VERIFY_WITH_TIMEOUT(line->text().startsWith("Reading the chain from " + first.url() + ": "), 10000);
        QVERIFY2(line->text().contains(QRegularExpression(R"(: \d+ kB, \d+ blocks?$)")), qPrintable(line->text()));
        const QString disagree = "Nodes disagree: " + second.url() + " has another chain of the same length.";
        QTRY_COMPARE_WITH_TIMEOUT(line->text(), "2 nodes · last chain from " + first.url() + ", just now, 1 block · " + disagree,
                                  10000);
        QVERIFY(line->property("warning").toBool());

        line->click();
        QCOMPARE(navigator.top()->metaObject()->className(), "NodeStatusScreen");
        QCOMPARE(navigator.top()->findChild<QLabel *>(QStringLiteral("nodesDisagreement"))->text(), disagree);
        QStringList tips;
        for (const QLabel *tip : navigator.top()->findChildren<QLabel *>(QStringLiteral("nodeTip")))
            tips << tip->text();
        QCOMPARE(tips.size(), 2);
        QVERIFY2(tips[0].startsWith("at block 1 ("), qPrintable(tips[0]));
        QCOMPARE(tips[1], "at block 1 (ffffffffffff…)");
    }
};

QTEST_MAIN(NodeStatusTest)
#include "tst_nodestatus.moc"

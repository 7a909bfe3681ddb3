/*
 * Drives the mining dashboard end to end in a real Application window backed by a FakeServer node.
 * It covers layout by width, the wallet balance card, the cloudflared install check, the server
 * and mining toggles, terminal colouring, copy, paste and clear, painting of a long log, tab order
 * and accessible names. Each slot builds its own Window, which sets up a private home folder, a
 * PATH of chosen StandinBin programs and the fake node before creating the Application, then opens
 * the dashboard over a plain page. Tests read state from the registry's ProcessCubit and
 * WalletCubit and from widgets found by object name on the navigator's top page. Most checks use
 * QTRY_ macros because process output and wallet loads arrive asynchronously.
 */
#include "gui/app/Application.h"
#include "gui/app/MyApp.h"
#include "gui/app/Navigator.h"
#include "gui/mining/MiningDashboard.h"
#include "gui/mining/TerminalModel.h"
#include "gui/widgets/MessageBar.h"
#include "mining/ProcessCubit.h"
#include "platform/Paths.h"
#include "services/WalletService.h"
#include "support/FakeServer.h"
#include "support/FindNamed.h"
#include "support/Standins.h"
#include "support/WalletFixture.h"
#include "wallet/WalletCubit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSet>
#include <QTcpServer>
#include <QtTest>

using namespace std::chrono_literals;
using W = WalletFixture;
using Kind = TerminalModel::LineKind;

// Registering the enum as a metatype lets colourByWords use it as a QTest data column and read it
// back with QFETCH.
Q_DECLARE_METATYPE(TerminalModel::LineKind)

namespace {
// Tunnel address fed to handleCloudflareUrl by the copy, URL-row and tab-order tests; the tests
// compare it only as an opaque string.
const QString kUrl = QStringLiteral("https://bright-sun-42.trycloudflare.com");

// The whole window over a fake node, with its own home folder (so its own mining state file) and
// a PATH that holds only the stand-in programs asked for.
struct Window {
    // By default the chain shows 10.0 received and 1.4 sent, which is why tests expect the balance
    // "8.60". The environment is set in the body, not in the initializer list, because it needs
    // the path of the already constructed temporary home.
    explicit Window(const QStringList &standins = {QStringLiteral("python"), QStringLiteral("cloudflared")},
                    FakeServer::Reply chainReply = {200, chain({{tx(W::kPeer, W::kOwn, "10.0"),
                                                                 tx(W::kOwn, W::kPeer, "1.4")}})})
        : bin(standins)
    {
        // HOME and XDG_CONFIG_HOME must be set before Application exists, so anything that
        // resolves user folders at startup resolves inside the temporary directory.
        env.set("HOME", QFile::encodeName(home.path()));
        env.set("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        // Aborts the whole run rather than letting a test overwrite the real user's mining state
        // file.
        if (!documentsDirectory().startsWith(home.path()))
            qFatal("the mining state file would not go to the test's own folder");
        // The node answers 404 for /nodes.
        node.get("/nodes", 404, "");
        node.reply("GET", "/chain", chainReply);
        wallet.settings.defaultNodeUrls = {node.url()};
        // With an hour between refreshes, no periodic chain read happens during a test, so the
        // /chain request count only moves on an explicit load.
        // everyOpeningChecksTheToolAndLeavesTheWalletAlone relies on this.
        wallet.settings.walletRefreshInterval = 1h;
        // Application is created only after the node, settings and environment are ready, because
        // it receives them through AppContext at construction.
        app = std::make_unique<Application>(AppContext{wallet.preferences, wallet.credentials, wallet.http, wallet.settings});
        app->window().resize(1300, 800);
        app->window().show();
        navigator().pushReplacement(new QWidget); // stands for the wallet home beneath
    }

    // The window is resized before the push so the dashboard's first layout already sees the
    // requested width. The cast returns null if the pushed page did not end up on top.
    MiningDashboard *open(int width = 1300)
    {
        app->window().resize(width, 800);
        navigator().push(new MiningDashboard(app->window().context()));
        return qobject_cast<MiningDashboard *>(navigator().top());
    }

    // The accessors below all go through app, so they are valid only while the Application built
    // in the constructor is alive.
    Navigator &navigator() { return app->window().navigator(); }
    MessageBar &messages() { return app->window().messages(); }
    ProcessCubit &process() { return app->registry().get<ProcessCubit>(); }
    WalletCubit &walletCubit() { return app->registry().get<WalletCubit>(); }
    // Returns a reference into the cubit's current state, so callers that need a snapshot must
    // copy it, as refusals and copyAllNeverBringsBackAnOlderUrl do.
    const QStringList &lines() { return process().state().terminalOutput; }
    template<class T = QWidget>
    T *find(const QString &name) { return findNamed<T>(navigator().top(), name); }
    // Pills and amounts may be buttons or labels, so a button with that name is tried first and a
    // label is the fallback.
    QString text(const char *name)
    {
        if (auto *button = navigator().top()->findChild<QAbstractButton *>(QLatin1String(name)))
            return button->text();
        return find<QLabel>(name)->text();
    }
    // This is the model behind the terminal list. Tests compare its row count with the cubit's
    // line list to show the view mirrors the log.
    QAbstractItemModel *terminal() { return find<QListView>("terminalList")->model(); }

    // The installation check that opening the screen runs has come to its end.
    bool checked(int times = 1)
    {
        // A check ends either with the installed line or with a line carrying the note prefix.
        // Each such line counts as one finished check.
        int ends = 0;
        for (const QString &line : lines())
            if (line.startsWith(QStringLiteral("✅ Cloudflared is installed")) || line.startsWith(QStringLiteral("📝")))
                ++ends;
        // The count must match exactly, not just reach times. For example, checked(2) stays false
        // after one check and after three, which is how a reopen is shown to run exactly one more
        // check.
        return ends == times;
    }

    // Members are built in declaration order and destroyed in reverse. home precedes env, whose
    // values point into it, and app is last, so it is torn down before the wallet fixture, the
    // fake node, the PATH and the folder it uses.
    QTemporaryDir home;
    ScopedEnv env;
    StandinBin bin;
    FakeServer node;
    WalletFixture wallet;
    std::unique_ptr<Application> app;
};

// True only once the wallet state holds the WalletLoaded alternative; any loading or error
// alternative gives false.
bool isLoaded(WalletCubit &cubit) { return std::holds_alternative<WalletLoaded>(cubit.state()); }

// Starting a child clears local port 5000 of whatever holds it; never on a machine where a
// program of someone else listens there.
bool port5000IsFree()
{
    // Binding on all interfaces fails if anything already holds the port. The probe closes when it
    // goes out of scope on return, so the port is free again for the child.
    QTcpServer probe;
    return probe.listen(QHostAddress::Any, 5000);
}

// Notes which rows were painted.
class CountingDelegate : public TerminalDelegate {
public:
    using TerminalDelegate::TerminalDelegate;
    // Records the row before delegating, so rows are counted even though painting itself is
    // unchanged.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painted.insert(index.row());
        TerminalDelegate::paint(painter, option, index);
    }
    // The set is mutable because paint is const. Using a set means repaints of the same row count
    // once, so size() is the number of distinct rows painted.
    mutable QSet<int> painted;
};

QString topRowText(QListView *view)
{
    // Samples the viewport's top edge at mid-width and returns that row's text, or an empty string
    // if no row sits there.
    return view->indexAt(QPoint(view->viewport()->width() / 2, 0)).data().toString();
}
} // namespace

class MiningDashboardTest : public QObject {
    Q_OBJECT

private slots:
    void layoutsByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("layout");
        // The four rows sit on both sides of each breakpoint: widths above 1200 are wide, 601 to
        // 1200 are medium, and 600 or less is narrow.
        QTest::newRow("1201 is wide") << 1201 << "wide";
        QTest::newRow("1200 is medium") << 1200 << "medium";
        QTest::newRow("601 is medium") << 601 << "medium";
        QTest::newRow("600 is narrow") << 600 << "narrow";
    }
    void layoutsByWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, layout);
        Window window;
        // Waiting for the wallet to load first means the medium branch can read a settled balance
        // of 8.60.
        QTRY_VERIFY(isLoaded(window.walletCubit()));
        MiningDashboard *dashboard = window.open(width);
        // Waits until the resize has reached the dashboard so the visibility checks see the layout
        // for this width.
        QTRY_COMPARE(dashboard->width(), width);
        auto *sidebar = window.find("miningSidebar");
        auto *menu = window.find<QAbstractButton>("menuButton");
        auto *compact = window.find("compactBalanceCard");

        QTRY_VERIFY(window.find("dashboardTitle")->isVisible());
        QCOMPARE(sidebar->isVisible(), layout == "wide");
        QCOMPARE(menu->isVisible(), layout != "wide");
        QCOMPARE(compact->isVisible(), layout != "wide");
        if (layout == "wide")
            return;

        // The menu only matters below the wide breakpoint. In medium it reveals the sidebar; in
        // narrow the sidebar and its controls stay hidden after the click.
        menu->click();
        QCOMPARE(sidebar->isVisible(), layout == "medium");
        if (layout == "medium") {
            // Both balances at once: the wallet's in the sidebar, the mining one in the main area.
            QVERIFY(window.find("walletBalanceCard")->isVisible());
            QVERIFY(compact->isVisible());
            QCOMPARE(window.text("walletBalanceAmount"), "8.60");
        } else {
            for (const char *name : {"backButton", "miningButton", "statusCard", "walletBalanceCard"})
                QVERIFY2(!window.find(name)->isVisible(), name);
        }
        // A second click must close again what the first one opened.
        menu->click();
        QVERIFY(!sidebar->isVisible());
    }

    void everyOpeningChecksTheToolAndLeavesTheWalletAlone()
    {
        Window window;
        QTRY_VERIFY(isLoaded(window.walletCubit()));
        // Baseline taken after the load, so the final comparison counts only chain reads caused by
        // opening and reopening the screen.
        const int chainReads = window.node.count("GET", "/chain");

        window.open();
        QTRY_VERIFY(window.checked());
        QTRY_COMPARE(window.text("cloudflaredPill"), "Active");
        QCOMPARE(window.text("walletBalanceAmount"), "8.60");
        // Every log line is one terminal row.
        QCOMPARE(window.terminal()->rowCount(), window.lines().size());

        // Closing stops nothing and keeps the log; opening again checks again.
        window.find<QAbstractButton>("backButton")->click();
        QVERIFY(!qobject_cast<MiningDashboard *>(window.navigator().top()));
        // Closing kept the log, so the reopened view must start with exactly the rows left before
        // the second check adds more.
        const qsizetype linesBefore = window.lines().size();
        window.open();
        QCOMPARE(window.terminal()->rowCount(), linesBefore);
        QTRY_VERIFY(window.checked(2));
        // Two starting lines show the check ran once per opening, not once per process.
        QCOMPARE(window.lines().count(QStringLiteral("Checking Cloudflared installation...")), 2);
        QCOMPARE(window.terminal()->rowCount(), window.lines().size());
        QCOMPARE(window.node.count("GET", "/chain"), chainReads);
    }

    void walletBalanceCard_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("shown");
        QTest::newRow("loaded") << 200 << 0 << "walletBalanceAmount";
        QTest::newRow("error") << 500 << 0 << "walletBalanceError";
        // A 60-second reply delay keeps the chain request pending for the whole test, so the card
        // stays in its loading state and shows the spinner.
        QTest::newRow("loading") << 200 << 60000 << "walletBalanceSpinner";
    }
    void walletBalanceCard()
    {
        QFETCH(int, status);
        QFETCH(int, delayMs);
        QFETCH(QString, shown);
        // Only cloudflared goes on PATH, and the wallet is not awaited, because the card must be
        // seen in its loading state.
        Window window({QStringLiteral("cloudflared")},
                      {status, chain({{tx(W::kPeer, W::kOwn, "10.0"), tx(W::kOwn, W::kPeer, "1.4")}}),
                       std::chrono::milliseconds(delayMs)});
        window.open();
        QTRY_VERIFY(window.find(qPrintable(shown))->isVisible());
        // Exactly one of the three balance widgets may be visible; the loop checks that the other
        // two are hidden.
        for (const char *other : {"walletBalanceAmount", "walletBalanceError", "walletBalanceSpinner"})
            if (shown != QLatin1String(other))
                QVERIFY2(!window.find(other)->isVisible(), other);
        if (shown == "walletBalanceError")
            QCOMPARE(window.text("walletBalanceError"), "⚠️ Error loading balance");
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("standins");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("no URL") << QStringList{"python", "cloudflared"} << "" << "serverButton"
                                << "Please enter a URL first";
        // Spaces and a tab count as no URL, so the field is trimmed before the empty check.
        QTest::newRow("only spaces") << QStringList{"python", "cloudflared"} << "   \t " << "serverButton"
                                     << "Please enter a URL first";
        // Leaving cloudflared off PATH makes the install check fail, and the mining button must
        // then refuse.
        QTest::newRow("mining without the tool") << QStringList{"python"} << "" << "miningButton"
                                                 << "Please install Cloudflared first";
    }
    void refusals()
    {
        QFETCH(QStringList, standins);
        QFETCH(QString, field);
        QFETCH(QString, button);
        QFETCH(QString, message);
        Window window(standins);
        window.open();
        QTRY_VERIFY(window.checked());
        // Copies the log before the click, because lines() returns a live reference.
        const QStringList before = window.lines();
        window.find<QLineEdit>("urlField")->setText(field);

        window.find<QAbstractButton>(qPrintable(button))->click();
        QTRY_COMPARE(window.messages().currentText(), message);
        QCOMPARE(window.messages().currentKind(), MessageBar::Kind::error);
        // A refused action must write no terminal line and must leave both server and mining
        // stopped.
        QCOMPARE(window.lines(), before);
        QVERIFY(!window.process().state().isServerRunning);
        QVERIFY(!window.process().state().isMining);
    }

    void togglesStartAndStop_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("startedLine");
        // The URL reaches the server without the spaces around it.
        QTest::newRow("server") << "serverButton" << "serverPill" << "Start Server" << "Stop Server"
                                << "📤 Server: python [./server/app.py] [--url] [http://127.0.0.1:8000]\n";
        QTest::newRow("mining") << "miningButton" << "miningPill" << "Start Mining" << "Stop Mining"
                                << "✅ Mining started successfully";
    }
    void togglesStartAndStop()
    {
        QFETCH(QString, button);
        QFETCH(QString, pill);
        QFETCH(QString, start);
        QFETCH(QString, stop);
        QFETCH(QString, startedLine);
        // The test is skipped instead of failing, because starting a child would clear whatever
        // program holds port 5000.
        if (!port5000IsFree())
            QSKIP("another program listens on port 5000");
        Window window;
        window.open();
        QTRY_VERIFY(window.checked());
        window.find<QLineEdit>("urlField")->setText(QStringLiteral("  http://127.0.0.1:8000  "));
        auto *toggle = window.find<QAbstractButton>(qPrintable(button));
        QCOMPARE(toggle->text(), start);

        toggle->click();
        QTRY_COMPARE(toggle->text(), stop);
        // The accessible name has to follow the label, so screen readers hear Stop as well.
        QCOMPARE(toggle->accessibleName(), stop);
        QCOMPARE(window.text(qPrintable(pill)), "Active");
        // The started line may arrive after the button has flipped, hence a separate wait.
        QTRY_VERIFY(window.lines().contains(startedLine));

        toggle->click();
        QTRY_COMPARE(toggle->text(), start);
        QCOMPARE(window.text(qPrintable(pill)), "Inactive");
    }

    // The started node forwards to the wallet's first node as the settings left the list, through
    // the real server/app.py; the devnet is a stand-in that tells how it was called.
    void serverForwardsToTheFirstNodeOfTheSettings_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::newRow("the list as it came") << false;
        QTest::newRow("a node added and moved first") << true;
    }
    void serverForwardsToTheFirstNodeOfTheSettings()
    {
        QFETCH(bool, edited);
        if (!port5000IsFree())
            QSKIP("another program listens on port 5000");
        Window window({QStringLiteral("cloudflared")});
        // Prefers the system python3 under /usr/bin and falls back to a PATH search, then links it
        // into the bin folder as "python" so the dashboard's launch finds a real interpreter.
        QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        if (python.isEmpty())
            python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        QVERIFY(QFile::link(python, window.bin.path() + QStringLiteral("/python")));
        window.bin.add(QStringLiteral("python"), QStringLiteral("orvan-devnet"));
        window.env.set("ORVAN_DEVNET_BIN", QFile::encodeName(window.bin.path() + QStringLiteral("/orvan-devnet")));
        window.env.set("ORVAN_ACCOUNTS_FILE", QFile::encodeName(window.home.filePath(QStringLiteral("accounts.json"))));
        // This env value differs from both URLs the test expects, so a pass shows the upstream
        // comes from the wallet settings.
        window.env.set("ORVAN_NODE_URLS", "http://127.0.0.1:47101"); // the start's list, not the wallet's now
        // The guard restores the working directory on every exit path, including failed QVERIFYs
        // after the change.
        const auto back = qScopeGuard([previous = QDir::currentPath()] { QDir::setCurrent(previous); });
        // The working directory must be the source root for the launch's relative ./server/app.py
        // path to resolve.
        QVERIFY(QDir::setCurrent(QStringLiteral(ORVAN_MINING_STANDINS "/../../.."))); // the source tree
        const QString added = QStringLiteral("http://127.0.0.1:47111");
        if (edited) {
            WalletService &service = window.app->registry().get<WalletService>();
            QCOMPARE(service.addNode(added), NodeList::Edit::done);
            // Moving the newly added node by -1 puts it first, so the expected upstream switches
            // from the fake node to the added URL.
            QCOMPARE(service.moveNode(added, -1), NodeList::Edit::done);
        }
        window.open();
        QTRY_VERIFY(window.checked());
        window.find<QLineEdit>("urlField")->setText(QStringLiteral("http://127.0.0.1:8000"));
        auto *server = window.find<QAbstractButton>("serverButton");
        server->click();
        // Only the line's tail is compared, because the prefix is matched separately in called.
        const QString upstream = QStringLiteral(" [--upstream] [%1]\n").arg(edited ? added : window.node.url());
        // Returns the first log line for the node's launch, or an empty string until that line has
        // been written.
        const auto called = [&] {
            for (const QString &line : window.lines())
                if (line.startsWith(QStringLiteral("📤 Server: orvan-devnet [node] [--url] [http://127.0.0.1:8000]")))
                    return line;
            return QString();
        };
        QTRY_VERIFY(!called().isEmpty());
        QVERIFY2(called().endsWith(upstream), qPrintable(called()));
        // Stops the server so the child does not outlive the test and keep port 5000.
        server->click();
        QTRY_VERIFY(!window.process().state().isServerRunning);
    }

    void colourByWords_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("success") << "✅ Server started successfully" << Kind::success;
        QTest::newRow("server error prefix") << "⚠️ Server Error: Traceback" << Kind::error;
        QTest::newRow("tunnel error prefix") << "⚠️ Cloudflared Error: INF Registered tunnel connection" << Kind::error;
        // Error words win over success words on the same line.
        QTest::newRow("error wins over success") << "❌ Error starting mining: success was not expected" << Kind::error;
        // Matching ignores case.
        QTest::newRow("capitals") << "📤 Server: SUCCESS" << Kind::success;
        QTest::newRow("warning word") << "📤 Server: Warning: low disk" << Kind::warning;
        // A leading warning or cross sign alone does not colour a line; only words do.
        QTest::newRow("warning emoji alone") << "⚠️ Server is already running" << Kind::normal;
        QTest::newRow("cross emoji alone") << "❌ Cloudflared is not installed. Please install it first." << Kind::normal;
    }
    void colourByWords()
    {
        QFETCH(QString, line);
        QFETCH(Kind, kind);
        Window window;
        window.open();
        // The line is appended last, so the newest row is the one checked. No install-check wait
        // is needed because only this appended row is read.
        window.process().addToTerminal(line);
        QAbstractItemModel *model = window.terminal();
        const QModelIndex row = model->index(model->rowCount() - 1, 0);
        QCOMPARE(row.data().toString(), line);
        // The foreground colour and the kind role must agree with colorOf, so a view and a
        // delegate that read different roles show the same thing.
        QCOMPARE(row.data(Qt::ForegroundRole).value<QColor>(), TerminalModel::colorOf(kind));
        QCOMPARE(row.data(TerminalModel::KindRole).toInt(), int(kind));
    }

    void copyAllNeverBringsBackAnOlderUrl()
    {
        Window window;
        window.open();
        QTRY_VERIFY(window.checked());
        // An older tunnel URL is left in the log to show that copying does not parse the log again
        // and bring that address back.
        window.process().addToTerminal(QStringLiteral("📤 Cloudflared: https://older-one.trycloudflare.com"));
        window.process().handleCloudflareUrl(kUrl);
        const QStringList lines = window.lines();

        window.find<QAbstractButton>("copyAllButton")->click();
        // The clipboard gets the log lines joined by single newlines, with no trailing newline.
        QCOMPARE(QGuiApplication::clipboard()->text(), lines.join(u'\n'));
        QTRY_COMPARE(window.messages().currentText(), "Terminal output copied to clipboard");
        QCOMPARE(window.messages().currentKind(), MessageBar::Kind::success);
        // Neither the current URL nor the log changes when copying.
        QCOMPARE(window.process().state().cloudflaredUrl, std::optional<QString>(kUrl));
        QCOMPARE(window.lines(), lines);
    }

    void urlRowCopyAndClear()
    {
        Window window;
        window.open();
        QTRY_VERIFY(window.checked());
        QVERIFY(!window.find("urlRow")->isVisible());
        // Text around the address is dropped, so the row shows only kUrl.
        window.process().handleCloudflareUrl(QStringLiteral("tunnel at ") + kUrl);
        QVERIFY(window.find("urlRow")->isVisible());
        QCOMPARE(window.text("tunnelUrl"), kUrl);

        window.find<QAbstractButton>("copyUrlButton")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), kUrl);
        QTRY_COMPARE(window.messages().currentText(), "Cloudflare URL copied to clipboard");

        // Clearing empties the log and also hides the URL row, so the shown URL is tied to the
        // log.
        window.find<QAbstractButton>("clearTerminalButton")->click();
        QCOMPARE(window.terminal()->rowCount(), 0);
        QVERIFY(!window.find("urlRow")->isVisible());
    }

    void paste_data()
    {
        QTest::addColumn<bool>("clipboardHasText");
        QTest::addColumn<QString>("field");
        QTest::newRow("text replaces the field") << true << "https://pasted.example";
        QTest::newRow("no text leaves it") << false << "typed";
    }
    void paste()
    {
        QFETCH(bool, clipboardHasText);
        QFETCH(QString, field);
        Window window;
        window.open();
        if (clipboardHasText)
            QGuiApplication::clipboard()->setText(QStringLiteral("https://pasted.example"));
        else
            QGuiApplication::clipboard()->clear();
        auto *urlField = window.find<QLineEdit>("urlField");
        urlField->setText(QStringLiteral("typed"));
        window.find<QAbstractButton>("pasteButton")->click();
        QCOMPARE(urlField->text(), field);
    }

    void lineBreaksStayInOneRow()
    {
        Window window;
        window.open();
        auto *view = window.find<QListView>("terminalList");
        // The log is emptied first so the two lines added below are rows 0 and 1.
        window.process().clearTerminal();
        window.process().addToTerminal(QStringLiteral("one line"));
        window.process().addToTerminal(QStringLiteral("first\nsecond\nthird"));
        QCOMPARE(window.terminal()->rowCount(), 2);
        QTRY_VERIFY(view->visualRect(window.terminal()->index(0, 0)).height() > 0);
        // A message with two line breaks stays one row, at least twice the height of a single
        // line.
        QVERIFY(view->visualRect(window.terminal()->index(1, 0)).height() >=
                2 * view->visualRect(window.terminal()->index(0, 0)).height());
    }

    void longLogPaintsOnlyWhatIsInViewAndKeepsItsPlace()
    {
        Window window;
        window.open();
        QTRY_VERIFY(window.checked());
        auto *view = window.find<QListView>("terminalList");
        // The view owns the delegate, so it is freed with the view.
        auto *delegate = new CountingDelegate(view);
        view->setItemDelegate(delegate);
        // Fills from the current length up to the cap, which the next check expects to be 1000
        // rows. Every seventh line, starting at i = 0, gets 300 extra characters so row heights
        // vary.
        for (int i = window.lines().size(); i < ProcessCubit::kMaxTerminalLines; ++i)
            window.process().addToTerminal(i % 7 ? QStringLiteral("line %1").arg(i)
                                                 : QStringLiteral("line %1 ").arg(i) + QString(300, u'x'));
        QAbstractItemModel *model = window.terminal();
        QCOMPARE(model->rowCount(), 1000);

        QTRY_VERIFY(delegate->painted.contains(0));
        // Fewer than 100 of 1000 rows painted shows that only rows in view are drawn.
        QVERIFY(delegate->painted.size() < 100);

        delegate->painted.clear();
        view->scrollToBottom();
        QTRY_VERIFY(delegate->painted.contains(999));
        QVERIFY(!delegate->painted.contains(0));
        QVERIFY(delegate->painted.size() < 100);

        // New lines push the oldest out; the rows in view stay where they are.
        view->scrollTo(model->index(500, 0), QAbstractItemView::PositionAtTop);
        QTRY_COMPARE(topRowText(view), model->index(500, 0).data().toString());
        const QString top = topRowText(view);
        const int offset = view->visualRect(model->index(500, 0)).top();
        for (int i = 0; i < 3; ++i)
            window.process().addToTerminal(QStringLiteral("newest %1").arg(i));
        QCOMPARE(model->rowCount(), 1000);
        QTRY_COMPARE(topRowText(view), top);
        QCOMPARE(view->visualRect(model->index(497, 0)).top(), offset);
    }

    void tabOrderFollowsTheScreen()
    {
        Window window;
        window.open();
        // The URL is set first so copyUrlButton is visible and takes part in the tab chain.
        window.process().handleCloudflareUrl(kUrl);
        // Tab key clicks move focus only in the active window.
        QVERIFY(QTest::qWaitForWindowActive(&window.app->window()));
        window.find("backButton")->setFocus();
        QStringList order{QApplication::focusWidget()->objectName()};
        // Eleven Tab presses give twelve names, and the last must be backButton again to show that
        // focus wraps around.
        for (int i = 0; i < 11; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order.append(QApplication::focusWidget()->objectName());
        }
        QCOMPARE(order, (QStringList{"backButton", "miningButton", "checkCloudflaredButton", "urlField", "pasteButton",
                                     "serverButton", "checkStatusButton", "copyAllButton", "clearTerminalButton",
                                     "copyUrlButton", "terminalList", "backButton"}));
    }

    void everyControlIsNamed()
    {
        Window window;
        window.open();
        const auto controls = window.navigator().top()->findChildren<QWidget *>();
        int named = 0;
        for (QWidget *control : controls) {
            // Only buttons and line edits are checked; labels and containers are skipped.
            if (!qobject_cast<QAbstractButton *>(control) && !qobject_cast<QLineEdit *>(control))
                continue;
            QVERIFY2(!control->objectName().isEmpty(), control->metaObject()->className());
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
            ++named;
        }
        // Requiring at least ten matches keeps the test from passing when no controls are found at
        // all.
        QVERIFY(named >= 10);
    }
};

// Generates main, which creates the application object and runs every private slot, including each
// data row, in order.
QTEST_MAIN(MiningDashboardTest)
#include "tst_miningdashboard.moc"

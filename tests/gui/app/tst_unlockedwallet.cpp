#include "accounts/PasskeyCubit.h"
#include "gui/accounts/CreateWalletScreen.h"
#include "gui/accounts/LoadWalletScreen.h"
#include "gui/app/Application.h"
#include "gui/app/DesktopNotifier.h"
#include "gui/app/MyApp.h"
#include "gui/app/Navigator.h"
#include "gui/app/PaymentLinkInbox.h"
#include "gui/onboarding/MainMenuScreen.h"
#include "gui/wallet/SendTransactionScreen.h"
#include "gui/wallet/WalletScreen.h"
#include "gui/widgets/IdleWatcher.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/SecretClipboard.h"
#include "mining/ProcessCubit.h"
#include "platform/Paths.h"
#include "services/PasswordRecord.h"
#include "services/WalletService.h"
#include "support/DiagCapture.h"
#include "support/FakeServer.h"
#include "support/FindNamed.h"
#include "support/HeldCredentialStore.h"
#include "support/ServedChain.h"
#include "support/Standins.h"
#include "support/WalletFixture.h"
#include "wallet/WalletCubit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointingDevice>
#include <QStackedWidget>
#include <QTcpServer>
#include <QClipboard>
#include <QtTest>

using namespace std::chrono_literals;
using W = WalletFixture;

namespace {
const QString kPassword = QStringLiteral("correct horse");
const QString kOther = QStringLiteral("other-address");

// Every message the bar put up, in order.
class BarLog : public QObject {
public:
    explicit BarLog(MessageBar &bar) : m_bar(bar) { bar.installEventFilter(this); }
    QStringList texts;
    QList<MessageBar::Kind> kinds;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_bar && event->type() == QEvent::Show) {
            texts.append(m_bar.currentText());
            kinds.append(m_bar.currentKind());
        }
        return false;
    }

private:
    MessageBar &m_bar;
};

// The whole window over a fake node, started as the application starts: with an account and its
// password it opens on the password screen. It has a home folder of its own (so its own mining
// state file) and a PATH with only the stand-in node server and tunnel.
struct Window {
    explicit Window(std::chrono::milliseconds lockAfter = 1h, bool withPassword = true)
        : bin({QStringLiteral("python"), QStringLiteral("cloudflared")})
    {
        env.set("HOME", QFile::encodeName(home.path()));
        env.set("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        env.set("ORVAN_TEST_PIDS", QFile::encodeName(home.filePath(QStringLiteral("pids"))));
        if (!documentsDirectory().startsWith(home.path()))
            qFatal("the mining state file would not go to the test's own folder");
        blocks.add({tx(W::kPeer, W::kOwn, "10.0", "1736085780.0", "t1"), tx(W::kOwn, W::kPeer, "1.5", "1736085840.0", "t2")});
        blocks.serve(node);
        blocks.serve(witness);
        // Two nodes of the user's: the second vouches for what the first gives.
        wallet.settings.defaultNodeUrls = {node.url(), witness.url()};
        wallet.settings.walletRefreshInterval = 1h;
        wallet.settings.autoLockAfter = lockAfter;
        wallet.preferences.setBool(PrefKey::accountCreated, true);
        if (withPassword)
            wallet.preferences.setString(PrefKey::password, PasswordRecord::create(kPassword));
        app = std::make_unique<Application>(AppContext{wallet.preferences, keyring, wallet.http, wallet.settings});
        bar = std::make_unique<BarLog>(messages());
        app->window().resize(1100, 800);
        app->window().show();
        QObject::connect(&app->window().notifier(), &DesktopNotifier::notified, &app->window(),
                         [this](const QString &, const QString &text) { notifications.append(text); });
    }

    // A new block on the chain the node serves.
    void grow(Block block)
    {
        blocks.add(std::move(block));
        blocks.serve(node);
        blocks.serve(witness);
    }
    // Types the password and presses Unlock, as a person does.
    void unlock()
    {
        auto *field = find<QLineEdit>("passwordField");
        field->setFocus();
        QTest::keyClicks(field, kPassword);
        QTest::mouseClick(find<QAbstractButton>("unlockButton"), Qt::LeftButton);
        // The password is checked off the UI thread.
        QTRY_VERIFY(app->window().isWalletUnlocked());
    }
    // The refresh arrow on the wallet home; the load it starts has ended when this returns.
    bool refresh()
    {
        const int reads = node.count("GET", "/chain");
        QTest::mouseClick(find<QAbstractButton>("refreshButton"), Qt::LeftButton);
        return QTest::qWaitFor([&] { return node.count("GET", "/chain") > reads && loaded(); });
    }
    bool loaded() { return std::holds_alternative<WalletLoaded>(cubit().state()); }

    Navigator &navigator() { return app->window().navigator(); }
    MessageBar &messages() { return app->window().messages(); }
    WalletCubit &cubit() { return app->registry().get<WalletCubit>(); }
    ProcessCubit &process() { return app->registry().get<ProcessCubit>(); }
    // What the window shows: the password screen while locked, else the top of the stack.
    QWidget *top() { return app->window().shownScreen(); }
    QString screen() { return top() ? top()->metaObject()->className() : QString(); }
    template<class T = QWidget>
    T *find(const QString &name) { return findNamed<T>(top(), name); }

    QTemporaryDir home;
    ScopedEnv env;
    StandinBin bin;
    FakeServer node;
    FakeServer witness;
    WalletFixture wallet;
    HeldCredentialStore keyring{wallet.credentials};
    Chain blocks;
    std::unique_ptr<Application> app;
    std::unique_ptr<BarLog> bar;
    QStringList notifications;
};

// Payment links to two addresses in the form the nodes take.
const QString kPayee = QStringLiteral("c0ffee") + QString(58, u'1');
const QString kLaterPayee = QStringLiteral("c0ffee") + QString(58, u'2');
QString linkTo(const QString &address)
{
    return QStringLiteral("ovn:") + address + QStringLiteral("?amount=2.5");
}

bool sendIsOnTheStack(Window &window)
{
    const QList<QWidget *> screens = window.navigator().screens();
    return std::any_of(screens.begin(), screens.end(),
                       [](QWidget *screen) { return qobject_cast<SendTransactionScreen *>(screen) != nullptr; });
}

QStringList received(const QStringList &texts)
{
    return texts.filter(QRegularExpression(QStringLiteral("^Received ")));
}

// Starting the server clears local port 5000; never on a machine where another program listens there.
bool port5000IsFree()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::Any, 5000);
}
} // namespace

class UnlockedWalletTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DiagCapture> m_diag;

private slots:
    void init() { m_diag = std::make_unique<DiagCapture>(); }
    void cleanup()
    {
        for (const QString &line : m_diag->lines())
            QVERIFY2(!line.contains(W::kPrivateKey) && !line.contains(kPassword), "a secret reached the output");
        m_diag.reset();
    }

    // ---- payment alerts

    void newIncomingPaymentsAreAnnouncedOnce()
    {
        Window window;
        window.unlock();
        QCOMPARE(window.screen(), "WalletScreen");
        QTRY_VERIFY(window.loaded());
        QVERIFY(window.refresh()); // an unchanged chain: nothing new either
        QCOMPARE(received(window.bar->texts), QStringList());

        // Two payments in, one sent: one bar with the sum of the two.
        window.grow({tx(W::kPeer, W::kOwn, "5.0", "1736086000.0", "t3"), tx(W::kOwn, W::kPeer, "2.0", "1736086010.0", "t4"),
                     tx(W::kPeer, W::kOwn, "7.5", "1736086020.0", "t5")});
        QVERIFY(window.refresh());
        QTRY_COMPARE(received(window.bar->texts), QStringList{"Received 12.5 OVN"});
        QCOMPARE(window.bar->kinds.last(), MessageBar::Kind::success);

        // Only a sent one: no bar.
        window.grow({tx(W::kOwn, W::kPeer, "1.0", "1736086100.0", "t6")});
        QVERIFY(window.refresh());
        QVERIFY(window.refresh());

        // The bar belongs to the window, so it shows over the mining console too.
        QTest::mouseClick(window.find<QAbstractButton>("navMining"), Qt::LeftButton);
        QCOMPARE(window.screen(), "MiningDashboard");
        window.grow({tx(W::kPeer, W::kOwn, "0.01", "1736086200.0", "t7")});
        runTask(window.cubit().getBalance());
        QTRY_COMPARE(received(window.bar->texts), (QStringList{"Received 12.5 OVN", "Received 0.01 OVN"}));
        QVERIFY(window.messages().isVisible());
        QCOMPARE(window.notifications, QStringList()); // the window is in front
    }

    void anotherAccountStartsWithoutABar()
    {
        Window window;
        window.unlock();
        QTRY_VERIFY(window.loaded());
        // Payments to the next account are already on the chain.
        window.grow({tx(W::kPeer, kOther, "3.0", "1736086000.0", "o1"), tx(W::kPeer, W::kOwn, "4.0", "1736086000.0", "t3")});

        QTest::mouseClick(window.find<QAbstractButton>("logoutButton"), Qt::LeftButton);
        QTRY_COMPARE(window.screen(), "OnboardingScreen");
        // Stands for restoring the other account.
        window.wallet.preferences.setString(PrefKey::publicKey, kOther);
        window.wallet.preferences.setBool(PrefKey::accountCreated, true);
        runTask(window.wallet.credentials.write(PrefKey::privateKey, W::kPrivateKey));
        window.navigator().pushAndRemoveAll(new WalletScreen(window.app->window().context()));
        QTRY_VERIFY(window.loaded());
        QTRY_COMPARE(window.cubit().walletService().publicKey(), kOther);
        QVERIFY(window.refresh());

        window.grow({tx(W::kPeer, kOther, "100.0", "1736086100.0", "o2")});
        QVERIFY(window.refresh());
        QTRY_COMPARE(received(window.bar->texts), QStringList{"Received 100 OVN"});
    }

    void desktopNotificationOnlyWhenTheWindowIsNotActive_data()
    {
        QTest::addColumn<bool>("active");
        QTest::newRow("window active") << true;
        QTest::newRow("another window active") << false;
    }
    void desktopNotificationOnlyWhenTheWindowIsNotActive()
    {
        QFETCH(bool, active);
        Window window;
        window.unlock();
        QTRY_VERIFY(window.loaded());
        QWidget elsewhere;
        elsewhere.resize(200, 200);
        QWidget &focused = active ? static_cast<QWidget &>(window.app->window()) : elsewhere;
        focused.show();
        focused.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&focused));

        window.grow({tx(W::kPeer, W::kOwn, "2.0", "1736086000.0", "t3")});
        runTask(window.cubit().getBalance());
        QTRY_COMPARE(received(window.bar->texts), QStringList{"Received 2 OVN"});
        QCOMPARE(window.notifications, active ? QStringList() : QStringList{"Received 2 OVN"});
    }

    // ---- auto-lock

    void idleWalletLocks_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::newRow("home") << "";
        QTest::newRow("send form, an amount typed") << "sendAction";
        QTest::newRow("receive") << "receiveAction";
    }
    void idleWalletLocks()
    {
        QFETCH(QString, opened);
        Window window(1s);
        window.unlock();
        QTRY_VERIFY(window.loaded());
        QPointer<QWidget> above;
        if (!opened.isEmpty()) {
            QTest::mouseClick(window.find<QAbstractButton>(qPrintable(opened)), Qt::LeftButton);
            above = window.top();
            if (auto *amount = above->findChild<QLineEdit *>("amountField"))
                QTest::keyClicks(amount, "2.5");
        }

        // A copied phrase goes with the lock, long before its own minute is up.
        copySecret(QStringLiteral("alpha beta gamma"));

        QPointer<QWidget> screen = window.navigator().top();
        QTRY_COMPARE(window.screen(), "PasswordEntryScreen");
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        QVERIFY(screen && !window.app->window().isAncestorOf(screen)); // nothing of it is in the window
        QVERIFY(!screen->isVisible());
        QTest::keyClick(window.top(), Qt::Key_Escape);
        QCOMPARE(window.screen(), "PasswordEntryScreen");

        // Back where the user was, with what was typed.
        window.unlock();
        QCOMPARE(window.top(), screen);
        QVERIFY(screen->isVisible());
        QCOMPARE(window.navigator().depth(), opened.isEmpty() ? 1 : 2);
        if (auto *amount = screen->findChild<QLineEdit *>("amountField"))
            QCOMPARE(amount->text(), "2.5");
    }

    // The mining console comes back as it was: its log, its field, and no second check.
    void unlockingReturnsToTheDashboardAsItWas()
    {
        Window window;
        window.unlock();
        QTRY_VERIFY(window.loaded());
        QTest::mouseClick(window.find<QAbstractButton>("navMining"), Qt::LeftButton);
        QPointer<QWidget> dashboard = window.top();
        QCOMPARE(window.screen(), "MiningDashboard");
        const auto checks = [&] {
            return window.process().state().terminalOutput.filter("Checking Cloudflared installation...").size();
        };
        const auto installed = [&] {
            return window.process().state().terminalOutput.filter(QRegularExpression("^✅ Cloudflared is installed")).size();
        };
        QTRY_COMPARE(installed(), 1);
        auto *url = window.find<QLineEdit>("urlField");
        QTest::keyClicks(url, "http://127.0.0.1:8000");
        const QStringList log = window.process().state().terminalOutput;

        emit window.app->window().findChild<IdleWatcher *>()->idle();
        QCOMPARE(window.screen(), "PasswordEntryScreen");
        QVERIFY(!window.app->window().isAncestorOf(dashboard));
        window.unlock();
        QCOMPARE(window.top(), dashboard.data());
        QVERIFY(dashboard->isVisible());
        QCOMPARE(url->text(), "http://127.0.0.1:8000");
        QCOMPARE(window.process().state().terminalOutput, log);

        // Drawn again, it asks nothing by itself: the one check after this is the button's.
        dashboard->repaint();
        QTest::mouseClick(window.find<QAbstractButton>("checkStatusButton"), Qt::LeftButton);
        QTRY_COMPARE(installed(), 2);
        QCOMPARE(checks(), 2);
        QCOMPARE(window.process().state().terminalOutput.mid(0, log.size()), log);
        QCOMPARE(window.process().state().terminalOutput.size(), log.size() + 2);
    }

    // Input keeps the wallet open, of any kind, anywhere in the window.
    void inputKeepsItUnlocked_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("key") << "key";
        QTest::newRow("mouse move") << "move";
        QTest::newRow("mouse press") << "press";
        QTest::newRow("wheel") << "wheel";
        QTest::newRow("touch") << "touch";
        QTest::newRow("input method") << "inputMethod";
    }
    void inputKeepsItUnlocked()
    {
        QFETCH(QString, input);
        const auto period = 600ms;
        Window window(period);
        window.unlock();
        QPointer<QWidget> home = window.top();
        QWidget *target = window.find("walletMain");
        static QPointingDevice *touchscreen = QTest::createTouchDevice();
        // Ten inputs, a quarter of the period apart: together more than twice the period.
        for (int i = 0; i < 10; ++i) {
            QTest::qWait(int(period.count() / 4));
            QVERIFY2(home && window.top() == home, qPrintable(window.screen()));
            const QPoint at(100 + i * 10, 100);
            if (input == "key") {
                QTest::keyClick(target, Qt::Key_Shift);
            } else if (input == "move") {
                QTest::mouseMove(target, at);
            } else if (input == "press") {
                QTest::mouseClick(target, Qt::LeftButton, {}, at);
            } else if (input == "wheel") {
                QWheelEvent wheel(at, target->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
                QApplication::sendEvent(target, &wheel);
            } else if (input == "touch") {
                QTest::touchEvent(target, touchscreen).press(0, at);
                QTest::touchEvent(target, touchscreen).release(0, at);
            } else {
                QInputMethodEvent text;
                text.setCommitString(QStringLiteral("a"));
                QApplication::sendEvent(target, &text);
            }
        }
        QTest::qWait(int(period.count() / 4));
        QVERIFY2(home && window.top() == home, qPrintable(window.screen()));
        QTRY_COMPARE(window.screen(), "PasswordEntryScreen"); // and it locks once input stops
    }

    // Only an unlocked wallet locks; the road into one never does.
    void nothingElseLocks_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("withPassword");
        QTest::addColumn<int>("lockAfterMs");
        QTest::newRow("password screen") << "" << true << 200;
        QTest::newRow("menu") << "MainMenuScreen" << true << 200;
        QTest::newRow("create wizard") << "CreateWalletScreen" << true << 200;
        QTest::newRow("load screen") << "LoadWalletScreen" << true << 200;
        QTest::newRow("wallet home, no password record") << "WalletScreen" << false << 200;
        QTest::newRow("wallet home, turned off") << "WalletScreen" << true << 0;
    }
    void nothingElseLocks()
    {
        QFETCH(QString, screen);
        QFETCH(bool, withPassword);
        QFETCH(int, lockAfterMs);
        Window window(std::chrono::milliseconds(lockAfterMs), withPassword);
        ScreenContext &context = window.app->window().context();
        if (screen == "MainMenuScreen")
            window.navigator().pushAndRemoveAll(new MainMenuScreen(context));
        else if (screen == "CreateWalletScreen")
            window.navigator().pushAndRemoveAll(new CreateWalletScreen(context));
        else if (screen == "LoadWalletScreen")
            window.navigator().pushAndRemoveAll(new LoadWalletScreen(context));
        else if (screen == "WalletScreen")
            window.navigator().pushAndRemoveAll(new WalletScreen(context));
        QWidget *shown = window.top();
        QTest::qWait(5 * 200); // five idle periods
        QCOMPARE(window.top(), shown);
        QCOMPARE(window.navigator().depth(), 1);
    }

    // A key typed right after a change of screen lands in the field the new screen opens on,
    // as when a person starts typing before the screen has finished appearing.
    void firstKeyLandsInTheFirstField_data()
    {
        QTest::addColumn<QString>("from");   // the screen the step starts on
        QTest::addColumn<bool>("withPassword");
        QTest::addColumn<QString>("button"); // pressed there (none: the window's first screen)
        QTest::addColumn<QString>("screen"); // the new screen
        QTest::addColumn<QString>("field");
        QTest::newRow("unlock") << "" << true << "" << "PasswordEntryScreen" << "passwordField";
        QTest::newRow("choose a password") << "" << false << "" << "CreatePasswordScreen" << "newPasswordField";
        QTest::newRow("create wallet") << "MainMenuScreen" << true << "createWalletButton" << "CreateWalletScreen"
                                       << "passwordField";
        QTest::newRow("load wallet") << "MainMenuScreen" << true << "loadWalletButton" << "LoadWalletScreen"
                                     << "wordField1";
        QTest::newRow("send") << "WalletScreen" << true << "sendAction" << "SendTransactionScreen" << "amountField";
    }
    void firstKeyLandsInTheFirstField()
    {
        QFETCH(QString, from);
        QFETCH(bool, withPassword);
        QFETCH(QString, button);
        QFETCH(QString, screen);
        QFETCH(QString, field);
        Window window(1h, withPassword);
        QVERIFY(QTest::qWaitForWindowActive(&window.app->window()));
        ScreenContext &context = window.app->window().context();
        if (from == "MainMenuScreen")
            window.navigator().pushAndRemoveAll(new MainMenuScreen(context));
        else if (from == "WalletScreen")
            window.navigator().pushAndRemoveAll(new WalletScreen(context));
        if (!button.isEmpty())
            QTest::mouseClick(window.find<QAbstractButton>(qPrintable(button)), Qt::LeftButton);
        QTRY_COMPARE(window.screen(), screen);
        // Through the window, as a keyboard types: the key goes wherever the focus is.
        QTest::keyClick(window.app->window().windowHandle(), Qt::Key_K);
        QCOMPARE(window.find<QLineEdit>(qPrintable(field))->text(), QStringLiteral("k"));
    }

    void miningGoesOnWhileLocked()
    {
        if (!port5000IsFree())
            QSKIP("another program listens on port 5000");
        // Long enough for the steps before it, which are not all input.
        Window window(2s);
        const QString pids = window.home.filePath(QStringLiteral("pids"));
        window.unlock();
        QTRY_VERIFY(window.loaded());
        QTest::mouseClick(window.find<QAbstractButton>("navMining"), Qt::LeftButton);
        QCOMPARE(window.screen(), "MiningDashboard");
        auto *url = window.find<QLineEdit>("urlField");
        url->setFocus();
        QTest::keyClicks(url, "http://127.0.0.1:8000");
        QTest::mouseClick(window.find<QAbstractButton>("serverButton"), Qt::LeftButton);
        QTRY_VERIFY(window.process().state().isServerRunning);
        QTRY_COMPARE(pidsIn(pids).size(), 1);
        const qint64 child = pidsIn(pids).first();

        QTRY_COMPARE(window.screen(), "PasswordEntryScreen");
        QVERIFY(window.process().state().isServerRunning);
        QVERIFY(processExists(child));

        window.unlock();
        QCOMPARE(window.screen(), "MiningDashboard");
        QCOMPARE(window.find<QAbstractButton>("serverButton")->text(), "Stop Server");
        QVERIFY(processExists(child));
    }

    // Locked, the window tells nothing of the account; and the first load after unlocking is no news.
    void noAlertWhileLocked()
    {
        Window window(1s);
        window.unlock();
        QTRY_VERIFY(window.loaded());
        window.grow({tx(W::kPeer, W::kOwn, "1.0", "1736085990.0", "t0")});
        runTask(window.cubit().getBalance());
        QCOMPARE(window.messages().currentText(), "Received 1 OVN");
        QTRY_COMPARE(window.screen(), "PasswordEntryScreen");
        QCOMPARE(window.messages().currentText(), ""); // taken back with the lock
        window.bar->texts.clear();

        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        window.grow({tx(W::kPeer, W::kOwn, "6.0", "1736086000.0", "t3")});
        runTask(window.cubit().getBalance());

        window.app->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window.app->window()));
        window.unlock();
        QTRY_VERIFY(window.loaded());
        QVERIFY(window.refresh());
        QCOMPARE(received(window.bar->texts), QStringList());
        QCOMPARE(window.notifications, QStringList());
    }

    // ---- payment links

    // Locked or not yet unlocked, a link waits for the password; only the latest one.
    void linkWaitsForThePassword_data()
    {
        QTest::addColumn<bool>("unlockedBefore");
        QTest::newRow("before the first unlock") << false;
        QTest::newRow("while locked") << true;
    }
    void linkWaitsForThePassword()
    {
        QFETCH(bool, unlockedBefore);
        Window window;
        if (unlockedBefore) {
            window.unlock();
            QTRY_VERIFY(window.loaded());
            emit window.app->window().findChild<IdleWatcher *>()->idle();
        }
        QCOMPARE(window.screen(), "PasswordEntryScreen");
        PaymentLinkInbox &links = window.app->window().paymentLinks();
        links.deliver(linkTo(kPayee));
        links.deliver(linkTo(kLaterPayee));
        QCOMPARE(window.screen(), "PasswordEntryScreen");
        QVERIFY(!sendIsOnTheStack(window));
        QCOMPARE(links.pending(), linkTo(kLaterPayee));

        window.unlock();
        QTRY_COMPARE(window.screen(), "SendTransactionScreen");
        QCOMPARE(window.navigator().depth(), 2); // over the wallet home
        const QString recipient = window.find<QLineEdit>("recipientField")->text();
        QCOMPARE(recipient, kLaterPayee);
        QCOMPARE(window.find<QLineEdit>("amountField")->text(), QStringLiteral("2.5"));
        QCOMPARE(links.pending(), QString());
    }

    // Open, Send shows at once over whatever is open; a Send screen on top takes the link itself.
    void linkWhileOpenShowsSendAtOnce_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::addColumn<int>("depth");
        QTest::newRow("home") << "" << 2;
        QTest::newRow("mining console") << "navMining" << 3;
        QTest::newRow("send form") << "sendAction" << 2;
    }
    void linkWhileOpenShowsSendAtOnce()
    {
        QFETCH(QString, opened);
        QFETCH(int, depth);
        Window window;
        window.unlock();
        QTRY_VERIFY(window.loaded());
        if (!opened.isEmpty())
            QTest::mouseClick(window.find<QAbstractButton>(qPrintable(opened)), Qt::LeftButton);
        QPointer<QWidget> before = window.top();

        window.app->window().paymentLinks().deliver(linkTo(kPayee));
        QCOMPARE(window.screen(), "SendTransactionScreen");
        QCOMPARE(window.navigator().depth(), depth);
        QCOMPARE(window.top() == before, opened == "sendAction");
        QCOMPARE(window.find<QLineEdit>("recipientField")->text(), kPayee);
    }

    // Logged out, a link shows nothing; it waits for the next wallet to open.
    void linkAfterLogoutWaitsForTheNextWallet()
    {
        Window window;
        window.unlock();
        QTRY_VERIFY(window.loaded());
        QTest::mouseClick(window.find<QAbstractButton>("logoutButton"), Qt::LeftButton);
        QTRY_COMPARE(window.screen(), "OnboardingScreen");

        PaymentLinkInbox &links = window.app->window().paymentLinks();
        links.deliver(linkTo(kPayee));
        QCoreApplication::processEvents();
        QCOMPARE(window.screen(), "OnboardingScreen");
        QCOMPARE(window.navigator().depth(), 1);
        QVERIFY(!sendIsOnTheStack(window));

        // Stands for restoring an account: its wallet home appears.
        window.wallet.preferences.setBool(PrefKey::accountCreated, true);
        window.navigator().pushAndRemoveAll(new WalletScreen(window.app->window().context()));
        QTRY_COMPARE(window.screen(), "SendTransactionScreen");
        QCOMPARE(window.find<QLineEdit>("recipientField")->text(), kPayee);
    }

    // ---- logout

    // The words of the account logged out leave memory with it: the next wizard's words page never
    // shows them, not even while the keyring is slow to say they are gone.
    void logoutLeavesNoWordsToShow()
    {
        Window window;
        const QStringList words = QStringLiteral("abandon ability able about above absent absorb abstract absurd abuse "
                                                 "access accident account accuse achieve acid acoustic acquire across "
                                                 "act action actor actress actual").split(u' ');
        runTask(window.keyring.writeList(PrefKey::passkey, words));
        PasskeyCubit &passkey = window.app->registry().get<PasskeyCubit>();
        runTask(passkey.readPasskey()); // held since this account's own wizard
        QCOMPARE(passkey.state().size(), 24);
        window.unlock();
        QTRY_VERIFY(window.loaded());
        QTest::mouseClick(window.find<QAbstractButton>("logoutButton"), Qt::LeftButton);
        QTRY_COMPARE(window.screen(), "OnboardingScreen");
        QVERIFY(passkey.state().isEmpty());

        window.keyring.holdReads = true; // an unlock prompt of the keyring stays open
        const auto paintedWords = [&] {
            return window.top()->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^phraseWord"))).size();
        };
        window.navigator().push(new CreateWalletScreen(window.app->window().context()));
        QCOMPARE(paintedWords(), 0);
        QTest::keyClicks(window.find<QLineEdit>("passwordField"), kPassword);
        window.find<QCheckBox>("acknowledgeBox")->setChecked(true);
        QTest::mouseClick(window.find<QAbstractButton>("createWalletButton"), Qt::LeftButton);
        QTRY_COMPARE(window.find<QStackedWidget>("wizardPages")->currentIndex(), 1);
        QCOMPARE(paintedWords(), 0);
        QVERIFY(window.find("generateButton")->isVisible());
        window.keyring.holdReads = false;
        QCoreApplication::processEvents();
        QCOMPARE(paintedWords(), 0);
    }

    // A lock that came while a logout ran (a keyring prompt open longer than the lock period) ends
    // with it: once anything was removed, on the introduction, never on a password screen whose
    // record went with the account; with nothing removed, the password opens the wallet again.
    void lockDuringLogout_data()
    {
        QTest::addColumn<QList<PrefKey>>("refused");
        QTest::addColumn<QString>("after");
        QTest::newRow("everything removed") << QList<PrefKey>{} << "OnboardingScreen";
        QTest::newRow("the words stayed") << QList<PrefKey>{PrefKey::passkey} << "OnboardingScreen";
        QTest::newRow("nothing removed") << QList<PrefKey>{PrefKey::privateKey} << "WalletScreen";
    }
    void lockDuringLogout()
    {
        QFETCH(QList<PrefKey>, refused);
        QFETCH(QString, after);
        Window window;
        window.unlock();
        QTRY_VERIFY(window.loaded());
        window.keyring.refuse = refused;
        window.keyring.holdRemovals = true;
        QTest::mouseClick(window.find<QAbstractButton>("logoutButton"), Qt::LeftButton);
        QTRY_COMPARE(window.keyring.waiting, 1);
        emit window.app->window().findChild<IdleWatcher *>()->idle();
        QCOMPARE(window.screen(), "PasswordEntryScreen");

        window.keyring.holdRemovals = false;
        if (after == "OnboardingScreen") {
            QTRY_COMPARE(window.screen(), "OnboardingScreen");
            QVERIFY(window.app->window().isAncestorOf(window.top()));
            QVERIFY(window.top()->isVisible());
            QCOMPARE(window.navigator().depth(), 1);
            QVERIFY(!window.wallet.preferences.contains(PrefKey::password));
        } else {
            QTRY_COMPARE(window.messages().currentText(), "Logout failed: The keyring is locked");
            QCOMPARE(window.screen(), "PasswordEntryScreen");
            window.unlock();
            QCOMPARE(window.screen(), "WalletScreen");
        }
    }

    void lockPeriodFromTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("empty") << QByteArray() << qint64(15 * 60'000);
        QTest::newRow("zero turns it off") << QByteArray("0") << qint64(0);
        QTest::newRow("minutes") << QByteArray(" 5 ") << qint64(5 * 60'000);
        QTest::newRow("fraction") << QByteArray("0.5") << qint64(30'000);
        QTest::newRow("not a number") << QByteArray("soon") << qint64(15 * 60'000);
        QTest::newRow("negative") << QByteArray("-1") << qint64(15 * 60'000);
    }
    void lockPeriodFromTheEnvironment()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, ms);
        ScopedEnv env;
        env.set("ORVAN_AUTO_LOCK_MINUTES", value);
        QCOMPARE(qint64(Settings::fromEnvironment().autoLockAfter.count()), ms);
    }
};

QTEST_MAIN(UnlockedWalletTest)
#include "tst_unlockedwallet.moc"

#include "gui/app/Application.h"
#include "gui/app/MessageBar.h"
#include "gui/app/MyApp.h"
#include "gui/app/Navigator.h"
#include "gui/mining/MiningDashboard.h"
#include "gui/onboarding/OnboardingScreen.h"
#include "gui/wallet/ReceiveScreen.h"
#include "gui/wallet/SendTransactionScreen.h"
#include "gui/wallet/TransactionListModel.h"
#include "gui/wallet/WalletScreen.h"
#include "gui/widgets/Spinner.h"
#include "services/WalletService.h"
#include "support/FakeServer.h"
#include "support/WalletFixture.h"
#include "wallet/WalletCubit.h"

#include <QAbstractButton>
#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QtTest>

using namespace std::chrono_literals;
using W = WalletFixture;

namespace {
// A keyring that takes a moment to remove an entry, and refuses to when told to.
class StubbornCredentialStore final : public CredentialStore {
public:
    bool refuse = false;
    QCoro::Task<std::optional<QString>> read(PrefKey key) override { co_return co_await m_inner.read(key); }
    QCoro::Task<void> write(PrefKey key, QString value) override { co_await m_inner.write(key, std::move(value)); }
    QCoro::Task<void> remove(PrefKey key) override
    {
        co_await QCoro::sleepFor(100ms);
        if (refuse)
            throw std::runtime_error("The keyring is locked");
        co_await m_inner.remove(key);
    }

private:
    MemoryCredentialStore m_inner;
};

// The whole window over fake nodes and a fake key service, with the wallet home on top of a menu.
struct Window {
    explicit Window(std::chrono::milliseconds refresh = 1h, CredentialStore *credentials = nullptr)
    {
        node.get("/nodes", 404, "");
        setChain({{tx(W::kPeer, W::kOwn, "10.0", "1736085780.0", "t1"), tx(W::kOwn, W::kPeer, "1.5", "1736085840.0", "t2"),
                   tx(W::kPeer, W::kOwn, "0.1", "1736085900.0", "t3")}});
        node.post("/transactions/new", 201, "{}");
        keyService.reply("POST", "/sign_transaction", {200, R"({"signature":"ab"})", 300ms});
        wallet.settings.defaultNodeUrls = {node.url()};
        wallet.settings.keyServiceUrl = keyService.url();
        wallet.settings.walletRefreshInterval = refresh;
        wallet.preferences.setBool(PrefKey::accountCreated, true);
        app = std::make_unique<Application>(
            AppContext{wallet.preferences, credentials ? *credentials : wallet.credentials, wallet.http, wallet.settings});
        app->window().resize(1100, 800);
        app->window().show();
        navigator().pushReplacement(new QWidget); // stands for the main menu beneath
        navigator().push(new WalletScreen(app->window().context()));
    }
    void setChain(const std::vector<std::vector<std::string>> &blocks) { node.get("/chain", 200, chain(blocks)); }
    Navigator &navigator() { return app->window().navigator(); }
    MessageBar &messages() { return app->window().messages(); }
    WalletCubit &cubit() { return app->registry().get<WalletCubit>(); }
    QWidget *top() { return navigator().top(); }
    template<class T = QWidget>
    T *find(const char *name) { return top()->findChild<T *>(QLatin1String(name)); }
    QString mainPage() { return find<QStackedWidget>("walletMain")->currentWidget() ==
                                        find<QLabel>("walletErrorText")->parentWidget() ? "error"
                                : find<QStackedWidget>("walletMain")->currentWidget()->findChild<QLabel *>("balanceAmount") ? "loaded"
                                                                                                                   : "loading"; }

    FakeServer node, keyService;
    WalletFixture wallet;
    std::unique_ptr<Application> app;
};

bool isLoaded(WalletCubit &cubit) { return std::holds_alternative<WalletLoaded>(cubit.state()); }
} // namespace

class WalletScreensTest : public QObject {
    Q_OBJECT

private slots:
    void homeShowsEachState()
    {
        Window window;
        QCOMPARE(window.mainPage(), "loading");
        QTRY_VERIFY(isLoaded(window.cubit()));
        QTRY_COMPARE(window.mainPage(), "loaded");
        QCOMPARE(window.find<QLabel>("balanceAmount")->text(), "8.6000");
        auto *list = window.find<QListView>("transactionList");
        QCOMPARE(list->model()->rowCount(), 3);
        QCOMPARE(list->model()->index(1, 0).data(TransactionListModel::AmountRole).toString(), "- 1.5000");
        QCOMPARE(list->model()->index(2, 0).data(TransactionListModel::AmountRole).toString(), "+ 0.1000");
        QCOMPARE(list->model()->index(1, 0).data().toString(), "Sent");

        // A failed load: the error text with a retry that reloads at once.
        window.node.get("/chain", 500, "");
        window.find<QAbstractButton>("refreshButton")->click();
        QTRY_COMPARE(window.mainPage(), "error");
        window.setChain({{tx(W::kOwn, W::kPeer, "3.0")}});
        window.find<QAbstractButton>("retryButton")->click();
        QTRY_COMPARE(window.mainPage(), "loaded");
        QCOMPARE(window.find<QLabel>("balanceAmount")->text(), "-3.0000");

        window.setChain({});
        window.find<QAbstractButton>("refreshButton")->click();
        QTRY_COMPARE(window.find<QLabel>("balanceAmount")->text(), "0.0000");
        QVERIFY(window.find<QLabel>("noTransactions")->isVisible());
    }

    void dateFormat()
    {
        const QDateTime local(QDate(2025, 1, 5), QTime(14, 3, 59));
        QCOMPARE(TransactionListModel::formatDate(local), "Jan 05, 2025 14:03");
        QCOMPARE(TransactionListModel::formatDate(QDateTime(QDate(2024, 12, 31), QTime(0, 0))), "Dec 31, 2024 00:00");
    }

    void navigation_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("screen");
        QTest::newRow("Mining") << "navMining" << "MiningDashboard";
        QTest::newRow("Receive") << "receiveAction" << "ReceiveScreen";
        QTest::newRow("Send") << "sendAction" << "SendTransactionScreen";
        QTest::newRow("Wallet does nothing") << "navWallet" << "WalletScreen";
    }
    void navigation()
    {
        QFETCH(QString, control);
        QFETCH(QString, screen);
        Window window;
        QTRY_COMPARE(window.mainPage(), "loaded");
        window.find<QAbstractButton>(qPrintable(control))->click();
        QCOMPARE(window.top()->metaObject()->className(), screen);
    }

    // Escape and Alt+Left do what the back arrow does, whatever has the focus, and only on the
    // screen on top.
    void backKeys_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("width");
        QTest::addColumn<QKeyCombination>("keys");
        QTest::newRow("Send, typing an amount") << "sendAction" << 1100 << QKeyCombination(Qt::Key_Escape);
        QTest::newRow("Receive") << "receiveAction" << 1100 << QKeyCombination(Qt::AltModifier, Qt::Key_Left);
        QTest::newRow("Mining, sidebar shown") << "navMining" << 1300 << QKeyCombination(Qt::Key_Escape);
        QTest::newRow("Mining, sidebar hidden") << "navMining" << 500 << QKeyCombination(Qt::AltModifier, Qt::Key_Left);
    }
    void backKeys()
    {
        QFETCH(QString, control);
        QFETCH(int, width);
        QFETCH(QKeyCombination, keys);
        Window window;
        window.app->window().resize(width, 800);
        QVERIFY(QTest::qWaitForWindowActive(&window.app->window()));
        QTRY_COMPARE(window.mainPage(), "loaded");
        QWidget *home = window.top();
        window.find<QAbstractButton>(qPrintable(control))->click();
        QVERIFY(window.top() != home);
        if (auto *amount = window.find<QLineEdit>("amountField")) {
            amount->setFocus();
            QTest::keyClicks(amount, "1.5");
        }
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.top(), keys.key(),
                        keys.keyboardModifiers());
        QTRY_COMPARE(window.top(), home);
        QTest::keyClick(home, Qt::Key_Escape); // the home screen has no way back
        QCOMPARE(window.top(), home);
        QCOMPARE(window.navigator().depth(), 2);
    }

    void logoutClearsBothStores()
    {
        Window window;
        QTRY_VERIFY(isLoaded(window.cubit()));
        runTask(window.wallet.credentials.writeList(PrefKey::passkey, {"abandon", "art"}));
        window.wallet.preferences.setString(PrefKey::password, "record");
        window.find<QAbstractButton>("logoutButton")->click();

        QTRY_COMPARE(window.top()->metaObject()->className(), "OnboardingScreen");
        QCOMPARE(window.navigator().depth(), 2); // the screen beneath stays
        for (const PrefKey key : {PrefKey::accountCreated, PrefKey::password, PrefKey::publicKey})
            QVERIFY(!window.wallet.preferences.contains(key));
        QCOMPARE(runTask(window.wallet.credentials.read(PrefKey::privateKey)), std::nullopt);
        QCOMPARE(runTask(window.wallet.credentials.read(PrefKey::passkey)), std::nullopt);
        QCOMPARE(*window.wallet.preferences.stringList(PrefKey::nodes), window.wallet.settings.defaultNodeUrls);
        // The refresh that keeps running looks for no account until one is stored again.
        QVERIFY(window.cubit().walletService().publicKey().isEmpty());
    }

    // A logout that fails says so, unlocks the screen, and leaves a state the next start can use:
    // with the keyring refusing, the whole account; past it, no secrets.
    void logoutFailures_data()
    {
        QTest::addColumn<bool>("keyringRefuses");
        QTest::newRow("keyring refuses") << true;
        QTest::newRow("preferences cannot be written") << false;
    }
    void logoutFailures()
    {
        QFETCH(bool, keyringRefuses);
        StubbornCredentialStore keyring;
        runTask(keyring.write(PrefKey::privateKey, W::kPrivateKey));
        Window window(1h, &keyring);
        QTRY_VERIFY(isLoaded(window.cubit()));
        window.wallet.preferences.setBool(PrefKey::accountCreated, true);
        QVERIFY(window.wallet.preferences.sync());
        keyring.refuse = keyringRefuses;
        const QString preferences = window.wallet.dir.filePath(QStringLiteral("preferences.ini"));
        if (!keyringRefuses)
            QVERIFY(QFile::remove(preferences) && QDir().mkdir(preferences));

        QWidget *home = window.top();
        const QStringList controls{"navWallet", "navMining", "logoutButton", "receiveAction", "sendAction"};
        window.find<QAbstractButton>("logoutButton")->click();
        for (const QString &control : controls)
            QVERIFY2(!window.find<QWidget>(qPrintable(control))->isEnabled(), qPrintable(control));

        QTRY_VERIFY(window.messages().currentText().startsWith("Logout failed: "));
        QCOMPARE(window.messages().currentKind(), MessageBar::Kind::error);
        QCOMPARE(window.top(), home);
        for (const QString &control : controls)
            QVERIFY2(window.find<QWidget>(qPrintable(control))->isEnabled(), qPrintable(control));
        const bool secretsKept = runTask(keyring.read(PrefKey::privateKey)).has_value();
        QCOMPARE(secretsKept, keyringRefuses);
        QCOMPARE(window.cubit().walletService().publicKey().isEmpty(), !keyringRefuses);
        if (keyringRefuses)
            QCOMPARE(PreferenceStore(preferences).boolean(PrefKey::accountCreated), std::optional<bool>(true));
    }

    void sendValidation_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("amountMessage");
        QTest::addColumn<QString>("recipientMessage");
        QTest::newRow("both empty") << "" << "" << "Please enter an amount" << "Please enter a recipient address";
        QTest::newRow("not a number") << "abc" << "x" << "Please enter a valid number" << "";
        QTest::newRow("decimal comma") << "1,5" << "x" << "Please enter a valid number" << "";
        QTest::newRow("negative passes") << "-3" << "x" << "" << "";
        QTest::newRow("zero passes") << "0" << "x" << "" << "";
        QTest::newRow("padded exponent passes") << " 1e3 " << "x" << "" << "";
    }
    void sendValidation()
    {
        QFETCH(QString, amount);
        QFETCH(QString, recipient);
        QFETCH(QString, amountMessage);
        QFETCH(QString, recipientMessage);
        Window window;
        QTRY_VERIFY(isLoaded(window.cubit()));
        window.find<QAbstractButton>("sendAction")->click();
        window.find<QLineEdit>("amountField")->setText(amount);
        window.find<QLineEdit>("recipientField")->setText(recipient);
        window.find<QAbstractButton>("sendButton")->click();

        auto *amountError = window.find<QLabel>("amountError");
        auto *recipientError = window.find<QLabel>("recipientError");
        QCOMPARE(amountError->isVisible() ? amountError->text() : QString(), amountMessage);
        QCOMPARE(recipientError->isVisible() ? recipientError->text() : QString(), recipientMessage);
        const bool valid = amountMessage.isEmpty() && recipientMessage.isEmpty();
        QTRY_COMPARE(window.keyService.count("POST", "/sign_transaction"), valid ? 1 : 0);
    }

    void sendFlow()
    {
        Window window(150ms);
        QTRY_VERIFY(isLoaded(window.cubit()));
        window.find<QAbstractButton>("sendAction")->click();
        auto *screen = window.top();
        QTRY_COMPARE(window.find<QLabel>("fromBalance")->text(), "Balance: 8.6 OVN");

        // Periodic reloads while the user types keep the form open.
        window.find<QLineEdit>("amountField")->setText("2.5");
        const int reads = window.node.count("GET", "/chain");
        QTRY_VERIFY(window.node.count("GET", "/chain") >= reads + 4);
        QCOMPARE(window.top(), screen);

        window.find<QLineEdit>("recipientField")->setText(W::kPeer);
        auto *send = window.find<QAbstractButton>("sendButton");
        send->click();
        QVERIFY(!send->isEnabled());
        // Beneath, the home shows work under way, not an error.
        auto *home = window.app->window().findChild<WalletScreen *>();
        QCOMPARE(home->findChild<QStackedWidget *>("walletMain")->currentWidget()->findChild<Spinner *>() != nullptr, true);
        QTRY_VERIFY(window.top() != screen); // the reload after its own send closes it
        QCOMPARE(window.messages().currentText(), "Transaction sent successfully to " + window.node.url() + "!");
        QCOMPARE(window.messages().currentKind(), MessageBar::Kind::success);
        QCOMPARE(window.keyService.requests().front().body,
                 R"({"private_key":")" + W::kPrivateKey.toStdString() + R"(","recipient":"peer-address","amount":2.5})");
    }

    void failedSendIsRed()
    {
        Window window;
        QTRY_VERIFY(isLoaded(window.cubit()));
        window.node.post("/transactions/new", 400, R"({"error":"overspend"})");
        window.find<QAbstractButton>("sendAction")->click();
        window.find<QLineEdit>("amountField")->setText("NaN");
        window.find<QLineEdit>("recipientField")->setText(W::kPeer);
        window.find<QAbstractButton>("sendButton")->click();
        QTRY_VERIFY(window.messages().currentText().startsWith("Error: "));
        QCOMPARE(window.messages().currentKind(), MessageBar::Kind::error);
        QCOMPARE(window.keyService.count("POST", "/sign_transaction"), 0);
    }
};

QTEST_MAIN(WalletScreensTest)
#include "tst_walletscreens.moc"

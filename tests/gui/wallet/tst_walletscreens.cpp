/*
 * Drives the wallet screens end to end in a real Application, over one FakeServer for the node and
 * another for the key service, with a WalletFixture holding the settings, stores and a temporary
 * folder. Window points the settings at the fake endpoints, builds and shows the app, and puts a
 * plain widget under a WalletScreen, so the stack has depth 2. Its helpers look up controls by
 * object name on whichever screen is on top. Tests change the fake replies, click or type into
 * named controls and wait with QTRY for the asynchronous loads, sends, exports and logouts. They
 * then check the stack, the message bar, the written files and the stores. initTestCase fixes the
 * time zone for every test, and the expected dates depend on it.
 */
#include "gui/app/Application.h"
#include "gui/app/MyApp.h"
#include "gui/app/Navigator.h"
#include "gui/mining/MiningDashboard.h"
#include "gui/onboarding/OnboardingScreen.h"
#include "gui/wallet/HistoryExportButton.h"
#include "gui/wallet/QRScannerScreen.h"
#include "gui/wallet/ReceiveScreen.h"
#include "gui/wallet/SendTransactionScreen.h"
#include "gui/wallet/TransactionFilterModel.h"
#include "gui/wallet/TransactionListModel.h"
#include "gui/wallet/WalletScreen.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/QrCodeView.h"
#include "gui/widgets/Spinner.h"
#include "platform/Proxy.h"
#include "services/WalletService.h"
#include "support/DiagCapture.h"
#include "support/DrawnText.h"
#include "support/FakeServer.h"
#include "support/Standins.h"
#include "support/WalletFixture.h"
#include "wallet/WalletCubit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QCoroTimer>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QTextEdit>
#include <QtTest>

#include <ctime>

using namespace std::chrono_literals;
using W = WalletFixture;

// Registers FakeServer::Flaw as a metatype so it can be a column of QTest data tables.
Q_DECLARE_METATYPE(FakeServer::Flaw)

namespace {
// A keyring that takes a moment to remove an entry, and refuses to remove the ones it is told to.
class StubbornCredentialStore final : public CredentialStore {
public:
    // Keys whose removal throws; tests fill it only after their setup writes, and reads and writes
    // are never refused.
    QList<PrefKey> refuse;
    QCoro::Task<std::optional<QString>> read(PrefKey key) override { co_return co_await m_inner.read(key); }
    QCoro::Task<void> write(PrefKey key, QString value) override { co_await m_inner.write(key, std::move(value)); }
    QCoro::Task<void> remove(PrefKey key) override
    {
        // The delay means a logout is still running just after the click, which is when
        // logoutFailures checks that the controls are disabled.
        co_await QCoro::sleepFor(100ms);
        // The throw comes before the inner removal, so a refused key stays stored and reads back
        // afterwards.
        if (refuse.contains(key))
            throw std::runtime_error("The keyring is locked");
        co_await m_inner.remove(key);
    }

private:
    MemoryCredentialStore m_inner;
};

using Blocks = std::vector<std::vector<std::string>>;
// One block with received 10.0, sent 1.5 and received 0.1, which gives the balance of 8.6 that
// homeShowsEachState and sendFlow expect.
const Blocks kThreeTransactions{{tx(W::kPeer, W::kOwn, "10.0", "1736085780.0", "t1"),
                                 tx(W::kOwn, W::kPeer, "1.5", "1736085840.0", "t2"),
                                 tx(W::kPeer, W::kOwn, "0.1", "1736085900.0", "t3")}};

// The whole window over fake nodes and a fake key service, with the wallet home on top of a menu.
// `flaw`: how the node's chain travels (trickled, stalled).
struct Window {
    // The fake replies and settings are all set before the Application is built with them;
    // credentials, when given, replace the fixture's store and must outlive the window, as
    // logoutFailures does by declaring its keyring first.
    explicit Window(std::chrono::milliseconds refresh = 1h, CredentialStore *credentials = nullptr,
                    const Blocks &blocks = kThreeTransactions, FakeServer::Flaw flaw = FakeServer::Flaw::none)
    {
        node.get("/nodes", 404, "");
        node.reply("GET", "/chain", {.status = 200, .body = chain(blocks), .flaw = flaw, .pace = 15ms});
        node.post("/transactions/new", 201, "{}");
        // Signing answers only after 300ms, so a send is still in progress for a while after SEND
        // is clicked.
        keyService.reply("POST", "/sign_transaction", {200, R"({"signature":"ab"})", 300ms});
        wallet.settings.defaultNodeUrls = {node.url()};
        wallet.settings.keyServiceUrl = keyService.url();
        // The default of one hour means no periodic reload during a test; sendFlow passes 150ms to
        // get several.
        wallet.settings.walletRefreshInterval = refresh;
        wallet.settings.accountsFile = wallet.dir.filePath(QStringLiteral("accounts.json"));
        wallet.settings.chainStateFile = wallet.dir.filePath(QStringLiteral("chain-state.json"));
        wallet.settings.labelsFile = wallet.dir.filePath(QStringLiteral("transaction-labels.json"));
        wallet.preferences.setBool(PrefKey::accountCreated, true);
        app = std::make_unique<Application>(
            AppContext{wallet.preferences, credentials ? *credentials : wallet.credentials, wallet.http, wallet.settings});
        app->window().resize(1100, 800);
        app->window().show();
        // The replacement widget and the wallet screen give depth 2, which the back-key, details
        // and logout tests assert on.
        navigator().pushReplacement(new QWidget); // stands for the main menu beneath
        navigator().push(new WalletScreen(app->window().context()));
    }
    // The mining node's accounts: this account between two others.
    void writeAccounts(const QByteArray &content = kAccounts)
    {
        // The file is made owner-only here, so logoutClearsEveryStore can check that the rewrite
        // keeps those permissions.
        writeText(wallet.settings.accountsFile, content);
        QFile::setPermissions(wallet.settings.accountsFile, QFile::ReadOwner | QFile::WriteOwner);
    }
    QByteArray accounts() { return readText(wallet.settings.accountsFile).toUtf8(); }
    static inline const QByteArray kOther = R"({"publicKey":"a","privateKey":"x"})";
    // Three accounts with this wallet's in the middle; logout must remove that one and keep the
    // other two in their order.
    static inline const QByteArray kAccounts = "[" + kOther + R"(,{"publicKey":")" + W::kOwn.toUtf8() +
                                               R"(","privateKey":")" + W::kPrivateKey.toUtf8() +
                                               R"("},{"publicKey":"b","privateKey":"y"}])";
    // Later refreshes read this chain; tests call it before clicking refresh or retry.
    void setChain(const std::vector<std::vector<std::string>> &blocks) { node.get("/chain", 200, chain(blocks)); }
    Navigator &navigator() { return app->window().navigator(); }
    MessageBar &messages() { return app->window().messages(); }
    WalletCubit &cubit() { return app->registry().get<WalletCubit>(); }
    TransactionLabels &labels() { return cubit().walletService().labels(); }
    QWidget *top() { return navigator().top(); }
    template<class T = QWidget>
    T *find(const char *name) { return top()->findChild<T *>(QLatin1String(name)); }
    // "error" when the current page of walletMain is the one holding walletErrorText, "loaded"
    // when the current page has a balanceAmount label, otherwise "loading"; it reads walletMain,
    // so it only works while the wallet screen is on top.
    QString mainPage() { return find<QStackedWidget>("walletMain")->currentWidget() ==
                                        find<QLabel>("walletErrorText")->parentWidget() ? "error"
                                : find<QStackedWidget>("walletMain")->currentWidget()->findChild<QLabel *>("balanceAmount") ? "loaded"
                                                                                                                   : "loading"; }

    FakeServer node, keyService;
    WalletFixture wallet;
    std::unique_ptr<Application> app;
};

bool isLoaded(WalletCubit &cubit) { return std::holds_alternative<WalletLoaded>(cubit.state()); }

// A history whose values only show right in full: an amount beyond four decimals, milliseconds,
// addresses and ids too long for one line of a narrow window.
const QString kSender = QStringLiteral("9f3c5a0e7b21d4c68e0f1a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f7");
const QString kRecipient = QStringLiteral("04d1e2f3a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9a0b1c2d3e4f5");
const std::string kReceivedId = "7a1e5c22b0d94f8e9c3b6a5d4e3f2a1b0c9d8e7f6a5b4c3d2e1f0a9b8c7d6e5f";
const std::string kSentId = "e5f6a7b8c9d0e1f2a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6e7f80912";
// Two blocks, one received and one sent, with amounts that show their full precision only on the
// details screen, where 1e-8 reads as 0.00000001.
const Blocks kHistory{{tx(kSender, W::kOwn, "0.30000000000000004", "1736085785.25", kReceivedId)},
                      {tx(W::kOwn, kRecipient, "1e-8", "1736085845.0", kSentId)}};

// An account address of the form payment links carry.
const QString kPayee = QStringLiteral("3f9a0c7e5b21d48e6a0f3c9d7b1e2a4c5d6e7f8091a2b3c4d5e6f708192a3b4c");

// The picture of a QR code of `text`, as the Receive screen draws it.
QImage qrPicture(const QString &text)
{
    // Renders the app's own QrCodeView rather than qrcodegen directly, so the scanner reads the
    // same drawing the Receive screen shows.
    QrCodeView view;
    view.setText(text);
    return view.grab().toImage();
}

// Five rows for the history's search (times in the suite's zone, UTC+05:30): a received 4 on
// Jan 05; a sent 4.5 at 23:59:30 on Jan 06; a received 0.30000000000000004 half a minute into
// Jan 07; a sent 12 at no known time; a received 0.00000001 on Jan 08.
const Blocks kSearchHistory{{tx(kSender, W::kOwn, "4.0", "1736085780.0", "AbQx01"),
                             tx(W::kOwn, kRecipient, "4.5", "1736188170.0", "bq02")},
                            {tx(W::kPeer, W::kOwn, "0.30000000000000004", "1736188230.0", "cq03"),
                             tx(W::kOwn, W::kPeer, "12.0", "1e13", "dq04"),
                             tx(kRecipient, W::kOwn, "1e-8", "1736310600.0", "eq05")}};

// The list's model is the filter, whose rows map back to the transactions of its history model.
TransactionFilterModel *filterOf(QListView *list) { return qobject_cast<TransactionFilterModel *>(list->model()); }

// The ids of the rows the list shows, in its order.
QStringList shownIds(QListView *list)
{
    QStringList ids;
    // Rows come from the filter, so the ids are in its order after filtering.
    for (int row = 0; row < list->model()->rowCount(); ++row)
        ids << filterOf(list)->transactionAt(row).transactionId();
    return ids;
}

// The value shown in a field of the details screen.
QString shown(Window &window, const char *name) { return window.find<QTextEdit>(name)->toPlainText(); }
} // namespace

class WalletScreensTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A zone with minutes in its offset, so that the full dates must name it exactly.
        qputenv("TZ", "IST-5:30");
        // tzset makes the C library read the new TZ; in POSIX form "IST-5:30" is 5:30 ahead of
        // UTC, which is why full dates end in "UTC+05:30".
        tzset();
    }

    void homeShowsEachState()
    {
        Window window;
        // Read right after construction, before the event loop has run the first load.
        QCOMPARE(window.mainPage(), "loading");
        QTRY_VERIFY(isLoaded(window.cubit()));
        QTRY_COMPARE(window.mainPage(), "loaded");
        // 10 - 1.5 + 0.1 = 8.6, shown with four decimals.
        QCOMPARE(window.find<QLabel>("balanceAmount")->text(), "8.6000");
        auto *list = window.find<QListView>("transactionList");
        QCOMPARE(list->model()->rowCount(), 3);
        // Sent rows carry a minus and received rows a plus, both with four decimals.
        QCOMPARE(list->model()->index(1, 0).data(TransactionListModel::AmountRole).toString(), "- 1.5000");
        QCOMPARE(list->model()->index(2, 0).data(TransactionListModel::AmountRole).toString(), "+ 0.1000");
        QCOMPARE(list->model()->index(1, 0).data().toString(), "Sent");
        auto *exportButton = window.find<QAbstractButton>("exportButton");
        QVERIFY(exportButton->isEnabled());

        // A failed load: the error text with a retry that reloads at once.
        window.node.get("/chain", 500, "");
        window.find<QAbstractButton>("refreshButton")->click();
        QTRY_COMPARE(window.mainPage(), "error");
        // A chain with only a sent 3.0 gives a negative balance, shown with its sign as "-3.0000".
        window.setChain({{tx(W::kOwn, W::kPeer, "3.0")}});
        window.find<QAbstractButton>("retryButton")->click();
        QTRY_COMPARE(window.mainPage(), "loaded");
        QCOMPARE(window.find<QLabel>("balanceAmount")->text(), "-3.0000");

        // An empty chain gives a zero balance, the noTransactions label and a disabled export.
        window.setChain({});
        window.find<QAbstractButton>("refreshButton")->click();
        QTRY_COMPARE(window.find<QLabel>("balanceAmount")->text(), "0.0000");
        QVERIFY(window.find<QLabel>("noTransactions")->isVisible());
        QVERIFY(!exportButton->isEnabled()); // nothing to export

        // A chosen proxy that cannot be reached: the page says so, and nothing went around it.
        QVERIFY(!window.find<QLabel>("walletErrorReason")->isVisible());
        // The request count taken before the proxy is set must be the same afterwards, which shows
        // that no request reached the node directly.
        const int asked = int(window.node.requests().size());
        window.wallet.http.setProxy(Proxy{QStringLiteral("127.0.0.1"), 1});
        window.find<QAbstractButton>("refreshButton")->click();
        QTRY_COMPARE(window.mainPage(), "error");
        auto *reason = window.find<QLabel>("walletErrorReason");
        QVERIFY(reason->isVisible());
        QCOMPARE(reason->text(), "Proxy not reachable: 127.0.0.1:1");
        QCOMPARE(int(window.node.requests().size()), asked);
        // Clearing the proxy and retrying brings the loaded page back.
        window.wallet.http.setProxy({});
        window.find<QAbstractButton>("retryButton")->click();
        QTRY_COMPARE(window.mainPage(), "loaded");
    }

    // The first read of an account can take minutes: under the spinner, how far it is, gone when
    // the read ends, whether it gave the chain or failed.
    void loadingShowsTheReadsProgress_data()
    {
        QTest::addColumn<FakeServer::Flaw>("flaw");
        QTest::addColumn<QString>("amount"); // a pattern, after "Reading the chain from <node>: "
        QTest::addColumn<QString>("outcome");
        // Sent in chunks: no total, so the blocks.
        QTest::newRow("trickled to its end") << FakeServer::Flaw::trickle << R"(\d+ kB, \d+ blocks?)" << "loaded";
        // Half the announced length, then silence until the transfer gives up.
        QTest::newRow("stalled until it fails") << FakeServer::Flaw::stall << R"(\d+ kB of \d+ kB)" << "error";
    }
    void loadingShowsTheReadsProgress()
    {
        QFETCH(FakeServer::Flaw, flaw);
        QFETCH(QString, amount);
        QFETCH(QString, outcome);
        // A single received transaction on a chain sent with the row's flaw.
        Window window(1h, nullptr, {{tx(W::kPeer, W::kOwn, "3.0")}}, flaw);
        auto *progress = window.find<QLabel>("loadingProgress");
        QVERIFY(progress);
        QCOMPARE(window.mainPage(), "loading");

        // The progress label can take up to 10 seconds to show.
        QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible(), 10000);
        QCOMPARE(window.mainPage(), "loading");
        // The node's URL is escaped so its dots and colons match literally; only the row's amount
        // part is a pattern.
        const QRegularExpression said(
            "^" + QRegularExpression::escape("Reading the chain from " + window.node.url() + ": ") + amount + "$");
        QVERIFY2(said.match(progress->text()).hasMatch(), qPrintable(progress->text()));
        QCOMPARE(progress->textFormat(), Qt::PlainText); // the node's URL is its own text

        // Up to 15 seconds, since the stalled row only ends when the transfer gives up.
        QTRY_COMPARE_WITH_TIMEOUT(window.mainPage(), outcome, 15000);
        // Whatever the outcome, the progress text is cleared and hidden, and the node status
        // button no longer says it is reading.
        QTRY_VERIFY(progress->text().isEmpty());
        QVERIFY(progress->isHidden());
        QVERIFY2(!window.find<QAbstractButton>("nodeStatusButton")->text().startsWith("Reading"),
                 qPrintable(window.find<QAbstractButton>("nodeStatusButton")->text()));
    }

    void dateFormat()
    {
        const QDateTime local(QDate(2025, 1, 5), QTime(14, 3, 59));
        // The seconds are dropped rather than rounded: 14:03:59 shows as 14:03, with the day and
        // month zero-padded.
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
        // Already on the wallet, its own nav button leaves the WalletScreen on top.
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
        // Only the Send screen has an amount field; typing into it checks that the back key works
        // while a line edit has focus and holds text.
        if (auto *amount = window.find<QLineEdit>("amountField")) {
            amount->setFocus();
            QTest::keyClicks(amount, "1.5");
        }
        // The key goes to the focused widget, or to the top screen when nothing has focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.top(), keys.key(),
                        keys.keyboardModifiers());
        QTRY_COMPARE(window.top(), home);
        // The home is the second screen, yet Escape there must not reach the widget beneath, so
        // the depth stays 2.
        QTest::keyClick(home, Qt::Key_Escape); // the home screen has no way back
        QCOMPARE(window.top(), home);
        QCOMPARE(window.navigator().depth(), 2);
    }

    // A click or Enter opens a row's details, every value in full and the dates in local time
    // with the zone; Escape or Close returns, and a keyboard user lands on the same row again.
    void details_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("keyboard");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("counterparty");
        QTest::addColumn<QString>("id");
        // The list shows only minutes, but details give seconds and the zone; these strings are
        // kHistory's two times in the zone set by initTestCase.
        const QString receivedDate = "Jan 05, 2025 19:33:05 UTC+05:30", sentDate = "Jan 05, 2025 19:34:05 UTC+05:30";
        const QString receivedId = QString::fromStdString(kReceivedId), sentId = QString::fromStdString(kSentId);
        QTest::newRow("Received, click") << 0 << false << "Received" << "0.30000000000000004 OVN" << receivedDate
                                         << "From" << kSender << receivedId;
        QTest::newRow("Received, Enter") << 0 << true << "Received" << "0.30000000000000004 OVN" << receivedDate
                                         << "From" << kSender << receivedId;
        QTest::newRow("Sent, click") << 1 << false << "Sent" << "0.00000001 OVN" << sentDate << "To" << kRecipient << sentId;
        QTest::newRow("Sent, Enter") << 1 << true << "Sent" << "0.00000001 OVN" << sentDate << "To" << kRecipient << sentId;
    }
    void details()
    {
        QFETCH(int, row);
        QFETCH(bool, keyboard);
        QFETCH(QString, direction);
        QFETCH(QString, amount);
        QFETCH(QString, date);
        QFETCH(QString, side);
        QFETCH(QString, counterparty);
        QFETCH(QString, id);
        Window window(1h, nullptr, kHistory);
        QVERIFY(QTest::qWaitForWindowActive(&window.app->window()));
        auto *list = window.find<QListView>("transactionList");
        QTRY_COMPARE(list->model()->rowCount(), 2);
        QWidget *home = window.top();
        const QModelIndex index = list->model()->index(row, 0);

        // The list tells a screen reader the same facts.
        QAccessibleInterface *cell = QAccessible::queryAccessibleInterface(list)->child(row);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Description),
                 QStringLiteral("%1 %2 %3 %4 on %5, transaction ID %6")
                     .arg(direction, amount, side == "To" ? "to" : "from", counterparty, date, id));

        if (keyboard) {
            // A tab focus reason gives the list focus as a keyboard user would; Down then moves
            // the current row to the one under test before Return opens it.
            list->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(list->hasFocus());
            for (int i = 0; i < row; ++i)
                QTest::keyClick(list, Qt::Key_Down);
            QCOMPARE(list->currentIndex(), index);
            QTest::keyClick(list, Qt::Key_Return);
        } else {
            // Clicks the centre of the row, in viewport coordinates, to open it with the mouse.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        }
        QCOMPARE(window.top()->metaObject()->className(), "TransactionDetailsScreen");
        QCOMPARE(window.find<QLabel>("directionValue")->text(), direction);
        QCOMPARE(shown(window, "amountValue"), amount);
        QCOMPARE(shown(window, "dateValue"), date);
        QCOMPARE(shown(window, "counterpartyValue"), counterparty);
        QCOMPARE(window.find<QTextEdit>("counterpartyValue")->accessibleName(), side);
        QCOMPARE(shown(window, "transactionIdValue"), id);

        // A keyboard user leaves with Escape on whatever has focus, a mouse user with the Close
        // button.
        if (keyboard)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            QTest::mouseClick(window.find<QAbstractButton>("closeButton"), Qt::LeftButton);
        QTRY_COMPARE(window.top(), home);
        QCOMPARE(window.navigator().depth(), 2);
        // For both ways in, focus returns to the list with the opened row still current.
        QTRY_VERIFY(list->hasFocus());
        QCOMPARE(list->currentIndex(), index);
    }

    // Each copy button puts the whole value on the clipboard, the amount as a number to paste.
    void copyButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("message");
        QTest::newRow("amount") << "copyAmountButton" << "0.30000000000000004" << "Amount copied to clipboard";
        QTest::newRow("date") << "copyDateButton" << "Jan 05, 2025 19:33:05 UTC+05:30" << "Date copied to clipboard";
        QTest::newRow("address") << "copyCounterpartyButton" << kSender << "Address copied to clipboard";
        QTest::newRow("id") << "copyTransactionIdButton" << QString::fromStdString(kReceivedId)
                            << "Transaction ID copied to clipboard";
    }
    void copyButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, copied);
        QFETCH(QString, message);
        Window window(1h, nullptr, kHistory);
        auto *list = window.find<QListView>("transactionList");
        QTRY_COMPARE(list->model()->rowCount(), 2);
        // Cleared first so text left by an earlier test cannot pass the comparison.
        QGuiApplication::clipboard()->clear();
        // Opens the received row, whose values the data table lists.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QTest::mouseClick(window.find<QAbstractButton>(qPrintable(button)), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
        QCOMPARE(window.messages().currentText(), message);
    }

    // A payer can write a time no date can show: the row, its details and the export say so and
    // the row opens and exports like any other.
    void unknownDate()
    {
        Window window(1h, nullptr, kHistory);
        QVERIFY(QTest::qWaitForWindowActive(&window.app->window()));
        auto *list = window.find<QListView>("transactionList");
        QTRY_COMPARE(list->model()->rowCount(), 2);
        auto *model = qobject_cast<TransactionFilterModel *>(list->model())->history();
        QVERIFY(model);
        QList<Transaction> history = model->transactions();
        // Inserted straight into the history model at row 1, bypassing the chain, with the time
        // the model treats as unknown.
        history.insert(1, Transaction(kSender, W::kOwn, 2.5, Transaction::kUnknownTime, "undated", false));
        model->setTransactions(history);
        QCOMPARE(model->rowCount(), 3);
        const QModelIndex undated = list->model()->index(1, 0);
        QCOMPARE(undated.data(TransactionListModel::DateRole).toString(), "Unknown date");
        QCOMPARE(undated.data(Qt::AccessibleTextRole).toString(), "Received, Unknown date, + 2.5000 OVN");
        QCOMPARE(undated.data(Qt::AccessibleDescriptionRole).toString(),
                 "Received 2.5 OVN from " + kSender + " at an unknown time, transaction ID undated");
        // The dated row moved to index 2 keeps its date.
        QCOMPARE(model->index(2, 0).data(TransactionListModel::DateRole).toString(), "Jan 05, 2025 19:34");

        QTemporaryDir dir;
        const QString path = dir.filePath("history.csv");
        auto *button = window.find<HistoryExportButton>("exportButton");
        // The picker is replaced so no dialog opens and the export goes to a known path.
        button->setPathPicker([&](QWidget *, const QString &) { return path; });
        QTest::mouseClick(button, Qt::LeftButton);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Split on '\n', each piece keeps its '\r'.
        QCOMPARE(lines.size(), 5); // the header, three records, nothing after the last CRLF
        // The undated record has an empty first field for its date, and empty label and contact
        // fields at the end.
        QCOMPARE(lines[2], ",received,2.5," + kSender.toUtf8() + ",undated,,\r");

        QWidget *home = window.top();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(undated).center());
        QCOMPARE(window.top()->metaObject()->className(), "TransactionDetailsScreen");
        QCOMPARE(shown(window, "dateValue"), "Unknown date");
        QVERIFY(window.find<QAbstractButton>("copyDateButton")->isHidden()); // nothing to paste anywhere
        QCOMPARE(shown(window, "amountValue"), "2.5 OVN");
        QCOMPARE(shown(window, "transactionIdValue"), "undated");
        QVERIFY(window.find<QAbstractButton>("copyTransactionIdButton"));
        QTest::mouseClick(window.find<QAbstractButton>("closeButton"), Qt::LeftButton);
        QTRY_COMPARE(window.top(), home);
    }

    // The label typed on the details screen is kept however the person leaves the field, Escape
    // right after typing included, and shows under the row, which alone grows by a line.
    void labelOnDetails_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("Escape right after typing") << "Escape";
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("Tab to the next control") << "Tab";
        QTest::newRow("Close") << "Close";
    }
    void labelOnDetails()
    {
        QFETCH(QString, leave);
        Window window(1h, nullptr, kHistory);
        QVERIFY(QTest::qWaitForWindowActive(&window.app->window()));
        auto *list = window.find<QListView>("transactionList");
        QTRY_COMPARE(list->model()->rowCount(), 2);
        QWidget *home = window.top();
        const QModelIndex first = list->model()->index(0, 0), second = list->model()->index(1, 0);
        // Both rows have the same height before any label is set.
        const int rowHeight = list->visualRect(first).height();
        QCOMPARE(list->visualRect(second).height(), rowHeight);

        // The details' label field, once the details are on top.
        const auto open = [&] {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
            return window.top() != home ? window.find<QLineEdit>("labelField") : nullptr;
        };
        // Empties the field before typing, so the second pass replaces the label shown, then
        // leaves the way the row says.
        const auto typeAndLeave = [&](QLineEdit *field, const QString &text) {
            field->setFocus();
            QTRY_VERIFY(field->hasFocus());
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, text);
            // Escape and Close leave at once, so the kept label is only checked after returning;
            // Enter and Tab are checked before Escape, to show the label is stored as soon as the
            // field is left.
            if (leave == "Escape") {
                QTest::keyClick(field, Qt::Key_Escape);
            } else if (leave == "Close") {
                QTest::mouseClick(window.find<QAbstractButton>("closeButton"), Qt::LeftButton);
            } else {
                QTest::keyClick(field, leave == "Enter" ? Qt::Key_Return : Qt::Key_Tab);
                QCOMPARE(window.labels().label(W::kOwn, QString::fromStdString(kReceivedId)), text);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            }
            QTRY_COMPARE(window.top(), home);
        };

        QLineEdit *field = open();
        QVERIFY(field);
        QCOMPARE(field->accessibleName(), "Label");
        QCOMPARE(field->placeholderText(), "Label");
        QCOMPARE(field->maxLength(), 200);
        QCOMPARE(field->text(), QString());
        // Markup text checks that the label is stored and shown exactly as typed.
        typeAndLeave(field, "Rent <b>x</b>");

        QCOMPARE(first.data(TransactionListModel::LabelRole).toString(), "Rent <b>x</b>");
        QVERIFY(first.data(Qt::AccessibleTextRole).toString().endsWith(", Rent <b>x</b>"));
        // The labelled row grows by a line while the other keeps its height.
        QTRY_VERIFY(list->visualRect(first).height() > rowHeight);
        QCOMPARE(list->visualRect(second).height(), rowHeight); // the unlabelled row as it was
        // A new TransactionLabels on the labels file reads the label back, which shows it was
        // written to disk.
        QCOMPARE(TransactionLabels(window.wallet.settings.labelsFile).label(W::kOwn, QString::fromStdString(kReceivedId)),
                 "Rent <b>x</b>");

        // Shown again when the details open; emptied, the label is gone and the row as before.
        field = open();
        QVERIFY(field);
        QCOMPARE(field->text(), "Rent <b>x</b>");
        // Typing nothing removes the label, and the row shrinks back.
        typeAndLeave(field, "");
        QCOMPARE(first.data(TransactionListModel::LabelRole).toString(), QString());
        QTRY_COMPARE(list->visualRect(first).height(), rowHeight);
    }

    // The label under a row is the person's text, drawn as written: "<b>x</b>" is not a bold x.
    void rowLabelDrawnAsWritten()
    {
        Window window(1h, nullptr, kHistory);
        auto *list = window.find<QListView>("transactionList");
        QTRY_COMPARE(list->model()->rowCount(), 2);
        const QString hostile = "<b>x</b>";
        // A false result from setLabel is what every test here expects when a label is stored.
        QVERIFY(!window.labels().setLabel(W::kOwn, QString::fromStdString(kSentId), hostile));
        const QModelIndex row = list->model()->index(1, 0);
        // Waits until the labelled second row is taller than the first, which means its label line
        // is laid out.
        QTRY_VERIFY(list->visualRect(row).height() > list->visualRect(list->model()->index(0, 0)).height());

        // The line under the kind and the date: past the badge, below the row's first 72 pixels.
        const QRect rect = list->visualRect(row);
        const QRect line(rect.left() + 68, rect.top() + 68, rect.width() - 80, rect.height() - 70);
        QFont font = list->font();
        font.setPixelSize(13);
        const int written = QFontMetrics(font).horizontalAdvance(hostile);
        // The label is drawn as literal text when the width of ink in the label area matches the
        // advance of the whole string at 13 pixels, within 4 pixels; a rendered bold "x" alone
        // would be far narrower.
        const int drawn = inkWidth(list->viewport()->grab().toImage(), line);
        QVERIFY2(std::abs(drawn - written) <= 4, qPrintable(QStringLiteral("drawn %1, written %2").arg(drawn).arg(written)));
    }

    // A labels file that cannot be read is said once, in words and in one log line, and the
    // history shows as ever.
    void damagedLabelsAreSaidOnce()
    {
        DiagCapture diag;
        Window window;
        // The JSON is cut off inside a string so it cannot be parsed; "secret" is text that must
        // not reach the log.
        writeText(window.wallet.settings.labelsFile, "{\"version\":1,\"accounts\":{\"own-address\":{\"t1\":\"secret");
        QTRY_COMPARE(window.find<QListView>("transactionList")->model()->rowCount(), 3);
        QCOMPARE(window.messages().currentText(),
                 "The saved transaction labels could not be read. Labels you add now start a new list.");
        QCOMPARE(window.messages().currentKind(), MessageBar::Kind::error);
        // After another refresh the bar must have nothing pending and the log only one line, so
        // the damage is reported once, not on every load.
        const int reads = window.node.count("GET", "/chain");
        window.find<QAbstractButton>("refreshButton")->click();
        QTRY_VERIFY(window.node.count("GET", "/chain") > reads && isLoaded(window.cubit()));
        QCOMPARE(window.messages().pending(), 0);
        const QStringList said = diag.linesStartingWith("Transaction labels ignored");
        QCOMPARE(said.size(), 1);
        QVERIFY(!said.front().contains("secret"));
    }

    // The periodic reload appends what the chain gained and leaves the keyboard on its row.
    void reloadKeepsTheCurrentRow()
    {
        Window window;
        QVERIFY(QTest::qWaitForWindowActive(&window.app->window()));
        auto *list = window.find<QListView>("transactionList");
        QTRY_COMPARE(list->model()->rowCount(), 3);
        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 1);
        // A fourth block is added after the original ones, so the refresh appends a row below the
        // current one.
        Blocks grown = kThreeTransactions;
        grown.push_back({tx(W::kPeer, W::kOwn, "2.0", "1736085960.0", "t4")});
        window.setChain(grown);
        window.find<QAbstractButton>("refreshButton")->click();
        QTRY_COMPARE(list->model()->rowCount(), 4);
        // The current row stays at 1 and focus stays in the list.
        QCOMPARE(list->currentIndex().row(), 1);
        QVERIFY(list->hasFocus());
    }

    // The history goes to the chosen file in one piece, or nowhere: a failure leaves no file.
    void exportHistory_data()
    {
        QTest::addColumn<QString>("target"); // in a temporary folder; empty when the dialog is cancelled
        QTest::addColumn<QString>("outcome");
        QTest::newRow("written") << "history.csv" << "written";
        QTest::newRow("cancelled") << "" << "";
        QTest::newRow("missing folder") << "missing/history.csv" << "error";
        // A folder named "taken" stands where the file would be written, so the write fails.
        QTest::newRow("a folder in the way") << "taken" << "error";
    }
    void exportHistory()
    {
        QFETCH(QString, target);
        QFETCH(QString, outcome);
        Window window(1h, nullptr, kHistory);
        QTRY_COMPARE(window.find<QListView>("transactionList")->model()->rowCount(), 2);
        QTemporaryDir dir;
        // Made in every row; afterwards it must still be empty, so no leftover file is hidden in
        // it either.
        QVERIFY(QDir(dir.path()).mkdir("taken"));
        const QString path = target.isEmpty() ? QString() : dir.filePath(target);
        QString suggested;
        auto *button = window.find<HistoryExportButton>("exportButton");
        // Records the suggested path and returns the row's target; an empty path acts as a
        // cancelled dialog.
        button->setPathPicker([&](QWidget *, const QString &offered) {
            suggested = offered;
            return path;
        });
        // A label with a comma must come out quoted, and a contact name starting with "=" comes
        // out with a leading apostrophe, as the expected text below shows.
        QVERIFY(!window.labels().setLabel(W::kOwn, QString::fromStdString(kReceivedId), "Rent, May"));
        QVERIFY(window.cubit().walletService().contacts().add({"=Bob", kRecipient, {}}).ok());
        QTest::mouseClick(button, Qt::LeftButton);

        // The suggestion is a dated file name in the Documents folder.
        QCOMPARE(QFileInfo(suggested).path(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        QVERIFY2(QRegularExpression("^orvan-history-\\d{4}-\\d{2}-\\d{2}\\.csv$").match(QFileInfo(suggested).fileName()).hasMatch(),
                 qPrintable(suggested));
        // Hidden entries are listed too, so a temporary file left by a failed write would show up.
        const QStringList files = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY(QDir(dir.filePath("taken")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        if (outcome == "written") {
            QCOMPARE(files, QStringList({"history.csv", "taken"}));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Dates are ISO UTC with fractional seconds only when there are some (".250Z" and then
            // "Z"), amounts are in full, and empty label and contact fields still take their
            // commas.
            QCOMPARE(file.readAll(), "date,direction,amount,counterparty,transaction_id,label,contact\r\n"
                                     "2025-01-05T14:03:05.250Z,received,0.30000000000000004," + kSender.toUtf8() + "," +
                                         QByteArray::fromStdString(kReceivedId) + ",\"Rent, May\",\r\n"
                                     "2025-01-05T14:04:05Z,sent,0.00000001," + kRecipient.toUtf8() + "," +
                                         QByteArray::fromStdString(kSentId) + ",,'=Bob\r\n");
            QCOMPARE(window.messages().currentText(), "History exported to " + path);
            QCOMPARE(window.messages().currentKind(), MessageBar::Kind::success);
        } else {
            QCOMPARE(files, QStringList({"taken"}));
            if (outcome.isEmpty()) {
                QCOMPARE(window.messages().currentText(), QString());
            } else {
                QVERIFY2(window.messages().currentText().startsWith("Could not export the history to " + path + ": "),
                         qPrintable(window.messages().currentText()));
                QCOMPARE(window.messages().currentKind(), MessageBar::Kind::error);
            }
        }
    }

    // The search: text on the counterparty's address and contact name, the label, the id and the
    // amount (as shown and as typed), ignoring case; the direction; a range of local days, both
    // ends included, which alone leaves out a row without a time. What nothing matches says so.
    void searchFilters_data()
    {
        QTest::addColumn<QString>("text");
        // The combo index, so 1 is Sent and 2 is Received.
        QTest::addColumn<int>("direction"); // the choice's row: All, Sent, Received
        QTest::addColumn<QDate>("from");    // both null: no range
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{"AbQx01", "bq02", "cq03", "dq04", "eq05"};
        const QDate jan5(2025, 1, 5), jan6(2025, 1, 6), jan7(2025, 1, 7), jan8(2025, 1, 8);
        QTest::newRow("nothing chosen") << "" << 0 << QDate() << QDate() << all;
        QTest::newRow("address, other case") << "9F3C5A" << 0 << QDate() << QDate() << QStringList{"AbQx01"};
        // Upper-case search text still matches the name the lookup gives to W::kPeer, which is the
        // counterparty of cq03 and dq04.
        QTest::newRow("contact name from the hook") << "MÜLLER" << 0 << QDate() << QDate() << QStringList{"cq03", "dq04"};
        QTest::newRow("label") << "rent" << 0 << QDate() << QDate() << QStringList{"bq02"};
        QTest::newRow("id, other case") << "abqx" << 0 << QDate() << QDate() << QStringList{"AbQx01"};
        QTest::newRow("amount as shown") << "4.0000" << 0 << QDate() << QDate() << QStringList{"AbQx01"};
        QTest::newRow("amount as typed") << "4.5" << 0 << QDate() << QDate() << QStringList{"bq02"};
        QTest::newRow("whole amount as typed") << "12" << 0 << QDate() << QDate() << QStringList{"dq04"};
        QTest::newRow("amount past four decimals") << "0.00000001" << 0 << QDate() << QDate() << QStringList{"eq05"};
        QTest::newRow("spaces around the text") << "  rent " << 0 << QDate() << QDate() << QStringList{"bq02"};
        QTest::newRow("sent, the undated one too") << "" << 1 << QDate() << QDate() << QStringList{"bq02", "dq04"};
        QTest::newRow("received") << "" << 2 << QDate() << QDate() << QStringList{"AbQx01", "cq03", "eq05"};
        QTest::newRow("one day, to its last minute") << "" << 0 << jan6 << jan6 << QStringList{"bq02"};
        QTest::newRow("two days, both ends") << "" << 0 << jan6 << jan7 << QStringList{"bq02", "cq03"};
        // A range given backwards finds the same rows as forwards.
        QTest::newRow("a reversed range") << "" << 0 << jan7 << jan6 << QStringList{"bq02", "cq03"};
        // With dates chosen, the undated dq04 drops out even though it is a sent row.
        QTest::newRow("every day, sent: no undated row") << "" << 1 << jan5 << jan8 << QStringList{"bq02"};
        QTest::newRow("text, direction and days") << "alice" << 2 << jan5 << jan8 << QStringList{"cq03"};
        QTest::newRow("nothing matches") << "zzz" << 0 << QDate() << QDate() << QStringList{};
        QTest::newRow("nothing in the range") << "" << 0 << QDate(2024, 1, 1) << QDate(2024, 12, 31) << QStringList{};
    }
    void searchFilters()
    {
        QFETCH(QString, text);
        QFETCH(int, direction);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, shown);
        Window window(1h, nullptr, kSearchHistory);
        auto *list = window.find<QListView>("transactionList");
        QTRY_COMPARE(list->model()->rowCount(), 5);
        // The lookup names only W::kPeer; every other address has no contact name.
        filterOf(list)->setNameLookup([](const QString &address) {
            return address == W::kPeer ? QStringLiteral("Alice Müller") : QString();
        });
        // bq02's label is the one the "label" and "spaces around the text" rows find.
        QVERIFY(!window.labels().setLabel(W::kOwn, "bq02", "Rent, May"));

        auto *field = window.find<QLineEdit>("searchField");
        QCOMPARE(field->placeholderText(), "Search transactions");
        QCOMPARE(field->accessibleName(), "Search transactions");
        QTest::keyClicks(field, text);
        auto *choice = window.find<QComboBox>("directionChoice");
        QCOMPARE(choice->accessibleName(), "Direction");
        choice->setCurrentIndex(direction);
        auto *fromField = window.find<QDateEdit>("fromDate");
        auto *toField = window.find<QDateEdit>("toDate");
        // Both date fields stay hidden until the range box is ticked; clicking it again below
        // turns the range off.
        QVERIFY(fromField->isHidden() && toField->isHidden()); // no range until asked for
        if (from.isValid()) {
            window.find<QAbstractButton>("dateRangeBox")->click();
            QVERIFY(fromField->isVisible() && toField->isVisible());
            fromField->setDate(from);
            toField->setDate(to);
        }

        QCOMPARE(shownIds(list), shown);
        // The export button counts the rows shown, not the whole history.
        QCOMPARE(window.find<QAbstractButton>("exportButton")->text(), QStringLiteral("Export CSV (%1)").arg(shown.size()));
        QCOMPARE(window.find<QLabel>("noMatches")->isVisible(), shown.isEmpty());
        // When nothing matches, noMatches replaces the list, while noTransactions stays hidden
        // because the history is not empty.
        QCOMPARE(list->isVisible(), !shown.isEmpty());
        QVERIFY(!window.find<QLabel>("noTransactions")->isVisible());
        if (shown.isEmpty())
            QCOMPARE(window.find<QLabel>("noMatches")->text(), "No transactions match the search");

        // Taken back, everything shows again.
        field->clear();
        choice->setCurrentIndex(0);
        if (from.isValid())
            window.find<QAbstractButton>("dateRangeBox")->click();
        QCOMPARE(shownIds(list), QStringList({"AbQx01", "bq02", "cq03", "dq04", "eq05"}));
    }

    // The search stays through a refresh that appends rows and one that replaces the history, and
    // follows the labels: a row whose new label matches joins, one whose label no longer does goes.
    void searchSurvivesRefreshes_data()
    {
        QTest::addColumn<bool>("appends");
        QTest::newRow("the chain grew") << true;
        QTest::newRow("another chain") << false;
    }
    void searchSurvivesRefreshes()
    {
        QFETCH(bool, appends);
        Window window(1h, nullptr, kSearchHistory);
        QVERIFY(QTest::qWaitForWindowActive(&window.app->window()));
        auto *list = window.find<QListView>("transactionList");
        QTRY_COMPARE(list->model()->rowCount(), 5);
        auto *field = window.find<QLineEdit>("searchField");
        // "peer" matches the address of W::kPeer, so only its two rows show.
        QTest::keyClicks(field, "peer");
        QCOMPARE(shownIds(list), QStringList({"cq03", "dq04"}));
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 1);

        const std::string later = "1736400000.0";
        // Appending keeps the whole history plus a new block; otherwise the history becomes the
        // second block of kSearchHistory plus the new one, 3 + 2 = 5 rows.
        Blocks next = appends ? kSearchHistory : Blocks{{kSearchHistory[1]}};
        // fq06 comes from W::kPeer and so matches the search; gq07 comes from kSender and does not
        // match until it is labelled.
        next.push_back({tx(W::kPeer, W::kOwn, "7.0", later, "fq06"), tx(kSender, W::kOwn, "1.0", later, "gq07")});
        window.setChain(next);
        window.find<QAbstractButton>("refreshButton")->click();
        const QStringList kept{"cq03", "dq04", "fq06"};
        // Waits on the last id rather than a count, since replacing the history also leaves 5
        // rows.
        QTRY_COMPARE(filterOf(list)->history()->transactions().last().transactionId(), "gq07");
        QCOMPARE(filterOf(list)->history()->rowCount(), appends ? 7 : 5);
        QCOMPARE(shownIds(list), kept);
        QCOMPARE(field->text(), "peer");
        if (appends)
            QCOMPARE(list->currentIndex().row(), 1); // the keyboard's row stays where it was

        // A label change alone re-filters: "Peer review" brings gq07 in, and "Lunch" takes it out
        // again.
        QVERIFY(!window.labels().setLabel(W::kOwn, "gq07", "Peer review"));
        QCOMPARE(shownIds(list), kept + QStringList{"gq07"});
        QCOMPARE(window.find<QAbstractButton>("exportButton")->text(), "Export CSV (4)");
        QVERIFY(!window.labels().setLabel(W::kOwn, "gq07", "Lunch"));
        QCOMPARE(shownIds(list), kept);
    }

    // The export writes exactly the rows shown, in their order; the button says how many and
    // is off when none show.
    void exportWritesTheRowsShown()
    {
        Window window(1h, nullptr, kSearchHistory);
        auto *list = window.find<QListView>("transactionList");
        QTRY_COMPARE(list->model()->rowCount(), 5);
        auto *button = window.find<HistoryExportButton>("exportButton");
        QCOMPARE(button->text(), "Export CSV (5)");
        QCOMPARE(button->accessibleName(), "Export CSV (5)");
        // Row 2 of the choice is Received, which leaves three rows.
        window.find<QComboBox>("directionChoice")->setCurrentIndex(2);
        QCOMPARE(button->text(), "Export CSV (3)");
        QCOMPARE(button->accessibleDescription(), "Exports the 3 transactions shown");
        QCOMPARE(button->toolTip(), button->accessibleDescription());

        QTemporaryDir dir;
        const QString path = dir.filePath("shown.csv");
        button->setPathPicker([&](QWidget *, const QString &) { return path; });
        QTest::mouseClick(button, Qt::LeftButton);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList ids;
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.first(), "date,direction,amount,counterparty,transaction_id,label,contact\r");
        // mid(1, size - 2) skips the header and the empty piece after the last line break; the id
        // is the fifth field, and splitting on commas works here because no label is set in this
        // test.
        for (const QByteArray &line : lines.mid(1, lines.size() - 2))
            ids << QString::fromUtf8(line.split(',').at(4));
        QCOMPARE(ids, QStringList({"AbQx01", "cq03", "eq05"}));

        // "zzz" on top of the Received filter shows nothing, so the button counts 0 and is
        // disabled.
        QTest::keyClicks(window.find<QLineEdit>("searchField"), "zzz");
        QCOMPARE(button->text(), "Export CSV (0)");
        QVERIFY(!button->isEnabled());
    }

    // Ctrl+F on the wallet home puts the focus in the search; Escape there empties it, and once
    // empty does nothing. On a screen above the home, Ctrl+F leaves the focus where it is.
    void findAndEscapeKeys()
    {
        Window window(1h, nullptr, kSearchHistory);
        QVERIFY(QTest::qWaitForWindowActive(&window.app->window()));
        auto *list = window.find<QListView>("transactionList");
        QTRY_COMPARE(list->model()->rowCount(), 5);
        QWidget *home = window.top();
        auto *field = window.find<QLineEdit>("searchField");
        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(field->hasFocus());
        // No labels are set here, so "rent4" matches no row.
        QTest::keyClicks(field, "rent4");
        QCOMPARE(list->model()->rowCount(), 0);
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(field->text(), QString());
        QCOMPARE(list->model()->rowCount(), 5);
        // A second Escape on the empty field does nothing: the screen and the focus stay where
        // they were.
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(field->text(), QString());
        QCOMPARE(window.top(), home);
        QVERIFY(field->hasFocus());

        window.find<QAbstractButton>("sendAction")->click();
        QVERIFY(window.top() != home);
        auto *amount = window.find<QLineEdit>("amountField");
        amount->setFocus();
        QTRY_VERIFY(amount->hasFocus());
        // On the Send screen, Ctrl+F leaves the focus in its own field rather than moving it to
        // the home's search beneath.
        QTest::keyClick(amount, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(amount->hasFocus());
        QVERIFY(!field->hasFocus());
    }

    // Logout takes the account off this computer: both stores and its entry in the mining node's
    // accounts file, the other accounts there staying as they were.
    void logoutClearsEveryStore()
    {
        Window window;
        QTRY_VERIFY(isLoaded(window.cubit()));
        // runTask runs the coroutine to its end before the next line.
        runTask(window.wallet.credentials.writeList(PrefKey::passkey, {"abandon", "art"}));
        window.wallet.preferences.setString(PrefKey::password, "record");
        window.wallet.preferences.setString(PrefKey::proxyKind, "tor");
        window.writeAccounts();
        // The chain state file exists once the account has loaded, so its removal below is
        // meaningful.
        QVERIFY(QFile::exists(window.wallet.settings.chainStateFile)); // the account's history
        QVERIFY(!window.labels().setLabel(W::kOwn, "t1", "Rent"));
        window.find<QAbstractButton>("logoutButton")->click();

        QTRY_COMPARE(QString(window.top()->metaObject()->className()), "OnboardingScreen");
        QVERIFY(!QFile::exists(window.wallet.settings.chainStateFile));
        QVERIFY(!QFile::exists(window.wallet.settings.labelsFile));
        QCOMPARE(window.labels().label(W::kOwn, "t1"), QString()); // nor kept in memory to be written again
        // The onboarding screen takes the wallet's place, so the depth stays 2.
        QCOMPARE(window.navigator().depth(), 2); // the screen beneath stays
        QCOMPARE(window.messages().currentText(), QString());
        for (const PrefKey key : {PrefKey::accountCreated, PrefKey::password, PrefKey::publicKey})
            QVERIFY(!window.wallet.preferences.contains(key));
        QCOMPARE(runTask(window.wallet.credentials.read(PrefKey::privateKey)), std::nullopt);
        QCOMPARE(runTask(window.wallet.credentials.read(PrefKey::passkey)), std::nullopt);
        // The node list reads back as the default URLs.
        QCOMPARE(*window.wallet.preferences.stringList(PrefKey::nodes), window.wallet.settings.defaultNodeUrls);
        // The proxy is the computer's: a logout must not turn the next requests direct.
        QCOMPARE(window.wallet.preferences.string(PrefKey::proxyKind), "tor");
        // The refresh that keeps running looks for no account until one is stored again.
        QVERIFY(window.cubit().walletService().publicKey().isEmpty());

        // Checked without printing: the file held the key.
        QVERIFY2(!window.accounts().contains(W::kPrivateKey.toUtf8()), "the key is still in the accounts file");
        // The two other accounts remain, in their order, with no trace of this one.
        QCOMPARE(window.accounts(), R"([{"publicKey":"a","privateKey":"x"},{"publicKey":"b","privateKey":"y"}])");
        // Owner-only: read and write for its owner, nothing for anyone else.
        QCOMPARE(QFile::permissions(window.wallet.settings.accountsFile) & ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        // No file of this wallet holds the key any more.
        for (const QFileInfo &file : QDir(window.wallet.dir.path()).entryInfoList(QDir::Files | QDir::Hidden))
            QVERIFY2(!readText(file.filePath()).contains(W::kPrivateKey), qPrintable(file.fileName()));
    }

    // A logout stays on the wallet only when nothing was removed: the first removal refused
    // leaves the account whole and nothing else is tried. Past it, what can be removed is, the
    // introduction follows, and a red message names what stayed.
    void logoutFailures_data()
    {
        QTest::addColumn<QList<PrefKey>>("refused");
        QTest::addColumn<bool>("accountsFileFails");
        QTest::addColumn<bool>("labelsFail");
        QTest::addColumn<bool>("preferencesFail");
        QTest::addColumn<QString>("message"); // LABELS stands for the labels file's path
        const QString failed = QStringLiteral("Logged out, but could not remove: ");
        const QString words = QStringLiteral("the recovery words (The keyring is locked)");
        const QString accounts = QStringLiteral("the private key in the mining node's accounts file "
                                                "(FormatException: the key file holds an element that is not an object)");
        const QString labels = QStringLiteral("the transaction labels (Exception: Could not remove LABELS)");
        const QString preferences = QStringLiteral("the preferences (Exception: The preferences could not be saved)");
        QTest::newRow("keyring refuses the key")
            << QList<PrefKey>{PrefKey::privateKey} << false << false << false << "Logout failed: The keyring is locked";
        // Even with every later step set to fail, the message names only the keyring, which shows
        // nothing after the key was tried.
        QTest::newRow("keyring refuses the key, the rest would fail too")
            << QList<PrefKey>{PrefKey::privateKey, PrefKey::passkey} << true << true << true
            << "Logout failed: The keyring is locked";
        QTest::newRow("keyring refuses the words after the key")
            << QList<PrefKey>{PrefKey::passkey} << false << false << false << failed + words;
        QTest::newRow("accounts file unreadable") << QList<PrefKey>{} << true << false << false << failed + accounts;
        QTest::newRow("labels cannot be removed") << QList<PrefKey>{} << false << true << false << failed + labels;
        QTest::newRow("preferences cannot be written")
            << QList<PrefKey>{} << false << false << true << failed + preferences;
        // The reasons are joined with "; " in the order words, accounts file, labels, preferences.
        QTest::newRow("all but the key") << QList<PrefKey>{PrefKey::passkey} << true << true << true
                                         << failed + words + "; " + accounts + "; " + labels + "; " + preferences;
    }
    void logoutFailures()
    {
        QFETCH(QList<PrefKey>, refused);
        QFETCH(bool, accountsFileFails);
        QFETCH(bool, labelsFail);
        QFETCH(bool, preferencesFail);
        QFETCH(QString, message);
        // Whether the wallet is kept is read from the expected message itself.
        const bool stays = message.startsWith("Logout failed: ");
        StubbornCredentialStore keyring;
        // The keyring is filled before the window so the app finds the account in it; refusals are
        // set only after loading, so these writes go through.
        runTask(keyring.write(PrefKey::privateKey, W::kPrivateKey));
        runTask(keyring.writeList(PrefKey::passkey, {"abandon", "art"}));
        Window window(1h, &keyring);
        QTRY_VERIFY(isLoaded(window.cubit()));
        window.wallet.preferences.setBool(PrefKey::accountCreated, true);
        // Synced so the file on disk holds accountCreated before its path is replaced by a folder.
        QVERIFY(window.wallet.preferences.sync());
        keyring.refuse = refused;
        // A file the removal cannot read: one element is not an account.
        const QByteArray accounts = accountsFileFails ? QByteArray(Window::kAccounts).replace("}]", "},1]")
                                                      : Window::kAccounts;
        window.writeAccounts(accounts);
        const QString preferences = window.wallet.dir.filePath(QStringLiteral("preferences.ini"));
        if (preferencesFail)
            QVERIFY(QFile::remove(preferences) && QDir().mkdir(preferences));
        const QString labels = window.wallet.settings.labelsFile;
        // LABELS in the expected message becomes the actual labels path.
        message.replace("LABELS", labels);
        // A folder with something in it where the file would be cannot be removed as a file.
        if (labelsFail)
            QVERIFY(QDir().mkpath(labels + "/kept"));
        else
            QVERIFY(!window.labels().setLabel(W::kOwn, "t1", "Rent"));

        QWidget *home = window.top();
        const QStringList controls{"navWallet", "navMining", "logoutButton", "receiveAction", "sendAction"};
        window.find<QAbstractButton>("logoutButton")->click();
        // Right after the click, while removal is still running, all five controls are disabled.
        for (const QString &control : controls)
            QVERIFY2(!window.find<QWidget>(qPrintable(control))->isEnabled(), qPrintable(control));

        QTRY_COMPARE(window.messages().currentText(), message);
        QCOMPARE(window.messages().currentKind(), MessageBar::Kind::error);
        if (stays) {
            QCOMPARE(window.top(), home);
            for (const QString &control : controls)
                QVERIFY2(window.find<QWidget>(qPrintable(control))->isEnabled(), qPrintable(control));
        } else {
            QTRY_COMPARE(QString(window.top()->metaObject()->className()), "OnboardingScreen");
        }
        // What stays: everything when nothing was removed, else only what could not be.
        QCOMPARE(runTask(keyring.read(PrefKey::privateKey)).has_value(), stays);
        // The recovery words remain when the wallet stays or when their own removal was refused.
        QCOMPARE(runTask(keyring.read(PrefKey::passkey)).has_value(), stays || refused.contains(PrefKey::passkey));
        const QByteArray others = R"([{"publicKey":"a","privateKey":"x"},{"publicKey":"b","privateKey":"y"}])";
        // QVERIFY2 with a fixed message, so the file content holding the key is never printed.
        QVERIFY2(window.accounts() == (stays || accountsFileFails ? accounts : others), // not printed: it holds the key
                 stays || accountsFileFails ? "the accounts file changed" : "the accounts file still holds the account");
        QCOMPARE(window.cubit().walletService().publicKey().isEmpty(), !stays);
        QCOMPARE(QFileInfo::exists(labels), stays || labelsFail);
        if (!preferencesFail) {
            // Only when the preferences can be written: both the live store and a new read of the
            // file agree on accountCreated.
            QCOMPARE(window.wallet.preferences.contains(PrefKey::accountCreated), stays);
            QCOMPARE(PreferenceStore(preferences).boolean(PrefKey::accountCreated).has_value(), stays);
        }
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
        // The form accepts any number, negative and zero included, and a padded exponent passes
        // too; only text that is no number, such as a decimal comma, is refused.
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
        // A valid form reaches the key service exactly once; an invalid one never does.
        QTRY_COMPARE(window.keyService.count("POST", "/sign_transaction"), valid ? 1 : 0);
    }

    void sendFlow()
    {
        // A 150ms refresh, so several reloads happen while the form is open.
        Window window(150ms);
        QTRY_VERIFY(isLoaded(window.cubit()));
        window.find<QAbstractButton>("sendAction")->click();
        auto *screen = window.top();
        // The send screen shows the balance without trailing zeros, unlike the four decimals of
        // the home.
        QTRY_COMPARE(window.find<QLabel>("fromBalance")->text(), "Balance: 8.6 OVN");

        // Periodic reloads while the user types keep the form open.
        window.find<QLineEdit>("amountField")->setText("2.5");
        const int reads = window.node.count("GET", "/chain");
        // Waits for at least four reloads with an amount typed, then checks the form is still on
        // top.
        QTRY_VERIFY(window.node.count("GET", "/chain") >= reads + 4);
        QCOMPARE(window.top(), screen);

        window.find<QLineEdit>("recipientField")->setText(W::kPeer);
        auto *send = window.find<QAbstractButton>("sendButton");
        send->click();
        QVERIFY(!send->isEnabled());
        // Beneath, the home shows work under way, not an error.
        auto *home = window.app->window().findChild<WalletScreen *>();
        // The home's current page holds a Spinner while the send is under way.
        QCOMPARE(home->findChild<QStackedWidget *>("walletMain")->currentWidget()->findChild<Spinner *>() != nullptr, true);
        QTRY_VERIFY(window.top() != screen); // the reload after its own send closes it
        QCOMPARE(window.messages().currentText(), "Transaction sent successfully to " + window.node.url() + "!");
        QCOMPARE(window.messages().currentKind(), MessageBar::Kind::success);
        // The signing request carries the key, the recipient as typed and the amount as a JSON
        // number.
        QCOMPARE(window.keyService.requests().front().body,
                 R"({"private_key":")" + W::kPrivateKey.toStdString() + R"(","recipient":"peer-address","amount":2.5})");
    }

    // The node that took the transaction is named as its stored entry reads, markup and all
    // ("/nodes" answers bring only node URLs; the user's ORVAN_NODE_URLS may hold any text).
    void sendResultNamesTheNodeAsWritten()
    {
        Window window;
        const QString hostile = window.node.url() + "/<b>x</b>";
        // Two node entries, the second with markup in its path.
        window.wallet.preferences.setStringList(PrefKey::nodes, {window.node.url(), hostile});
        window.node.post("/transactions/new", 503, ""); // so the hostile entry is the one that takes it
        window.node.post("/<b>x</b>/transactions/new", 201, "{}");
        QTRY_VERIFY(isLoaded(window.cubit()));
        window.find<QAbstractButton>("sendAction")->click();
        window.find<QLineEdit>("amountField")->setText("2.5");
        window.find<QLineEdit>("recipientField")->setText(W::kPeer);
        window.find<QAbstractButton>("sendButton")->click();
        QTRY_COMPARE(window.messages().currentText(), "Transaction sent successfully to " + hostile + "!");
        // drawnAsWritten checks that the bar shows the markup as literal text.
        QVERIFY(drawnAsWritten(window.messages().findChild<QLabel *>("messageBarText")));
    }

    // The QR code holds the address alone until an amount or a message is asked for, then the
    // payment link; an amount that is no plain decimal is named under its field and left out.
    void receiveRequest_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("qr");
        QTest::addColumn<QString>("amountError");
        const QString link = "ovn:" + kPayee;
        QTest::newRow("nothing asked") << "" << "" << kPayee << "";
        QTest::newRow("amount") << "12.5" << "" << link + "?amount=12.5" << "";
        // The amount is trimmed and its trailing zero dropped in the link.
        QTest::newRow("amount in spaces, trailing zeros") << " 2.50 " << "" << link + "?amount=2.5" << "";
        // Space, "&" and "?" are percent-encoded so the link's query stays well formed.
        QTest::newRow("message with reserved characters") << "" << "Rent & May?" << link + "?message=Rent%20%26%20May%3F" << "";
        QTest::newRow("both, non-ASCII") << "0.00000001" << QStringLiteral("Für Jürgen 東京")
                                         << link + "?amount=0.00000001&message=F%C3%BCr%20J%C3%BCrgen%20%E6%9D%B1%E4%BA%AC"
                                         << "";
        // 200 copies of a three-byte character, the longest message, each character becoming three
        // escapes.
        QTest::newRow("longest message in a wide script") << "90000000" << QString(200, QChar(0x6771))
                                                          << link + "?amount=90000000&message=" + QString("%E6%9D%B1").repeated(200)
                                                          << "";
        // Refused amounts leave the code holding the address alone and name the reason under the
        // field.
        QTest::newRow("exponent") << "1e3" << "" << kPayee << "Invalid amount: it has an exponent";
        QTest::newRow("decimal comma, with a message") << "1,5" << "x" << kPayee << "Invalid amount: it has a decimal comma";
        QTest::newRow("zero") << "0" << "" << kPayee << "Invalid amount: it is zero";
        QTest::newRow("negative") << "-2" << "" << kPayee << "Invalid amount: it has a sign";
    }
    void receiveRequest()
    {
        QFETCH(QString, amount);
        QFETCH(QString, message);
        QFETCH(QString, qr);
        QFETCH(QString, amountError);
        Window window;
        // Set before opening Receive so the screen shows kPayee.
        window.wallet.preferences.setString(PrefKey::publicKey, kPayee);
        window.find<QAbstractButton>("receiveAction")->click();
        QTRY_VERIFY(window.find<QrCodeView>("addressQr"));
        auto *amountField = window.find<QLineEdit>("requestAmountField");
        auto *messageField = window.find<QLineEdit>("requestMessageField");
        QCOMPARE(amountField->accessibleName(), "Request amount");
        QCOMPARE(messageField->accessibleName(), "Message");
        amountField->setFocus();
        QTest::keyClicks(amountField, amount);
        messageField->setText(message); // keyClicks cannot type every script
        auto *code = window.find<QrCodeView>("addressQr");
        QCOMPARE(code->text(), qr);
        // Even the longest link still gives a drawable code.
        QVERIFY(code->moduleCount() > 0);
        auto *error = window.find<QLabel>("requestAmountError");
        QCOMPARE(error->isVisible() ? error->text() : QString(), amountError);

        auto *copyLink = window.find<QAbstractButton>("copyPaymentLinkButton");
        // The link copy is disabled while the amount is refused.
        QCOMPARE(copyLink->isEnabled(), amountError.isEmpty());
        if (copyLink->isEnabled()) {
            copyLink->click();
            // When the code holds only the address, the copied link is still the address with the
            // "ovn:" scheme.
            QCOMPARE(QGuiApplication::clipboard()->text(), qr == kPayee ? "ovn:" + kPayee : qr);
            QCOMPARE(window.messages().currentText(), "Payment link copied to clipboard");
        }
        // The address alone stays copyable.
        window.find<QAbstractButton>("copyAddressButton")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), kPayee);
    }

    // A link pasted, typed or scanned into the recipient field fills the form; the user still
    // sends. A refused link is named in the message bar and leaves both fields as they were.
    void sendFromLink_data()
    {
        QTest::addColumn<QString>("how"); // paste, type (then Enter), typeThenSend, scan
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("error");
        const QString link = "ovn:" + kPayee;
        const QString full = link + "?amount=12.5&label=Shop&message=Order%2042";
        const QString filled = QStringLiteral("Payment request: Shop \u2014 Order 42");
        QTest::newRow("paste") << "paste" << full << kPayee << "12.5" << filled << "";
        // The scheme matches in any case; with no amount in the link, the field keeps the 7 typed
        // before, and no note shows.
        QTest::newRow("paste, upper-case scheme, no amount") << "paste" << "OVN:" + kPayee << kPayee << "7" << "" << "";
        QTest::newRow("paste, markup and controls in the texts")
            << "paste" << link + "?label=%3Cb%3Ex%3C%2Fb%3E&message=a%0Ab%E2%80%AEc" << kPayee << "7"
            << "Payment request: <b>x</b> \u2014 a bc" << "";
        // Another scheme is not parsed and lands in the field as typed.
        QTest::newRow("paste, another scheme is plain text") << "paste" << "bitcoin:" + kPayee << "bitcoin:" + kPayee
                                                             << "7" << "" << "";
        // A refused link leaves "old" and 7 as they were.
        QTest::newRow("paste, refused amount") << "paste" << link + "?amount=1e3" << "old" << "7" << ""
                                               << "This payment link has an invalid amount: it has an exponent";
        QTest::newRow("paste, refused extension") << "paste" << full + "&req-refund=1" << "old" << "7" << ""
                                                  << "This payment link needs a feature this wallet does not have (req-refund)";
        QTest::newRow("type, Enter") << "type" << full << kPayee << "12.5" << filled << "";
        // A typed link that is refused stays in the field as typed.
        QTest::newRow("type, Enter, refused address") << "type" << "ovn:" + kPayee.toUpper() << "ovn:" + kPayee.toUpper()
                                                      << "7" << "" << "This payment link has an address of the wrong form";
        QTest::newRow("type, SEND reads it first") << "typeThenSend" << full << kPayee << "12.5" << filled << "";
        QTest::newRow("scan") << "scan" << full << kPayee << "12.5" << filled << "";
        QTest::newRow("scan, refused") << "scan" << "ovn:" + kPayee + "?amount=-1" << "old" << "7" << ""
                                       << "This payment link has an invalid amount: it has a sign";
        // A scanned plain address only fills the recipient.
        QTest::newRow("scan, plain address as today") << "scan" << kPayee << kPayee << "7" << "" << "";
    }
    void sendFromLink()
    {
        QFETCH(QString, how);
        QFETCH(QString, link);
        QFETCH(QString, recipient);
        QFETCH(QString, amount);
        QFETCH(QString, note);
        QFETCH(QString, error);
        Window window;
        QVERIFY(QTest::qWaitForWindowActive(&window.app->window()));
        QTRY_VERIFY(isLoaded(window.cubit()));
        window.find<QAbstractButton>("sendAction")->click();
        QWidget *screen = window.top();
        const auto find = [&](const char *name) { return screen->findChild<QLineEdit *>(QLatin1String(name)); };
        auto *recipientField = find("recipientField");
        find("amountField")->setText("7");
        // Typing rows start empty because keyClicks adds to the text; the others start from "old"
        // so a refusal can be seen to keep it.
        recipientField->setText(how == "type" || how == "typeThenSend" ? "" : "old");
        recipientField->setFocus();
        if (how == "paste") {
            QGuiApplication::clipboard()->setText(link);
            recipientField->selectAll();
            // With the whole text selected, Ctrl+V replaces it with the link.
            QTest::keyClick(recipientField, Qt::Key_V, Qt::ControlModifier);
        } else if (how == "scan") {
            screen->findChild<QAbstractButton *>("scanButton")->click();
            auto *scanner = qobject_cast<QRScannerScreen *>(window.top());
            QVERIFY(scanner);
            // The scanner reads the app's own QR drawing of the link.
            scanner->processFrame(qrPicture(link));
            QTRY_COMPARE(window.top(), screen);
        } else {
            QTest::keyClicks(recipientField, link);
            // Typing alone never reads the link; only Enter or SEND does.
            QCOMPARE(recipientField->text(), link); // nothing happens while it is typed
            if (how == "type")
                QTest::keyClick(recipientField, Qt::Key_Return);
            else
                screen->findChild<QAbstractButton *>("sendButton")->click();
        }
        QTRY_COMPARE(recipientField->text(), recipient);
        QCOMPARE(find("amountField")->text(), amount);
        auto *shownNote = screen->findChild<QLabel *>("paymentRequestNote");
        QCOMPARE(shownNote->isVisible() ? shownNote->text() : QString(), note);
        if (!note.isEmpty())
            QVERIFY(drawnAsWritten(shownNote));
        if (error.isEmpty()) {
            QVERIFY(!window.messages().currentText().startsWith("This payment link"));
        } else {
            QTRY_COMPARE(window.messages().currentText(), error); // a scan's result comes after the scanner closes
            QCOMPARE(window.messages().currentKind(), MessageBar::Kind::error);
            QCOMPARE(recipientField->text(), recipient);
        }
        // Filling the form from a link never signs or sends anything.
        QCOMPARE(window.keyService.count("POST", "/sign_transaction"), 0); // never sent by the link
    }

    // What a link filled is what SEND sends.
    void sendAfterLink()
    {
        Window window;
        QTRY_VERIFY(isLoaded(window.cubit()));
        window.find<QAbstractButton>("sendAction")->click();
        auto *screen = qobject_cast<SendTransactionScreen *>(window.top());
        // Opens the link straight on the screen, then SEND must sign with the link's recipient and
        // amount.
        screen->openPaymentLink("ovn:" + kPayee + "?amount=0.5");
        window.find<QAbstractButton>("sendButton")->click();
        QTRY_COMPARE(window.keyService.count("POST", "/sign_transaction"), 1);
        QCOMPARE(window.keyService.requests().front().body, R"({"private_key":")" + W::kPrivateKey.toStdString() +
                                                                R"(","recipient":")" + kPayee.toStdString() +
                                                                R"(","amount":0.5})");
    }

    void failedSendIsRed()
    {
        Window window;
        QTRY_VERIFY(isLoaded(window.cubit()));
        // The node is also set to refuse posts, yet the check below shows that no signing request
        // was made for the amount "NaN".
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

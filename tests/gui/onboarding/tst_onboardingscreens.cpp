/*
 * Drives the onboarding window end to end with Qt Test. Each test builds a Window, which points a
 * fresh Application at a FakeServer node and a WalletFixture, then clicks, types, tabs and swipes
 * through the introduction pages, main menu, password screens and receive screen. Window::find
 * looks only inside the navigator's top screen, so tests look controls up again after any screen
 * change. Preferences are written before the Application is built so it picks its first screen
 * from them, and screens pushed by hand go on top of whichever screen the start chose. init clears
 * the clipboard so each copy check sees only its own test's text.
 */
#include "accounts/CreateWalletCubit.h"
#include "gui/accounts/CreatePasswordScreen.h"
#include "gui/accounts/PasswordEntryScreen.h"
#include "gui/app/Application.h"
#include "gui/app/MyApp.h"
#include "gui/app/Navigator.h"
#include "gui/onboarding/MainMenuScreen.h"
#include "gui/onboarding/OnboardingPage.h"
#include "gui/onboarding/OnboardingScreen.h"
#include "gui/wallet/ReceiveScreen.h"
#include "gui/widgets/DiagnosticsButtons.h"
#include "gui/widgets/FadeSlideEffect.h"
#include "gui/widgets/ImageView.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/PageSwiper.h"
#include "gui/widgets/QrCodeView.h"
#include "gui/widgets/Registry.h"
#include "mining/ProcessCubit.h"
#include "platform/ProxySetting.h"
#include "services/PasswordRecord.h"
#include "services/WalletService.h"
#include "support/DiagCapture.h"
#include "support/FakeServer.h"
#include "support/FindNamed.h"
#include "support/WalletFixture.h"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QVariantAnimation>
#include <QtTest>

namespace {
// A hex address of 64 characters: byte mode, which at level L first fits in version 4.
const QString kAddress = QStringLiteral("9f2c4e8a1b3d5f7091a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f7a8");
// The stored password for the unlock, animation and receive tests; the unlock rows vary it by case
// and by a trailing space.
const QString kPassword = QStringLiteral("hunter");

// The whole window over a fake node, starting as the application starts.
struct Window {
    // Order matters: the node's answers and any own store are set up first, then the flag and the
    // password record are written to whichever store preferences() picks, and only then is the
    // Application built, so its start screen sees them. accountCreated false starts on the
    // introduction; true starts on the unlock screen.
    explicit Window(bool accountCreated, std::optional<QString> password = std::nullopt,
                    std::optional<QString> preferencesPath = std::nullopt)
    {
        // /nodes answers 404 so no node list is served, while /chain answers 200 with chain({}) as
        // its body.
        node.get("/nodes", 404, "");
        node.get("/chain", 200, chain({}));
        if (preferencesPath)
            ownPreferences = std::make_unique<PreferenceStore>(*preferencesPath);
        // The fake node becomes the sole default node URL.
        wallet.settings.defaultNodeUrls = {node.url()};
        preferences().setBool(PrefKey::accountCreated, accountCreated);
        if (password)
            preferences().setString(PrefKey::password, PasswordRecord::create(*password));
        app = std::make_unique<Application>(AppContext{preferences(), wallet.credentials, wallet.http, wallet.settings});
        app->window().resize(900, 700);
        app->window().show();
    }
    // Returns the store at the given path when one was made, else the fixture's; the constructor's
    // writes and the tests' reads both go through here, so they use the same store as the app.
    PreferenceStore &preferences() { return ownPreferences ? *ownPreferences : wallet.preferences; }
    ScreenContext &context() { return app->window().context(); }
    Navigator &navigator() { return app->window().navigator(); }
    MessageBar &messages() { return app->window().messages(); }
    QWidget *top() { return navigator().top(); }
    // Class name of the top screen, or an empty string when the stack is empty; tests compare it
    // with screen class names.
    QString screen() { return top() ? top()->metaObject()->className() : QString(); }
    template<class T = QWidget>
    T *find(const QString &name) { return findNamed<T>(top(), name); }
    QAbstractButton *button(const char *name) { return find<QAbstractButton>(name); }

    FakeServer node;
    WalletFixture wallet;
    std::unique_ptr<PreferenceStore> ownPreferences;
    // Declared last so it is destroyed first, while the store, fixture and fake node it was built
    // from are still alive.
    std::unique_ptr<Application> app;
};

// Press, drag horizontally by `dx` in steps, release.
void swipe(QWidget *widget, int dx)
{
    // Starts at the centre and moves in eight equal steps; with dx = -400 the moves land at x
    // offsets -50, -100, ... -400, and the release lands at the full dx.
    const QPoint start(widget->width() / 2, widget->height() / 2);
    QTest::mousePress(widget, Qt::LeftButton, {}, start);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = start + QPoint(dx * i / steps, 0);
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        // Each move carries Qt::LeftButton in its buttons, so the widget sees a drag rather than a
        // hover.
        QApplication::sendEvent(widget, &move);
    }
    QTest::mouseRelease(widget, Qt::LeftButton, {}, start + QPoint(dx, 0));
}
} // namespace

class OnboardingScreensTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Runs before every test so the copy checks cannot pass on text left by an earlier one.
        QGuiApplication::clipboard()->clear();
    }

    // ---- introduction and main menu

    void introductionPages_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("image");
        // The row name is the page as a user counts it; the first column is the zero-based index
        // into the swiper's pages.
        QTest::newRow("1") << 0 << "Welcome to Orvantis!"
                           << "Trusted by millions, Orvantis Wallets is a secure wallet making the world of web3 accessible to all."
                           << ":/assets/coin.png";
        QTest::newRow("2") << 1 << "Manage your digital assets" << "Store, spend and send digital assets ." << ":/assets/wallet.png";
        QTest::newRow("3") << 2 << "Your gateway to web3"
                           << "Login with Orvantis and make transactions to invest, earn, play games, sell and more!"
                           << ":/assets/gateway.png";
    }
    void introductionPages()
    {
        QFETCH(int, page);
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(QString, image);
        Window window(false);
        QCOMPARE(window.screen(), "OnboardingScreen");
        // Pages are taken in child order, which the index in each row assumes matches their order
        // on screen.
        const auto pages = window.find<PageSwiper>("pageSwiper")->findChildren<OnboardingPage *>();
        QCOMPARE(pages.size(), 3);
        QCOMPARE(pages[page]->findChild<QLabel *>("pageTitle")->text(), title);
        QCOMPARE(pages[page]->findChild<QLabel *>("pageDescription")->text(), description);
        auto *picture = pages[page]->findChild<ImageView *>("pageImage");
        QCOMPARE(picture->assetPath(), image);
        // The asset must yield a non-null picture, not merely be named.
        QVERIFY(!picture->isNull());
    }

    void introductionButtonsAndSwipes()
    {
        Window window(false);
        auto *swiper = window.find<PageSwiper>("pageSwiper");
        auto *next = window.button("nextButton");
        QCOMPARE(next->text(), "Next");

        // Next advances one page, the half-width left drag below advances another, and on the last
        // page the button reads Get Started.
        next->click();
        QTRY_COMPARE(swiper->currentPage(), 1);
        QCOMPARE(next->text(), "Next");
        // A negative dx drags left, towards the next page.
        swipe(swiper, -swiper->width() / 2);
        QTRY_COMPARE(swiper->currentPage(), 2);
        QCOMPARE(next->text(), "Get Started");

        // A short drag springs back; a long one back turns "Get Started" into "Next".
        swipe(swiper, swiper->width() / 10);
        // QTRY waits out the spring-back; position is compared as a real, so a page left partly
        // turned would fail.
        QTRY_COMPARE(swiper->position(), 2.0);
        QCOMPARE(next->text(), "Get Started");
        swipe(swiper, swiper->width() / 2);
        QTRY_COMPARE(swiper->currentPage(), 1);
        QCOMPARE(next->text(), "Next");
        // No page beyond the first.
        swipe(swiper, swiper->width());
        QTRY_COMPARE(swiper->currentPage(), 0);
        swipe(swiper, swiper->width());
        // A second full-width drag right from page 0 must leave position at exactly 0.0.
        QTRY_COMPARE(swiper->position(), 0.0);

        next->click();
        QTRY_COMPARE(swiper->currentPage(), 1);
        QCOMPARE(next->text(), "Next");
        next->click();
        QTRY_COMPARE(next->text(), "Get Started");
        // Get Started replaces the introduction with the menu rather than pushing it, so the depth
        // stays 1.
        next->click();
        QCOMPARE(window.screen(), "MainMenuScreen");
        QCOMPARE(window.navigator().depth(), 1);
    }

    void skipLeadsToTheMenuAtOnce()
    {
        Window window(false);
        // Skip goes to the menu from the first page, again replacing the introduction at depth 1.
        window.button("skipButton")->click();
        QCOMPARE(window.screen(), "MainMenuScreen");
        QCOMPARE(window.navigator().depth(), 1);
        QVERIFY(!window.find<ImageView>("menuLogo")->isNull());
    }

    // Tab goes round the introduction in the order the eye does: the pages, Skip, the button;
    // Space presses Skip.
    void skipIsReachedWithTab()
    {
        Window window(false);
        // Key clicks go to the active window, so tabbing waits for activation.
        QVERIFY(QTest::qWaitForWindowActive(&window.app->window()));
        QStringList round;
        // Six Tabs may start anywhere in the focus chain, so the check takes the three names in a
        // row from wherever pageSwiper first appears.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(&window.app->window(), Qt::Key_Tab);
            round << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
        }
        QCOMPARE(round.mid(round.indexOf("pageSwiper"), 3), (QStringList{"pageSwiper", "skipButton", "nextButton"}));
        // Tabs on until Skip holds focus; Space then triggers it as a click would.
        while (QApplication::focusWidget()->objectName() != "skipButton")
            QTest::keyClick(&window.app->window(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(window.screen(), "MainMenuScreen");
    }

    void mainMenu_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("olderMenu");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("windowOpen");
        // Each row gives the button pressed, whether a second menu is pushed first, and the
        // expected top screen, depth and window visibility.
        QTest::newRow("create") << "createWalletButton" << false << "CreateWalletScreen" << 2 << true;
        QTest::newRow("load") << "loadWalletButton" << false << "LoadWalletScreen" << 2 << true;
        QTest::newRow("network") << "networkSettingsButton" << false << "NetworkSettingsScreen" << 2 << true;
        // With a second menu over the first, Exit pops back to the original widget at depth 1.
        QTest::newRow("exit uncovers an older menu") << "exitButton" << true << "MainMenuScreen" << 1 << true;
        // As the only screen, Exit hides the window; the screen and depth columns go unchecked
        // then.
        QTest::newRow("exit as the only screen closes") << "exitButton" << false << "" << 1 << false;
    }
    void mainMenu()
    {
        QFETCH(QString, control);
        QFETCH(bool, olderMenu);
        QFETCH(QString, screen);
        QFETCH(int, depth);
        QFETCH(bool, windowOpen);
        Window window(false);
        window.button("skipButton")->click();
        // Kept so the older-menu case can check that Exit uncovers this very widget, not a new
        // menu.
        QWidget *first = window.top();
        if (olderMenu)
            window.navigator().push(new MainMenuScreen(window.context()));
        // qPrintable turns the QString column into the const char * that button() takes.
        window.button(qPrintable(control))->click();
        QCOMPARE(window.app->window().isVisible(), windowOpen);
        if (!windowOpen)
            return;
        QCOMPARE(window.screen(), screen);
        QCOMPARE(window.navigator().depth(), depth);
        if (olderMenu)
            QCOMPARE(window.top(), first);
    }

    // Before any account the menu hands out the report too, without making the wallet's
    // service or the mining control for it; the proxy's user and password stay out, and the
    // saved file is its owner's alone.
    void menuDiagnostics()
    {
        Window window(false);
        // A SOCKS5 proxy with a user name goes into preferences and its password into the
        // credential store before the menu opens, so the report has both to describe.
        ProxyChoice{ProxyChoice::Kind::socks5, QStringLiteral("127.0.0.1"), 1080, QStringLiteral("menu-proxy-user")}
            .store(window.preferences());
        // runTask waits for the asynchronous credential write to finish.
        runTask(window.wallet.credentials.write(PrefKey::proxyPassword, QStringLiteral("menu proxy password")));
        window.button("skipButton")->click();
        QCOMPARE(window.screen(), "MainMenuScreen");

        window.button("copyDiagnosticsButton")->click();
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY(copied.startsWith("Orvan Wallet diagnostics\n"));
        QVERIFY(copied.contains("account created: no\n"));
        QVERIFY(copied.contains("[Nodes]\nthe wallet has not read any node in this run\n"));
        QVERIFY(copied.contains("[Mining]\nnot opened in this run\n"));
        // The report says only that a user is set; the next two checks require that neither the
        // user name nor the password appears.
        QVERIFY(copied.contains("proxy: SOCKS5\nproxy host: 127.0.0.1\nproxy port: 1080\nproxy user: set\n"));
        QVERIFY(!copied.contains("menu-proxy-user"));
        QVERIFY(!copied.contains("menu proxy password"));
        // Making the report must not create the wallet service or the mining controller; ifMade
        // gives null for any not yet made.
        QVERIFY(!window.app->registry().ifMade<WalletService>());
        QVERIFY(!window.app->registry().ifMade<ProcessCubit>());
        // Takes down the copy notice so the save notice below becomes the current text.
        window.messages().withdraw(window.messages().currentText());

        QTemporaryDir folder;
        const QString path = folder.filePath("menu-report.txt");
        // The picker is replaced by one returning a file in a temporary folder, so no dialog
        // opens.
        window.top()->findChild<DiagnosticsButtons *>()->setPathPicker([&](QWidget *, const QString &) { return path; });
        window.button("saveDiagnosticsButton")->click();
        QCOMPARE(window.messages().currentText(), "Diagnostics saved to " + QDir::toNativeSeparators(path));
        QFile saved(path);
        // Owner-only: the user's own bits are the owner's, as the test runs as the owner.
        QCOMPARE(saved.permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                          QFileDevice::WriteUser);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().startsWith("Orvan Wallet diagnostics\n"));
    }

    // ---- password screens

    void noRecordHandsOverToCreatePassword()
    {
        Window window(true);
        // With the account flagged but no password record, the unlock screen shows first and then
        // replaces itself with password creation, keeping depth 1.
        QCOMPARE(window.screen(), "PasswordEntryScreen");
        QTRY_COMPARE(window.screen(), "CreatePasswordScreen");
        QCOMPARE(window.navigator().depth(), 1);
    }

    void unlock_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("unlocks");
        QTest::newRow("right") << kPassword << true;
        // Only the exact string unlocks; a trailing space, a change of case and empty input are
        // all refused.
        QTest::newRow("trailing space") << kPassword + " " << false;
        QTest::newRow("other case") << kPassword.toUpper() << false;
        QTest::newRow("empty") << "" << false;
    }
    void unlock()
    {
        QFETCH(QString, typed);
        QFETCH(bool, unlocks);
        Window window(true, kPassword);
        auto *field = window.find<QLineEdit>("passwordField");
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        // keyClicks types character by character, as a user would.
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return); // Enter does not unlock
        QCOMPARE(window.screen(), "PasswordEntryScreen");
        window.button("unlockButton")->click();
        if (unlocks) {
            QTRY_COMPARE(window.screen(), "WalletScreen");
            // The wallet replaces the unlock screen rather than stacking on it.
            QCOMPARE(window.navigator().depth(), 1);
            return;
        }
        // QTRY lets the refusal reach the message bar after the click returns.
        QTRY_COMPARE(window.messages().currentText(), "Incorrect password. Please try again.");
        QCOMPARE(window.screen(), "PasswordEntryScreen");
        QVERIFY(field->text() == typed); // kept for another try; not printed
    }

    void entranceAnimation_data()
    {
        // -1: strictly between where it starts and where it ends.
        QTest::addColumn<int>("ms");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<double>("offset");
        // Samples across 1500 ms: opacity rises over the first 750 ms, then the offset falls from
        // 0.5 to 0 over the last 750.
        QTest::newRow("start") << 0 << 0.0 << 0.5;
        QTest::newRow("fading") << 375 << -1.0 << 0.5;
        QTest::newRow("faded in, slide waits") << 750 << 1.0 << 0.5;
        QTest::newRow("sliding") << 1125 << 1.0 << -1.0;
        QTest::newRow("in place") << 1500 << 1.0 << 0.0;
    }
    void entranceAnimation()
    {
        QFETCH(int, ms);
        QFETCH(double, opacity);
        QFETCH(double, offset);
        Window window(true, kPassword);
        auto *animation = window.top()->findChild<QVariantAnimation *>("entranceAnimation");
        // Pausing stops the clock, so setCurrentTime fixes the animation at exactly ms while the
        // effects are read.
        animation->pause();
        animation->setCurrentTime(ms);
        const auto effect = [&](const char *name) {
            return static_cast<FadeSlideEffect *>(window.find(name)->graphicsEffect());
        };
        // An expected value of zero or more must match within 1e-9; -1 requires the value strictly
        // inside the range by 1e-6, so at 1125 ms the offset must lie between 0.000001 and
        // 0.499999.
        const auto matches = [](qreal value, double expected, qreal from, qreal to) {
            if (expected >= 0)
                return qAbs(value - expected) < 1e-9;
            return value > std::min(from, to) + 1e-6 && value < std::max(from, to) - 1e-6;
        };
        // The logo fades and slides, the title only fades, the field and the button only slide.
        QVERIFY2(matches(effect("welcomeBackTitle")->opacity(), opacity, 0, 1), "title opacity");
        // Each pairing requires one widget's effect to equal another's exactly, so one sampled
        // curve stands for all four widgets.
        QCOMPARE(effect("passwordLogo")->opacity(), effect("welcomeBackTitle")->opacity());
        QCOMPARE(effect("welcomeBackTitle")->offset(), 0.0);
        QVERIFY2(matches(effect("passwordBox")->offset(), offset, 0.5, 0), "field offset");
        QCOMPARE(effect("unlockButton")->offset(), effect("passwordBox")->offset());
        QCOMPARE(effect("passwordLogo")->offset(), effect("passwordBox")->offset());
        QCOMPARE(effect("passwordBox")->opacity(), 1.0);
        QCOMPARE(effect("unlockButton")->opacity(), 1.0);
    }

    void createPasswordRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("enabled");
        // Six characters with the box ticked enable the button; five characters, no tick or an
        // empty field keep it off.
        QTest::newRow("5 characters, ticked") << "abcde" << true << false;
        QTest::newRow("6 lower-case letters, ticked") << "abcdef" << true << true;
        QTest::newRow("6 characters, not ticked") << "abcdef" << false << false;
        QTest::newRow("3 surrogate pairs are 6 units") << QString::fromUtf8("😀😀😀") << true << true;
        QTest::newRow("empty, ticked") << "" << true << false;
    }
    void createPasswordRule()
    {
        QFETCH(QString, typed);
        QFETCH(bool, ticked);
        QFETCH(bool, enabled);
        Window window(true);
        // Waits for the hand-over from the unlock screen, since no password record is stored.
        QTRY_COMPARE(window.screen(), "CreatePasswordScreen");
        auto *create = window.button("createWalletButton");
        QVERIFY(!create->isEnabled());
        window.find<QLineEdit>("newPasswordField")->setText(typed);
        if (ticked)
            window.find<QCheckBox>("acknowledgeBox")->click();
        QCOMPARE(create->isEnabled(), enabled);
        if (!enabled)
            return;
        // Unticking disables it again.
        window.find<QCheckBox>("acknowledgeBox")->click();
        QVERIFY(!create->isEnabled());
    }

    void createPasswordOpensTheWallet()
    {
        // Over an unlock screen, which goes too once the wallet takes over.
        Window window(true, kPassword);
        window.navigator().push(new CreatePasswordScreen(window.context()));
        // Collects diagnostic lines for the rest of the test, so the final loop can check that
        // none carries the new password.
        DiagCapture diag;
        const QString password = QStringLiteral("orange");
        QTest::keyClicks(window.find<QLineEdit>("newPasswordField"), password);
        window.find<QCheckBox>("acknowledgeBox")->click();
        window.button("createWalletButton")->click();

        QTRY_COMPARE(window.screen(), "WalletScreen");
        // Depth 1 shows the wallet took over the whole stack, not just the pushed screen.
        QCOMPARE(window.navigator().depth(), 1);
        QCOMPARE(window.app->registry().get<CreateWalletCubit>().state(), CreateWalletState::success);
        // The record must not hold the password as plain text, yet must verify it and refuse it
        // with a trailing space.
        const QString record = window.preferences().string(PrefKey::password).value_or(QString());
        QVERIFY(!record.contains(password));
        QVERIFY(PasswordRecord::verify(record, password));
        QVERIFY(!PasswordRecord::verify(record, password + " "));
        for (const QString &line : diag.lines())
            QVERIFY2(!line.contains(password), "a diagnostic line carries the password");
    }

    void createPasswordFailureIsRed()
    {
        // A store whose file is a folder cannot be written.
        QTemporaryDir folder;
        // With no password record the app hands over to password creation, so the failing store is
        // met on the create step.
        Window window(true, std::nullopt, folder.path());
        QTRY_COMPARE(window.screen(), "CreatePasswordScreen");
        auto *field = window.find<QLineEdit>("newPasswordField");
        field->setText(QStringLiteral("orange"));
        window.find<QCheckBox>("acknowledgeBox")->click();
        window.button("createWalletButton")->click();

        QTRY_COMPARE(window.messages().currentText(), "Failed to create wallet. Please try again.");
        // A failure leaves the user where they were: an error message, the same screen, no
        // spinner, the button enabled, the tick kept and the field's six characters intact for a
        // retry.
        QCOMPARE(window.messages().currentKind(), MessageBar::Kind::error);
        QCOMPARE(window.screen(), "CreatePasswordScreen");
        QVERIFY(!window.top()->findChild<QWidget *>("modalSpinner"));
        QVERIFY(window.button("createWalletButton")->isEnabled());
        QVERIFY(window.find<QCheckBox>("acknowledgeBox")->isChecked());
        QCOMPARE(field->text().size(), 6);
    }

    // ---- receive

    void truncateAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        // Ten UTF-16 units or fewer stay whole; longer input keeps the first six and last four
        // around three dots, as eleven characters give abcdef...hijk.
        QTest::newRow("empty") << "" << "";
        QTest::newRow("10 characters whole") << "abcdefghij" << "abcdefghij";
        QTest::newRow("11 characters") << "abcdefghijk" << "abcdef...hijk";
        QTest::newRow("long") << kAddress << "9f2c4e...f7a8";
        // Counted in UTF-16 units: five emoji are ten units and stay whole.
        QTest::newRow("5 surrogate pairs") << QString::fromUtf8("😀😀😀😀😀") << QString::fromUtf8("😀😀😀😀😀");
        // Twelve units: the first six are a, b, the emoji's two units, c and d, and the last four
        // are ghij.
        QTest::newRow("surrogate pair split") << QString::fromUtf8("ab😀cdefghij") << QString::fromUtf8("ab😀cd...ghij");
    }
    void truncateAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        // Called on the screen class directly, with no window needed.
        QCOMPARE(ReceiveScreen::_truncateAddress(address), shown);
    }

    void receiveShowsQrAndCopiesTheFullAddress()
    {
        Window window(true, kPassword);
        // Stored before the screen is built, so it opens with the address shown.
        window.preferences().setString(PrefKey::publicKey, kAddress);
        window.navigator().push(new ReceiveScreen(window.context()));
        auto *qr = window.find<QrCodeView>("addressQr");
        QVERIFY(qr);
        QCOMPARE(qr->size(), QSize(200, 200));
        // A version-v code has 17 + 4v modules a side, so 33 is 17 + 4 x 4.
        QCOMPARE(qr->moduleCount(), 33); // version 4

        // The rendering is grabbed and turned into 8-bit grey so ZXing can read it as luminance,
        // one byte a pixel, with the row stride taken from bytesPerLine.
        const QImage image = qr->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
        const auto result = ZXing::ReadBarcode({image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                                                int(image.bytesPerLine())},
                                               ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
        // Decoding must give back the full address, not the shortened label, at error correction
        // level L.
        QVERIFY(result.isValid());
        QCOMPARE(QString::fromStdString(result.text()), kAddress);
        QCOMPARE(QString::fromStdString(result.ecLevel()), "L");
        // A white quiet margin of 10, then the finder pattern's top edge as one unbroken black run.
        QCOMPARE(qGray(image.pixel(9, 9)), 255);
        QCOMPARE(qGray(image.pixel(190, 190)), 255);
        // The finder pattern is seven modules of 180/33 pixels; 7 * 180 / 33 is 38 in integer
        // maths, so x from 10 to 47 must all be black on row 10.
        for (int x = 10; x < 10 + 7 * 180 / 33; ++x)
            QCOMPARE(qGray(image.pixel(x, 10)), 0);

        auto *copy = window.button("copyAddressButton");
        // The button shows the shortened form, while the clipboard gets the whole address.
        QCOMPARE(copy->text(), "9f2c4e...f7a8");
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), kAddress);
        QCOMPARE(window.messages().currentText(), "Address copied to clipboard");

        window.button("requestPaymentButton")->click();
        // The request button only posts a notice and leaves the stored key as it was.
        QTRY_COMPARE(window.messages().currentText(), "Payment request functionality not implemented yet");
        QCOMPARE(window.preferences().string(PrefKey::publicKey), kAddress);

        // Close pops the receive screen and uncovers the unlock screen beneath.
        window.button("closeButton")->click();
        QCOMPARE(window.screen(), "PasswordEntryScreen");
    }

    void receiveWithoutAddressThenStored()
    {
        Window window(true, kPassword);
        window.preferences().remove(PrefKey::publicKey);
        window.navigator().push(new ReceiveScreen(window.context()));
        // With no key stored, the screen shows a notice and leaves out both the QR code and the
        // request button.
        QCOMPARE(window.find<QLabel>("noAddressText")->text(), "No public address found");
        QVERIFY(!window.top()->findChild<QrCodeView *>());
        QVERIFY(!window.top()->findChild<QAbstractButton *>("requestPaymentButton"));

        // An address stored meanwhile shows as soon as the account controller publishes.
        window.preferences().setString(PrefKey::publicKey, QStringLiteral("abcdefghijk"));
        // get returns the registry's instance; QTRY allows the screen to rebuild after the call
        // returns.
        window.app->registry().get<CreateWalletCubit>().createAccount();
        QTRY_VERIFY(window.top()->findChild<QrCodeView *>());
        QCOMPARE(window.button("copyAddressButton")->text(), "abcdef...hijk");
        QVERIFY(!window.top()->findChild<QLabel *>("noAddressText"));
    }
};

// QTEST_MAIN creates the QApplication that the widgets need and runs every private slot as a test.
QTEST_MAIN(OnboardingScreensTest)
#include "tst_onboardingscreens.moc"

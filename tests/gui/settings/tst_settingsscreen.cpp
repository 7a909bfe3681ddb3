/*
 * Drives the settings screen of the running application end to end through Qt Test. Each test
 * builds a SettingsWindow, which seeds a fake node, a preference store and the real keyring,
 * starts an Application on the wallet home, and then clicks and types by object name on whichever
 * screen is on top of the navigator. Tests check what the screen shows, what reaches the
 * preferences file and the keyring, and what a restart through start() reads back. init and
 * cleanup wrap every test in a DiagCapture and fail it if a known secret reached the captured
 * lines, then set the process-wide theme back to dark. PortalSettings serves the desktop
 * colour-scheme interface on a second bus connection for the theme test.
 */
#include "gui/accounts/CreatePasswordScreen.h"
#include "gui/app/Application.h"
#include "gui/app/MyApp.h"
#include "gui/app/Navigator.h"
#include "gui/wallet/WalletScreen.h"
#include "gui/widgets/DiagnosticsButtons.h"
#include "gui/widgets/IdleWatcher.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/Theme.h"
#include "platform/ProxySetting.h"
#include "services/PasswordRecord.h"
#include "services/WalletService.h"
#include "support/DiagCapture.h"
#include "support/FakeServer.h"
#include "support/FindNamed.h"
#include "support/Standins.h"
#include "support/WalletFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QtTest>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {
// The 24 words stored as the account's recovery phrase. Tests compare the screen's numbered labels
// and the clipboard against them, and the output checks look for every run of three neighbouring
// words.
const QStringList kWords = QStringLiteral("cement limb spice pencil shoe rice wage bar pact ethics copper noble fun "
                                          "invest submit canoe blame badge evoke make tortoise rate sadness expect")
                               .split(u' ');
// The password whose record the default window stores; kNewPassword is what the change and
// set-password tests save in its place.
const QString kPassword = QStringLiteral("correct horse");
const QString kNewPassword = QStringLiteral("staple battery");
const QString kWrong = QStringLiteral("not the password");
// Exact message-bar texts. Tests compare them with QTRY, because the password check ends on a
// later event-loop turn.
const QString kIncorrect = QStringLiteral("Incorrect password. Please try again.");
const QString kSaved = QStringLiteral("Your new password is saved.");
// Must be found in the keyring and the client's proxy, and never in preferences.ini, the
// diagnostics or the captured output.
const QString kProxyPassword = QStringLiteral("proxy pass phrase");

// The application over a fake node with an account whose secrets are in the real Secret Service
// (a test collection of its own), opened on the wallet home.
struct SettingsWindow {
    // With withPassword false no password record is stored, as for a restored account. A given
    // Settings replaces the fixture's settings before the node URL and refresh interval are
    // written over it, so its other fields, such as environment overrides, survive.
    explicit SettingsWindow(bool withPassword = true, std::optional<Settings> settings = std::nullopt)
    {
        // The fake node answers /nodes with 404 and /chain with an empty chain;
        // diagnosticsHoldNoSecret registers a 200 answer for /nodes before it restarts.
        node.get("/nodes", 404, "");
        node.get("/chain", 200, chain({}));
        if (settings)
            wallet.settings = *settings;
        wallet.settings.defaultNodeUrls = {node.url()};
        // An hour between refreshes keeps a periodic refresh out of the few seconds a test runs.
        wallet.settings.walletRefreshInterval = 1h;
        wallet.preferences.setBool(PrefKey::accountCreated, true);
        if (withPassword)
            wallet.preferences.setString(PrefKey::password, PasswordRecord::create(kPassword));
        // runTask waits for each asynchronous keyring write, so the key and the words are there
        // before the application starts and reads them.
        runTask(keyring.write(PrefKey::privateKey, W::kPrivateKey));
        runTask(keyring.writeList(PrefKey::passkey, kWords));
        start();
    }
    // Destroys the application before removing the key and the words, so the entries written by
    // the constructor do not carry into the next test, which uses the same collection.
    ~SettingsWindow()
    {
        app.reset();
        runTask(keyring.remove(PrefKey::privateKey));
        runTask(keyring.remove(PrefKey::passkey));
    }

    // As at a start of the application; the account's home on top (without a password the
    // password screen would ask for a new one, as after a restore in the same run).
    void start()
    {
        // start may run again on a live window. Resetting first destroys the previous application
        // and its window before a new one is built over the same preferences, keyring, HTTP client
        // and settings, which is how tests restart.
        app.reset();
        app = std::make_unique<Application>(AppContext{wallet.preferences, keyring, wallet.http, wallet.settings});
        app->window().resize(1100, 800);
        app->window().show();
        // pushAndRemoveAll leaves the wallet home as the only screen, so Back or Escape from
        // settings lands on it.
        navigator().pushAndRemoveAll(new WalletScreen(app->window().context()));
        // Waits for the window to become active, so the focus checks that follow test real
        // keyboard focus.
        QVERIFY(QTest::qWaitForWindowActive(&app->window()));
    }
    void openSettings()
    {
        // Opens settings from the home's sidebar button. The class check fails the test if any
        // other screen came up on top.
        find<QAbstractButton>("navSettings")->click();
        QCOMPARE(topClass(), "SettingsScreen");
    }

    Navigator &navigator() { return app->window().navigator(); }
    MessageBar &messages() { return app->window().messages(); }
    // The watcher is a child of the window. Tests emit its idle signal to lock at once, and read
    // period() to see the auto-lock setting in effect.
    IdleWatcher &idle() { return *app->window().findChild<IdleWatcher *>(); }
    QString topClass() { return navigator().top()->metaObject()->className(); }
    // Searches only the navigator's top screen. After a push, a pop or a restart, the same name
    // can resolve to another widget or to none.
    template<class T = QWidget>
    T *find(const QString &name) { return findNamed<T>(navigator().top(), name); }
    void click(const QString &name) { find<QAbstractButton>(name)->click(); }
    // Focuses the field and selects all, so typed text replaces what the field held. An empty text
    // types nothing, so the field keeps its contents.
    void type(const QString &field, const QString &text)
    {
        auto *edit = find<QLineEdit>(field);
        edit->setFocus();
        edit->selectAll();
        // keyClicks knows Latin-1 keys only; a key event carries any text.
        if (text.toLatin1() == text.toUtf8())
            QTest::keyClicks(edit, text);
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, text, Qt::NoModifier);
    }
    // Types the password on the lock screen and presses Unlock; whether the wallet opened.
    bool unlock(const QString &password)
    {
        // The lock screen is the window's shown screen, not the navigator top, which stays the
        // screen the lock covered.
        QWidget *lock = app->window().shownScreen();
        QTest::keyClicks(lock->findChild<QLineEdit *>("passwordField"), password);
        // The check runs off the UI thread and ends in the wallet or in this message.
        const QString refused = QStringLiteral("Incorrect password. Please try again.");
        // Withdrawing an earlier refusal first means a message left on the bar cannot end the wait
        // before this attempt answers.
        messages().withdraw(refused);
        lock->findChild<QAbstractButton *>("unlockButton")->click();
        // The wait ends on either outcome. The result is true only if the wallet is unlocked, so a
        // refusal or a timed-out wait gives false.
        return QTest::qWaitFor([&] { return app->window().isWalletUnlocked() || messages().currentText() == refused; }) &&
               app->window().isWalletUnlocked();
    }
    // Reads labels phraseWord1 to phraseWord24 in order from the top screen and skips any that are
    // missing. A hidden or cleared phrase therefore gives an empty list.
    QStringList shownWords()
    {
        QStringList shown;
        for (int i = 1; i <= 24; ++i)
            if (const auto *word = navigator().top()->findChild<QLabel *>(QStringLiteral("phraseWord%1").arg(i)))
                shown << word->text();
        return shown;
    }
    // The record as the next start reads it from disk: a copy of the file, which QSettings in this
    // process has never held unwritten values for.
    bool storedRecordVerifies(const QString &password)
    {
        // The old copy is removed first because QFile::copy does not overwrite an existing file.
        const QString copy = wallet.dir.filePath(QStringLiteral("on-disk.ini"));
        QFile::remove(copy);
        QFile::copy(wallet.dir.filePath(QStringLiteral("preferences.ini")), copy);
        const PreferenceStore onDisk(copy);
        const std::optional<QString> record = onDisk.string(PrefKey::password);
        // False when the copied file holds no password record, as well as when the record does not
        // verify.
        return record && PasswordRecord::verify(*record, password);
    }

    using W = WalletFixture;
    FakeServer node;
    WalletFixture wallet;
    // A collection of the test's own in the Secret Service, so the test entries stay apart from
    // any real wallet's.
    KeychainCredentialStore keyring{QStringLiteral("OrvanWalletSettingsTest")};
    std::unique_ptr<Application> app;
};

// Returns the permission bits from stat, including the setuid, setgid and sticky bits, for example
// 0600 for a file only its owner reads and writes; -1 when stat fails.
int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The desktop portal's Settings interface, as xdg-desktop-portal serves it: the colour scheme.
class PortalSettings : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Parented on the object that is registered on the bus, so the adaptor's slot and signal serve
    // the interface at that object's path.
    explicit PortalSettings(QObject *portal) : QDBusAbstractAdaptor(portal) {}

    uint scheme = 0; // 1 dark, 2 light

    // Stores the new scheme, so later Reads agree, and signals the change the way the portal does
    // when the desktop switches.
    void change(uint value)
    {
        scheme = value;
        emit SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                            QDBusVariant(QVariant::fromValue(value)));
    }

public slots:
    // Any other group or key gets an empty variant. The scheme goes back as a variant inside a
    // variant, the nesting the portal's Read returns, so the reader unwraps twice to get the
    // number.
    QDBusVariant Read(const QString &group, const QString &key)
    {
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant());
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme))));
    }

signals:
    void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};

// The colour a frame shows just inside its left edge.
QColor groundOf(QWidget *frame)
{
    // Grabs the frame and samples a single pixel 4 px in from the left at half its height; for a
    // frame 600 px high that is (4, 300).
    return frame->grab().toImage().pixelColor(4, frame->height() / 2);
}

// For {"cement", "limb"} this gives {"1. cement", "2. limb"}, the texts the phrase labels show.
QStringList numbered(const QStringList &words)
{
    QStringList out;
    for (int i = 0; i < words.size(); ++i)
        out << QStringLiteral("%1. %2").arg(i + 1).arg(words[i]);
    return out;
}
} // namespace

class SettingsScreenTest : public QObject {
    Q_OBJECT

private slots:
    // Capture starts before the test builds its window, so everything the application logs during
    // the test is collected.
    void init() { m_diag = std::make_unique<DiagCapture>(); }
    void cleanup()
    {
        // The same secret list is checked after every test, whether or not that test touched the
        // secret.
        QStringList secrets{WalletFixture::kPrivateKey, kPassword, kNewPassword, kWrong, kProxyPassword};
        for (qsizetype i = 0; i + 3 <= kWords.size(); ++i)
            secrets << kWords.mid(i, 3).join(u' ') << kWords.mid(i, 3).join(QStringLiteral("\",\""));
        const QString output = m_diag->lines().join(u'\n');
        for (const QString &secret : secrets)
            QVERIFY2(!output.contains(secret, Qt::CaseInsensitive), "a secret reached the diagnostic output");
        m_diag.reset();
        // The theme is process-wide. Setting it back to dark keeps one test's choice from changing
        // what the next test sees.
        Theme::choose(Theme::Choice::dark);
    }

    // A wrong password shows nothing; the right one, by Enter, shows the stored words as the
    // wizard does; they copy as a secret and are gone as soon as the screen hides.
    void showsPhraseAfterPassword()
    {
        SettingsWindow s;
        s.openSettings();
        s.click("showPhraseButton");
        // The password field takes keyboard focus as soon as the phrase is asked for.
        QVERIFY(s.find("phrasePasswordField")->hasFocus());
        s.type("phrasePasswordField", kWrong);
        s.click("phraseShowButton");
        // QTRY waits because the check ends later, off the UI thread.
        QTRY_COMPARE(s.messages().currentText(), kIncorrect);
        QVERIFY(s.shownWords().isEmpty());
        // Withdrawn so that this refusal cannot stand for the outcome of the next attempt.
        s.messages().withdraw(kIncorrect);

        s.type("phrasePasswordField", kPassword);
        QTest::keyClick(s.find("phrasePasswordField"), Qt::Key_Return);
        QTRY_COMPARE(s.shownWords().size(), 24);
        QVERIFY(s.shownWords() == numbered(kWords));
        // The field is emptied once the words show, so the password does not stay in the widget.
        QVERIFY(s.find<QLineEdit>("phrasePasswordField")->text().isEmpty());
        QVERIFY(s.find("copyButton")->hasFocus()); // the next step, by keyboard

        s.click("copyButton");
        QVERIFY(QGuiApplication::clipboard()->text() == kWords.join(u' '));
        // The clipboard hint marks the phrase as secret for clipboard managers that honour it; the
        // diagnostics test expects no such hint on its copy.
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data("x-kde-passwordManagerHint"), "secret");
        QCOMPARE(s.messages().currentText(), "Recovery phrase copied to clipboard");
        QCOMPARE(s.find("copyButton")->toolTip(), "The copied phrase is cleared from the clipboard after 60 seconds.");
        QCOMPARE(s.find("copyButton")->accessibleDescription(), s.find("copyButton")->toolTip());
        // Cleared so the phrase does not stay on the session clipboard after the test.
        QGuiApplication::clipboard()->clear();

        s.click("hidePhraseButton");
        QVERIFY(s.shownWords().isEmpty());
        QVERIFY(s.find("showPhraseButton")->hasFocus());

        // The wallet locks while the words are up: they leave the screen, which is back as it was.
        s.click("showPhraseButton");
        s.type("phrasePasswordField", kPassword);
        s.click("phraseShowButton");
        QTRY_COMPARE(s.shownWords().size(), 24);
        QWidget *settings = s.navigator().top();
        // Emitting idle locks at once, whatever the auto-lock period is.
        emit s.idle().idle();
        QCOMPARE(s.app->window().shownScreen()->metaObject()->className(), "PasswordEntryScreen");
        // The settings screen is still on the navigator under the lock, but without phrase labels
        // and with the password step hidden.
        QVERIFY(settings->findChildren<QLabel *>(QRegularExpression("^phraseWord")).isEmpty());
        QVERIFY(!settings->findChild<QWidget *>("phraseShowButton")->isVisibleTo(settings));
        QVERIFY(s.unlock(kPassword));
        // Unlocking shows the very same screen object again, not a new one.
        QCOMPARE(s.app->window().shownScreen(), settings);
        QVERIFY(s.find("showPhraseButton")->isVisible());

        // Back goes home; the screen takes no words with it.
        s.click("showPhraseButton");
        s.type("phrasePasswordField", kPassword);
        QTest::keyClick(s.find("phrasePasswordField"), Qt::Key_Return);
        QTRY_COMPARE(s.shownWords().size(), 24);
        // QPointer becomes null if going back destroys the screen. The check then passes either
        // when the screen is gone or when it is kept without labels.
        QPointer<QWidget> leaving = s.navigator().top();
        QTest::keyClick(leaving, Qt::Key_Escape);
        QCOMPARE(s.topClass(), "WalletScreen");
        QVERIFY(!leaving || leaving->findChildren<QLabel *>(QRegularExpression("^phraseWord")).isEmpty());
    }

    // A restored account has no password yet: the words wait for one, which is set without a
    // current password and then guards them.
    void noPasswordRecordAsksForOne()
    {
        // No password record, as after a restore.
        SettingsWindow s(false);
        s.openSettings();
        s.click("showPhraseButton");
        QVERIFY(s.find("noPasswordText")->isVisible());
        QVERIFY(!s.find("phrasePasswordField")->isVisible());

        s.click("setPasswordButton");
        // No current password is asked for, since there is no record to check it against.
        QVERIFY(!s.find("currentPasswordField")->isVisible());
        QVERIFY(s.find("newPasswordField")->hasFocus());
        s.type("newPasswordField", kNewPassword);
        s.type("repeatPasswordField", kNewPassword);
        QTest::keyClick(s.find("repeatPasswordField"), Qt::Key_Return);
        QTRY_COMPARE(s.messages().currentText(), kSaved);
        // Reads a copy of the file from disk, so the record has been written out, not only held in
        // memory.
        QVERIFY(s.storedRecordVerifies(kNewPassword));

        // The new record now guards the phrase: the password step replaces the no-password text.
        QVERIFY(s.find("phrasePasswordField")->isVisible());
        s.type("phrasePasswordField", kNewPassword);
        s.click("phraseShowButton");
        QTRY_VERIFY(s.shownWords() == numbered(kWords));
    }

    // The rule of the create-password screen, the very same: what keeps its button disabled
    // keeps "Save password" disabled.
    void newPasswordRule_data()
    {
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("repeated");
        QTest::addColumn<bool>("accepted");
        // Five characters are refused and six accepted, so the minimum lies between them.
        QTest::newRow("5 characters") << "abcde" << "abcde" << false;
        QTest::newRow("6 lower-case letters") << "abcdef" << "abcdef" << true;
        // Each emoji is a surrogate pair in UTF-16, so three of them are six QChars, and the row
        // expects them to meet the same six-unit minimum as "abcdef".
        QTest::newRow("3 emoji are 6 code units") << QString::fromUtf8("😀😀😀") << QString::fromUtf8("😀😀😀") << true;
        QTest::newRow("repeat differs") << "abcdef" << "abcdeg" << false;
    }
    void newPasswordRule()
    {
        QFETCH(QString, fresh);
        QFETCH(QString, repeated);
        QFETCH(bool, accepted);
        SettingsWindow s;
        s.openSettings();
        s.click("changePasswordButton");
        s.type("currentPasswordField", kPassword);
        s.type("newPasswordField", fresh);
        s.type("repeatPasswordField", repeated);
        QCOMPARE(s.find("savePasswordButton")->isEnabled(), accepted);
        // The mismatch text is visible exactly when the two entries differ, whatever their length.
        QCOMPARE(s.find("passwordMismatchText")->isVisible(), fresh != repeated);

        // Only matching rows are compared with the create-password screen, which has a single
        // field. It is pushed over settings, so find and type now reach its widgets. Checking the
        // box leaves the password as the only thing that decides the button.
        if (fresh == repeated) {
            s.navigator().push(new CreatePasswordScreen(s.app->window().context()));
            s.find<QCheckBox>("acknowledgeBox")->setChecked(true);
            s.type("newPasswordField", fresh);
            QCOMPARE(s.find("createWalletButton")->isEnabled(), accepted);
        }
    }

    // A wrong current password changes nothing; the right one puts the new record on disk
    // before it says so, and then only the new password unlocks.
    void changePassword_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("changes");
        QTest::newRow("wrong current password") << kWrong << false;
        // An empty current password must be refused like a wrong one, with the same message.
        QTest::newRow("empty current password") << QString() << false;
        QTest::newRow("right current password") << kPassword << true;
    }
    void changePassword()
    {
        QFETCH(QString, current);
        QFETCH(bool, changes);
        SettingsWindow s;
        s.openSettings();
        s.click("changePasswordButton");
        QVERIFY(s.find("currentPasswordField")->hasFocus());
        s.type("currentPasswordField", current);
        s.type("newPasswordField", kNewPassword);
        s.type("repeatPasswordField", kNewPassword);
        s.click("savePasswordButton");
        QTRY_COMPARE(s.messages().currentText(), changes ? kSaved : kIncorrect);
        // Both checks read the file on disk: the old password verifies exactly when nothing
        // changed, and the new one exactly when it did.
        QCOMPARE(s.storedRecordVerifies(kPassword), !changes);
        QCOMPARE(s.storedRecordVerifies(kNewPassword), changes);
        if (changes) {
            // After a save all three fields are emptied and the form closes, so no password stays
            // in a widget.
            for (const char *field : {"currentPasswordField", "newPasswordField", "repeatPasswordField"})
                QVERIFY(s.find<QLineEdit>(field)->text().isEmpty());
            QVERIFY(!s.find("savePasswordButton")->isVisible());
        }

        // The lock screen agrees.
        emit s.idle().idle();
        // Locks and then unlocks with the new password; true only in the row where the change was
        // saved.
        QCOMPARE(s.unlock(kNewPassword), changes);
    }

    // The chosen period holds at once and after a restart.
    void autoLockChoiceIsAppliedAndKept()
    {
        SettingsWindow s;
        s.openSettings();
        auto *choice = s.find<QComboBox>("autoLockChoice");
        QVERIFY(choice->isEnabled());
        // The default is 15 minutes. The note exists only under an environment override, and there
        // are six entries.
        QCOMPARE(choice->currentText(), "15 minutes");
        QVERIFY(!s.navigator().top()->findChild<QWidget *>("autoLockNote"));
        QCOMPARE(choice->count(), 6);

        choice->setFocus();
        // Down from 15 minutes picks 30. The watcher takes it at once, and preferences.ini already
        // holds "30" when a fresh PreferenceStore reads the file.
        QTest::keyClick(choice, Qt::Key_Down);
        QCOMPARE(choice->currentText(), "30 minutes");
        QCOMPARE(s.idle().period(), 30min);
        QCOMPARE(PreferenceStore(s.wallet.dir.filePath("preferences.ini")).string(PrefKey::autoLockMinutes), "30");

        // Home picks the first entry, Off, which sets the period to zero.
        QTest::keyClick(choice, Qt::Key_Home);
        QCOMPARE(choice->currentText(), "Off");
        QCOMPARE(s.idle().period(), 0ms);

        // Down from Off picks 1 minute. The restart builds a new application over the same
        // preferences, and it starts with a one-minute period and shows that entry.
        QTest::keyClick(choice, Qt::Key_Down);
        s.start();
        QCOMPARE(s.idle().period(), 1min);
        s.openSettings();
        QCOMPARE(s.find<QComboBox>("autoLockChoice")->currentText(), "1 minute");
    }

    // ORVAN_AUTO_LOCK_MINUTES outranks the stored choice, and the control says so.
    void environmentOverridesAutoLock_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<qint64>("ms");
        // 5 and 7 minutes become 300 000 and 420 000 ms. "0.5" is half a minute, 0.5 × 60 000 = 30
        // 000 ms, shown as 30 seconds. "0" turns auto-lock off.
        QTest::newRow("a choice") << QByteArray("5") << "5 minutes" << qint64(300'000);
        QTest::newRow("no choice") << QByteArray("7") << "7 minutes" << qint64(420'000);
        QTest::newRow("part of a minute") << QByteArray("0.5") << "30 seconds" << qint64(30'000);
        QTest::newRow("off") << QByteArray("0") << "Off" << qint64(0);
    }
    void environmentOverridesAutoLock()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, shown);
        QFETCH(qint64, ms);
        ScopedEnv env;
        env.set("ORVAN_AUTO_LOCK_MINUTES", value);
        // The variable is set before Settings::fromEnvironment reads it. The stored 30 minutes is
        // written afterwards and the application restarted, so the override is tested against a
        // stored choice.
        SettingsWindow s(true, Settings::fromEnvironment());
        s.wallet.preferences.setString(PrefKey::autoLockMinutes, QStringLiteral("30"));
        s.start();
        QCOMPARE(qint64(s.idle().period().count()), ms);
        s.openSettings();
        auto *choice = s.find<QComboBox>("autoLockChoice");
        // Under the override the control is disabled but shows the effective value, and the note
        // explains why.
        QVERIFY(!choice->isEnabled());
        QCOMPARE(choice->currentText(), shown);
        QVERIFY(s.find("autoLockNote")->isVisible());
    }

    // The language chosen is stored for the next start and said so; ORVAN_LANGUAGE outranks it.
    void languageChoice_data()
    {
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<bool>("choosable");
        QTest::addColumn<QString>("shown");
        // An unset or unsupported language leaves the control free on System language; only a
        // supported one locks it, shown by its own name.
        QTest::newRow("no environment") << QByteArray() << true << "System language";
        QTest::newRow("one we lack") << QByteArray("fr_FR.UTF-8") << true << "System language";
        QTest::newRow("German") << QByteArray("de_DE.UTF-8") << false << "Deutsch";
    }
    void languageChoice()
    {
        QFETCH(QByteArray, environment);
        QFETCH(bool, choosable);
        QFETCH(QString, shown);
        ScopedEnv env;
        env.set("ORVAN_LANGUAGE", environment);
        SettingsWindow s;
        s.openSettings();
        auto *choice = s.find<QComboBox>("languageChoice");
        QCOMPARE(choice->isEnabled(), choosable);
        QCOMPARE(choice->currentText(), shown);
        // The note exists only when the environment has fixed the language.
        QCOMPARE(bool(s.navigator().top()->findChild<QWidget *>("languageNote")), !choosable);
        if (!choosable)
            return;
        choice->setFocus();
        // End picks the last entry, Deutsch. It is stored as "de" at once, and the message says it
        // applies from the next start.
        QTest::keyClick(choice, Qt::Key_End);
        QCOMPARE(choice->currentText(), "Deutsch");
        QCOMPARE(PreferenceStore(s.wallet.dir.filePath("preferences.ini")).string(PrefKey::language), "de");
        QTRY_COMPARE(s.messages().currentText(), "The new language shows from the next start.");
        QTest::keyClick(choice, Qt::Key_Home);
        // Home goes back to System language, and the stored value returns to an empty string.
        QCOMPARE(PreferenceStore(s.wallet.dir.filePath("preferences.ini")).string(PrefKey::language), "");
    }

    // Dark, Light or System: shown at once on the screens that are open, kept for the next start;
    // System follows the desktop portal's colour scheme and its changes.
    void themeChoiceAppliesAtOnceAndIsKept()
    {
        // The System choice reads the portal over D-Bus, so without a session bus the test cannot
        // run.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        // The portal on a connection of its own, as another program on the bus.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
        QObject portal;
        auto *settings = new PortalSettings(&portal);
        // Starts the portal on light, so choosing System must switch the dark look to light.
        settings->scheme = 2;
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        SettingsWindow s;
        const auto stored = [&s] { return PreferenceStore(s.wallet.dir.filePath("preferences.ini")).string(PrefKey::theme); };
        QWidget *home = s.navigator().top();
        auto *sidebar = home->findChild<QWidget *>("sidebar");
        // Sampled while dark, so the home screen's repaint under settings can be checked after the
        // switch.
        const QColor darkSidebar = groundOf(sidebar);
        s.openSettings();
        auto *choice = s.find<QComboBox>("themeCombo");
        QCOMPARE(choice->accessibleName(), "Theme");
        QCOMPARE((QStringList{choice->itemText(0), choice->itemText(1), choice->itemText(2)}),
                 (QStringList{"Dark", "Light", "System"}));
        QCOMPARE(choice->currentText(), "Dark");
        QCOMPARE(Theme::look(), Theme::Look::dark);
        // The combo's grandparent is the settings section whose ground must match the panel colour
        // of the current look.
        auto *section = choice->parentWidget()->parentWidget();
        QCOMPARE(section->objectName(), "settingsSection");
        const QColor darkSection = groundOf(section);
        QCOMPARE(darkSection, Theme::color(Theme::Token::panel));

        choice->setFocus();
        // Down from Dark picks Light. It applies at once to the screens that are open, including
        // the home under settings, and to the application palette, and it is stored.
        QTest::keyClick(choice, Qt::Key_Down);
        QCOMPARE(choice->currentText(), "Light");
        QCOMPARE(Theme::look(), Theme::Look::light);
        QCOMPARE(stored(), "light");
        QCOMPARE(groundOf(section), Theme::color(Theme::Token::panel));
        QVERIFY(groundOf(section) != darkSection);
        QVERIFY(groundOf(sidebar) != darkSidebar); // the home under the settings too
        QCOMPARE(choice->palette().color(QPalette::Button), Theme::color(Theme::Token::field));
        QCOMPARE(qApp->palette().color(QPalette::Window), Theme::color(Theme::Token::window));

        // The next start opens in the light look, the choice shown.
        Theme::choose(Theme::Choice::dark);
        s.start();
        QCOMPARE(Theme::look(), Theme::Look::light);
        s.openSettings();
        choice = s.find<QComboBox>("themeCombo");
        QCOMPARE(choice->currentText(), "Light");

        // System: the desktop's light now, its dark after it changes.
        choice->setFocus();
        QTest::keyClick(choice, Qt::Key_Down);
        QCOMPARE(choice->currentText(), "System");
        QCOMPARE(stored(), "system");
        QTRY_COMPARE(Theme::look(), Theme::Look::light);
        // change emits SettingChanged across the bus; QTRY waits for the application to receive it
        // and repaint.
        settings->change(1);
        QTRY_COMPARE(Theme::look(), Theme::Look::dark);
        QTRY_COMPARE(groundOf(s.find("themeSection")->parentWidget()), darkSection);
        settings->change(2);
        QTRY_COMPARE(Theme::look(), Theme::Look::light);

        QTest::keyClick(choice, Qt::Key_Home);
        QCOMPARE(choice->currentText(), "Dark");
        QCOMPARE(stored(), "dark");
        QCOMPARE(Theme::look(), Theme::Look::dark);
        // Frees the name and the path on the bus for later tests in the same session.
        bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    }

    // A proxy choice applies to the next request at once and is kept for the next start; the
    // SOCKS password goes to the keyring, never to the preferences file or the output.
    void proxyChoiceIsAppliedAndKept_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("address"); // what the client then uses; empty: no proxy
        QTest::newRow("tor") << "Tor (port 9050)" << "127.0.0.1:9050";
        QTest::newRow("tor browser") << "Tor Browser (port 9150)" << "127.0.0.1:9150";
        QTest::newRow("socks5 with a password") << "SOCKS5 proxy" << "proxy.example:1080";
        QTest::newRow("back to none") << "No proxy" << "";
    }
    void proxyChoiceIsAppliedAndKept()
    {
        QFETCH(QString, choice);
        QFETCH(QString, address);
        SettingsWindow s;
        // The client starts with a proxy already set, so the No proxy row shows that clearing
        // takes effect.
        s.wallet.http.setProxy({QStringLiteral("127.0.0.1"), 9050, {}, {}});
        s.openSettings();
        auto *box = s.find<QComboBox>("proxyChoice");
        QVERIFY(box->isEnabled());
        const int index = box->findText(choice);
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which QComboBox emits only on user interaction,
        // so it is emitted here to run the screen's handler.
        emit box->activated(index);
        const bool socks = choice == "SOCKS5 proxy";
        QCOMPARE(s.find("proxyHostField")->isVisible(), socks);
        if (socks) {
            s.type("proxyHostField", "proxy.example");
            s.type("proxyPortField", "1080");
            s.type("proxyUserField", "me");
            s.type("proxyPasswordField", kProxyPassword);
            // Host, port, user and password apply together only through Apply, and the
            // confirmation names host:port.
            s.click("proxyApplyButton");
            QTRY_COMPARE(s.messages().currentText(), "Requests now go through proxy.example:1080.");
            QCOMPARE(s.wallet.http.proxy().password, kProxyPassword);
            QCOMPARE(runTask(s.keyring.read(PrefKey::proxyPassword)), kProxyPassword);
            // The password field is emptied after apply, so the secret stays only in the client
            // and the keyring.
            QVERIFY(s.find<QLineEdit>("proxyPasswordField")->text().isEmpty());
        }
        // The expected address, or an empty string when the client has no proxy.
        QCOMPARE(s.wallet.http.proxy().isSet() ? s.wallet.http.proxy().address() : QString(), address);

        // The next start takes it up, password included, before any request.
        s.wallet.http.setProxy({});
        s.wallet.preferences.sync();
        s.start();
        if (socks)
            QTRY_COMPARE(s.wallet.http.proxy().password, kProxyPassword);
        QCOMPARE(s.wallet.http.proxy().isSet() ? s.wallet.http.proxy().address() : QString(), address);
        s.openSettings();
        QCOMPARE(s.find<QComboBox>("proxyChoice")->currentText(), choice);
        QFile stored(s.wallet.dir.filePath("preferences.ini"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // Checks the raw bytes of the file, including keys the store would not read back.
        QVERIFY(!stored.readAll().contains(kProxyPassword.toUtf8()));
        // Removes the keyring entry, so it cannot carry into the next row.
        runTask(s.keyring.remove(PrefKey::proxyPassword));
    }

    // ORVAN_PROXY outranks the stored choice, and the control says so without showing it.
    void environmentOverridesProxy()
    {
        ScopedEnv env;
        env.set("ORVAN_PROXY", "socks5h://127.0.0.1:9150");
        SettingsWindow s(true, Settings::fromEnvironment());
        // A stored choice that the environment's proxy must outrank: the client has to use port
        // 9150 from the variable.
        ProxyChoice{ProxyChoice::Kind::tor, {}, ProxyChoice::kTorPort, {}}.store(s.wallet.preferences);
        s.start();
        QCOMPARE(s.wallet.http.proxy().address(), "127.0.0.1:9150");
        s.openSettings();
        QVERIFY(!s.find<QComboBox>("proxyChoice")->isEnabled());
        QVERIFY(s.find("proxyNote")->isVisible());
    }

    // Every secret the wallet knows is in place: the account's key and words in the real
    // keyring (shown once on this screen), the local password, a SOCKS5 proxy with a user and
    // a password, a node URL with a user and a password; the recent lines name the address.
    // The report, copied or saved, holds none of them and the address only shortened; the
    // file is its owner's alone, also when it replaces a wider one.
    void diagnosticsHoldNoSecret()
    {
        // Six characters, 52 fours and six characters, 64 in all. The report may show only
        // "c0ffee…beef42", and the 52-character middle is listed as a secret on its own.
        const QString address = QStringLiteral("c0ffee") + QString(52, u'4') + QStringLiteral("beef42");
        const QString shortAddress = QString::fromUtf8("c0ffee…beef42");
        const QString proxyUser = QStringLiteral("proxy-user-name");
        SettingsWindow s;
        s.node.get("/nodes", 200, R"({"nodes":[]})");
        const QString nodeWithCredentials =
            QString(s.node.url()).replace(QStringLiteral("://"), QStringLiteral("://node-user:node-pass@"));
        s.wallet.preferences.setString(PrefKey::publicKey, address);
        s.wallet.preferences.setStringList(PrefKey::chosenNodes, {nodeWithCredentials});
        s.start();
        WalletService &service = s.app->registry().get<WalletService>();
        // Waits for the node's answer, so the report has an outcome line for it.
        QTRY_COMPARE(service.nodeOutcome(nodeWithCredentials).kind, NodeOutcome::Kind::answered);
        // The full address goes out once through diag and once through qWarning, so shortening is
        // checked on both paths into the report.
        diag(QStringLiteral("Reading the chain of ") + address);
        qWarning("Node answered for %s", qPrintable(address));

        s.openSettings();
        // Shows the phrase once, so the words have passed through this screen before the report is
        // made.
        s.click("showPhraseButton");
        s.type("phrasePasswordField", kPassword);
        s.click("phraseShowButton");
        QTRY_COMPARE(s.shownWords().size(), 24);
        auto *box = s.find<QComboBox>("proxyChoice");
        const int socks = box->findText("SOCKS5 proxy");
        box->setCurrentIndex(socks);
        emit box->activated(socks);
        s.type("proxyHostField", "proxy.example");
        s.type("proxyPortField", "1080");
        s.type("proxyUserField", proxyUser);
        s.type("proxyPasswordField", kProxyPassword);
        s.click("proxyApplyButton");
        QTRY_COMPARE(s.messages().currentText(), "Requests now go through proxy.example:1080.");
        s.messages().withdraw(s.messages().currentText());

        QGuiApplication::clipboard()->clear();
        s.click("copyDiagnosticsButton");
        const QString copied = QGuiApplication::clipboard()->text();
        // Unlike the phrase, the diagnostics copy carries no secret hint.
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat("x-kde-passwordManagerHint"));
        QCOMPARE(s.messages().currentText(), "Diagnostics copied. Nothing secret is in them; addresses are shortened.");
        s.messages().withdraw(s.messages().currentText());

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("report.txt"));
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("older report");
        stale.close();
        // A stale report with owner read-write and group and other read; the save must replace it
        // and narrow it to 0600.
        QVERIFY(stale.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                     QFileDevice::ReadOther));
        // Replaces the file dialog. The picker returns the prepared path when the suggested name
        // ends in .txt and an empty string otherwise.
        s.navigator().top()->findChild<DiagnosticsButtons *>()->setPathPicker(
            [&](QWidget *, const QString &suggested) {
                return suggested.endsWith(QStringLiteral(".txt")) ? path : QString();
            });
        s.click("saveDiagnosticsButton");
        QCOMPARE(s.messages().currentText(), "Diagnostics saved to " + QDir::toNativeSeparators(path));
        QCOMPARE(modeOf(path), 0600);
        QFile savedFile(path);
        QVERIFY(savedFile.open(QIODevice::ReadOnly));
        const QString saved = QString::fromUtf8(savedFile.readAll());

        // The stored password record, and its last 24 characters, must stay out of the report too.
        const QString record = s.wallet.preferences.string(PrefKey::password).value_or(QString());
        QVERIFY(!record.isEmpty());
        QStringList secrets{WalletFixture::kPrivateKey, WalletFixture::kPrivateKey.mid(6, 52), kPassword, record, record.right(24),
                            kProxyPassword, proxyUser, QStringLiteral("node-user"), QStringLiteral("node-pass"),
                            address, address.mid(6, 52)};
        for (qsizetype i = 0; i + 3 <= kWords.size(); ++i)
            secrets << kWords.mid(i, 3).join(u' ');
        // The copied and the saved report pass the same checks.
        for (const QString &report : {copied, saved}) {
            QVERIFY(report.startsWith(QStringLiteral("Orvan Wallet diagnostics\nVersion: ")));
            for (const QString &secret : secrets)
                QVERIFY2(!report.contains(secret, Qt::CaseInsensitive), "a secret reached the diagnostics");
            QVERIFY(report.contains(QStringLiteral("account address: ") + shortAddress + u'\n'));
            QVERIFY(report.contains(QStringLiteral("Reading the chain of ") + shortAddress + u'\n'));
            QVERIFY(report.contains(QStringLiteral("Qt warning: Node answered for ") + shortAddress + u'\n'));
            // The password, the proxy user and the node URL show only as "set" or without
            // credentials, never as values.
            QVERIFY(report.contains(QStringLiteral("local password: set\n")));
            QVERIFY(report.contains(QStringLiteral("proxy: SOCKS5\nproxy host: proxy.example\nproxy port: 1080\n"
                                                   "proxy user: set\n")));
            QVERIFY(report.contains(s.node.url() + QStringLiteral(" (chosen): answered 200")));
        }
        runTask(s.keyring.remove(PrefKey::proxyPassword));
    }

private:
    // Created in init and destroyed in cleanup, so each test has its own capture.
    std::unique_ptr<DiagCapture> m_diag;
};

// QTEST_MAIN creates the application object and runs each private slot in turn, calling init and
// cleanup around each one; the moc include provides the Q_OBJECT code of both classes in this
// file.
QTEST_MAIN(SettingsScreenTest)
#include "tst_settingsscreen.moc"

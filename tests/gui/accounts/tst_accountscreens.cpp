#include "accounts/CreateWalletCubit.h"
#include "accounts/PasskeyCubit.h"
#include "gui/accounts/CreateWalletScreen.h"
#include "gui/accounts/LoadWalletScreen.h"
#include "gui/app/Application.h"
#include "gui/app/MyApp.h"
#include "gui/app/Navigator.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/SecretClipboard.h"
#include "services/KeyFile.h"
#include "support/DiagCapture.h"
#include "support/FakeServer.h"
#include "support/FindNamed.h"
#include "support/Standins.h"
#include "support/WalletFixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QCompleter>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// A recovery phrase whose checksum holds and that repeats no word, made for these tests only. Its
// words are plain English: the secret checks look for runs of three, never for one word.
const QStringList kWords = QStringLiteral("cement limb spice pencil shoe rice wage bar pact ethics copper noble fun "
                                          "invest submit canoe blame badge evoke make tortoise rate sadness expect")
                               .split(u' ');
const QString kPassword = QStringLiteral("horse-battery-77");
const QString kNewKey = QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9");
const QString kRestoredKey = QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0");

const QString kProcessFailed = QStringLiteral("Failed to process. Please try again.");
const QString kInvalidPaste = QStringLiteral("Invalid recovery phrase. Please check and try again.");
const QString kClearedPaste = QStringLiteral("The clipboard no longer holds the phrase (it is cleared after 60 seconds).");
const QString kWrongCount = QStringLiteral("Recovery phrase must contain exactly 24 words.");
const QString kNotAPhrase = QStringLiteral("These words are not a valid recovery phrase. Check their order and spelling.");
const QString kNotAWord = QStringLiteral("not a recovery word");

std::string jsonArray(const QStringList &words)
{
    std::string out = "[";
    for (const QString &word : words)
        out += (out.size() > 1 ? ",\"" : "\"") + word.toStdString() + "\"";
    return out + "]";
}

// The application over fake services, in a working folder of its own that holds server/app.py
// as the source tree does (so the key file is written under it; else, as installed, in the data
// folder), with a stand-in for the main menu beneath the screen under test.
struct Accounts {
    explicit Accounts(bool sourceTree = true)
    {
        QDir(work.path()).mkdir(QStringLiteral("server"));
        if (sourceTree)
            QFile(work.filePath(QStringLiteral("server/app.py"))).open(QIODevice::WriteOnly);
        QDir::setCurrent(work.path());
        env.set("XDG_DATA_HOME", QFile::encodeName(data.path()));
        // As at start-up.
        wallet.settings.accountsFile = KeyFile::preparedDefaultPath();
        node.get("/nodes", 404, "");
        node.get("/chain", 200, chain({}));
        keyService.get("/create_account", 200,
                       R"({"privateKey":")" + kNewKey.toStdString() + R"(","public_address":"new-address"})");
        phrase.post("/private_key_to_mnemonic", 200, R"({"mnemonic":)" + jsonArray(kWords) + "}");
        phrase.reply("POST", "/mnemonic_to_private_key",
                     {200, R"({"private_key":")" + kRestoredKey.toStdString() + R"(","public_key":"restored-address"})",
                      300ms});
        wallet.settings.defaultNodeUrls = {node.url()};
        wallet.settings.keyServiceUrl = keyService.url();
        wallet.settings.phraseServiceUrl = phrase.url();
        runTask(wallet.credentials.remove(PrefKey::privateKey)); // no earlier account's key
        app = std::make_unique<Application>(AppContext{wallet.preferences, wallet.credentials, wallet.http, wallet.settings});
        app->window().resize(1100, 800);
        app->window().show();
        navigator().pushReplacement(new QWidget); // stands for the main menu
    }
    ~Accounts()
    {
        app.reset();
        QDir::setCurrent(previousFolder);
    }

    template<class Screen>
    Screen *open()
    {
        Screen *screen;
        // The wizard's progress message keeps no minimum time here, so steps do not wait for it.
        if constexpr (std::is_same_v<Screen, CreateWalletScreen>)
            screen = new Screen(app->window().context(), 0ms);
        else
            screen = new Screen(app->window().context());
        navigator().push(screen);
        return screen;
    }
    Navigator &navigator() { return app->window().navigator(); }
    MessageBar &messages() { return app->window().messages(); }
    QString topClass() { return navigator().top()->metaObject()->className(); }
    template<class T = QWidget>
    T *find(const QString &name) { return findNamed<T>(navigator().top(), name); }
    // For waiting on a label that may not exist yet.
    QString labelText(const QString &name)
    {
        const auto *label = navigator().top()->findChild<QLabel *>(name);
        return label ? label->text() : QString();
    }
    QLineEdit *word(int position) { return find<QLineEdit>(QStringLiteral("wordField%1").arg(position)); }
    void click(const QString &name) { find<QAbstractButton>(name)->click(); }
    int page() { return find<QStackedWidget>("wizardPages")->currentIndex(); }
    QByteArray preferenceFile()
    {
        wallet.preferences.sync();
        QFile file(wallet.dir.filePath(QStringLiteral("preferences.ini")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray keyFile()
    {
        QFile file(work.filePath(QStringLiteral("server/accounts.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir work, data;
    ScopedEnv env;
    QString previousFolder = QDir::currentPath();
    FakeServer node, keyService, phrase;
    WalletFixture wallet;
    std::unique_ptr<Application> app;
};

// Page 1 done: the password stored, the phrase page on screen.
void passPasswordPage(Accounts &accounts)
{
    QTest::keyClicks(accounts.find<QLineEdit>("passwordField"), kPassword);
    accounts.find<QCheckBox>("acknowledgeBox")->setChecked(true);
    accounts.click("createWalletButton");
    QTRY_COMPARE(accounts.page(), 1);
}

// Pages 1 and 2 done: a phrase generated, the verify page on screen.
void reachVerifyPage(Accounts &accounts)
{
    passPasswordPage(accounts);
    accounts.click("generateButton");
    QTRY_VERIFY(!accounts.labelText("phraseWord24").isEmpty());
    accounts.click("submitButton");
    QCOMPARE(accounts.page(), 2);
}

void verifyNoSecretIn(const QString &where, const QString &text, const QStringList &secrets)
{
    for (const QString &secret : secrets)
        if (text.contains(secret, Qt::CaseInsensitive))
            QFAIL(qPrintable(where + QStringLiteral(" holds a secret")));
}

// Runs of three phrase words, written out with spaces or as JSON.
QStringList runsOfThree(const QStringList &words)
{
    QStringList runs;
    for (qsizetype i = 0; i + 3 <= words.size(); ++i) {
        const QStringList run = words.mid(i, 3);
        runs << run.join(u' ') << run.join(QStringLiteral("\",\""));
    }
    return runs;
}

// Where a keyboard's keys go: an open popup, else the focused widget.
QWidget *keyboard()
{
    QWidget *popup = QApplication::activePopupWidget();
    return popup ? popup : QApplication::focusWidget();
}

// Key by key, each key where the keyboard sends it.
void type(const QString &text)
{
    for (const QChar key : text)
        QTest::keyClick(keyboard(), key.toLatin1());
}

// What a screen reader reads as the field's description (without one of its own, the hint).
QString describedAs(QWidget *field)
{
    return QAccessible::queryAccessibleInterface(field)->text(QAccessible::Description);
}

// Calls back each time `widget` paints.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget *widget, std::function<void()> painted) : m_painted(std::move(painted))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted();
        return false;
    }

private:
    std::function<void()> m_painted;
};

QStringList fieldTexts(Accounts &accounts)
{
    QStringList texts;
    for (int i = 1; i <= 24; ++i)
        texts.append(accounts.word(i)->text());
    return texts;
}
} // namespace

class AccountScreensTest : public QObject {
    Q_OBJECT

private slots:
    void passwordRule_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("7 characters, ticked") << "abcdefg" << true << false;
        QTest::newRow("8 characters, ticked") << "abcdefgh" << true << true;
        QTest::newRow("8 characters, not ticked") << "abcdefgh" << false << false;
        QTest::newRow("4 emoji are 8 code units") << QString::fromUtf8("😀😀😀😀") << true << true;
    }
    void passwordRule()
    {
        QFETCH(QString, password);
        QFETCH(bool, ticked);
        QFETCH(bool, enabled);
        Accounts accounts;
        accounts.open<CreateWalletScreen>();
        accounts.find<QLineEdit>("passwordField")->setText(password);
        accounts.find<QCheckBox>("acknowledgeBox")->setChecked(ticked);
        auto *create = accounts.find<QAbstractButton>("createWalletButton");
        QCOMPARE(create->isEnabled(), enabled);
        accounts.find<QCheckBox>("acknowledgeBox")->setChecked(false);
        QVERIFY(!create->isEnabled());
    }

    // The four pages against the fake services, and no secret in the diagnostics or the
    // preference file.
    void wizardCreatesWallet()
    {
        Accounts accounts;
        DiagCapture diagnostics;
        accounts.open<CreateWalletScreen>();
        passPasswordPage(accounts);
        QVERIFY(accounts.find<QLineEdit>("passwordField")->text().isEmpty());

        QVERIFY(accounts.find<QWidget>("generateButton")->isVisible());
        accounts.click("generateButton");
        QTRY_VERIFY(accounts.labelText("phraseWord24") == "24. " + kWords[23]);
        QVERIFY(accounts.find<QLabel>("phraseWord1")->text() == "1. " + kWords[0]);
        accounts.click("copyButton");
        QVERIFY(QGuiApplication::clipboard()->text() == kWords.join(' '));
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data("x-kde-passwordManagerHint"), "secret");
        QCOMPARE(accounts.messages().currentText(), "Recovery phrase copied to clipboard");
        // How long the words stay is the button's to tell.
        auto *copy = accounts.find<QAbstractButton>("copyButton");
        QCOMPARE(copy->toolTip(), "The copied phrase is cleared from the clipboard after 60 seconds.");
        QCOMPARE(copy->accessibleDescription(), copy->toolTip());
        accounts.click("submitButton");
        QCOMPARE(accounts.page(), 2);

        for (int i = 0; i < 24; ++i)
            QTest::keyClicks(accounts.word(i + 1), kWords[i]);
        accounts.click("verifyButton");
        QTRY_COMPARE(accounts.page(), 3);

        accounts.click("goToWalletButton");
        QTRY_COMPARE(accounts.topClass(), "WalletScreen");
        QCOMPARE(accounts.navigator().depth(), 2);
        // The work is done: no progress message shows or waits over the wallet.
        for (QString text = accounts.messages().currentText(); !text.isEmpty(); text = accounts.messages().currentText()) {
            QVERIFY(text != "Processing...");
            accounts.messages().withdraw(text);
        }

        // The keys that came with the phrase stay the account's keys.
        QCOMPARE(accounts.keyService.count("GET", "/create_account"), 1);
        QCOMPARE(accounts.wallet.preferences.boolean(PrefKey::accountCreated), true);
        QCOMPARE(accounts.wallet.preferences.string(PrefKey::publicKey), "new-address");
        QCOMPARE(runTask(accounts.wallet.credentials.read(PrefKey::privateKey)), kNewKey);
        QVERIFY(runTask(accounts.wallet.credentials.readList(PrefKey::passkey)) == kWords);
        QCOMPARE(accounts.keyFile(), R"([{"publicKey":"new-address","privateKey":")" + kNewKey.toUtf8() + R"("}])");

        const QStringList secrets = runsOfThree(kWords) << kPassword << kNewKey;
        verifyNoSecretIn("the diagnostic output", diagnostics.lines().join('\n'), secrets);
        verifyNoSecretIn("the preference file", QString::fromUtf8(accounts.preferenceFile()), secrets);
    }

    // The words are the phrase service's: a service with words of its own is written down and
    // typed back like any other. The marks still point at words not on the built-in list.
    void phraseOfAnotherWordListVerifies()
    {
        const QStringList madeUp = QStringLiteral("zorvak quimble flarn trezzo vindle blorpt skarn mivvy drouf plenk "
                                                  "wuzzle kreeb snorf glimp yorrik fenwaz grubble hozzit jaxom lurvy "
                                                  "nimbrel oxtap prazzle quonk").split(u' ');
        Accounts accounts;
        accounts.phrase.post("/private_key_to_mnemonic", 200, R"({"mnemonic":)" + jsonArray(madeUp) + "}");
        accounts.open<CreateWalletScreen>();
        QVERIFY(QTest::qWaitForWindowActive(&accounts.app->window()));
        reachVerifyPage(accounts);
        QCOMPARE(accounts.labelText("phraseWord24"), "24. " + madeUp[23]);

        accounts.word(1)->setFocus();
        for (int i = 0; i < 24; ++i) {
            QTest::keyClicks(accounts.word(i + 1), madeUp[i]);
            QTest::keyClick(accounts.word(i + 1), Qt::Key_Space);
        }
        QVERIFY(fieldTexts(accounts) == madeUp);
        QCOMPARE(describedAs(accounts.word(1)), kNotAWord);
        accounts.click("verifyButton");
        QTRY_COMPARE(accounts.page(), 3);
    }

    // "Processing..." stays up long enough to be seen when the step ends at once, and is gone
    // before the next page or screen shows.
    void processingIsSeenOnTheFirstAndLastPage()
    {
        Accounts accounts;
        MessageBar &bar = accounts.messages();
        QStringList painted;
        PaintWatch watch(&bar, [&] { painted.append(bar.currentText()); });
        QStringList whenMoved; // the bar's text as the wizard moves on
        auto *wizard = new CreateWalletScreen(accounts.app->window().context());
        accounts.navigator().push(wizard);
        connect(accounts.find<QStackedWidget>("wizardPages"), &QStackedWidget::currentChanged, wizard,
                [&] { whenMoved.append(bar.currentText()); });
        connect(&accounts.navigator(), &Navigator::topChanged, wizard, [&] { whenMoved.append(bar.currentText()); });

        passPasswordPage(accounts);
        QVERIFY(painted.contains("Processing..."));
        accounts.click("generateButton");
        QTRY_VERIFY(!accounts.labelText("phraseWord24").isEmpty());
        accounts.click("submitButton");
        for (int i = 0; i < 24; ++i)
            QTest::keyClicks(accounts.word(i + 1), kWords[i]);
        accounts.click("verifyButton");
        QTRY_COMPARE(accounts.page(), 3);

        painted.clear();
        accounts.click("goToWalletButton");
        QTRY_COMPARE(accounts.topClass(), "WalletScreen");
        QVERIFY(painted.contains("Processing..."));
        QCOMPARE(whenMoved.size(), 4); // three pages on, then the wallet
        QVERIFY2(!whenMoved.contains("Processing..."), qPrintable(whenMoved.join(" | ")));
        for (QString text = bar.currentText(); !text.isEmpty(); text = bar.currentText()) {
            QVERIFY(text != "Processing...");
            bar.withdraw(text);
        }
    }

    // Keys typed as the wizard opens go into its password field.
    void passwordFieldTakesTheFirstKeys()
    {
        Accounts accounts;
        QVERIFY(QTest::qWaitForWindowActive(&accounts.app->window()));
        accounts.open<CreateWalletScreen>();
        type(kPassword);
        QCOMPARE(accounts.find<QLineEdit>("passwordField")->text(), kPassword);
    }

    // The accounts file is decided once, at start-up, and the node is told that same path: a
    // server/app.py turning up in the working folder later moves nothing, so the node still
    // reads the account it should mine for.
    void accountsFileDecidedOnceAtStart()
    {
        Accounts accounts(false);
        const QString decided = accounts.wallet.settings.accountsFile;
        QVERIFY2(decided.startsWith(accounts.data.path() + u'/'), qPrintable(decided));
        QFile(accounts.work.filePath(QStringLiteral("server/app.py"))).open(QIODevice::WriteOnly);

        accounts.open<CreateWalletScreen>();
        passPasswordPage(accounts);
        accounts.click("generateButton");
        QTRY_VERIFY(!accounts.labelText("phraseWord24").isEmpty());
        QVERIFY2(readText(decided) == R"([{"publicKey":"new-address","privateKey":")" + kNewKey + R"("}])",
                 "the account is not in the accounts file decided at start"); // not printed: it holds the key
        QVERIFY(!QFile::exists(accounts.work.filePath(QStringLiteral("server/accounts.json"))));
    }

    void lastStepFailure()
    {
        Accounts accounts;
        accounts.open<CreateWalletScreen>();
        reachVerifyPage(accounts);
        for (int i = 0; i < 24; ++i)
            QTest::keyClicks(accounts.word(i + 1), kWords[i]);
        accounts.click("verifyButton");
        QTRY_COMPARE(accounts.page(), 3);

        // The preference file cannot be written: both failure messages, in this order.
        QTRY_COMPARE_WITH_TIMEOUT(accounts.messages().pending(), 0, 30000);
        const QString preferences = accounts.wallet.dir.filePath(QStringLiteral("preferences.ini"));
        QVERIFY(QFile::remove(preferences) && QDir().mkdir(preferences));
        accounts.click("goToWalletButton");
        QTRY_COMPARE_WITH_TIMEOUT(accounts.messages().currentText(), kProcessFailed, 10000);
        QCOMPARE(accounts.messages().currentKind(), MessageBar::Kind::error);
        QTRY_COMPARE_WITH_TIMEOUT(accounts.messages().currentText(), "Failed to create wallet. Please try again.", 10000);
        QCOMPARE(accounts.topClass(), "CreateWalletScreen");

        // The button tries again.
        auto *go = accounts.find<QAbstractButton>("goToWalletButton");
        QVERIFY(go->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(accounts.messages().currentText(), QString(), 15000);
        go->click();
        QTRY_COMPARE_WITH_TIMEOUT(accounts.messages().currentText(), kProcessFailed, 10000);
    }

    void pasteOnVerifyPage_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("filled");
        QStringList doubled = kWords;
        doubled[5] += ' ';
        QTest::newRow("line breaks") << kWords.join('\n') << false;
        QTest::newRow("two spaces make 25 parts") << doubled.join(' ') << false;
        QTest::newRow("trailing line break") << kWords.join(' ') + '\n' << true;
        QTest::newRow("the copied phrase cleared since") << QString() << false;
    }
    void pasteOnVerifyPage()
    {
        QFETCH(QString, clipboard);
        QFETCH(bool, filled);
        Accounts accounts;
        accounts.open<CreateWalletScreen>();
        reachVerifyPage(accounts);
        if (clipboard.isNull()) { // what the wallet copied went after its time, or with a lock
            copySecret(kWords.join(' '));
            clearCopiedSecret();
        } else {
            QGuiApplication::clipboard()->setText(clipboard);
        }
        accounts.click("pasteButton");

        if (!filled) {
            QTRY_COMPARE_WITH_TIMEOUT(accounts.messages().currentText(), clipboard.isNull() ? kClearedPaste : kInvalidPaste,
                                      15000);
            QCOMPARE(fieldTexts(accounts), QStringList(24, QString()));
            return;
        }
        // Filled word by word; the last one keeps the line break, and VERIFY trims what it reads.
        QTRY_VERIFY_WITH_TIMEOUT(accounts.word(24)->text() == kWords[23] + '\n', 20000);
        QVERIFY(fieldTexts(accounts).mid(0, 23) == kWords.mid(0, 23));
        accounts.click("verifyButton");
        QTRY_COMPARE(accounts.page(), 3);
    }

    // The phrase typed back as a person types it: key by key into whichever field has the focus,
    // each word ended by a key. A word set by a screen reader or committed whole by an input
    // method counts like a typed one.
    void typedPhraseVerifies_data()
    {
        QTest::addColumn<bool>("loading"); // the load screen, else the wizard's verify page
        QTest::addColumn<QKeyCombination>("end");
        QTest::addColumn<QString>("twist");
        QTest::newRow("wizard, Space") << false << QKeyCombination(Qt::Key_Space) << "";
        QTest::newRow("wizard, Tab") << false << QKeyCombination(Qt::Key_Tab) << "";
        QTest::newRow("wizard, Enter, a screen reader sets word 7") << false << QKeyCombination(Qt::Key_Return)
                                                                     << "screen reader";
        QTest::newRow("wizard, input method commits word 3") << false << QKeyCombination(Qt::Key_Space) << "input method";
        QTest::newRow("wizard, word 9 not a list word") << false << QKeyCombination(Qt::Key_Space) << "wrong";
        QTest::newRow("wizard, word 24 another valid last word") << false << QKeyCombination(Qt::Key_Space) << "other";
        QTest::newRow("load, Space") << true << QKeyCombination(Qt::Key_Space) << "";
        QTest::newRow("load, Enter, a screen reader sets word 7") << true << QKeyCombination(Qt::Key_Enter)
                                                                   << "screen reader";
    }
    void typedPhraseVerifies()
    {
        QFETCH(bool, loading);
        QFETCH(QKeyCombination, end);
        QFETCH(QString, twist);
        Accounts accounts;
        if (loading)
            accounts.open<LoadWalletScreen>();
        else
            accounts.open<CreateWalletScreen>();
        QVERIFY(QTest::qWaitForWindowActive(&accounts.app->window()));
        if (!loading)
            reachVerifyPage(accounts);

        QStringList words = kWords;
        if (twist == "wrong")
            words[8] = "wrongly";
        if (twist == "other")
            words[23] = "kitten"; // the checksum still holds: only the comparison with the stored phrase fails
        accounts.word(1)->setFocus();
        for (int i = 0; i < 24; ++i) {
            QWidget *field = QApplication::focusWidget();
            QCOMPARE(field, accounts.word(i + 1));
            if (twist == "input method" && i == 2) {
                QInputMethodEvent commit;
                commit.setCommitString(words[i]);
                QApplication::sendEvent(field, &commit);
                continue; // a whole word moves on by itself
            }
            if (twist == "screen reader" && i == 6)
                QAccessible::queryAccessibleInterface(field)->setText(QAccessible::Value, words[i]);
            else
                QTest::keyClicks(field, words[i]);
            if (i < 23)
                QTest::keyClick(field, end.key(), end.keyboardModifiers());
        }
        QVERIFY(fieldTexts(accounts) == words);

        if (loading) {
            accounts.click("loadButton");
            QTRY_COMPARE(accounts.topClass(), "WalletScreen");
            QVERIFY(accounts.phrase.requests().front().body == R"({"mnemonic":)" + jsonArray(kWords) + "}");
        } else if (twist == "wrong") {
            // The mark helps; the comparison with the stored phrase decides.
            QCOMPARE(describedAs(accounts.word(9)), kNotAWord);
            accounts.click("verifyButton");
            QTRY_COMPARE_WITH_TIMEOUT(accounts.messages().currentText(), kProcessFailed, 15000);
            QCOMPARE(accounts.messages().currentKind(), MessageBar::Kind::error);
            QCOMPARE(accounts.page(), 2);
        } else if (twist == "other") {
            accounts.click("verifyButton");
            QTRY_COMPARE_WITH_TIMEOUT(accounts.messages().currentText(), kProcessFailed, 15000);
            QCOMPARE(accounts.page(), 2);
        } else {
            accounts.click("verifyButton");
            QTRY_COMPARE(accounts.page(), 3);
        }
    }

    void wordsSpreadAndSpacesStayOut()
    {
        Accounts accounts;
        accounts.open<LoadWalletScreen>();
        QVERIFY(QTest::qWaitForWindowActive(&accounts.app->window()));
        accounts.word(5)->setFocus();
        QTest::keyClick(accounts.word(5), Qt::Key_Space); // an empty field stays put
        QCOMPARE(QApplication::focusWidget(), accounts.word(5));
        QTest::keyClicks(accounts.word(5), "  w ");
        QCOMPARE(accounts.word(5)->text(), "w");
        QCOMPARE(QApplication::focusWidget(), accounts.word(6));

        // Several words pasted into one field fill it and the fields after it.
        QGuiApplication::clipboard()->setText(" alpha beta\tgamma ");
        accounts.word(22)->setFocus();
        QTest::keySequence(accounts.word(22), QKeySequence::Paste);
        QCOMPARE(fieldTexts(accounts).mid(20), (QStringList{"", "alpha", "beta", "gamma"}));
        QCOMPARE(QApplication::focusWidget(), accounts.word(24));
    }

    // Each word typed as its first four letters, which no two list words share, in the case the
    // key gives; the popup offers the word and the key takes it and moves on.
    void completionTakesTheWord_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<int>("key");
        QTest::newRow("load, Tab") << true << int(Qt::Key_Tab);
        QTest::newRow("load, Enter") << true << int(Qt::Key_Return);
        QTest::newRow("wizard, Tab") << false << int(Qt::Key_Tab);
    }
    void completionTakesTheWord()
    {
        QFETCH(bool, loading);
        QFETCH(int, key);
        Accounts accounts;
        if (loading)
            accounts.open<LoadWalletScreen>();
        else
            accounts.open<CreateWalletScreen>();
        QVERIFY(QTest::qWaitForWindowActive(&accounts.app->window()));
        if (!loading)
            reachVerifyPage(accounts);

        accounts.word(1)->setFocus();
        for (int i = 0; i < 24; ++i) {
            QLineEdit *field = accounts.word(i + 1);
            QCOMPARE(QApplication::focusWidget(), field);
            const QString prefix = kWords[i].left(4);
            type(i % 2 ? prefix.toUpper() : prefix);
            const QAbstractItemView *popup = field->completer()->popup();
            QVERIFY(popup->isVisible());
            QVERIFY2(popup->model()->index(0, 0).data().toString() == kWords[i], "the first suggestion is not the word");
            QTest::keyClick(keyboard(), Qt::Key(key));
            QVERIFY(!popup->isVisible());
            QVERIFY(describedAs(field) != kNotAWord);
        }
        QVERIFY2(fieldTexts(accounts) == kWords, "the fields do not hold the phrase");

        if (loading) {
            accounts.click("loadButton");
            QTRY_COMPARE(accounts.topClass(), "WalletScreen");
            QVERIFY(accounts.phrase.requests().front().body == R"({"mnemonic":)" + jsonArray(kWords) + "}");
        } else {
            accounts.click("verifyButton");
            QTRY_COMPARE(accounts.page(), 3);
        }
    }

    // Typed fast, keys sent while a word's suggestions showed can reach that popup's window after
    // Space closed it (the window system routes them): they belong to the field typed in now.
    void lateKeysFollowTheFocus()
    {
        Accounts accounts;
        accounts.open<LoadWalletScreen>();
        QVERIFY(QTest::qWaitForWindowActive(&accounts.app->window()));
        accounts.word(1)->setFocus();
        type(kWords[0].left(4));
        QAbstractItemView *popup = accounts.word(1)->completer()->popup();
        QVERIFY(popup->isVisible());
        QTest::keyClick(keyboard(), Qt::Key_Space);
        QVERIFY(!popup->isVisible());
        QCOMPARE(QApplication::focusWidget(), accounts.word(2));
        for (const QChar key : kWords[1])
            QTest::keyClick(popup, key.toLatin1());
        QTest::keyClick(popup, Qt::Key_Space);
        QVERIFY2(fieldTexts(accounts).mid(0, 3) == (QStringList{kWords[0].left(4), kWords[1], ""}),
                 "the late keys did not go to the second field");
        QCOMPARE(QApplication::focusWidget(), accounts.word(3));
    }

    // A finished word that is not a list word is marked until it is fixed; a word still being
    // typed is not, and neither is a list word.
    void notAWordIsMarked()
    {
        Accounts accounts;
        accounts.open<LoadWalletScreen>();
        QVERIFY(QTest::qWaitForWindowActive(&accounts.app->window()));
        QLineEdit *first = accounts.word(1);
        first->setFocus();
        type(kWords[0].left(3));
        QVERIFY(describedAs(first) != kNotAWord);
        type("x"); // no list word starts so, but the word is not finished
        QVERIFY(describedAs(first) != kNotAWord);
        QTest::keyClick(keyboard(), Qt::Key_Space);
        QCOMPARE(describedAs(first), kNotAWord);
        QVERIFY(first->property("notARecoveryWord").toBool()); // the style sheet's red underline
        QCOMPARE(QApplication::focusWidget(), accounts.word(2));

        type(kWords[1]);
        QTest::keyClick(keyboard(), Qt::Key_Space);
        QVERIFY(describedAs(accounts.word(2)) != kNotAWord);
        QCOMPARE(describedAs(first), kNotAWord); // leaving the field kept the mark

        // Fixed: the mark goes as soon as the field holds a list word.
        first->setFocus();
        first->selectAll();
        type(kWords[0]);
        QVERIFY(describedAs(first) != kNotAWord);
        QVERIFY(!first->property("notARecoveryWord").toBool());

        // Pasted words arrive finished; the load button's own checks keep the marks.
        QGuiApplication::clipboard()->setText(kWords[2] + " spicy");
        accounts.word(3)->setFocus();
        QTest::keySequence(keyboard(), QKeySequence::Paste);
        QVERIFY(describedAs(accounts.word(3)) != kNotAWord);
        QCOMPARE(describedAs(accounts.word(4)), kNotAWord);
        accounts.click("loadButton");
        QCOMPARE(accounts.messages().currentText(), "Please fill in all words");
        QCOMPARE(describedAs(accounts.word(4)), kNotAWord);
        QCOMPARE(describedAs(accounts.word(5)), "Required");
        QCOMPARE(accounts.phrase.count("POST", "/mnemonic_to_private_key"), 0);
    }

    void heldPhrase_data()
    {
        QTest::addColumn<bool>("stillStored");
        QTest::newRow("still stored: shown at once") << true;
        QTest::newRow("deleted since (logout)") << false;
    }
    void heldPhrase()
    {
        QFETCH(bool, stillStored);
        Accounts accounts;
        runTask(accounts.wallet.credentials.writeList(PrefKey::passkey, kWords));
        runTask(accounts.app->registry().get<PasskeyCubit>().readPasskey());
        if (!stillStored)
            runTask(accounts.wallet.credentials.remove(PrefKey::passkey));
        accounts.open<CreateWalletScreen>();
        passPasswordPage(accounts);
        auto *views = accounts.find<QStackedWidget>("phraseViews");
        if (stillStored) {
            QCOMPARE(views->currentWidget()->objectName(), "phraseView");
            QVERIFY(accounts.find<QLabel>("phraseWord3")->text() == "3. " + kWords[2]);
        } else {
            QTRY_VERIFY(accounts.find<QWidget>("generateButton")->isVisible());
        }
        QCOMPARE(accounts.keyService.count("GET", "/create_account"), 0);
    }

    void loadPaste_data()
    {
        QTest::addColumn<QVariant>("clipboard");
        QTest::addColumn<QString>("message");
        QStringList mixed;
        for (int i = 0; i < 24; ++i)
            mixed.append(i % 3 == 0 ? kWords[i].toUpper() : kWords[i]);
        QString spaced = "\n\n  ";
        const QStringList gaps = {" ", "\t", "\n", "  \r\n", " \t "};
        for (int i = 0; i < 24; ++i)
            spaced += mixed[i] + (i < 23 ? gaps[i % gaps.size()] : QString());
        spaced += "\n \n";
        QTest::newRow("mixed white space and case") << QVariant(spaced) << QString();
        QTest::newRow("23 words") << QVariant(kWords.mid(0, 23).join(' ')) << kWrongCount;
        QTest::newRow("25 words") << QVariant((kWords + QStringList{"zoo"}).join(' ')) << kWrongCount;
        QTest::newRow("empty text") << QVariant(QString("")) << kWrongCount;
        QTest::newRow("no text") << QVariant() << "No text found in clipboard.";
    }
    void loadPaste()
    {
        QFETCH(QVariant, clipboard);
        QFETCH(QString, message);
        Accounts accounts;
        accounts.open<LoadWalletScreen>();
        QTest::keyClicks(accounts.word(2), "typed");
        if (clipboard.isValid())
            QGuiApplication::clipboard()->setText(clipboard.toString());
        else
            QGuiApplication::clipboard()->clear();
        accounts.click("pasteButton");

        QCOMPARE(accounts.messages().currentText(), message);
        if (message.isEmpty()) {
            QVERIFY(fieldTexts(accounts) == kWords);
            QVERIFY(accounts.find<QLineEdit>("pasteField")->text() == kWords.join(' '));
        } else {
            QCOMPARE(accounts.messages().currentKind(), MessageBar::Kind::error);
            QCOMPARE(accounts.word(2)->text(), "typed");
            QCOMPARE(accounts.word(3)->text(), "");
        }
    }

    void loadChecks_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<int>>("required");
        QStringList gaps = kWords;
        gaps[2] = "";
        gaps[9] = "   ";
        gaps[20] = "";
        QTest::newRow("three empty, one of them spaces") << gaps << "Please fill in all words" << QList<int>{3, 10, 21};
        QStringList twice = kWords;
        twice[5] = kWords[0].toUpper();
        twice[17] = kWords[0] + ' ';
        QTest::newRow("same word in two forms") << twice << "Duplicate words detected in recovery phrase" << QList<int>{};
        QStringList swapped = kWords;
        swapped.swapItemsAt(3, 4);
        QTest::newRow("two words swapped") << swapped << kNotAPhrase << QList<int>{};
        QStringList misspelt = kWords;
        misspelt[11] = "nobel";
        QTest::newRow("a word not in the list") << misspelt << kNotAPhrase << QList<int>{};
    }
    void loadChecks()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, message);
        QFETCH(QList<int>, required);
        Accounts accounts;
        accounts.open<LoadWalletScreen>();
        for (int i = 0; i < 24; ++i)
            QTest::keyClicks(accounts.word(i + 1), typed[i]);
        accounts.click("loadButton");

        QCOMPARE(accounts.messages().currentText(), message);
        for (int position = 1; position <= 24; ++position) {
            auto *error = accounts.find<QLabel>(QStringLiteral("wordError%1").arg(position));
            QCOMPARE(error->isVisible() ? error->text() : QString(),
                     required.contains(position) ? "Required" : QString());
        }
        QVERIFY(accounts.find<QAbstractButton>("loadButton")->isEnabled());
        // Nothing was started, and no word left for the phrase service.
        QCOMPARE(accounts.app->registry().get<CreateWalletCubit>().state(), CreateWalletState::initial);
        QCOMPARE(accounts.phrase.count("POST", "/mnemonic_to_private_key"), 0);

        // Typing into a marked field removes its mark only.
        if (!required.isEmpty()) {
            QTest::keyClicks(accounts.word(required[1]), "x");
            QVERIFY(!accounts.find<QLabel>(QStringLiteral("wordError%1").arg(required[1]))->isVisible());
            QVERIFY(accounts.find<QLabel>(QStringLiteral("wordError%1").arg(required[0]))->isVisible());
            QVERIFY(accounts.find<QLabel>(QStringLiteral("wordError%1").arg(required[2]))->isVisible());
        }
    }

    void loadRestoresWallet()
    {
        Accounts accounts;
        DiagCapture diagnostics;
        accounts.open<LoadWalletScreen>();
        for (int i = 0; i < 24; ++i)
            QTest::keyClicks(accounts.word(i + 1), i % 2 ? kWords[i].toUpper() : kWords[i]);
        auto *load = accounts.find<QAbstractButton>("loadButton");
        load->click();
        QVERIFY(!load->isEnabled()); // busy while the phrase service answers
        QVERIFY(load->text().isEmpty());

        QTRY_COMPARE(accounts.topClass(), "WalletScreen");
        QCOMPARE(accounts.navigator().depth(), 2);
        // The message belongs to the window and stays over the wallet.
        QCOMPARE(accounts.messages().currentText(), "Wallet loaded successfully!");
        QCOMPARE(accounts.messages().currentKind(), MessageBar::Kind::success);

        QVERIFY(accounts.phrase.requests().front().body == R"({"mnemonic":)" + jsonArray(kWords) + "}");
        QVERIFY(runTask(accounts.wallet.credentials.readList(PrefKey::passkey)) == kWords);
        QCOMPARE(runTask(accounts.wallet.credentials.read(PrefKey::privateKey)), kRestoredKey);
        QCOMPARE(accounts.wallet.preferences.string(PrefKey::publicKey), "restored-address");
        QTRY_COMPARE(accounts.wallet.preferences.boolean(PrefKey::accountCreated), true);
        QVERIFY(!accounts.wallet.preferences.contains(PrefKey::password));

        const QStringList secrets = runsOfThree(kWords) << kRestoredKey;
        verifyNoSecretIn("the diagnostic output", diagnostics.lines().join('\n'), secrets);
        verifyNoSecretIn("the preference file", QString::fromUtf8(accounts.preferenceFile()), secrets);
    }

    // The keyring holds another account's key: both flows ask, and only Replace replaces it.
    void heldKeyQuestion_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::addColumn<QString>("answer");
        for (const bool restore : {false, true})
            for (const char *answer : {"replace", "cancel", "escape"})
                QTest::addRow("%s, %s", restore ? "restore" : "create", answer) << restore << QString::fromLatin1(answer);
    }
    void heldKeyQuestion()
    {
        QFETCH(bool, restore);
        QFETCH(QString, answer);
        const QString heldKey = QStringLiteral("9e8d7c6b5a4938271605f4e3d2c1b0a99e8d7c6b5a4938271605f4e3d2c1b0a9");
        const QStringList heldWords = QStringLiteral("vacuum vague valve vanish vapor vault viable vibrant vicious "
                                                     "village vintage violin virus vivid whale wheat wheel quote "
                                                     "vacant vast visa vital quiz quarter").split(u' ');
        Accounts accounts;
        DiagCapture diagnostics;
        accounts.phrase.replyToBody("POST", "/private_key_to_mnemonic", "{\"private_key\":\"" + heldKey.toStdString() + "\"}",
                                    {200, "{\"mnemonic\":" + jsonArray(heldWords) + "}"});
        accounts.phrase.replyToBody("POST", "/mnemonic_to_private_key", "{\"mnemonic\":" + jsonArray(heldWords) + "}",
                                    {200, "{\"private_key\":\"" + heldKey.toStdString() + "\",\"public_key\":\"1a2b3c4d5e6f7a8b9f\"}"});
        runTask(accounts.wallet.credentials.write(PrefKey::privateKey, heldKey));
        runTask(accounts.wallet.credentials.writeList(PrefKey::passkey, heldWords));
        const std::optional<QString> publicKey = accounts.wallet.preferences.string(PrefKey::publicKey);

        if (restore) {
            accounts.open<LoadWalletScreen>();
            for (int i = 0; i < 24; ++i)
                QTest::keyClicks(accounts.word(i + 1), kWords[i]);
            // The last word's suggestions close as a real click on the button closes them.
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            accounts.click("loadButton");
        } else {
            accounts.open<CreateWalletScreen>();
            passPasswordPage(accounts);
            accounts.click("generateButton");
        }
        QTRY_VERIFY(accounts.navigator().top()->findChild<QWidget *>("replaceKeyQuestion"));
        auto *question = accounts.find<QWidget>("replaceKeyQuestion");
        QVERIFY(question->isVisible());
        QCOMPARE(accounts.find<QLabel>("confirmText")->text(), "This computer holds the key of account 1a2b\u20269f. Replace it?");
        QVERIFY(accounts.find<QWidget>("confirmCancelButton")->hasFocus());
        if (restore) {
            // Keys typed meanwhile stay out of the words beneath, those a closed suggestion popup
            // hands on to its field included.
            type(QStringLiteral("xy"));
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window->objectName() == "wordSuggestions24")
                    QTest::keyClicks(window, QStringLiteral("xy"));
            for (int i = 0; i < 24; ++i)
                QCOMPARE(accounts.word(i + 1)->text(), kWords[i]);
        }
        // Nothing is stored while it asks.
        QCOMPARE(runTask(accounts.wallet.credentials.read(PrefKey::privateKey)), heldKey);

        if (answer == "replace")
            accounts.click("confirmButton");
        else if (answer == "cancel")
            accounts.click("confirmCancelButton");
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

        if (answer == "replace") {
            const QString newKey = restore ? kRestoredKey : kNewKey;
            QTRY_COMPARE(runTask(accounts.wallet.credentials.read(PrefKey::privateKey)), newKey);
            QVERIFY(runTask(accounts.wallet.credentials.readList(PrefKey::passkey)) == kWords);
            if (restore)
                QTRY_COMPARE(accounts.topClass(), "WalletScreen");
            else
                QTRY_COMPARE(accounts.labelText("phraseWord24"), "24. " + kWords[23]);
        } else {
            QTRY_VERIFY(!accounts.navigator().top()->findChild<QWidget *>("replaceKeyQuestion"));
            // The flow stopped where it was asked, the held key and words untouched.
            QCOMPARE(accounts.topClass(), restore ? "LoadWalletScreen" : "CreateWalletScreen");
            if (restore)
                QVERIFY(accounts.find<QWidget>("loadButton")->isEnabled());
            else
                QVERIFY(accounts.find<QWidget>("generateButton")->isVisible());
            QCOMPARE(runTask(accounts.wallet.credentials.read(PrefKey::privateKey)), heldKey);
            QVERIFY(runTask(accounts.wallet.credentials.readList(PrefKey::passkey)) == heldWords);
            QCOMPARE(accounts.wallet.preferences.string(PrefKey::publicKey), publicKey);
        }
        const QStringList secrets = runsOfThree(kWords) << runsOfThree(heldWords) << kNewKey << kRestoredKey << heldKey;
        verifyNoSecretIn("the diagnostic output", diagnostics.lines().join('\n'), secrets);
    }

    void validPhraseWithARepeatedWordLoads()
    {
        // All-zero entropy: a valid phrase that is one word 23 times. About one phrase in eight
        // repeats a word; refusing them would lock those accounts out.
        QStringList repeated(23, QStringLiteral("abandon"));
        repeated << QStringLiteral("art");
        Accounts accounts;
        accounts.open<LoadWalletScreen>();
        for (int i = 0; i < 24; ++i)
            QTest::keyClicks(accounts.word(i + 1), repeated[i]);
        accounts.click("loadButton");
        QTRY_COMPARE(accounts.topClass(), "WalletScreen");
        QVERIFY(accounts.phrase.requests().front().body == R"({"mnemonic":)" + jsonArray(repeated) + "}");
    }

    void loadFailureKeepsTheWords()
    {
        Accounts accounts;
        accounts.phrase.post("/mnemonic_to_private_key", 400, R"({"error":"unknown word"})");
        accounts.open<LoadWalletScreen>();
        QGuiApplication::clipboard()->setText(kWords.join(' '));
        accounts.click("pasteButton");
        accounts.click("loadButton");

        QTRY_COMPARE(accounts.messages().currentText(), "Invalid recovery phrase. Please try again.");
        QCOMPARE(accounts.messages().currentKind(), MessageBar::Kind::error);
        QCOMPARE(accounts.topClass(), "LoadWalletScreen");
        QVERIFY(fieldTexts(accounts) == kWords);
        QVERIFY(accounts.find<QAbstractButton>("loadButton")->isEnabled());
        QVERIFY(!accounts.wallet.preferences.contains(PrefKey::accountCreated));
    }
};

QTEST_MAIN(AccountScreensTest)
#include "tst_accountscreens.moc"

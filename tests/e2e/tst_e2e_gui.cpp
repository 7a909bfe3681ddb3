// The real main window through a whole life, against the devnet as a real process, the real
// Secret Service, the real node script and a stand-in tunnel client: first start, create,
// receive, send, restart and unlock, logout, restore, mining, restart. Every step leans on the
// one before it, so a broken step skips the rest.
//
// Standard output and standard error are kept in a file for the run; the last step searches
// them, the preference file, the mining state file and every file under the temporary home for
// the secrets the road handled. The captured text is passed on at exit with any secret masked.

#include "DevnetProcess.h"
#include "gui/app/Application.h"
#include "gui/app/MyApp.h"
#include "gui/app/Navigator.h"
#include "gui/wallet/HistoryExportButton.h"
#include "gui/wallet/QrDecoder.h"
#include "gui/widgets/Language.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/Theme.h"
#include "mining/ProcessCubit.h"
#include "platform/CredentialStore.h"
#include "platform/HttpClient.h"
#include "platform/PreferenceStore.h"
#include "services/KeyFile.h"
#include "services/Settings.h"
#include "services/WalletService.h"
#include "support/RunTask.h"
#include "support/Standins.h"
#include "wallet/WalletCubit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTcpSocket>
#include <QXmlStreamReader>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

using namespace std::chrono_literals;

namespace {
const QString kPassword = QStringLiteral("Road-Pass-4417");
const QString kWrongPassword = QStringLiteral("Road-Wrong-8830");
const QString kRestorePassword = QStringLiteral("Road-Again-2291");
const QString kNewPassword = QStringLiteral("Road-Changed-5064");
const QString kTunnelUrl = QStringLiteral("https://road-test-night.trycloudflare.com");
const QString kPublicUrl = QStringLiteral("https://road-node.example.org");
// The secrets of the run, masked in whatever this process passes on.
QStringList g_secrets;

// Standard output and error (this process's and its children's) go to a file from the start;
// release() passes them on with every secret masked.
class OutputCapture {
public:
    OutputCapture()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        char path[] = "/tmp/orvan-road-output-XXXXXX";
        m_fd = ::mkstemp(path);
        ::unlink(path);
        m_out = ::dup(1);
        m_err = ::dup(2);
        ::dup2(m_fd, 1);
        ::dup2(m_fd, 2);
    }

    QByteArray text() const
    {
        std::fflush(stdout);
        std::fflush(stderr);
        QByteArray all;
        char buffer[65536];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(m_fd, buffer, sizeof buffer, at);
            if (n <= 0)
                return all;
            all.append(buffer, n);
            at += n;
        }
    }

    void release()
    {
        QByteArray all = text();
        ::dup2(m_out, 1);
        ::dup2(m_err, 2);
        for (const QString &secret : std::as_const(g_secrets))
            all.replace(secret.toUtf8(), "<secret>");
        for (qsizetype at = 0; at < all.size();) {
            const ssize_t n = ::write(1, all.constData() + at, size_t(all.size() - at));
            if (n <= 0)
                break;
            at += n;
        }
        ::close(m_fd);
    }

private:
    int m_fd = -1, m_out = -1, m_err = -1;
};
OutputCapture *g_output = nullptr;

// Runs of three phrase words as they could appear written out: with spaces, or as JSON.
QStringList secretsOf(const QStringList &words)
{
    QStringList out;
    for (qsizetype i = 0; i + 3 <= words.size(); ++i) {
        const QStringList run = words.mid(i, 3);
        out << run.join(u' ') << run.join(QStringLiteral("\",\"")) << run.join(QStringLiteral("\", \""))
            << run.join(u'\n');
    }
    return out;
}

QString firstSecretIn(const QByteArray &data)
{
    const QString text = QString::fromUtf8(data);
    for (const QString &secret : std::as_const(g_secrets))
        if (text.contains(secret, Qt::CaseInsensitive))
            return secret;
    return {};
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One GET to a devnet service, its JSON object.
QJsonObject getJson(const QString &url)
{
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(url)));
    QSignalSpy done(reply, &QNetworkReply::finished);
    done.wait(15000);
    const QJsonObject object = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return object;
}
// The finished German translations of translations/orvan_de.ts by English text (plural forms left
// out), whatever context holds them.
QHash<QString, QString> finishedGerman()
{
    QFile file(QStringLiteral(ORVAN_TRANSLATIONS_DIR "/orvan_de.ts"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read orvan_de.ts");
    QHash<QString, QString> german;
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const bool finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
            if (finished && !text.isEmpty())
                german.insert(source, text);
        }
    }
    return german;
}
} // namespace

class GuiRoadTest : public QObject {
    Q_OBJECT

private:
    // The temporary home: preferences, documents, data; the working folder holds server/app.py.
    QString m_home;
    QString m_work;
    orvan::testing::DevnetProcess m_devnet;
    Settings m_settings;
    std::unique_ptr<PreferenceStore> m_preferences;
    std::unique_ptr<KeychainCredentialStore> m_credentials;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<StandinBin> m_bin;
    ScopedEnv m_env;
    bool m_broken = false;
    // English source text -> finished German translation, from translations/orvan_de.ts.
    QHash<QString, QString> m_german;

    QStringList m_words;
    QString m_address;
    QString m_peerAddress;
    QString m_peerKey;
    QString m_pidFile;

    // A start of the program: the stores opened afresh, the window shown.
    void startApp()
    {
        m_preferences = std::make_unique<PreferenceStore>();
        m_credentials = std::make_unique<KeychainCredentialStore>(QStringLiteral("OrvanWalletRoad"));
        m_http = std::make_unique<HttpClient>(HttpClient::Options{.timeout = 15s, .deadline = 60s});
        registerPlatformPlugins(*m_preferences);
        m_app = std::make_unique<Application>(AppContext{*m_preferences, *m_credentials, *m_http, m_settings});
        m_app->window().resize(1280, 820);
        m_app->window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        // Keys go to the active window, as for a user who has just opened it.
        m_app->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->window()));
    }

    // Closing the window: the holders close, the children stop, the state is written.
    void quitApp()
    {
        m_app->window().close();
        m_app.reset();
        m_preferences->sync();
        m_preferences.reset();
        m_credentials.reset();
        m_http.reset();
    }

    Navigator &navigator() { return m_app->window().navigator(); }
    MessageBar &messages() { return m_app->window().messages(); }
    QString screen() { return navigator().top() ? navigator().top()->metaObject()->className() : QString(); }

    template<class T = QWidget>
    T *find(const QString &name)
    {
        T *found = navigator().top()->findChild<T *>(name);
        if (!found)
            qFatal("no control named %s on %s", qPrintable(name), qPrintable(screen()));
        return found;
    }
    QString text(const QString &name)
    {
        const auto *label = navigator().top()->findChild<QLabel *>(name);
        return label ? label->text() : QString();
    }
    void click(const QString &name)
    {
        auto *button = find<QAbstractButton>(name);
        QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(name + " cannot be pressed"));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The text shown in the message bar once it starts with `prefix`; other messages are
    // dismissed as a user would.
    QString waitForMessage(const QString &prefix, int timeoutMs = 30000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            const QString shown = messages().currentText();
            if (shown.startsWith(prefix))
                return shown;
            if (!shown.isEmpty())
                messages().withdraw(shown);
            QTest::qWait(50);
        }
        return messages().currentText();
    }
    // With ORVAN_SCREENSHOTS set (scripts/screenshots), the window as PNGs in that folder: in
    // the dark look (<name>.png) and in the light one (<name>-light.png); ORVAN_SCREENSHOT_LOOKS
    // ("dark", "light") draws one of them only. With ORVAN_SCREENSHOTS_NARROW set, a wide shot is
    // drawn 420 px wide as well (<name>-420.png), for a look at every screen narrow.
    // Recovery words are pixelated: no phrase, even a throw-away one, goes into the docs.
    void shoot(const QString &name, QSize size = {1280, 820}, bool keepMessage = false)
    {
        const QString folder = qEnvironmentVariable("ORVAN_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QWidget &window = m_app->window();
        const QSize before = window.size();
        if (!keepMessage)
            for (QString shown = messages().currentText(); !shown.isEmpty(); shown = messages().currentText())
                messages().withdraw(shown);
        const QString looks = qEnvironmentVariable("ORVAN_SCREENSHOT_LOOKS", QStringLiteral("dark,light"));
        QList<QSize> sizes{size};
        if (qEnvironmentVariableIsSet("ORVAN_SCREENSHOTS_NARROW") && size.width() > 420)
            sizes.append(QSize(420, size.height()));
        for (const QSize &shotSize : sizes) {
            window.resize(shotSize);
            QTest::qWait(900); // layouts settle, entrance animations end
            for (const Theme::Look look : {Theme::Look::dark, Theme::Look::light}) {
                const bool light = look == Theme::Look::light;
                if (!looks.contains(light ? QLatin1String("light") : QLatin1String("dark")))
                    continue;
                Theme::setLook(look);
                QTest::qWait(150);
                QImage image = window.grab().toImage();
                QPainter painter(&image);
                static const QRegularExpression wordLabel(QStringLiteral("^phraseWord\\d+$"));
                for (QLabel *word : window.findChildren<QLabel *>(wordLabel)) {
                    if (!word->isVisible())
                        continue;
                    const QRect area(word->mapTo(&window, QPoint(0, 0)) * image.devicePixelRatio(),
                                     word->size() * image.devicePixelRatio());
                    const QImage coarse =
                        image.copy(area).scaled(area.size() / 14, Qt::IgnoreAspectRatio, Qt::FastTransformation);
                    painter.drawImage(area, coarse.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
                }
                painter.end();
                // The German road's pictures beside the English ones.
                QString file = name;
                if (shotSize != size)
                    file += QStringLiteral("-420");
                if (!m_german.isEmpty())
                    file += QStringLiteral("-de");
                if (light)
                    file += QStringLiteral("-light");
                QVERIFY(image.save(folder + u'/' + file + QStringLiteral(".png")));
            }
            // Back to the look the run chose.
            Theme::setLook(Theme::lookFor(Theme::choice()));
        }
        window.resize(before);
        QTest::qWait(300);
    }
    void typeWords(const QStringList &words)
    {
        for (int i = 0; i < words.size(); ++i) {
            auto *field = find<QLineEdit>(QStringLiteral("wordField%1").arg(i + 1));
            field->setFocus();
            QTest::keyClicks(field, words[i]);
            // Events run while the word's suggestions show, as for a person typing: the offscreen
            // platform activates every window shown, and a popup's activation handled only after
            // it closed would leave the main window inactive, deaf to its shortcuts.
            QCoreApplication::processEvents();
        }
    }
    double peerBalance()
    {
        QTemporaryDir dir;
        PreferenceStore preferences(dir.filePath(QStringLiteral("peer.ini")));
        preferences.setString(PrefKey::publicKey, m_peerAddress);
        preferences.setStringList(PrefKey::nodes, m_settings.defaultNodeUrls);
        MemoryCredentialStore credentials;
        runTask(credentials.write(PrefKey::privateKey, m_peerKey));
        HttpClient http({});
        WalletCubit wallet(std::make_unique<WalletService>(preferences, credentials, http, m_settings), 1h);
        runTask(wallet.getBalance());
        const auto *loaded = std::get_if<WalletLoaded>(&wallet.state());
        return loaded ? loaded->balance : -1;
    }
    bool port5000Open()
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), 5000);
        return socket.waitForConnected(1000);
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the Secret Service of scripts/test");
        m_home = qEnvironmentVariable("HOME");
        m_work = m_home + QStringLiteral("/work");
        QVERIFY(QDir().mkpath(m_work + QStringLiteral("/server")));
        QVERIFY(QFile::copy(QStringLiteral(ORVAN_SERVER_SCRIPT), m_work + QStringLiteral("/server/app.py")));
        QVERIFY(QDir::setCurrent(m_work));
        // As at start-up: decided once, and handed to the node script.
        m_settings.accountsFile = KeyFile::preparedDefaultPath();
        QCOMPARE(m_settings.accountsFile, m_work + QStringLiteral("/server/accounts.json"));
        m_env.set("ORVAN_ACCOUNTS_FILE", QFile::encodeName(m_settings.accountsFile));
        QVERIFY2(!port5000Open(), "port 5000 is taken; the mining node serves on it");
        QVERIFY2(m_devnet.start(), qPrintable(m_devnet.errorString()));
        m_settings.defaultNodeUrls = m_devnet.nodeUrls();
        m_settings.keyServiceUrl = m_devnet.keyServiceUrl();
        m_settings.phraseServiceUrl = m_devnet.phraseServiceUrl();
        m_settings.walletRefreshInterval = 2s;
        // As main() sets them, in the data folder of the road's home.
        const QString data = m_home + QStringLiteral("/.local/share/Orvan/OrvanWallet");
        m_settings.chainStateFile = data + QStringLiteral("/chain-state.json");
        m_settings.labelsFile = data + QStringLiteral("/transaction-labels.json");
        m_settings.contactsFile = data + QStringLiteral("/contacts.json");
        // The mining node: the node script runs this devnet's binary, forwarding to its nodes.
        m_env.set("ORVAN_DEVNET_BIN", QFile::encodeName(orvan::testing::DevnetProcess::defaultBinary()));
        m_env.set("ORVAN_NODE_URLS", m_settings.defaultNodeUrls.join(u',').toUtf8());
        m_pidFile = m_home + QStringLiteral("/tunnel.pids");
        m_env.set("ORVAN_TEST_PIDS", QFile::encodeName(m_pidFile));
        m_env.set("ORVAN_TEST_TUNNEL_STDERR", ("INF Your quick Tunnel has been created! Visit it at:\nINF |  "
                                               + kTunnelUrl + "  |\n").toUtf8());
        m_bin = std::make_unique<StandinBin>(QStringList{QStringLiteral("cloudflared")});
        // The system's interpreter itself: a version manager's shim wants tools this PATH lacks.
        QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        if (python.isEmpty())
            python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        QVERIFY(QFile::link(python, m_bin->path() + QStringLiteral("/python3")));
        g_secrets << kPassword << kWrongPassword << kRestorePassword << kNewPassword;
    }

    void init()
    {
        if (m_broken)
            QSKIP("an earlier step of the road failed");
    }
    void cleanup() { m_broken = m_broken || QTest::currentTestFailed(); }

private:
    // From the main menu through the wizard to the wallet home of a new account.
    void createFromTheMenu()
    {
        click("createWalletButton");
        QTRY_COMPARE(screen(), "CreateWalletScreen");

        auto *password = find<QLineEdit>("passwordField");
        password->setFocus();
        QTest::keyClicks(password, kPassword);
        find<QCheckBox>("acknowledgeBox")->click();
        click("createWalletButton");
        QTRY_COMPARE(find<QStackedWidget>("wizardPages")->currentIndex(), 1);
        click("generateButton");
        QTRY_VERIFY_WITH_TIMEOUT(!text("phraseWord24").isEmpty(), 30000);
        shoot(QStringLiteral("recovery-phrase"));

        click("copyButton");
        m_words = QGuiApplication::clipboard()->text().split(u' ');
        g_secrets << secretsOf(m_words);
        QCOMPARE(m_words.size(), 24);
        QCOMPARE(text("phraseWord1"), "1. " + m_words[0]);
        click("submitButton");
        QCOMPARE(find<QStackedWidget>("wizardPages")->currentIndex(), 2);
        typeWords(m_words);
        click("verifyButton");
        QTRY_COMPARE_WITH_TIMEOUT(find<QStackedWidget>("wizardPages")->currentIndex(), 3, 30000);
        click("goToWalletButton");
        QTRY_COMPARE_WITH_TIMEOUT(screen(), "WalletScreen", 30000);
        QTRY_COMPARE_WITH_TIMEOUT(text("balanceAmount"), "100.0000", 30000);

        m_address = m_preferences->string(PrefKey::publicKey).value_or(QString());
        QVERIFY(!m_address.isEmpty());
        const auto privateKey = runTask(m_credentials->read(PrefKey::privateKey));
        QVERIFY(privateKey && !privateKey->isEmpty());
        g_secrets << *privateKey;
        // The key file for the mining node is the owner's alone.
        const QFile::Permissions keyFile = QFile::permissions(m_work + QStringLiteral("/server/accounts.json"));
        QVERIFY(!(keyFile & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));
    }

    // A control's text is the German that translations/orvan_de.ts gives for its English text.
    void expectGerman(const QString &name, const QString &english)
    {
        const QString german = m_german.value(english);
        QVERIFY2(!german.isEmpty(), qPrintable("orvan_de.ts does not translate \"" + english + u'"'));
        auto *button = find<QAbstractButton>(name);
        QCOMPARE(button->text(), german);
    }

private slots:
    void firstStartCreatesTheWallet()
    {
        startApp();
        QCOMPARE(screen(), "OnboardingScreen");
        shoot(QStringLiteral("introduction"));
        click("skipButton");
        QTRY_COMPARE(screen(), "MainMenuScreen");
        shoot(QStringLiteral("menu"));
        createFromTheMenu();
    }

    void receiveShowsTheAddressAsQr()
    {
        click("receiveAction");
        QTRY_COMPARE(screen(), "ReceiveScreen");
        auto *qr = find("addressQr");
        QTRY_VERIFY(qr->isVisible());
        QCOMPARE(decodeQr(qr->grab().toImage()), std::optional<QString>(m_address));
        shoot(QStringLiteral("receive"));
        QTest::keyClick(navigator().top(), Qt::Key_Escape);
        QTRY_COMPARE(screen(), "WalletScreen");
    }

    void sendMovesBothBalances()
    {
        const QJsonObject peer = getJson(m_settings.keyServiceUrl + QStringLiteral("/create_account"));
        m_peerAddress = peer.value(QStringLiteral("public_address")).toString();
        m_peerKey = peer.value(QStringLiteral("privateKey")).toString();
        g_secrets << m_peerKey;
        QVERIFY(!m_peerAddress.isEmpty());
        const double peerBefore = peerBalance();

        click("sendAction");
        QTRY_COMPARE(screen(), "SendTransactionScreen");
        click("sendButton");
        QCOMPARE(text("amountError"), "Please enter an amount");
        shoot(QStringLiteral("send"));
        auto *recipient = find<QLineEdit>("recipientField");
        recipient->setFocus();
        QTest::keyClicks(recipient, m_peerAddress);
        auto *amount = find<QLineEdit>("amountField");
        amount->setFocus();
        QTest::keyClicks(amount, "12.5");
        click("sendButton");
        const QString sent = waitForMessage(QStringLiteral("Transaction sent successfully to "));
        QVERIFY2(sent.startsWith("Transaction sent successfully to "), qPrintable(sent));
        QCOMPARE(messages().currentKind(), MessageBar::Kind::success);

        QTRY_COMPARE_WITH_TIMEOUT(screen(), "WalletScreen", 10000);
        QTRY_COMPARE_WITH_TIMEOUT(text("balanceAmount"), "87.5000", 30000);
        auto *list = find<QListView>("transactionList");
        QTRY_VERIFY(list->model()->rowCount() >= 2);
        QStringList rows;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            rows << list->model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
        QVERIFY2(rows.filter(QStringLiteral("Sent")).size() == 1 && rows.filter(QStringLiteral("12.5000")).size() == 1,
                 qPrintable(rows.join(u'\n')));
        QCOMPARE(peerBalance() - peerBefore, 12.5);
        shoot(QStringLiteral("wallet-home"), {1280, 820}, true);

        // The sent row's details, and the nodes behind the status line.
        const QModelIndex sentRow = list->model()->index(int(rows.indexOf(rows.filter(QStringLiteral("Sent")).first())), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(sentRow).center());
        QTRY_COMPARE(screen(), "TransactionDetailsScreen");
        QVERIFY(navigator().top()->findChild<QWidget *>(QStringLiteral("detailsField")));
        shoot(QStringLiteral("transaction-details"));
        QTest::keyClick(navigator().top(), Qt::Key_Escape);
        QTRY_COMPARE(screen(), "WalletScreen");
        auto *status = find<QAbstractButton>("nodeStatusButton");
        QVERIFY2(status->text().startsWith(QStringLiteral("2 nodes · last chain from ")), qPrintable(status->text()));
        click("nodeStatusButton");
        QTRY_COMPARE(screen(), "NodeStatusScreen");
        shoot(QStringLiteral("nodes"));
        QTest::keyClick(navigator().top(), Qt::Key_Escape);
        QTRY_COMPARE(screen(), "WalletScreen");
    }

    // The settings: the words again behind the password, a new password, a node added and
    // removed; then a label on the sent payment, found again in the history and its export.
    void settingsKeepWhatTheUserChose()
    {
        click("navSettings");
        QTRY_COMPARE(screen(), "SettingsScreen");
        shoot(QStringLiteral("settings"));

        click("showPhraseButton");
        auto *password = find<QLineEdit>("phrasePasswordField");
        QTRY_VERIFY(password->hasFocus());
        QTest::keyClicks(password, kWrongPassword);
        click("phraseShowButton");
        QCOMPARE(waitForMessage("Incorrect password."), "Incorrect password. Please try again.");
        QVERIFY(text("phraseWord1").isEmpty());
        password->clear();
        QTest::keyClicks(password, kPassword);
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(text("phraseWord1"), "1. " + m_words[0], 10000);
        for (int i = 0; i < 24; ++i)
            QCOMPARE(text(QStringLiteral("phraseWord%1").arg(i + 1)), QStringLiteral("%1. %2").arg(i + 1).arg(m_words[i]));
        shoot(QStringLiteral("settings-phrase"));
        click("hidePhraseButton");
        QTRY_VERIFY(text("phraseWord1").isEmpty());

        click("changePasswordButton");
        const std::pair<const char *, QString> fields[] = {
            {"currentPasswordField", kPassword}, {"newPasswordField", kNewPassword}, {"repeatPasswordField", kNewPassword}};
        for (const auto &[name, typed] : fields) {
            auto *field = find<QLineEdit>(name);
            field->setFocus();
            QTest::keyClicks(field, typed);
        }
        click("savePasswordButton");
        QCOMPARE(waitForMessage("Your new password"), "Your new password is saved.");

        // A node of one's own: added by typing and Enter, in the stored list at once, then removed.
        const QString own = QStringLiteral("http://127.0.0.1:9");
        auto *url = find<QLineEdit>("nodeUrlField");
        url->setFocus();
        QTest::keyClicks(url, own);
        QTest::keyClick(url, Qt::Key_Return);
        QTRY_COMPARE(m_preferences->stringList(PrefKey::nodes), std::optional(m_settings.defaultNodeUrls + QStringList{own}));
        QAbstractButton *removeOwn = nullptr;
        for (auto *remove : navigator().top()->findChildren<QAbstractButton *>(QStringLiteral("removeNodeButton")))
            if (remove->isVisible() && remove->accessibleName() == "Remove node " + own)
                removeOwn = remove;
        QVERIFY(removeOwn);
        shoot(QStringLiteral("settings-nodes"), {1280, 1400});
        QTest::mouseClick(removeOwn, Qt::LeftButton);
        QTRY_COMPARE(m_preferences->stringList(PrefKey::nodes), std::optional(m_settings.defaultNodeUrls));
        QTest::keyClick(navigator().top(), Qt::Key_Escape);
        QTRY_COMPARE(screen(), "WalletScreen");

        // A label typed on the details of the payment sent, seen in its row and in the export.
        auto *list = find<QListView>("transactionList");
        QModelIndex sentRow;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            if (list->model()->index(row, 0).data(Qt::AccessibleTextRole).toString().contains(QStringLiteral("Sent")))
                sentRow = list->model()->index(row, 0);
        QVERIFY(sentRow.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(sentRow).center());
        QTRY_COMPARE(screen(), "TransactionDetailsScreen");
        auto *label = find<QLineEdit>("labelField");
        label->setFocus();
        QTest::keyClicks(label, "Rent, May");
        QTest::keyClick(navigator().top(), Qt::Key_Escape);
        QTRY_COMPARE(screen(), "WalletScreen");
        QTRY_VERIFY(sentRow.data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral(", Rent, May")));
        QVERIFY(QFile::exists(m_settings.labelsFile));
        QVERIFY(!(QFile::permissions(m_settings.labelsFile) &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
        const QString csv = m_home + QStringLiteral("/history.csv");
        find<HistoryExportButton>("exportButton")->setPathPicker([&csv](QWidget *, const QString &) { return csv; });
        click("exportButton");
        QCOMPARE(waitForMessage("History exported"), "History exported to " + csv);
        const QList<QByteArray> lines = readAll(csv).split('\n');
        QVERIFY2(lines.first().trimmed().endsWith(",label,contact"), lines.first().constData());
        QCOMPARE(std::count_if(lines.begin(), lines.end(), [](const QByteArray &line) {
                     return line.contains(",sent,") && line.trimmed().endsWith(",\"Rent, May\",");
                 }), 1);
    }

    // What a person does with payments: a request on Receive, the peer kept as a contact, the
    // history searched by that name, and the request's link pasted into Send.
    void requestsContactsAndSearch()
    {
        click("receiveAction");
        QTRY_COMPARE(screen(), "ReceiveScreen");
        auto *amount = find<QLineEdit>("requestAmountField");
        amount->setFocus();
        QTest::keyClicks(amount, "2.5");
        auto *message = find<QLineEdit>("requestMessageField");
        message->setFocus();
        QTest::keyClicks(message, "Dinner on Friday");
        const QString link = QStringLiteral("ovn:") + m_address + QStringLiteral("?amount=2.5&message=Dinner%20on%20Friday");
        QTRY_COMPARE(decodeQr(find("addressQr")->grab().toImage()), std::optional<QString>(link));
        click("copyPaymentLinkButton");
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), link);
        shoot(QStringLiteral("receive-request"));
        shoot(QStringLiteral("receive-request-narrow"), {420, 900});
        QTest::keyClick(navigator().top(), Qt::Key_Escape);
        QTRY_COMPARE(screen(), "WalletScreen");

        click("navContacts");
        QTRY_COMPARE(screen(), "ContactsScreen");
        click("addContactButton");
        QTRY_COMPARE(screen(), "ContactFormScreen");
        for (const auto &[name, text] : {std::pair{"contactNameField", QStringLiteral("Alice")},
                                         std::pair{"contactAddressField", m_peerAddress},
                                         std::pair{"contactNoteField", QStringLiteral("Flat share")}}) {
            auto *field = find<QLineEdit>(QLatin1String(name));
            field->setFocus();
            QTest::keyClicks(field, text);
        }
        click("saveContactButton");
        QTRY_COMPARE(screen(), "ContactsScreen");
        QVERIFY(QFile::exists(m_settings.contactsFile));
        shoot(QStringLiteral("contacts"));
        shoot(QStringLiteral("contacts-narrow"), {420, 820});
        QTest::keyClick(navigator().top(), Qt::Key_Escape);
        QTRY_COMPARE(screen(), "WalletScreen");

        // The history by the contact's name: the payment sent to the peer, named.
        auto *list = find<QListView>("transactionList");
        const int all = list->model()->rowCount();
        auto *search = find<QLineEdit>("searchField");
        search->setFocus();
        QTest::keyClicks(search, "alice");
        QTRY_COMPARE(list->model()->rowCount(), 1);
        QVERIFY(all > 1);
        QVERIFY2(list->model()->index(0, 0).data(Qt::AccessibleTextRole).toString().contains(QStringLiteral("Alice")),
                 qPrintable(list->model()->index(0, 0).data(Qt::AccessibleTextRole).toString()));
        shoot(QStringLiteral("history-search"));
        shoot(QStringLiteral("history-search-narrow"), {420, 1100});
        QTest::keyClick(search, Qt::Key_Escape);
        QTRY_COMPARE(list->model()->rowCount(), all);

        // The request's link, pasted into Send: filled, and nothing sent until SEND.
        click("sendAction");
        QTRY_COMPARE(screen(), "SendTransactionScreen");
        auto *recipient = find<QLineEdit>("recipientField");
        recipient->setFocus();
        QGuiApplication::clipboard()->setText(QStringLiteral("ovn:") + m_peerAddress +
                                              QStringLiteral("?amount=1.25&label=Alice&message=Cinema%20tickets"));
        QTest::keyClick(recipient, Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(recipient->text(), m_peerAddress);
        QCOMPARE(find<QLineEdit>("amountField")->text(), QStringLiteral("1.25"));
        QVERIFY(text("paymentRequestNote").contains(QStringLiteral("Cinema tickets")));
        shoot(QStringLiteral("send-from-link"));
        shoot(QStringLiteral("send-from-link-narrow"), {420, 900});
        QTest::keyClick(navigator().top(), Qt::Key_Escape);
        QTRY_COMPARE(screen(), "WalletScreen");
    }

    void restartAsksForThePassword()
    {
        quitApp();
        startApp();
        QTRY_COMPARE(screen(), "PasswordEntryScreen");
        QCOMPARE(text("welcomeBackTitle"), "Welcome Back!");
        auto *field = find<QLineEdit>("passwordField");
        field->setFocus();
        QTest::keyClicks(field, kWrongPassword);
        shoot(QStringLiteral("unlock"));
        click("unlockButton");
        QCOMPARE(waitForMessage("Incorrect password."), "Incorrect password. Please try again.");
        QCOMPARE(screen(), "PasswordEntryScreen");
        field->clear();
        QTest::keyClicks(field, kNewPassword); // as changed in the settings
        click("unlockButton"); // Enter does not unlock: only the button does
        QTRY_COMPARE(screen(), "WalletScreen");
        QTRY_COMPARE_WITH_TIMEOUT(text("balanceAmount"), "87.5000", 30000);
    }

    void logoutAndRestoreFromTheWords()
    {
        click("logoutButton");
        QTRY_COMPARE_WITH_TIMEOUT(screen(), "OnboardingScreen", 10000);
        QVERIFY2(!messages().currentText().startsWith("Logged out, but"), qPrintable(messages().currentText()));
        QVERIFY(!m_preferences->contains(PrefKey::publicKey));
        QVERIFY(!QFile::exists(m_settings.labelsFile));
        QVERIFY(!QFile::exists(m_settings.chainStateFile));
        // The key is gone from this computer: the accounts file is an array without the account,
        // and no file under the home holds a secret of the road.
        const QJsonDocument accounts = QJsonDocument::fromJson(readAll(m_settings.accountsFile));
        QVERIFY(accounts.isArray());
        for (const QJsonValue entry : accounts.array())
            QVERIFY(entry.toObject().value(QStringLiteral("publicKey")).toString() != m_address);
        QDirIterator files(m_home, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QVERIFY2(firstSecretIn(readAll(path)).isEmpty(), qPrintable("after logout a secret is still in " + path));
        }
        click("skipButton");
        QTRY_COMPARE(screen(), "MainMenuScreen");
        click("loadWalletButton");
        QTRY_COMPARE(screen(), "LoadWalletScreen");
        // A slip is marked before anything is sent; the picture shows the help, not the words.
        auto *first = find<QLineEdit>("wordField1");
        first->setFocus();
        QTest::keyClicks(first, QStringLiteral("zebrx "));
        QTRY_COMPARE(first->accessibleDescription(), "not a recovery word");
        shoot(QStringLiteral("phrase-entry"));
        first->clear();
        typeWords(m_words);
        click("loadButton");
        QTRY_COMPARE_WITH_TIMEOUT(screen(), "WalletScreen", 30000);
        QTRY_COMPARE_WITH_TIMEOUT(m_preferences->string(PrefKey::publicKey).value_or(QString()), m_address, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(text("balanceAmount"), "87.5000", 30000);
    }

    void miningEarnsAndSurvivesARestart()
    {
        click("navMining");
        QTRY_COMPARE(screen(), "MiningDashboard");
        auto &process = m_app->registry().get<ProcessCubit>();
        click("checkCloudflaredButton");
        QTRY_VERIFY_WITH_TIMEOUT(process.state().isCloudflaredInstalled, 10000);

        auto *url = find<QLineEdit>("urlField");
        url->setFocus();
        QTest::keyClicks(url, kPublicUrl);
        click("serverButton");
        QTRY_VERIFY2_WITH_TIMEOUT(process.state().isServerRunning, qPrintable(process.state().terminalOutput.join(u'\n')),
                                  15000);
        QTRY_VERIFY_WITH_TIMEOUT(port5000Open(), 15000);
        // The node's first block pays the account; the dashboard's balance follows.
        QTRY_VERIFY2_WITH_TIMEOUT(text("walletBalanceAmount").toDouble() > 87.5,
                                  qPrintable(process.state().terminalOutput.join(u'\n')), 60000);
        // The reward is a payment the wallet had not seen: announced once.
        const QString alert = waitForMessage(QStringLiteral("Received "), 10000);
        QVERIFY2(alert.startsWith("Received ") && alert.endsWith(" OVN"), qPrintable(alert));
        // Every start clears port 5000 first, so the tunnel's start also ends this node.
        click("miningButton");
        QTRY_VERIFY_WITH_TIMEOUT(process.state().isMining, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(text("tunnelUrl"), kTunnelUrl, 15000);
        // Started again behind the running tunnel: both children run.
        QTRY_VERIFY_WITH_TIMEOUT(!process.state().isServerRunning, 15000);
        click("serverButton");
        QTRY_VERIFY_WITH_TIMEOUT(process.state().isServerRunning && port5000Open(), 15000);
        QVERIFY(process.state().isMining);
        shoot(QStringLiteral("mining-wide"), {1400, 900});
        shoot(QStringLiteral("mining-narrow"), {420, 900});
        const QString balance = text("walletBalanceAmount");
        const QStringList log = process.state().terminalOutput;
        QVERIFY(!log.isEmpty());
        const QList<qint64> tunnels = pidsIn(m_pidFile);
        QCOMPARE(tunnels.size(), 1);

        quitApp();
        QVERIFY2(!processExists(tunnels.first()), "the tunnel client outlived the window");
        QVERIFY2(!port5000Open(), "the node outlived the window");

        // A restored account has no password yet: the first start after it asks for a new one.
        startApp();
        QTRY_COMPARE(screen(), "CreatePasswordScreen");
        auto *field = find<QLineEdit>("newPasswordField");
        field->setFocus();
        QTest::keyClicks(field, kRestorePassword);
        find<QCheckBox>("acknowledgeBox")->click();
        click("createWalletButton");
        QTRY_COMPARE_WITH_TIMEOUT(screen(), "WalletScreen", 10000);
        click("navMining");
        QTRY_COMPARE(screen(), "MiningDashboard");
        const ProcessState restarted = m_app->registry().get<ProcessCubit>().state();
        QVERIFY(!restarted.isServerRunning && !restarted.isMining);
        QCOMPARE(text("tunnelUrl"), kTunnelUrl);
        QCOMPARE(restarted.terminalOutput.mid(0, log.size()), log);
        QTRY_VERIFY_WITH_TIMEOUT(text("walletBalanceAmount").toDouble() >= balance.toDouble(), 30000);
        QCOMPARE(find<QAbstractButton>("serverButton")->text(), "Start Server");
        QCOMPARE(find<QAbstractButton>("miningButton")->text(), "Start Mining");
        QVERIFY(!port5000Open());
    }

    void noSecretAnywhere()
    {
        QVERIFY(g_secrets.size() > 60);
        quitApp();
        const QString leak = firstSecretIn(g_output->text());
        QVERIFY2(leak.isEmpty(), "a secret reached standard output or standard error");

        // Every file under the home but the owner-only key file, which holds the restored
        // account's key again (the logout step searched it too): preferences, documents with
        // the mining state, the devnet's and node's files, caches.
        const QString keyFile = QFileInfo(m_work + QStringLiteral("/server/accounts.json")).canonicalFilePath();
        int searched = 0;
        bool sawPreferences = false, sawMiningState = false;
        QDirIterator files(m_home, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (QFileInfo(path).canonicalFilePath() == keyFile)
                continue;
            ++searched;
            sawPreferences = sawPreferences || path.endsWith(QStringLiteral("OrvanWallet.conf"));
            sawMiningState = sawMiningState || path.endsWith(QStringLiteral("mining_state.json"));
            QVERIFY2(firstSecretIn(readAll(path)).isEmpty(), qPrintable("a secret is stored in " + path));
        }
        QVERIFY2(sawPreferences && sawMiningState, qPrintable(QStringLiteral("searched %1 files").arg(searched)));
        qInfo("searched the output and %d files for %d secrets", searched, int(g_secrets.size()));
        // The devnet's own folder is outside the home; it holds the chain anyone may read.
        QVERIFY(firstSecretIn(readAll(m_devnet.dataDir() + QStringLiteral("/chain.jsonl"))).isEmpty());
    }

    // The first start once more in German (the CTest entry tst_e2e_gui_de runs only this, with
    // ORVAN_LANGUAGE=de): the road finds its controls by name, and the window speaks German.
    void germanFirstStartReachesTheWalletHome()
    {
        if (qEnvironmentVariable("ORVAN_LANGUAGE") != QLatin1String("de"))
            QSKIP("the German road runs as tst_e2e_gui_de");
        m_german = finishedGerman();
        startApp();
        QCOMPARE(m_app->language().code(), "de");
        QCOMPARE(QLocale().language(), QLocale::German);
        QCOMPARE(Language::changeNotice(), m_german.value("The new language shows from the next start."));
        QCOMPARE(screen(), "OnboardingScreen");
        click("skipButton");
        QTRY_COMPARE(screen(), "MainMenuScreen");
        expectGerman("createWalletButton", "Create a New Wallet");
        createFromTheMenu();
        if (QTest::currentTestFailed())
            return;
        expectGerman("sendAction", "Send");
        expectGerman("receiveAction", "Receive");
        shoot(QStringLiteral("wallet-home"));
        shoot(QStringLiteral("wallet-home-narrow"), {420, 820});
        click("navSettings");
        QTRY_COMPARE(screen(), "SettingsScreen");
        shoot(QStringLiteral("settings"));
        shoot(QStringLiteral("settings-narrow"), {420, 820});
    }

    void cleanupTestCase()
    {
        if (m_app)
            quitApp();
        KeychainCredentialStore credentials(QStringLiteral("OrvanWalletRoad"));
        runTask(credentials.remove(PrefKey::privateKey));
        runTask(credentials.remove(PrefKey::passkey));
        m_bin.reset();
        m_devnet.stop();
    }
};

int main(int argc, char *argv[])
{
    // A home of its own before anything reads the standard paths.
    QTemporaryDir home;
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(name);
    qputenv("HOME", QFile::encodeName(home.path()));
    OutputCapture output;
    g_output = &output;
    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setOrganizationName(QStringLiteral("Orvan"));
        QApplication::setApplicationName(QStringLiteral("OrvanWallet"));
        GuiRoadTest test;
        status = QTest::qExec(&test, argc, argv);
    }
    output.release();
    return status;
}

#include "tst_e2e_gui.moc"

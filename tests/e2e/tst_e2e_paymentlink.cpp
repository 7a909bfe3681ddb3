// Payment links with real processes: the wallet started as main() starts it (its own data folder
// under a temporary home, the devnet, the real Secret Service), then the real orvan-wallet
// program started again with a link, as a browser or the desktop starts it.

#include "DevnetProcess.h"
#include "gui/app/Application.h"
#include "gui/app/MyApp.h"
#include "gui/app/Navigator.h"
#include "gui/app/PaymentLinkInbox.h"
#include "platform/CredentialStore.h"
#include "platform/HttpClient.h"
#include "platform/PreferenceStore.h"
#include "platform/SingleInstance.h"
#include "services/PasswordRecord.h"
#include "services/Settings.h"
#include "support/DiagCapture.h"
#include "support/RunTask.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// The password written into the preferences by initTestCase and typed on the password screen;
// cleanupTestCase checks that it never appears in the captured output.
const QString kPassword = QStringLiteral("Link-Pass-7731");
// One keyring service name for initTestCase, the application's credential store and
// cleanupTestCase, so the key stored before start is the one the wallet reads and the one removed
// at the end.
const QString kService = QStringLiteral("OrvanWalletLinks");

// Blocks up to 15 seconds on the reply's finished signal, then parses the body. A timeout or a
// body that is not a JSON object gives an empty object, which callers catch through their
// empty-string checks.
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

// For address A and amount "1.25" this gives "ovn:A?amount=1.25", which the tests expect to see
// split back into the recipient and amount fields.
QString linkTo(const QString &address, const QString &amount)
{
    return QStringLiteral("ovn:") + address + QStringLiteral("?amount=") + amount;
}
} // namespace

class PaymentLinkRoadTest : public QObject {
    Q_OBJECT

private:
    orvan::testing::DevnetProcess m_devnet;
    Settings m_settings;
    // The data folder the standard paths give under the temporary HOME. The programs started later
    // share that HOME, so they reach the same folder and find the SingleInstance built on it.
    QString m_dataFolder;
    QStringList m_payees;
    QString m_privateKey;
    // These are created in coldStartShowsTheLinkAfterUnlocking and kept alive into the next slot,
    // which drives the same running window.
    std::unique_ptr<PreferenceStore> m_preferences;
    std::unique_ptr<KeychainCredentialStore> m_credentials;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<Application> m_app;
    // As a member it records output from every slot until cleanupTestCase searches its lines.
    DiagCapture m_diag;

    Navigator &navigator() { return m_app->window().navigator(); }
    // Empty when the navigator has nothing on top.
    QString screen() { return navigator().top() ? navigator().top()->metaObject()->className() : QString(); }
    QString recipient()
    {
        auto *field = navigator().top()->findChild<QLineEdit *>(QStringLiteral("recipientField"));
        return field ? field->text() : QString();
    }
    QString amount()
    {
        auto *field = navigator().top()->findChild<QLineEdit *>(QStringLiteral("amountField"));
        return field ? field->text() : QString();
    }

    // The real program, started with `arguments` in this test's home; its exit code.
    int startProgram(const QStringList &arguments)
    {
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(ORVAN_WALLET_BIN), arguments);
        // A program still running after 20 seconds is killed and reported as -1.
        if (!program.waitForFinished(20000)) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        // A crash is reported as -2, so only a normal exit returns the program's own code.
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
    }

private slots:
    void initTestCase()
    {
        // Without a session bus there is no Secret Service for KeychainCredentialStore, so the
        // case is skipped rather than failed.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the Secret Service of scripts/test");
        QVERIFY2(m_devnet.start(), qPrintable(m_devnet.errorString()));
        m_settings.defaultNodeUrls = m_devnet.nodeUrls();
        m_settings.keyServiceUrl = m_devnet.keyServiceUrl();
        m_settings.phraseServiceUrl = m_devnet.phraseServiceUrl();
        // A one-hour refresh keeps periodic wallet updates out of the test's run.
        m_settings.walletRefreshInterval = 1h;
        // As main() decides them.
        m_dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // Guards against working in a real user's data folder if HOME was not replaced in main.
        QVERIFY(m_dataFolder.startsWith(qEnvironmentVariable("HOME")));
        m_settings.chainStateFile = m_dataFolder + QStringLiteral("/chain-state.json");
        m_settings.labelsFile = m_dataFolder + QStringLiteral("/transaction-labels.json");

        // An account of this computer, with its password; and two accounts to pay.
        const QJsonObject own = getJson(m_settings.keyServiceUrl + QStringLiteral("/create_account"));
        m_privateKey = own.value(QStringLiteral("privateKey")).toString();
        QVERIFY(!m_privateKey.isEmpty());
        for (int i = 0; i < 2; ++i)
            m_payees << getJson(m_settings.keyServiceUrl + QStringLiteral("/create_account"))
                            .value(QStringLiteral("public_address"))
                            .toString();
        // An empty entry means a request failed or its reply had no public_address.
        QVERIFY(!m_payees.contains(QString()));
        // A finished account with its password record is stored before the application exists, so
        // the wallet opens locked; sync flushes it to disk.
        PreferenceStore preferences;
        preferences.setString(PrefKey::publicKey, own.value(QStringLiteral("public_address")).toString());
        preferences.setBool(PrefKey::accountCreated, true);
        preferences.setString(PrefKey::password, PasswordRecord::create(kPassword));
        preferences.sync();
        KeychainCredentialStore credentials(kService);
        runTask(credentials.write(PrefKey::privateKey, m_privateKey));
    }

    // Started with a link (and other arguments, ignored), the wallet keeps it behind the password.
    void coldStartShowsTheLinkAfterUnlocking()
    {
        // The first element stands for the program name. The test expects the first ovn: link to
        // be taken and both "--verbose" and "ovn:ignored" to be dropped.
        const QStringList arguments{QStringLiteral("orvan-wallet"), QStringLiteral("--verbose"),
                                    linkTo(m_payees[0], QStringLiteral("1.25")), QStringLiteral("ovn:ignored")};
        // What main() does with them.
        const QString link = SingleInstance::paymentLink(arguments);
        m_instance = std::make_unique<SingleInstance>(m_dataFolder, link);
        // Must be first; otherwise another running wallet would be the one answering later starts.
        QVERIFY(m_instance->isFirst());
        m_preferences = std::make_unique<PreferenceStore>();
        m_credentials = std::make_unique<KeychainCredentialStore>(kService);
        m_http = std::make_unique<HttpClient>(HttpClient::Options{.timeout = 15s, .deadline = 60s});
        m_app = std::make_unique<Application>(AppContext{*m_preferences, *m_credentials, *m_http, m_settings});
        m_app->window().show();
        // Delivered while still locked; the checks below expect the send screen only after
        // unlocking.
        m_app->window().paymentLinks().deliver(link);
        // From here on, later starts of the program reach this window through the instance.
        m_app->answerLaterStarts(*m_instance);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));

        QCOMPARE(screen(), "PasswordEntryScreen");
        auto *field = navigator().top()->findChild<QLineEdit *>(QStringLiteral("passwordField"));
        field->setFocus();
        QTest::keyClicks(field, kPassword);
        QTest::mouseClick(navigator().top()->findChild<QAbstractButton *>(QStringLiteral("unlockButton")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(screen(), "SendTransactionScreen", 15000);
        // Depth 2: the send screen sits over the wallet screen.
        QCOMPARE(navigator().depth(), 2);
        QCOMPARE(recipient(), m_payees[0]);
        QCOMPARE(amount(), QStringLiteral("1.25"));
        // Leaves the wallet screen on top, the state the next slot starts from.
        QTest::keyClick(navigator().top(), Qt::Key_Escape);
        QTRY_COMPARE(screen(), "WalletScreen");
    }

    // A second start while the wallet runs hands its link over and leaves at once.
    void laterStartHandsItsLinkOver()
    {
        if (!m_app)
            QSKIP("the wallet did not start");
        // Exit code 0 means the second program handed its link over and left, rather than opening
        // a window of its own.
        QCOMPARE(startProgram({linkTo(m_payees[1], QStringLiteral("3"))}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(screen(), "SendTransactionScreen", 15000);
        QCOMPARE(navigator().depth(), 2);
        QCOMPARE(recipient(), m_payees[1]);
        QCOMPARE(amount(), QStringLiteral("3"));
        // A QPointer becomes null if the screen is destroyed, so the comparison below also catches
        // a replaced send screen.
        QPointer<QWidget> send = navigator().top();

        // Without a link it only brings the window to the front: the form stays as it was.
        QCOMPARE(startProgram({QStringLiteral("--verbose")}), 0);
        QCOMPARE(navigator().top(), send.data());
        QCOMPARE(recipient(), m_payees[1]);
    }

    void cleanupTestCase()
    {
        // The application goes before the instance it answers through; the key is then removed
        // from the real keyring.
        m_app.reset();
        m_instance.reset();
        KeychainCredentialStore credentials(kService);
        runTask(credentials.remove(PrefKey::privateKey));
        for (const QString &line : m_diag.lines())
            QVERIFY2(!line.contains(m_privateKey) && !line.contains(kPassword), "a secret reached the output");
        m_devnet.stop();
    }
};

int main(int argc, char *argv[])
{
    // A home of its own, for this process and the programs it starts, before anything reads the
    // standard paths.
    QTemporaryDir home;
    // With the XDG variables cleared, every standard path derives from the new HOME. This must run
    // before QApplication exists or anything reads a path.
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(name);
    qputenv("HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    // These names decide AppDataLocation, matching the folder the started program computes.
    QApplication::setOrganizationName(QStringLiteral("Orvan"));
    QApplication::setApplicationName(QStringLiteral("OrvanWallet"));
    PaymentLinkRoadTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_paymentlink.moc"

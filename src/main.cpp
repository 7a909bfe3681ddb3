#include "gui/app/Application.h"
#include "gui/app/MyApp.h"
#include "gui/app/PaymentLinkInbox.h"
#include "platform/CoreDumps.h"
#include "platform/CredentialStore.h"
#include "platform/HttpClient.h"
#include "platform/PreferenceStore.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "services/KeyFile.h"
#include "services/Settings.h"

#include <QApplication>
#include <QFile>
#include <QStandardPaths>

int main(int argc, char *argv[])
{
    // Before any secret is in memory: a crash must not write the key or the words to a core file.
    disableCoreDumps();
    // libcurl would write every TLS session's keys to the file it names.
    qunsetenv("SSLKEYLOGFILE");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvan"));
    QApplication::setApplicationName(QStringLiteral("OrvanWallet"));
    // Ties the window to the installed desktop file and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.orvan.Wallet"));

    // The data folder (made 0700, narrowed if wider) holds the lock, the chain state, labels and contacts;
    // SingleInstance makes it. The preference store does the same for its folder and file.
    // Two copies of one profile would both write its preferences, key file and mining state.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // A later start hands its `ovn:` link (from a browser or the desktop) to the running one.
    const QString link = SingleInstance::paymentLink(QCoreApplication::arguments());
    SingleInstance instance(dataFolder, link);
    if (!instance.isFirst())
        return 0;

    PreferenceStore preferences;
    registerPlatformPlugins(preferences);
    Settings settings = Settings::fromEnvironment();
    // Decided once: the mining node started through server/app.py reads the accounts from where
    // the wallet writes them, also when the script is the installed one and the file lives in the
    // data folder, and also when a server/app.py turns up in the working folder later.
    settings.accountsFile = KeyFile::preparedDefaultPath();
    qputenv("ORVAN_ACCOUNTS_FILE", QFile::encodeName(settings.accountsFile));
    settings.chainStateFile = dataFolder + QStringLiteral("/chain-state.json");
    settings.labelsFile = dataFolder + QStringLiteral("/transaction-labels.json");
    settings.contactsFile = dataFolder + QStringLiteral("/contacts.json");
    KeychainCredentialStore credentials;
    HttpClient http({.timeout = settings.requestTimeout, .deadline = settings.requestDeadline});

    Application application({preferences, credentials, http, settings});
    application.window().show();
    application.window().paymentLinks().deliver(link); // shown once the wallet is open
    application.answerLaterStarts(instance);
    // Leaves by the same road as closing the window: the holders close, the child programs
    // stop, the pending state and the preferences are written.
    handleTerminationSignals([] { QCoreApplication::quit(); });
    return app.exec();
}

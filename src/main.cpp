#include "gui/app/Application.h"
#include "gui/app/MyApp.h"
#include "platform/CredentialStore.h"
#include "platform/HttpClient.h"
#include "platform/PreferenceStore.h"
#include "platform/TerminationSignals.h"
#include "services/Settings.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvan"));
    QApplication::setApplicationName(QStringLiteral("OrvanWallet"));

    PreferenceStore preferences;
    registerPlatformPlugins(preferences);
    const Settings settings = Settings::fromEnvironment();
    KeychainCredentialStore credentials;
    HttpClient http({.timeout = settings.requestTimeout, .deadline = settings.requestDeadline});

    Application application({preferences, credentials, http, settings});
    application.window().show();
    // Leaves by the same road as closing the window: the holders close, the child programs
    // stop, the pending state and the preferences are written.
    handleTerminationSignals([] { QCoreApplication::quit(); });
    return app.exec();
}

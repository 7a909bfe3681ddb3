/*
 * Runs start-up in a fixed order. registerPlatformPlugins only reports problems through diag: a
 * missing documents directory, one that cannot be created, and a preference store that failed to
 * open. It never stops start-up. The Application constructor reads everything it needs from the
 * preference store while it still holds the context, then moves the context into the Registry and
 * builds the root window on it. The destructor takes them down in the reverse order, and
 * answerLaterStarts hands a later start's requests to that window.
 */
#include "gui/app/Application.h"

#include "gui/app/MyApp.h"
#include "gui/app/PaymentLinkInbox.h"
#include "gui/widgets/Language.h"
#include "gui/widgets/Theme.h"
#include "platform/Diag.h"
#include "platform/PreferenceStore.h"
#include "platform/ProxySetting.h"
#include "platform/SingleInstance.h"
#include "services/NodeList.h"

#include <QDir>
#include <QStandardPaths>

namespace {
void reportPlugin(const QString &plugin, const QString &error)
{
    diag(QStringLiteral("Failed to register plugin %1: %2. The application may not function as expected.")
             .arg(plugin, error));
}
} // namespace

void registerPlatformPlugins(const PreferenceStore &preferences)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty location means Qt knows no documents directory. mkpath also succeeds when the
    // directory already exists, so only a failure to create one is reported.
    if (documents.isEmpty())
        reportPlugin(QStringLiteral("documents directory"), QStringLiteral("no documents directory is known"));
    else if (!QDir().mkpath(documents))
        reportPlugin(QStringLiteral("documents directory"), QStringLiteral("cannot create ") + documents);

    // Any status other than NoError is reported: AccessError gets its own wording and every other
    // status is described as a damaged file.
    if (preferences.status() != QSettings::NoError)
        reportPlugin(QStringLiteral("preference store"),
                     preferences.status() == QSettings::AccessError ? QStringLiteral("access denied")
                                                                    : QStringLiteral("the stored file is damaged"));
}

Application::Application(AppContext context)
{
    PreferenceStore &preferences = context.preferences;
    // Qt's own warnings join the recent lines the diagnostics report.
    keepQtMessages();
    // Before anything can make a request.
    applyStartProxy(context.http, preferences, context.credentials, context.settings.proxyFromEnvironment);
    m_language = Language::install(preferences);
    Theme::choose(Theme::stored(preferences));
    context.settings.useStoredAutoLock(preferences);
    NodeList::restoreStartList(preferences, context.settings.defaultNodeUrls);
    // Every read from the context comes before the next line, which moves the whole context into
    // the registry.
    const bool accountCreated = preferences.boolean(PrefKey::accountCreated).value_or(false);
    m_registry = std::make_unique<Registry>(std::move(context));
    // The window takes the registry by reference, so the registry must exist before the window is
    // built.
    m_window = std::make_unique<MyApp>(*m_registry, accountCreated);
}

void Application::answerLaterStarts(SingleInstance &instance)
{
    MyApp &window = *m_window;
    // Both connections use the window or its inbox as context object, so they end when that object
    // is destroyed.
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, &MyApp::bringToFront);
    QObject::connect(&instance, &SingleInstance::linkReceived, &window.paymentLinks(), &PaymentLinkInbox::deliver);
}

Application::~Application()
{
    // Reset explicitly so the window, which holds a reference to the registry, always goes before
    // it; m_language is destroyed after both.
    m_window.reset();
    m_registry.reset();
}

/*
 * Wires every screen the navigator adds to what should follow it. The constructor connects
 * Navigator::screenAdded to route, and the navigator emits it before the screen shows, so a
 * screen's wishes are connected before the user can act on them. route first hands each
 * DiagnosticsButtons inside the screen to the router's DiagnosticsReport, then picks the screen's
 * type and connects its signals to lambdas that push, replace or clear screens on the navigator.
 * Each connection uses the router as context, so it ends when either the screen or the router is
 * destroyed.
 */
#include "gui/app/Router.h"

#include "gui/accounts/CreatePasswordScreen.h"
#include "gui/accounts/CreateWalletScreen.h"
#include "gui/accounts/LoadWalletScreen.h"
#include "gui/accounts/PasswordEntryScreen.h"
#include "gui/app/DiagnosticsReport.h"
#include "gui/app/Navigator.h"
#include "gui/mining/MiningDashboard.h"
#include "gui/onboarding/MainMenuScreen.h"
#include "gui/onboarding/OnboardingScreen.h"
#include "gui/settings/NetworkSettingsScreen.h"
#include "gui/settings/SettingsScreen.h"
#include "gui/wallet/WalletScreen.h"
#include "gui/widgets/DiagnosticsButtons.h"
#include "gui/widgets/ScreenContext.h"

// The DiagnosticsReport has the router as its Qt parent and is deleted with it.
Router::Router(Navigator &navigator, ScreenContext &context, QObject *parent)
    : QObject(parent),
      m_navigator(navigator),
      m_context(context),
      m_diagnostics(new DiagnosticsReport(context.registry, context.messages, this))
{
    connect(&navigator, &Navigator::screenAdded, this, &Router::route);
}

void Router::route(QWidget *screen)
{
    // Each connection ends with its screen, so the screen a slot names is alive when it runs.
    for (DiagnosticsButtons *buttons : screen->findChildren<DiagnosticsButtons *>())
        m_diagnostics->answer(*buttons);
    // Only the first type in this chain that matches is wired: a screen is a menu, a password
    // entry, a new password, a wizard, a loader or the wallet home, never two of them.
    if (auto *menu = qobject_cast<MainMenuScreen *>(screen)) {
        connect(menu, &MainMenuScreen::openCreateWallet, this,
                [this] { m_navigator.push(new CreateWalletScreen(m_context)); });
        connect(menu, &MainMenuScreen::openLoadWallet, this, [this] { m_navigator.push(new LoadWalletScreen(m_context)); });
        connect(menu, &MainMenuScreen::openNetworkSettings, this,
                [this] { m_navigator.push(new NetworkSettingsScreen(m_context)); });
    } else if (auto *entry = qobject_cast<PasswordEntryScreen *>(screen)) {
        connect(entry, &PasswordEntryScreen::unlocked, this, [this, entry] {
            // If another screen has been pushed over the entry screen since it was shown, the
            // unlock leaves the stack as it is.
            if (m_navigator.top() == entry)
                m_navigator.pushReplacement(new WalletScreen(m_context));
        });
    } else if (auto *password = qobject_cast<CreatePasswordScreen *>(screen)) {
        // Whatever led here (a lost password record) is left behind.
        connect(password, &CreatePasswordScreen::openWallet, this,
                [this] { m_navigator.pushAndRemoveAll(new WalletScreen(m_context)); });
    } else if (auto *wizard = qobject_cast<CreateWalletScreen *>(screen)) {
        // The creation wizard gives way to the wallet home, and the screens under it stay on the
        // stack.
        connect(wizard, &CreateWalletScreen::openWallet, this,
                [this] { m_navigator.pushReplacement(new WalletScreen(m_context)); });
    } else if (auto *load = qobject_cast<LoadWalletScreen *>(screen)) {
        connect(load, &LoadWalletScreen::openWallet, this,
                [this] { m_navigator.pushReplacement(new WalletScreen(m_context)); });
    } else if (auto *home = qobject_cast<WalletScreen *>(screen)) {
        connect(home, &WalletScreen::openMining, this, [this] { m_navigator.push(new MiningDashboard(m_context)); });
        connect(home, &WalletScreen::openSettings, this, [this] { m_navigator.push(new SettingsScreen(m_context)); });
        // replace names the home itself, so the onboarding screen takes the home's place even when
        // other screens lie above it.
        connect(home, &WalletScreen::loggedOut, this,
                [this, home] { m_navigator.replace(home, new OnboardingScreen(m_context)); });
    }
}

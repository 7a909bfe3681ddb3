#pragma once

// Every main screen of the application, each built in the whole window over fake nodes on
// loopback (the first with a chain, the second telling another tip, so the status line says the
// nodes disagree: its longest text), with a home and a PATH of its own. A slow chain read is
// given up only after 30 s, so a screen shows its progress as long as it is looked at. Suites that look at every
// screen (translation, layout) walk forEachScreen(); a new screen is one entry there.

#include "accounts/CreateWalletCubit.h"
#include "gui/accounts/CreatePasswordScreen.h"
#include "gui/accounts/CreateWalletScreen.h"
#include "gui/accounts/LoadWalletScreen.h"
#include "gui/accounts/PasswordEntryScreen.h"
#include "gui/accounts/ReplaceKeyQuestion.h"
#include "gui/app/Application.h"
#include "gui/app/MyApp.h"
#include "gui/app/Navigator.h"
#include "gui/mining/MiningDashboard.h"
#include "gui/onboarding/MainMenuScreen.h"
#include "gui/onboarding/OnboardingScreen.h"
#include "gui/settings/NetworkSettingsScreen.h"
#include "gui/settings/SettingsScreen.h"
#include "gui/wallet/ContactFormScreen.h"
#include "gui/wallet/ContactsScreen.h"
#include "gui/wallet/NodeStatus.h"
#include "gui/wallet/QRScannerScreen.h"
#include "gui/wallet/ReceiveScreen.h"
#include "gui/wallet/SendTransactionScreen.h"
#include "gui/wallet/TransactionDetailsScreen.h"
#include "gui/wallet/WalletScreen.h"
#include "gui/widgets/MessageBar.h"
#include "mining/ProcessCubit.h"
#include "services/PasswordRecord.h"
#include "services/WalletService.h"
#include "support/FakeServer.h"
#include "support/FindNamed.h"
#include "support/Standins.h"
#include "support/WalletFixture.h"
#include "wallet/WalletCubit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <memory>

namespace everyscreen {
using namespace std::chrono_literals;

// Hexadecimal data, as the real ones are.
inline const QString kOwn = QStringLiteral("3f9a0c7e5b21d48e6a0f3c9d7b1e2a4c5d6e7f8091a2b3c4d5e6f708192a3b4c");
inline const QString kPeer = QStringLiteral("04d1e2f3a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9a0b1c2d3e4f5");
inline const QString kReceivedId = QStringLiteral("7a1e5c22b0d94f8e9c3b6a5d4e3f2a1b");
inline const QString kSentId = QStringLiteral("e5f6a7b8c9d0e1f2a3b4c5d6e7f80912");

// The first node's chain: a payment received and one sent.
inline std::string history()
{
    return chain({{tx(kPeer, kOwn, "10.0", "1736085780.0", kReceivedId.toStdString())},
                  {tx(kOwn, kPeer, "1.5", "1736085840.0", kSentId.toStdString())}});
}

struct World {
    // `language` is ORVAN_LANGUAGE for the run; `translator`, when given, is asked before the
    // application's own (installed before the window is made, so its frame is translated by it
    // too, and again after the application's translators).
    explicit World(const QByteArray &language, QTranslator *translator = nullptr)
        : bin(QStringList{}), wallet(30s), m_translator(translator) // no cloudflared, no python: the dashboard says so
    {
        env.set("HOME", QFile::encodeName(home.path()));
        env.set("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        env.set("ORVAN_LANGUAGE", language);
        node.get("/nodes", 404, "");
        node.get("/chain", 200, history());
        other.get("/nodes", 404, "");
        other.get("/chain/tip", 200, R"({"length":2,"hash":"ffffffffffffffffffff"})");
        wallet.preferences.setString(PrefKey::publicKey, kOwn);
        wallet.preferences.setBool(PrefKey::accountCreated, true);
        wallet.settings.defaultNodeUrls = {node.url(), other.url()};
        wallet.settings.walletRefreshInterval = 1h;
        wallet.settings.accountsFile = wallet.dir.filePath(QStringLiteral("accounts.json"));
        wallet.settings.chainStateFile = wallet.dir.filePath(QStringLiteral("chain-state.json"));
        wallet.settings.labelsFile = wallet.dir.filePath(QStringLiteral("labels.json"));
        if (m_translator)
            QCoreApplication::installTranslator(m_translator);
        app = std::make_unique<Application>(AppContext{wallet.preferences, wallet.credentials, wallet.http, wallet.settings});
        if (m_translator) {
            QCoreApplication::removeTranslator(m_translator);
            QCoreApplication::installTranslator(m_translator);
        }
        app->window().resize(1100, 800);
        app->window().show();
    }
    ~World()
    {
        if (m_translator)
            QCoreApplication::removeTranslator(m_translator);
    }

    ScreenContext &context() { return app->window().context(); }
    Navigator &navigator() { return app->window().navigator(); }
    WalletCubit &walletCubit() { return app->registry().get<WalletCubit>(); }
    // A screen on top of a stand-in for what lies beneath it.
    QWidget *open(QWidget *screen)
    {
        navigator().pushAndRemoveAll(new QWidget);
        navigator().push(screen);
        return screen;
    }
    template<class T = QWidget>
    T *find(const QString &name) { return findNamed<T>(navigator().top(), name); }

    QTemporaryDir home;
    ScopedEnv env;
    StandinBin bin;
    FakeServer node, other;
    WalletFixture wallet;
    std::unique_ptr<Application> app;
    // The received payment's label on the wallet home, when not empty.
    QString historyLabel;
    // Put in the address book for the wallet home and the contacts screen.
    QList<Contact> contacts;

private:
    QTranslator *m_translator;
};

// Builds a screen (or shows a message) and waits until it shows what it is to be looked at with.
using Builder = std::function<void(World &)>;

inline void wizardPage(World &world, int page)
{
    world.open(new CreateWalletScreen(world.context(), 0ms));
    world.find<QStackedWidget>("wizardPages")->setCurrentIndex(page);
}

inline bool loaded(WalletCubit &cubit) { return std::holds_alternative<WalletLoaded>(cubit.state()); }

inline void addContacts(World &world)
{
    for (const Contact &contact : world.contacts)
        world.walletCubit().walletService().contacts().add(contact);
}

inline void forEachScreen(const std::function<void(const char *name, Builder build)> &add)
{
    add("onboarding", [](World &w) { w.open(new OnboardingScreen(w.context())); });
    add("main menu", [](World &w) { w.open(new MainMenuScreen(w.context())); });
    add("create wallet: password", [](World &w) { wizardPage(w, 0); });
    add("create wallet: phrase", [](World &w) { wizardPage(w, 1); });
    add("create wallet: verify", [](World &w) { wizardPage(w, 2); });
    add("create wallet: done", [](World &w) { wizardPage(w, 3); });
    add("load wallet", [](World &w) { w.open(new LoadWalletScreen(w.context())); });
    add("load wallet, key held", [](World &w) {
        // Its longer text: the held key's address could not be told.
        QWidget *screen = w.open(new LoadWalletScreen(w.context()));
        ReplaceKeyQuestion::ask(screen, w.app->registry().get<CreateWalletCubit>());
    });
    add("create password", [](World &w) { w.open(new CreatePasswordScreen(w.context())); });
    add("password entry", [](World &w) { w.open(new PasswordEntryScreen(w.context())); });
    add("wallet home", [](World &w) {
        if (!w.historyLabel.isEmpty())
            w.walletCubit().walletService().labels().setLabel(kOwn, kReceivedId, w.historyLabel);
        addContacts(w);
        w.open(new WalletScreen(w.context()));
        QTRY_VERIFY(loaded(w.walletCubit()));
        QTRY_VERIFY(w.find("nodeStatusButton")->property("warning").toBool());
    });
    add("wallet home, reading the chain", [](World &w) {
        // The first read of an account, slow: how far it is, under the spinner.
        w.node.reply("GET", "/chain", {.status = 200, .body = history(), .flaw = FakeServer::Flaw::trickle, .pace = 20ms});
        w.open(new WalletScreen(w.context()));
        QTRY_VERIFY_WITH_TIMEOUT(w.find("loadingProgress")->isVisible(), 10000);
    });
    add("send", [](World &w) { w.open(new SendTransactionScreen(w.context())); });
    add("send, fields refused", [](World &w) {
        w.open(new SendTransactionScreen(w.context()));
        w.find<QAbstractButton>("sendButton")->click();
    });
    add("receive", [](World &w) { w.open(new ReceiveScreen(w.context())); });
    add("transaction details", [](World &w) {
        w.open(new TransactionDetailsScreen(
            w.context(), Transaction(kOwn, kPeer, 1.5, QDateTime::fromSecsSinceEpoch(1736085840), kSentId, true)));
    });
    add("contacts", [](World &w) {
        addContacts(w);
        w.open(new ContactsScreen(w.context()));
    });
    add("contact form, refused", [](World &w) {
        w.open(ContactFormScreen::forNew(w.context(), QStringLiteral("not an address")));
        w.find<QLineEdit>("contactNameField")->setText(QStringLiteral("3f9a0c7e5b21d48e"));
        w.find<QAbstractButton>("saveContactButton")->click();
    });
    add("nodes", [](World &w) {
        WalletService &service = w.walletCubit().walletService();
        QTRY_VERIFY(service.nodes().disagreement().kind != NodeDisagreement::Kind::none);
        w.open(new NodeStatusScreen(w.context(), service));
    });
    add("QR scanner", [](World &w) { w.open(new QRScannerScreen(w.context())); });
    add("mining dashboard", [](World &w) {
        w.open(new MiningDashboard(w.context()));
        // The installation check at opening has told its outcome.
        QTRY_VERIFY(!w.app->registry().get<ProcessCubit>().state().terminalOutput.isEmpty());
    });
    add("settings, no password yet", [](World &w) { w.open(new SettingsScreen(w.context())); });
    add("settings, password asked", [](World &w) {
        w.wallet.preferences.setString(PrefKey::password, PasswordRecord::create(QStringLiteral("not-a-secret")));
        w.open(new SettingsScreen(w.context()));
        w.find<QAbstractButton>("showPhraseButton")->click();
        w.find<QAbstractButton>("changePasswordButton")->click();
    });
    add("network settings, SOCKS5", [](World &w) {
        w.open(new NetworkSettingsScreen(w.context()));
        auto *choice = w.find<QComboBox>("proxyChoice");
        choice->setCurrentIndex(1);
        emit choice->activated(1);
    });
    add("message bar", [](World &w) {
        w.open(new QWidget);
        w.app->window().messages().show(
            QCoreApplication::translate("WalletScreen", "The saved transaction labels could not be read. "
                                                        "Labels you add now start a new list."),
            MessageBar::Kind::error, 4s, {.dismissible = true});
    });
    add("message bar with an action", [](World &w) {
        w.open(new QWidget);
        w.app->window().messages().show(
            QCoreApplication::translate("SendTransactionScreen", "Transaction sent successfully to %1!").arg(w.node.url()),
            MessageBar::Kind::success, 4s,
            {.action = QCoreApplication::translate("SendTransactionScreen", "Save as contact"), .onAction = [] {}});
    });
}
} // namespace everyscreen

Q_DECLARE_METATYPE(everyscreen::Builder)

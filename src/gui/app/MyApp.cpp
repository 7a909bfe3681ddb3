#include "gui/app/MyApp.h"

#include "gui/accounts/PasswordEntryScreen.h"
#include "gui/app/DesktopNotifier.h"
#include "gui/app/Navigator.h"
#include "gui/app/PaymentLinkInbox.h"
#include "gui/app/Router.h"
#include "gui/onboarding/OnboardingScreen.h"
#include "gui/wallet/WalletScreen.h"
#include "gui/widgets/IdleWatcher.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/SecretClipboard.h"
#include "gui/widgets/Theme.h"
#include "platform/Numbers.h"
#include "services/LocalPassword.h"
#include "wallet/WalletCubit.h"

#include <QApplication>
#include <QStackedWidget>

#include <algorithm>

MyApp::MyApp(Registry &registry, bool accountCreated, QWidget *parent)
    : QMainWindow(parent),
      m_stack(new QStackedWidget(this)),
      m_navigator(new Navigator(m_stack, this)),
      m_messages(nullptr),
      m_notifier(new DesktopNotifier(this)),
      m_idle(new IdleWatcher(registry.context().settings.autoLockAfter, this))
{
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        Theme::apply(*app);
    setWindowTitle(QLatin1String(Theme::kTitle));
    setObjectName(QStringLiteral("myApp"));
    m_stack->setObjectName(QStringLiteral("screens"));
    setCentralWidget(m_stack);
    m_messages = new MessageBar(this);
    m_context = std::make_unique<ScreenContext>(ScreenContext{registry, *m_navigator, *m_messages, *m_idle});
    new Router(*m_navigator, *m_context, this); // owned by the window
    m_paymentLinks = new PaymentLinkInbox(*this);
    resize(1280, 800);
    setMinimumSize(360, 480);
    connect(m_navigator, &Navigator::topChanged, this, &MyApp::screensChanged);
    connect(m_idle, &IdleWatcher::idle, this, &MyApp::lockWallet);

    if (accountCreated)
        m_navigator->push(new PasswordEntryScreen(*m_context));
    else
        m_navigator->push(new OnboardingScreen(*m_context));
}

MyApp::~MyApp()
{
    // Locked, the screen stack is out of the window and so not deleted with it.
    if (m_lock)
        delete m_stack;
}

bool MyApp::isWalletUnlocked() const
{
    return !m_lock && walletOnStack();
}

bool MyApp::walletOnStack() const
{
    const QList<QWidget *> screens = m_navigator->screens();
    return std::any_of(screens.cbegin(), screens.cend(),
                       [](QWidget *screen) { return qobject_cast<WalletScreen *>(screen) != nullptr; });
}

void MyApp::screensChanged()
{
    // A logout that ended under the lock took the password record with the account: nothing is
    // left to unlock, so the introduction it ended on shows.
    if (m_lock && !walletOnStack()) {
        m_focusBeforeLock = nullptr;
        unlockWallet();
        return;
    }
    const bool unlocked = isWalletUnlocked();
    if (unlocked && !m_unlocked) {
        // The home has made the holder by now, so asking for it starts nothing new.
        connect(&m_context->registry.get<WalletCubit>(), &WalletCubit::paymentsReceived, this,
                &MyApp::announcePayments, Qt::UniqueConnection);
        m_idle->restart();
    }
    const bool opened = unlocked && !m_unlocked;
    m_unlocked = unlocked;
    if (opened)
        emit walletOpened();
}

void MyApp::announcePayments(double total)
{
    // The password screen tells nothing about the account it guards.
    if (!isWalletUnlocked())
        return;
    const QString text = tr("Received %1 OVN").arg(exactDecimal(total));
    m_lastPayment = text;
    m_messages->show(text, MessageBar::Kind::success);
    if (!isActiveWindow())
        m_notifier->notify(windowTitle(), text);
}

QWidget *MyApp::shownScreen() const
{
    return m_lock ? m_lock.data() : m_navigator->top();
}

void MyApp::bringToFront()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void MyApp::lockWallet()
{
    // Without a password record the password screen would ask for a new one instead.
    if (!isWalletUnlocked() || !m_context->registry.get<LocalPassword>().isSet())
        return;
    QWidget *focused = QApplication::focusWidget();
    m_focusBeforeLock = m_stack->isAncestorOf(focused) ? focused : nullptr;
    // The stack leaves the window whole (nothing of it is drawn or reaches a screen reader) and
    // lives on: the screens, their fields and the mining log are there again after unlocking,
    // and what they started goes on meanwhile.
    takeCentralWidget();
    m_lock = new PasswordEntryScreen(*m_context);
    connect(m_lock, &PasswordEntryScreen::unlocked, this, &MyApp::unlockWallet);
    setCentralWidget(m_lock);
    m_lock->show();
    m_lock->setFocus();
    m_messages->withdraw(m_lastPayment);
    m_messages->raise();
    // A copied recovery phrase does not wait on the clipboard of a locked wallet.
    clearCopiedSecret();
}

void MyApp::unlockWallet()
{
    if (!m_lock)
        return;
    m_lock = nullptr;
    setCentralWidget(m_stack); // the password screen goes (deleted later: it is still answering)
    m_stack->show();
    if (m_focusBeforeLock)
        m_focusBeforeLock->setFocus(Qt::OtherFocusReason);
    m_messages->raise();
    m_unlocked = false; // counts as opening the wallet again
    screensChanged();
}

#pragma once

#include "gui/widgets/ScreenContext.h"

#include <QMainWindow>
#include <QPointer>

class DesktopNotifier;
class IdleWatcher;
class MessageBar;
class Navigator;
class PasswordEntryScreen;
class PaymentLinkInbox;
class QStackedWidget;
class Registry;

// The root view: the one window, its screen stack and the first screen. While the wallet is
// unlocked it also announces received payments and locks the wallet after a spell without input:
// the password screen takes the window's place and the screen stack waits, untouched, out of the
// window until the password is given again.
class MyApp : public QMainWindow {
    Q_OBJECT
public:
    // The first screen is chosen once, here: the password screen when an account exists,
    // the introduction otherwise.
    MyApp(Registry &registry, bool accountCreated, QWidget *parent = nullptr);
    ~MyApp() override;

    ScreenContext &context() { return *m_context; }
    Navigator &navigator() { return *m_navigator; }
    MessageBar &messages() { return *m_messages; }
    DesktopNotifier &notifier() { return *m_notifier; }
    PaymentLinkInbox &paymentLinks() { return *m_paymentLinks; }

    // The wallet home is on the stack, with whatever has been opened above it, and not locked.
    bool isWalletUnlocked() const;
    // What the window shows: the password screen while locked, else the top of the stack.
    QWidget *shownScreen() const;

    // Shows the window in front of the others, restored if it was minimised.
    void bringToFront();

signals:
    // The wallet home came onto the stack, or the wallet was unlocked again.
    void walletOpened();

private:
    // The wallet home is on the stack, locked or not.
    bool walletOnStack() const;
    void screensChanged();
    void announcePayments(double total);
    // The password screen in place of the screens, which keep what they show and hold.
    void lockWallet();
    // The screens back as they were, the focus where it was.
    void unlockWallet();

    QStackedWidget *m_stack;
    Navigator *m_navigator;
    MessageBar *m_messages;
    std::unique_ptr<ScreenContext> m_context;
    DesktopNotifier *m_notifier;
    IdleWatcher *m_idle;
    PaymentLinkInbox *m_paymentLinks;
    bool m_unlocked = false;
    QPointer<PasswordEntryScreen> m_lock; // while locked
    QPointer<QWidget> m_focusBeforeLock;
    // Taken back at a lock if still up.
    QString m_lastPayment;
};

#pragma once

#include <QMainWindow>

class DesktopNotifier;
class IdleWatcher;
class MessageBar;
class Navigator;
class QStackedWidget;
class Registry;

// What every screen is given: the holders, the screen stack and the message bar.
struct ScreenContext {
    Registry &registry;
    Navigator &navigator;
    MessageBar &messages;
};

// The root view: the one window, its screen stack and the first screen. While the wallet is
// unlocked it also announces received payments and locks the wallet after a spell without input.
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

    // The wallet home is on the stack, with whatever has been opened above it.
    bool isWalletUnlocked() const;

private:
    void screensChanged();
    void announcePayments(double total);
    // Back to the password screen, with nothing left beneath to go back to.
    void lockWallet();

    QStackedWidget *m_stack;
    Navigator *m_navigator;
    MessageBar *m_messages;
    std::unique_ptr<ScreenContext> m_context;
    DesktopNotifier *m_notifier;
    IdleWatcher *m_idle;
    bool m_unlocked = false;
    // Taken back at a lock if still up.
    QString m_lastPayment;
};

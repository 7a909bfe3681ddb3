#pragma once

#include <QMainWindow>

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

// The root view: the one window, its screen stack and the first screen.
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

private:
    QStackedWidget *m_stack;
    Navigator *m_navigator;
    MessageBar *m_messages;
    std::unique_ptr<ScreenContext> m_context;
};

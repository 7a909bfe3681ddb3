#pragma once

#include <QWidget>

struct ScreenContext;

// Where a first-time user chooses between a new wallet and restoring one.
class MainMenuScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kLogo = ":/assets/logo.png";

    explicit MainMenuScreen(ScreenContext &context, QWidget *parent = nullptr);

signals:
    void openCreateWallet();
    void openLoadWallet();
    void openNetworkSettings();

private:
    void exit();

    ScreenContext &m_context;
};

#pragma once

#include <QWidget>

struct ScreenContext;

// The Network section on a screen of its own, reached from the main menu before any account
// exists, so that the very first request can already go through the proxy.
class NetworkSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit NetworkSettingsScreen(ScreenContext &context, QWidget *parent = nullptr);
};

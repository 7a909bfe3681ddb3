#pragma once

#include <QWidget>

struct ScreenContext;

// The way in when an account exists on this computer.
class PasswordEntryScreen : public QWidget {
    Q_OBJECT
public:
    explicit PasswordEntryScreen(ScreenContext &context, QWidget *parent = nullptr);

private:
    ScreenContext &m_context;
};

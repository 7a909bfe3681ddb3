#pragma once

#include <QWidget>

struct ScreenContext;

// The introduction shown when no account exists on this computer.
class OnboardingScreen : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingScreen(ScreenContext &context, QWidget *parent = nullptr);

private:
    ScreenContext &m_context;
};

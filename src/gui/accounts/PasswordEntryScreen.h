#pragma once

#include "gui/widgets/ScreenStack.h"

#include <QCoroTask>
#include <QWidget>

struct ScreenContext;
class FadeSlideEffect;
class QLineEdit;
class QVariantAnimation;

// The way in when an account exists on this computer: unlocks the wallet with the local
// password, or hands over to choosing one when none is stored.
class PasswordEntryScreen : public QWidget, public FirstField {
    Q_OBJECT
public:
    static constexpr const char *kLogo = ":/assets/logo.png";
    static constexpr int kEntranceMs = 1500;

    explicit PasswordEntryScreen(ScreenContext &context, QWidget *parent = nullptr);
    ~PasswordEntryScreen() override;
    QWidget *firstField() const override;

signals:
    // The right password was given: on the screen stack the wallet home takes the screen's
    // place; off it (over a locked wallet) the window takes it from here.
    void unlocked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _setupAnimations();
    void _checkPasswordExists();
    QCoro::Task<void> _verifyPassword();
    QWidget *_buildPasswordField(const QString &hint);
    void animate(qreal progress);

    ScreenContext &m_context;
    QLineEdit *m_passwordField = nullptr;
    QVariantAnimation *m_animationController = nullptr;
    FadeSlideEffect *m_logoEffect = nullptr;
    FadeSlideEffect *m_titleEffect = nullptr;
    FadeSlideEffect *m_fieldEffect = nullptr;
    FadeSlideEffect *m_buttonEffect = nullptr;
    bool m_checking = false;
};

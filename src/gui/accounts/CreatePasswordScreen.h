#pragma once

#include "gui/widgets/ScreenStack.h"

#include <QCoroTask>
#include <QWidget>

struct ScreenContext;
class FilledCheckBox;
class QLineEdit;
class QPushButton;

// Lets the user choose the local unlock password, stores it, and opens the wallet.
class CreatePasswordScreen : public QWidget, public FirstField {
    Q_OBJECT
public:
    explicit CreatePasswordScreen(ScreenContext &context, QWidget *parent = nullptr);
    ~CreatePasswordScreen() override;
    QWidget *firstField() const override;

signals:
    // The account is ready: the wallet home takes over.
    void openWallet();

private:
    void _validatePassword(const QString &text);
    QCoro::Task<void> _createWalletAndNavigate();
    void refresh();

    ScreenContext &m_context;
    QLineEdit *m_passwordField;
    FilledCheckBox *m_acknowledgeBox;
    QPushButton *m_createButton;
    QString m_password;
    bool m_passwordValid = false;
    bool m_acknowledged = false;
    bool m_busy = false;
};

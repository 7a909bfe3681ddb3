#pragma once

#include <QCoroTask>
#include <QWidget>

struct ScreenContext;
class QLabel;
class QLineEdit;
class QPushButton;

// The settings' Change password section: the current password (when there is a record), the new
// one twice under the create screen's rule. The typed passwords leave the fields when it hides.
class PasswordSection : public QWidget {
    Q_OBJECT
public:
    explicit PasswordSection(ScreenContext &context, QWidget *parent = nullptr);
    ~PasswordSection() override;

    // Opens the form on its first field to fill.
    void openForm();

signals:
    // The new password is stored and synced.
    void saved();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    QCoro::Task<void> _save();
    void closeForm();

    ScreenContext &m_context;
    QPushButton *m_changePasswordButton = nullptr;
    QWidget *m_passwordForm = nullptr;
    QWidget *m_currentBox = nullptr; // the current password's field and caption
    QLineEdit *m_currentField = nullptr;
    QLineEdit *m_newField = nullptr;
    QLineEdit *m_repeatField = nullptr;
    QLabel *m_mismatchNote = nullptr;
    QPushButton *m_saveButton = nullptr;
    bool m_savingPassword = false;
};

#pragma once

#include <QCoroTask>
#include <QWidget>

struct ScreenContext;
class PhraseWordGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The wallet's settings, a column of sections under headings: Recovery phrase, Change password,
// Nodes, Network, Auto-lock, Language.
//
// The recovery words are shown only after the password is checked against the record, and they
// leave the screen, as do the typed passwords, when it hides (going back, or the wallet locking).
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(ScreenContext &context, QWidget *parent = nullptr);
    ~SettingsScreen() override;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    // Puts `body` under the heading `title` as the next section.
    void addSection(const QString &title, QWidget *body);
    QWidget *buildRecoverySection();
    QWidget *buildPasswordSection();
    QWidget *buildAutoLockSection();
    QWidget *buildLanguageSection();

    bool hasPasswordRecord() const;
    void askForRecoveryPhrase();
    QCoro::Task<void> _showRecoveryPhrase();
    void hideRecoveryPhrase();
    void copyRecoveryPhrase();

    void openPasswordForm();
    void refreshPasswordForm();
    QCoro::Task<void> _savePassword();
    void closePasswordForm();

    void chooseAutoLock(int index);
    void chooseLanguage(int index);

    ScreenContext &m_context;
    QVBoxLayout *m_sections = nullptr;

    // Recovery phrase
    QPushButton *m_showPhraseButton = nullptr;
    QWidget *m_noRecordNote = nullptr;
    QWidget *m_phrasePrompt = nullptr;
    QLineEdit *m_phrasePasswordField = nullptr;
    QPushButton *m_phraseShowButton = nullptr;
    QWidget *m_phraseView = nullptr;
    QPushButton *m_copyPhraseButton = nullptr;
    PhraseWordGrid *m_phraseGrid = nullptr;
    bool m_checkingPhrase = false;

    // Change password
    QPushButton *m_changePasswordButton = nullptr;
    QWidget *m_passwordForm = nullptr;
    QWidget *m_currentBox = nullptr; // the current password's field and caption
    QLineEdit *m_currentField = nullptr;
    QLineEdit *m_newField = nullptr;
    QLineEdit *m_repeatField = nullptr;
    QLabel *m_mismatchNote = nullptr;
    QPushButton *m_saveButton = nullptr;
    bool m_savingPassword = false;

    // Auto-lock
    QComboBox *m_autoLockChoice = nullptr;
    QComboBox *m_languageChoice = nullptr;
};

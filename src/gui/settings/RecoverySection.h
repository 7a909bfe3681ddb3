#pragma once

#include <QCoroTask>
#include <QWidget>

struct ScreenContext;
class PhraseWordGrid;
class QLineEdit;
class QPushButton;

// The settings' Recovery phrase section. The words are shown only after the password is checked
// against the record, and they leave the section, as does the typed password, when it hides
// (going back, or the wallet locking).
class RecoverySection : public QWidget {
    Q_OBJECT
public:
    explicit RecoverySection(ScreenContext &context, QWidget *parent = nullptr);
    ~RecoverySection() override;

    // A password was just set: if the section was waiting for one, it now asks for it.
    void passwordSet();

signals:
    // No password to check the words against, and the user asked to set one.
    void passwordWanted();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void ask();
    QCoro::Task<void> _showWords();
    void putAway();
    void copy();

    ScreenContext &m_context;
    QPushButton *m_showPhraseButton = nullptr;
    QWidget *m_noRecordNote = nullptr;
    QWidget *m_phrasePrompt = nullptr;
    QLineEdit *m_phrasePasswordField = nullptr;
    QPushButton *m_phraseShowButton = nullptr;
    QWidget *m_phraseView = nullptr;
    QPushButton *m_copyPhraseButton = nullptr;
    PhraseWordGrid *m_phraseGrid = nullptr;
    bool m_checkingPhrase = false;
};

/*
 * Declares the restore screen: builders for its paste row, word grid and submit button, handlers
 * for paste, submit and cubit state, and the error map and flags those handlers share.
 */
#pragma once

#include "gui/widgets/ScreenStack.h"

#include <QMap>
#include <QStringList>
#include <QVector>
#include <QWidget>

struct ScreenContext;
class CreateWalletCubit;
class QLabel;
class QLineEdit;
class QPushButton;
class Spinner;
class WordFieldChain;

// Restores an account from its 24 recovery words, typed or pasted.
class LoadWalletScreen : public QWidget, public FirstField {
    Q_OBJECT
public:
    static constexpr int kWordCount = 24;

    explicit LoadWalletScreen(ScreenContext &context, QWidget *parent = nullptr);
    ~LoadWalletScreen() override;
    QWidget *firstField() const override;

signals:
    // The account is ready: the wallet home takes over.
    void openWallet();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // One grid entry: the container that resizeEvent sizes, the word field, and the error label
    // under it.
    struct WordCell {
        QWidget *cell;
        QLineEdit *field;
        QLabel *error;
    };

    QWidget *buildPasteSection();
    QWidget *buildWordSection();
    WordCell _buildWordField(int index);
    QWidget *_buildSubmitButton();

    void _pasteAndFill();
    void _validateRecoveryPhrase();
    void onCreateWalletState();
    void showFieldErrors();
    void showSubmitState();
    void _showError(const QString &text);
    void _showSuccess();

    ScreenContext &m_context;
    CreateWalletCubit &m_cubit;
    // Field index to message; an absent index means that field has no error.
    QMap<int, QString> m_fieldErrors;
    bool m_isValidating = false;
    // Set once the wallet opens; after that, state changes and repaints are skipped.
    bool m_leaving = false;

    QLineEdit *m_pasteField = nullptr;
    QVector<WordCell> m_cells;
    WordFieldChain *m_wordChain = nullptr;
    QPushButton *m_submitButton = nullptr;
    Spinner *m_submitSpinner = nullptr;
};

#pragma once

#include "gui/widgets/ScreenStack.h"

#include "accounts/CreateWalletState.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <chrono>
#include <optional>

struct ScreenContext;
class CreateWalletCubit;
class PasskeyCubit;
class PhraseWordGrid;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class WordFieldChain;

// The wizard that creates a new account: a password, the recovery phrase to write down, the
// phrase typed back, and the finish. The pages move on only through their buttons.
class CreateWalletScreen : public QWidget, public FirstField {
    Q_OBJECT
public:
    static constexpr int kWordCount = 24;
    // "Processing..." stays up at least this long, so a step that ends at once is still seen
    // to run; the step's outcome waits for it.
    static constexpr std::chrono::milliseconds kProcessingAtLeast{400};

    explicit CreateWalletScreen(ScreenContext &context,
                                std::chrono::milliseconds processingAtLeast = kProcessingAtLeast,
                                QWidget *parent = nullptr);
    ~CreateWalletScreen() override;
    QWidget *firstField() const override;

signals:
    // The account is ready: the wallet home takes over.
    void openWallet();

private:
    // A state of the controller and the page that was on screen when it came.
    struct Reaction {
        CreateWalletState state;
        int shownPage;
    };

    QWidget *buildPasswordPage();
    QWidget *buildSecurePage();
    QWidget *buildVerifyPage();
    QWidget *buildDonePage();

    void _nextPage();
    void _validatePassword(const QString &text);
    void onCreateWalletState();
    void react(const Reaction &reaction);
    void releaseHeld();
    // An outcome waits for "Processing..."; the buttons do nothing meanwhile.
    bool holding() const { return m_held.has_value(); }
    void showPhrasePage();
    void copyPhrase();
    QCoro::Task<void> _pasteRecoveryPhrase();
    void verifyPhrase();
    void finish();
    void forgetPassword();

    ScreenContext &m_context;
    CreateWalletCubit &m_cubit;
    PasskeyCubit &m_passkey;

    QStackedWidget *m_pages = nullptr;
    int m_currentPage = 0;
    QString m_password;
    bool m_isPasswordValid = false;
    bool m_acknowledged = false;
    bool m_finished = false;

    std::chrono::milliseconds m_processingAtLeast;
    QElapsedTimer m_processingSince; // valid while "Processing..." is up
    std::optional<Reaction> m_held;
    QTimer m_holdTimer;

    // Page 1
    QLineEdit *m_passwordField = nullptr;
    QCheckBox *m_acknowledgeBox = nullptr;
    QPushButton *m_createButton = nullptr;
    // Page 2
    QStackedWidget *m_phraseViews = nullptr;
    QWidget *m_loadingView = nullptr;
    QWidget *m_generateView = nullptr;
    QWidget *m_wordsView = nullptr;
    PhraseWordGrid *m_wordGrid = nullptr;
    // Page 3
    QLineEdit *m_pasteField = nullptr;
    QVector<QLineEdit *> m_wordFields;
    WordFieldChain *m_wordChain = nullptr;
    // Page 4
    QPushButton *m_goButton = nullptr;
};

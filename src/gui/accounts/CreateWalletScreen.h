#pragma once

#include <QCoroTask>
#include <QStringList>
#include <QVector>
#include <QWidget>

struct ScreenContext;
class CreateWalletCubit;
class PasskeyCubit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class WordFieldChain;

// The wizard that creates a new account: a password, the recovery phrase to write down, the
// phrase typed back, and the finish. The pages move on only through their buttons.
class CreateWalletScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWordCount = 24;

    explicit CreateWalletScreen(ScreenContext &context, QWidget *parent = nullptr);
    ~CreateWalletScreen() override;

private:
    QWidget *buildPasswordPage();
    QWidget *buildSecurePage();
    QWidget *buildVerifyPage();
    QWidget *buildDonePage();

    void _nextPage();
    void _validatePassword(const QString &text);
    void onCreateWalletState();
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

    // Page 1
    QLineEdit *m_passwordField = nullptr;
    QCheckBox *m_acknowledgeBox = nullptr;
    QPushButton *m_createButton = nullptr;
    // Page 2
    QStackedWidget *m_phraseViews = nullptr;
    QWidget *m_loadingView = nullptr;
    QWidget *m_generateView = nullptr;
    QWidget *m_wordsView = nullptr;
    QWidget *m_wordGrid = nullptr;
    QVector<QLabel *> m_phraseWords;
    // Page 3
    QLineEdit *m_pasteField = nullptr;
    QVector<QLineEdit *> m_wordFields;
    WordFieldChain *m_wordChain = nullptr;
    // Page 4
    QPushButton *m_goButton = nullptr;
};

#pragma once

#include <QCoroTask>
#include <QWidget>

struct ScreenContext;
class QLabel;
class QBoxLayout;
class QHBoxLayout;
class QListView;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class TransactionFilterModel;
class TransactionListModel;
class WalletCubit;
class WalletService;

// The home of an unlocked wallet: the sidebar, and the balance, quick actions and transactions
// of the latest wallet state.
class WalletScreen : public QWidget {
    Q_OBJECT
public:
    explicit WalletScreen(ScreenContext &context, QWidget *parent = nullptr);

signals:
    void openMining();
    void openSettings();
    // The account is gone from this computer (whole or in part): the introduction takes over.
    void loggedOut();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The spinner, and under it how far a long chain read is.
    QWidget *buildLoading();
    void showProgress();
    QWidget *buildSidebar();
    QPushButton *contactsEntry(QWidget *sidebar);
    // Once, when the saved contacts could not be read.
    void tellDamagedContacts();
    // Narrow windows keep only the sidebar entries' icons.
    void setCompact(bool compact);
    QWidget *buildOverview();
    // The list's place when the search finds nothing, and the choice of what takes that place.
    void addNoMatchesPage();
    void showHistoryPage();
    void showState();
    void _refreshWallet();
    QCoro::Task<void> _logout();
    // Nothing else starts from this screen while a logout runs.
    void lockForLogout(bool locked);

    ScreenContext &m_context;
    WalletCubit &m_wallet;
    WalletService &m_service;
    QWidget *m_sidebar = nullptr;
    QLabel *m_logoText = nullptr;
    QList<QPushButton *> m_navEntries;
    bool m_compact = false;
    QHBoxLayout *m_topBar = nullptr;
    QBoxLayout *m_recentHeader = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_receiveTile = nullptr;
    QWidget *m_sendTile = nullptr;
    QStackedWidget *m_main = nullptr;
    QWidget *m_loadingPage = nullptr;
    QLabel *m_loadingProgress = nullptr;
    QWidget *m_errorPage = nullptr;
    QLabel *m_errorReason = nullptr; // a proxy that cannot be reached, named
    QWidget *m_overviewPage = nullptr;
    QLabel *m_balance = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QListView *m_list = nullptr;
    TransactionListModel *m_model = nullptr;
    TransactionFilterModel *m_filter = nullptr;
};

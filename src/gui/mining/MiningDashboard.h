#pragma once

#include "mining/ProcessState.h"

#include <QWidget>

struct ScreenContext;
class ProcessCubit;
class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class StatusPill;
class TerminalPanel;
class WalletCubit;

// The mining console: runs and watches the local node server and the tunnel through the shared
// ProcessCubit, shows their terminal log, the public URL and both balances. It starts no process
// itself and keeps no mining data: it draws the holder's latest state.
class MiningDashboard : public QWidget {
    Q_OBJECT
public:
    enum class Layout { wide, medium, narrow };

    explicit MiningDashboard(ScreenContext &context, QWidget *parent = nullptr);
    ~MiningDashboard() override;

    // More than 1200 is wide, more than 600 medium, the rest narrow.
    static Layout layoutFor(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildSidebar();
    QWidget *buildWalletCard();
    QWidget *buildStatusCard();
    QWidget *buildQuickActions();
    QWidget *buildMainArea();
    QWidget *buildCompactBalanceCard();
    QWidget *buildConfiguration();
    QWidget *buildTerminal();

    void applyLayout();
    void showProcessState();
    void showWalletState();

    void _handleServerToggle();
    void _handleMiningToggle();
    void _copyTerminalOutput(const QStringList &lines);
    void _copyCloudflaredUrl(const QString &url);
    void _pasteUrl();
    void _showMessageBar(bool confirmation, const QString &text);

    ScreenContext &m_context;
    ProcessCubit &m_process;
    WalletCubit &m_wallet;
    // The state as last drawn: the handlers act on it.
    ProcessState m_drawn;
    bool m_isSidebarVisible = false;
    bool m_checkScheduled = false;

    QWidget *m_sidebar = nullptr;
    QToolButton *m_menuButton = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_compactCard = nullptr;
    QBoxLayout *m_configButtons = nullptr;
    QLabel *m_miningBalance = nullptr;

    QWidget *m_walletCard = nullptr;
    QWidget *m_walletLoading = nullptr;
    QWidget *m_walletLoaded = nullptr;
    QWidget *m_walletError = nullptr;
    QLabel *m_walletBalance = nullptr;

    StatusPill *m_cloudflaredPill = nullptr;
    StatusPill *m_serverPill = nullptr;
    StatusPill *m_miningPill = nullptr;
    QPushButton *m_miningButton = nullptr;

    QLineEdit *m_urlField = nullptr;
    QPushButton *m_serverButton = nullptr;

    TerminalPanel *m_terminal = nullptr;
};

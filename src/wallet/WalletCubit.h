#pragma once

#include "platform/Cubit.h"
#include "wallet/WalletState.h"

#include <QCoroTask>
#include <QTimer>

#include <chrono>
#include <memory>

class WalletService;

// Holds the balance and the own transactions, reloaded every 30 seconds after the first load.
class WalletCubit : public Cubit<WalletState> {
    Q_OBJECT
public:
    explicit WalletCubit(std::unique_ptr<WalletService> walletService,
                         std::chrono::milliseconds refreshInterval = std::chrono::seconds(30),
                         std::chrono::milliseconds settleDelay = std::chrono::seconds(2),
                         QObject *parent = nullptr);
    ~WalletCubit() override;

    WalletService &walletService() { return *m_walletService; }

    // One load: WalletLoading (unless a send runs), then WalletLoaded or WalletError. Never fails.
    QCoro::Task<void> getBalance();
    // Sends and reloads; refused while another send runs. The outcome is the returned text.
    QCoro::Task<QString> sendTransaction(QString recipient, double amount);
    void close() override;

private:
    QCoro::Task<void> _initializeWallet();
    QCoro::Task<void> _refreshWallet();

    std::unique_ptr<WalletService> m_walletService;
    std::chrono::milliseconds m_refreshInterval;
    // The wait after a send before the balance is read again, so the nodes can take it in.
    std::chrono::milliseconds m_settleDelay;
    std::unique_ptr<QTimer> m_refreshTimer;
};

#pragma once

#include "platform/Cubit.h"
#include "wallet/WalletState.h"

#include <QCoroTask>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <memory>

struct SendResult;
class WalletService;

// Holds the balance and the own transactions, reloaded every 30 seconds after the first load.
// It also tells when a load finds incoming transactions the account's previous load did not have.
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
    // Sends and reloads; refused while another send runs (busy).
    QCoro::Task<SendResult> sendTransaction(QString recipient, double amount);
    void close() override;

signals:
    // After a WalletLoaded that holds incoming transactions new since the previous load of the
    // same account; `total` sums their amounts. The first load of an account only takes note.
    void paymentsReceived(double total);

private:
    QCoro::Task<void> _initializeWallet();
    QCoro::Task<void> _refreshWallet();
    // Takes note of a load's incoming transactions; true, with their sum, when some are new.
    bool notePayments(const QList<Transaction> &transactions, bool keysWereLoaded, double &total);

    std::unique_ptr<WalletService> m_walletService;
    std::chrono::milliseconds m_refreshInterval;
    // The wait after a send before the balance is read again, so the nodes can take it in.
    std::chrono::milliseconds m_settleDelay;
    std::unique_ptr<QTimer> m_refreshTimer;
    // The account whose incoming transactions are known, and those transactions.
    QString m_paymentAccount;
    QSet<QString> m_knownPayments;
};

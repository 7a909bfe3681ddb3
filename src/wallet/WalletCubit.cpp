#include "wallet/WalletCubit.h"

#include "platform/AppError.h"
#include "platform/Async.h"
#include "platform/Diag.h"
#include "services/WalletService.h"

#include <QCoroTimer>
#include <QPointer>

WalletCubit::WalletCubit(std::unique_ptr<WalletService> walletService,
                         std::chrono::milliseconds refreshInterval,
                         std::chrono::milliseconds settleDelay, QObject *parent)
    : Cubit(WalletInitial{}, parent),
      m_walletService(std::move(walletService)),
      m_refreshInterval(refreshInterval),
      m_settleDelay(settleDelay)
{
    startDetached(_initializeWallet());
}

WalletCubit::~WalletCubit() = default;

QCoro::Task<void> WalletCubit::_initializeWallet()
{
    QPointer<WalletCubit> self(this);
    co_await getBalance();
    if (!self || isClosed())
        co_return;
    m_refreshTimer = std::make_unique<QTimer>();
    m_refreshTimer->setInterval(m_refreshInterval);
    connect(m_refreshTimer.get(), &QTimer::timeout, this, [this] { startDetached(_refreshWallet()); });
    m_refreshTimer->start();
}

QCoro::Task<void> WalletCubit::_refreshWallet()
{
    if (std::holds_alternative<WalletTransactionInProgress>(state()))
        co_return;
    co_await getBalance();
}

QCoro::Task<void> WalletCubit::getBalance()
{
    QPointer<WalletCubit> self(this);
    if (!std::holds_alternative<WalletTransactionInProgress>(state()))
        publish(WalletLoading{});
    try {
        // One chain read gives both, so they always agree.
        WalletReading reading = co_await m_walletService->readWallet();
        if (!self)
            co_return;
        publish(WalletLoaded{reading.balance, std::move(reading.transactions)});
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        const QString text = errorText(e);
        diag(QStringLiteral("Error loading wallet: ") + text);
        publish(WalletError{QStringLiteral("Failed to load wallet: ") + text});
    }
}

QCoro::Task<QString> WalletCubit::sendTransaction(QString recipient, double amount)
{
    if (std::holds_alternative<WalletTransactionInProgress>(state()))
        co_return QStringLiteral("A transaction is already in progress");
    QPointer<WalletCubit> self(this);
    try {
        publish(WalletTransactionInProgress{});
        const QString result = co_await m_walletService->sendTransaction(std::move(recipient), amount);
        if (!self)
            co_return result;
        co_await QCoro::sleepFor(m_settleDelay);
        if (!self)
            co_return result;
        co_await getBalance();
        co_return result;
    } catch (const std::exception &e) {
        const QString text = errorText(e);
        diag(QStringLiteral("Error sending transaction: ") + text);
        const QString message = QStringLiteral("Failed to send transaction: ") + text;
        if (self)
            publish(WalletError{message});
        co_return message;
    }
}

void WalletCubit::close()
{
    if (m_refreshTimer)
        m_refreshTimer->stop();
    m_refreshTimer.reset();
    Cubit::close();
}

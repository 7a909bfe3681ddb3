#include "wallet/WalletCubit.h"

#include "platform/AppError.h"
#include "platform/Async.h"
#include "platform/Diag.h"
#include "platform/Numbers.h"
#include "services/WalletService.h"

#include <QCoroTimer>
#include <QPointer>

namespace {
// By transaction id; one without an id by its whole value.
QString paymentKey(const Transaction &transaction)
{
    if (!transaction.transactionId().isEmpty())
        return QStringLiteral("id:") + transaction.transactionId();
    return QStringList{QStringLiteral("tx:"), transaction.sender(), transaction.recipient(),
                       formatDouble(transaction.amount()),
                       QString::number(transaction.msSinceEpoch())}
        .join(u'\n');
}
} // namespace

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
    // No account (logged out): nothing goes out for the one that left.
    if (std::holds_alternative<WalletTransactionInProgress>(state()) || !m_walletService->hasAccount())
        co_return;
    co_await getBalance();
}

QCoro::Task<void> WalletCubit::getBalance()
{
    QPointer<WalletCubit> self(this);
    if (!std::holds_alternative<WalletTransactionInProgress>(state()))
        publish(WalletLoading{});
    // No keys yet: the first read of this run, or the first since a logout forgot them.
    const bool keysWereLoaded = !m_walletService->publicKey().isEmpty();
    try {
        // One chain read gives both, so they always agree.
        WalletReading reading = co_await m_walletService->readWallet();
        if (!self)
            co_return;
        double received = 0.0;
        // A payment only one node vouches for raises no alert; it does once a chosen node confirms it.
        const bool news = reading.confirmed && notePayments(reading.transactions, keysWereLoaded, received);
        publish(WalletLoaded{reading.balance, std::move(reading.transactions)});
        if (news && self && !isClosed())
            emit paymentsReceived(received);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        const QString text = errorText(e);
        diag(QStringLiteral("Error loading wallet: ") + text);
        publish(WalletError{WalletError::Kind::load, text});
    }
}

bool WalletCubit::notePayments(const QList<Transaction> &transactions, bool keysWereLoaded, double &total)
{
    // The account the read was for: the keys are read afresh at the start of every read.
    const QString account = m_walletService->publicKey();
    const bool compare = keysWereLoaded && !account.isEmpty() && account == m_paymentAccount;
    if (!compare) {
        m_paymentAccount = account;
        m_knownPayments.clear();
    }
    bool news = false;
    total = 0.0;
    // The sum has no more decimals than its parts: rounded to those, 0.1 + 0.2 is 0.3 again.
    int decimals = 0;
    for (const Transaction &transaction : transactions) {
        if (transaction.isSent())
            continue;
        const QString key = paymentKey(transaction);
        if (m_knownPayments.contains(key))
            continue;
        m_knownPayments.insert(key);
        if (compare) {
            news = true;
            total += transaction.amount();
            const QString digits = exactDecimal(transaction.amount());
            const qsizetype point = digits.indexOf(u'.');
            decimals = std::max(decimals, point < 0 ? 0 : int(digits.size() - point - 1));
        }
    }
    if (news)
        total = QString::number(total, 'f', std::min(decimals, 17)).toDouble();
    return news;
}

QCoro::Task<SendResult> WalletCubit::sendTransaction(QString recipient, double amount)
{
    if (std::holds_alternative<WalletTransactionInProgress>(state()))
        co_return SendResult{SendResult::Kind::busy, {}};
    QPointer<WalletCubit> self(this);
    try {
        publish(WalletTransactionInProgress{});
        const SendResult result = co_await m_walletService->sendTransaction(std::move(recipient), amount);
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
        if (self)
            publish(WalletError{WalletError::Kind::send, text});
        co_return SendResult{SendResult::Kind::unfinished, text};
    }
}

void WalletCubit::close()
{
    if (m_refreshTimer)
        m_refreshTimer->stop();
    m_refreshTimer.reset();
    Cubit::close();
}

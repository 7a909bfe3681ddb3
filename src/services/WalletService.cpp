/*
 * Ties the node list, chain reading, signing, labels and contacts to the account's keys. Keys come
 * from the credential store (private) and the preference store (public) and are reloaded before
 * every chain read. Chain reads are numbered and shared: callers join the running read unless
 * startFreshReads, called after a send or a change of keys, has moved m_joinableFrom past it. A
 * timer refreshes the node list while an account exists, and sending refreshes nodes, signs,
 * broadcasts and then forces fresh reads.
 */
#include "services/WalletService.h"

#include "platform/AppError.h"
#include "platform/Async.h"
#include "platform/CredentialStore.h"
#include "platform/Diag.h"
#include "platform/Numbers.h"
#include "platform/PreferenceStore.h"
#include "services/Alive.h"
#include "services/Settings.h"

#include <QCoroSignal>

namespace {
const QString kNoNodes = QStringLiteral("No nodes found in the preference store");
} // namespace

WalletService::WalletService(PreferenceStore &preferences, CredentialStore &credentials,
                             HttpClient &http, const Settings &settings, QObject *parent)
    : QObject(parent),
      m_nodeUpdateInterval(settings.nodeUpdateInterval),
      m_defaultNodes(settings.defaultNodeUrls),
      m_preferences(preferences),
      m_credentials(credentials),
      m_nodes(preferences, http, settings.defaultNodeUrls, settings.shortAnswerDeadline),
      m_sync(http, m_nodes, ChainStateFile(settings.chainStateFile),
             {.hedgeAfter = settings.chainHedgeAfter, .tipDeadline = settings.shortAnswerDeadline}),
      m_sender(http, settings.keyServiceUrl),
      m_labels(settings.labelsFile),
      m_contacts(settings.contactsFile)
{
    // Both forwarded as this service's own signals.
    connect(&m_nodes, &NodeList::changed, this, &WalletService::nodeStatusChanged);
    connect(&m_sync, &ChainSync::progressChanged, this, &WalletService::chainProgressChanged);
    _startNodeUpdateTimer();
    // Loading at start is detached; a failure, such as no account yet, is only logged.
    startDetached(_updateKeys());
}

WalletService::~WalletService() = default;

void WalletService::_startNodeUpdateTimer()
{
    m_nodeUpdateTimer.setInterval(m_nodeUpdateInterval);
    connect(&m_nodeUpdateTimer, &QTimer::timeout, this, [this] {
        if (hasAccount()) // after a logout nothing goes out on its own
            startDetached(updateKnownNodes());
    });
    m_nodeUpdateTimer.start();
}

bool WalletService::hasAccount() const
{
    // An account exists exactly when a non-empty public key is stored.
    return !m_preferences.string(PrefKey::publicKey).value_or(QString()).isEmpty();
}

QCoro::Task<void> WalletService::_updateKeys()
{
    // Detached callers cannot catch, so failures are logged here instead.
    try {
        co_await loadKeys();
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error updating keys: ") + errorText(e));
    }
}

QCoro::Task<void> WalletService::loadKeys()
{
    const QPointer<WalletService> self(this);
    const std::optional<QString> privateKey = co_await m_credentials.read(PrefKey::privateKey);
    ensureAlive(self);
    if (!privateKey)
        throw AppError(QStringLiteral("No private key found in the credential store"));
    m_privateKey = *privateKey;
    // An empty stored key counts as none.
    if (m_privateKey.isEmpty())
        throw AppError(QStringLiteral("No private key found in the credential store"));
    const std::optional<QString> publicKey = m_preferences.string(PrefKey::publicKey);
    if (!publicKey || publicKey->isEmpty())
        throw AppError(QStringLiteral("No public key found in the preference store"));
    // Forgetting the keys already made reads fresh; a first load is not a change.
    if (!m_publicKey.isEmpty() && *publicKey != m_publicKey)
        startFreshReads();
    // Set after the comparison so a change of public key is seen.
    m_publicKey = *publicKey;
    diag(QStringLiteral("Keys loaded for public key ") + m_publicKey);
}

void WalletService::forgetKeys()
{
    m_privateKey.clear();
    m_publicKey.clear();
    // Drops the state read for the previous account; with startFreshReads a read still running for
    // the old keys is not joined.
    m_sync.forget();
    m_labels.forget();
    m_contacts.forget();
    startFreshReads();
}

void WalletService::startFreshReads()
{
    // Example: with three reads started this becomes 4, so read 3, even while running, is no
    // longer joinable and the next caller starts read 4.
    m_joinableFrom = m_readsStarted + 1;
}

// One read shared by everyone who asks while it runs.
class WalletService::PendingRead : public QObject {
    Q_OBJECT
public:
    explicit PendingRead(quint64 number) : number(number) {}
    const quint64 number; // reads are numbered in the order they start
    bool done = false;
    // Valid only when done is true and failure is empty.
    WalletReading result;
    std::exception_ptr failure;
    void finish()
    {
        // Set before the signal so a joiner that finds done true does not wait for a signal
        // already sent.
        done = true;
        emit finished();
    }
signals:
    void finished();
};

QCoro::Task<WalletReading> WalletService::readWallet()
{
    // Adds context to the failure; getTransactions gets the same read unwrapped.
    try {
        co_return co_await readChain();
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("Error calculating balance: ") + errorText(e));
    }
}

QCoro::Task<QList<Transaction>> WalletService::getTransactions()
{
    co_return (co_await readChain()).transactions;
}

QCoro::Task<double> WalletService::getBalance()
{
    co_return (co_await readWallet()).balance;
}

QCoro::Task<WalletReading> WalletService::readChain()
{
    const QPointer<WalletService> self(this);
    // A local owner keeps the read alive even after runRead resets m_read.
    std::shared_ptr<PendingRead> read = m_read;
    // A read that started before a send or a change of keys may miss what the caller waits for.
    if (!read || read->number < m_joinableFrom) {
        read = m_read = std::make_shared<PendingRead>(++m_readsStarted);
        startDetached(runRead(read));
    }
    // A finished read is not awaited, since its signal has already fired.
    if (!read->done)
        co_await qCoro(read.get(), &PendingRead::finished);
    ensureAlive(self);
    if (read->failure)
        std::rethrow_exception(read->failure);
    // A copy for each joiner: QCoro's co_return moves from any non-const lvalue it is given.
    co_return WalletReading(read->result);
}

QCoro::Task<void> WalletService::runRead(std::shared_ptr<PendingRead> read)
{
    const QPointer<WalletService> self(this);
    // Any failure is stored so every joiner rethrows it rather than it escaping the detached task.
    try {
        read->result = co_await readOnce();
    } catch (...) {
        read->failure = std::current_exception();
    }
    // Only cleared when still the current read, so a newer one started meanwhile stays joinable;
    // after this the next caller starts a new read.
    if (self && m_read == read)
        m_read.reset();
    // Finished even after the service is gone, so joiners resume and then fail their own alive
    // check.
    read->finish();
}

QCoro::Task<WalletReading> WalletService::readOnce()
{
    const QPointer<WalletService> self(this);
    // The own address is read afresh first, so an account set up in this run never sees
    // the previous account's history; without keys there is nothing to read.
    co_await loadKeys();
    ensureAlive(self);
    // The node list is refreshed before it is read so the chain read uses current nodes.
    co_await updateKnownNodes();
    ensureAlive(self);
    const std::optional<QStringList> nodes = getServers();
    if (!nodes)
        throw AppError(kNoNodes);
    const ChainState state = co_await m_sync.read(*nodes, m_publicKey);
    ensureAlive(self);
    // The reading counts as confirmed for any confirmation kind except unconfirmed.
    WalletReading reading{state.balance(), state.transactions,
                          m_nodes.confirmation().kind != ChainConfirmation::Kind::unconfirmed};
    diag(QStringLiteral("balance is ") + formatDouble(reading.balance));
    co_return reading;
}

QCoro::Task<SignedTransaction> WalletService::prepareTransactionForSending(QString recipient, double amount)
{
    // Signs with the private key held since the last loadKeys.
    co_return co_await signTransaction(m_privateKey, std::move(recipient), amount);
}

QCoro::Task<SignedTransaction> WalletService::signTransaction(QString privateKey, QString recipient, double amount)
{
    // The reload runs on its own and is not awaited; the key passed in is the one used for
    // signing.
    startDetached(_updateKeys());
    co_return co_await m_sender.sign(std::move(privateKey), std::move(recipient), amount);
}

QCoro::Task<SendResult> WalletService::sendTransaction(QString recipient, double amount)
{
    const QPointer<WalletService> self(this);
    try {
        co_await updateKnownNodes();
        ensureAlive(self);
        const std::optional<QStringList> nodes = getServers();
        // Unlike a read, a send also refuses an empty node list.
        if (!nodes || nodes->isEmpty())
            throw AppError(kNoNodes);
        SignedTransaction signedTransaction = co_await prepareTransactionForSending(std::move(recipient), amount);
        ensureAlive(self);
        const std::optional<QString> acceptedBy = co_await m_sender.broadcast(std::move(signedTransaction), *nodes);
        ensureAlive(self);
        // Signed but no node answered 201.
        if (!acceptedBy)
            co_return SendResult{SendResult::Kind::refused, {}};
        // A read started before the send is not joined afterwards, so the next reading is made
        // after the node accepted.
        startFreshReads();
        co_return SendResult{SendResult::Kind::sent, *acceptedBy};
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error in sendTransaction: ") + errorText(e));
        co_return SendResult{SendResult::Kind::failed, errorText(e)};
    }
}

#include "WalletService.moc"

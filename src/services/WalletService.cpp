#include "services/WalletService.h"

#include "platform/AppError.h"
#include "platform/Async.h"
#include "platform/CredentialStore.h"
#include "platform/Diag.h"
#include "platform/HttpClient.h"
#include "platform/Json.h"
#include "platform/Numbers.h"
#include "platform/PreferenceStore.h"
#include "services/Settings.h"

#include <nlohmann/json.hpp>

#include <QCoroFuture>
#include <QCoroSignal>
#include <QElapsedTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace {

const QString kNoNodes = QStringLiteral("No nodes found in the preference store");
// Parser buffers for chains up to this size stay between reads.
constexpr qsizetype kKeptParserBytes = 64 << 20;
// A node's answer goes to the log only this far.
constexpr qsizetype kLoggedBytes = 1000;

QString logExcerpt(const QByteArray &body)
{
    if (body.size() <= kLoggedBytes)
        return QString::fromUtf8(body);
    return QString::fromUtf8(body.left(kLoggedBytes)) + QStringLiteral("... (%1 bytes)").arg(body.size());
}

// Raised when the service went away while a request of its own was under way: nothing of it may
// be touched any more. Not a std::exception, so no handler on the way out mistakes it for a
// failed node and carries on.
struct ServiceGone {};

void ensureAlive(const QPointer<WalletService> &self)
{
    if (!self)
        throw ServiceGone{};
}

NodeOutcome answerOutcome(int status, qint64 milliseconds)
{
    const bool answered = status == 200 || status == 304;
    return {.kind = answered ? NodeOutcome::Kind::answered : NodeOutcome::Kind::refused,
            .milliseconds = milliseconds,
            .status = status};
}

} // namespace

void WalletService::recordOutcome(const QString &url, NodeOutcome outcome)
{
    m_nodeOutcomes.insert(url, std::move(outcome));
    emit nodeStatusChanged();
}

WalletService::WalletService(PreferenceStore &preferences, CredentialStore &credentials,
                             HttpClient &http, const Settings &settings, QObject *parent)
    : QObject(parent),
      m_nodeUpdateInterval(settings.nodeUpdateInterval),
      m_keyServiceUrl(settings.keyServiceUrl),
      m_preferences(preferences),
      m_credentials(credentials),
      m_http(http)
{
    m_scanPool.setMaxThreadCount(1);
    _startNodeUpdateTimer();
    startDetached(_updateKeys());
}

void WalletService::_startNodeUpdateTimer()
{
    m_nodeUpdateTimer.setInterval(m_nodeUpdateInterval);
    connect(&m_nodeUpdateTimer, &QTimer::timeout, this, [this] { startDetached(updateKnownNodes()); });
    m_nodeUpdateTimer.start();
}

QCoro::Task<void> WalletService::_updateKeys()
{
    const QPointer<WalletService> self(this);
    try {
        const std::optional<QString> privateKey = co_await m_credentials.read(PrefKey::privateKey);
        ensureAlive(self);
        if (!privateKey)
            throw AppError(QStringLiteral("No private key found in the credential store"));
        m_privateKey = *privateKey;
        if (m_privateKey.isEmpty())
            throw AppError(QStringLiteral("No private key found in the credential store"));
        const std::optional<QString> publicKey = m_preferences.string(PrefKey::publicKey);
        if (!publicKey)
            throw AppError(QStringLiteral("No public key found in the preference store"));
        // Forgetting the keys already made reads fresh; a first load is not a change.
        if (!m_publicKey.isEmpty() && *publicKey != m_publicKey)
            startFreshReads();
        m_publicKey = *publicKey;
        diag(QStringLiteral("Keys loaded for public key ") + m_publicKey);
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error updating keys: ") + errorText(e));
    }
}

void WalletService::forgetKeys()
{
    m_privateKey.clear();
    m_publicKey.clear();
    startFreshReads();
}

void WalletService::startFreshReads()
{
    m_joinableFrom = m_readsStarted + 1;
}

std::optional<QStringList> WalletService::getServers() const
{
    return m_preferences.stringList(PrefKey::nodes);
}

QStringList WalletService::parseNodeList(const QByteArray &body)
{
    const auto json = parseJson(body);
    if (!json.is_object() || !json.contains("nodes") || !json["nodes"].is_array())
        throw FormatError("FormatException: the answer has no \"nodes\" array");
    QStringList nodes;
    for (const auto &entry : json["nodes"]) {
        if (!entry.is_string())
            throw FormatError("FormatException: a \"nodes\" entry is not a text");
        nodes.append(QString::fromStdString(entry.get<std::string>()));
    }
    return nodes;
}

QStringList WalletService::mergeNodeLists(const QStringList &answer, const QStringList &older)
{
    // The earlier nodes keep their place: the bound only shortens what the answer adds.
    QStringList kept;
    QSet<QString> known;
    for (const QString &node : older) {
        if (kept.size() == kMaxStoredNodes)
            break;
        if (!known.contains(node)) {
            known.insert(node);
            kept.append(node);
        }
    }
    qsizetype room = kMaxStoredNodes - kept.size();
    QStringList merged;
    QSet<QString> seen;
    for (const QString &node : answer) {
        if (seen.contains(node) || (!known.contains(node) && room == 0))
            continue;
        if (!known.contains(node))
            --room;
        seen.insert(node);
        merged.append(node);
    }
    for (const QString &node : std::as_const(kept))
        if (!seen.contains(node))
            merged.append(node);
    return merged;
}

QCoro::Task<void> WalletService::updateKnownNodes()
{
    const QPointer<WalletService> self(this);
    const std::optional<QStringList> stored = getServers();
    if (!stored)
        throw AppError(kNoNodes);
    // Every node of the list as it stands now is asked, whatever the answers write meanwhile.
    const QStringList startList = *stored;
    for (const QString &url : startList) {
        QElapsedTimer clock;
        clock.start();
        try {
            const HttpResponse response = co_await m_http.get(url + QStringLiteral("/nodes"));
            ensureAlive(self);
            recordOutcome(url, answerOutcome(response.status, clock.elapsed()));
            if (response.status != 200)
                continue;
            diag(QStringLiteral("Updated nodes from ") + url + QStringLiteral(" the nodes are ") + logExcerpt(response.body));
            m_preferences.setStringList(PrefKey::nodes,
                                        mergeNodeLists(parseNodeList(response.body), startList));
        } catch (const std::exception &e) {
            if (self)
                recordOutcome(url, {.kind = NodeOutcome::Kind::failed, .error = errorText(e)});
            diag(QStringLiteral("Error updating nodes from ") + url + QStringLiteral(": ") + errorText(e));
        }
    }
}

// One read shared by everyone who asks while it runs.
class WalletService::PendingRead : public QObject {
    Q_OBJECT
public:
    explicit PendingRead(quint64 number) : number(number) {}
    const quint64 number; // reads are numbered in the order they start
    bool done = false;
    WalletReading result;
    std::exception_ptr failure;
    void finish()
    {
        done = true;
        emit finished();
    }
signals:
    void finished();
};

WalletService::~WalletService()
{
    m_closing = true;
    m_scanPool.waitForDone();
}

QCoro::Task<WalletReading> WalletService::readWallet()
{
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
    std::shared_ptr<PendingRead> read = m_read;
    // A read that started before a send or a change of keys may miss what the caller waits for.
    if (!read || read->number < m_joinableFrom) {
        read = m_read = std::make_shared<PendingRead>(++m_readsStarted);
        startDetached(runRead(read));
    }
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
    try {
        read->result = co_await readOnce();
    } catch (...) {
        read->failure = std::current_exception();
    }
    if (self && m_read == read)
        m_read.reset();
    read->finish();
}

QCoro::Task<WalletReading> WalletService::readOnce()
{
    const QPointer<WalletService> self(this);
    // The own address is read afresh first, so an account set up in this run never sees
    // the previous account's history.
    co_await _updateKeys();
    ensureAlive(self);
    co_await updateKnownNodes();
    ensureAlive(self);
    const std::optional<QStringList> nodes = getServers();
    if (!nodes)
        throw AppError(kNoNodes);
    const QString own = m_publicKey;
    for (const QString &url : *nodes) {
        try {
            const std::optional<LastScan> scan = co_await scanNode(url, own);
            ensureAlive(self);
            if (!scan)
                continue;
            m_lastChain = ChainSource{url, QDateTime::currentDateTimeUtc(), scan->length};
            emit nodeStatusChanged();
            WalletReading reading{0.0, scan->transactions};
            for (const Transaction &transaction : std::as_const(reading.transactions)) {
                if (transaction.recipient() == own)
                    reading.balance += transaction.amount();
                if (transaction.sender() == own)
                    reading.balance -= transaction.amount();
            }
            diag(QStringLiteral("balance is ") + formatDouble(reading.balance));
            co_return reading;
        } catch (const std::exception &e) {
            diag(QStringLiteral("Error retrieving transactions from ") + url + QStringLiteral(": ") +
                 errorText(e));
        }
    }
    throw AppError(QStringLiteral("Failed to get transactions from any available node"));
}

QCoro::Task<std::optional<WalletService::LastScan>> WalletService::scanNode(QString url, QString ownAddress)
{
    const QPointer<WalletService> self(this);
    const LastScan last = m_lastScans.value(url);
    const QByteArray etag = last.ownAddress == ownAddress ? last.etag : QByteArray();
    struct Outcome {
        int status = 0;
        LastScan scan;
        bool parsed = false; // the block count is known
        std::optional<std::string> failure;
    };
    // A named future: GCC 12 destroys the temporaries of a co_await expression twice.
    QFuture<Outcome> work = QtConcurrent::run(&m_scanPool, [this, url, ownAddress, etag] {
        Outcome outcome;
        try {
            HttpResponse response = m_http.fetch(url + QStringLiteral("/chain"), etag, &m_closing);
            outcome.status = response.status;
            outcome.scan.etag = response.etag;
            if (response.status == 200) {
                // A large body's parser buffers go back, whatever the scan found; small ones stay
                // for the next read.
                const auto release = qScopeGuard([this, large = response.body.size() > kKeptParserBytes] {
                    if (large)
                        m_scanner.release();
                });
                outcome.scan.length = m_scanner.parse(response.body);
                outcome.parsed = true;
                response.body = QByteArray(); // the document holds what the walk needs
                outcome.scan.transactions = m_scanner.collect(ownAddress);
            }
        } catch (const std::exception &e) {
            outcome.failure = e.what();
        }
        return outcome;
    });
    QElapsedTimer clock;
    clock.start();
    Outcome outcome = co_await work;
    ensureAlive(self);
    // Known before the walk, so it is logged also when the walk fails.
    if (outcome.parsed || (outcome.status == 304 && !etag.isEmpty()))
        diag(QStringLiteral("the legnth of chain is ") +
             QString::number(outcome.parsed ? outcome.scan.length : last.length));
    recordOutcome(url, outcome.failure ? NodeOutcome{.kind = NodeOutcome::Kind::failed,
                                                     .error = QString::fromStdString(*outcome.failure)}
                                       : answerOutcome(outcome.status, clock.elapsed()));
    if (outcome.failure)
        throw FormatError(*outcome.failure);
    if (outcome.status == 304 && !etag.isEmpty())
        co_return last;
    if (outcome.status != 200) {
        m_lastScans.remove(url);
        co_return std::nullopt;
    }
    outcome.scan.ownAddress = ownAddress;
    if (outcome.scan.etag.isEmpty())
        m_lastScans.remove(url);
    else
        m_lastScans.insert(url, outcome.scan);
    co_return outcome.scan;
}

QCoro::Task<SignedTransaction> WalletService::prepareTransactionForSending(QString recipient, double amount)
{
    co_return co_await signTransaction(m_privateKey, std::move(recipient), amount);
}

QCoro::Task<SignedTransaction> WalletService::signTransaction(QString privateKey, QString recipient,
                                                              double amount)
{
    const QPointer<WalletService> self(this);
    startDetached(_updateKeys());
    // JSON has no text for NaN or infinity; nlohmann would quietly write null.
    if (!std::isfinite(amount))
        throw AppError(QStringLiteral("The amount must be a finite number"));

    nlohmann::ordered_json request;
    request["private_key"] = privateKey.toStdString();
    request["recipient"] = recipient.toStdString();
    request["amount"] = amount;
    const HttpResponse response = co_await m_http.postJson(
        m_keyServiceUrl + QStringLiteral("/sign_transaction"), requestBody(request));
    ensureAlive(self);

    nlohmann::ordered_json logged;
    logged["recipient"] = request["recipient"];
    logged["amount"] = amount;
    diag(QStringLiteral("data is ") + QString::fromUtf8(requestBody(logged)));

    if (response.status != 200)
        throw AppError(QStringLiteral("Failed to sign transaction"));
    const auto signedTransaction = parseJson(response.body);
    if (!signedTransaction.is_object())
        throw FormatError("FormatException: the signed transaction is not a JSON object");
    co_return SignedTransaction{response.body};
}

QCoro::Task<QString> WalletService::sendTransaction(QString recipient, double amount)
{
    const QPointer<WalletService> self(this);
    try {
        co_await updateKnownNodes();
        ensureAlive(self);
        std::optional<QStringList> nodes = getServers();
        if (!nodes || nodes->isEmpty())
            throw AppError(kNoNodes);
        const SignedTransaction signedTransaction =
            co_await prepareTransactionForSending(std::move(recipient), amount);
        ensureAlive(self);
        std::shuffle(nodes->begin(), nodes->end(), *QRandomGenerator::global());
        const QString data = QString::fromUtf8(signedTransaction.json);
        for (const QString &node : std::as_const(*nodes)) {
            diag(QStringLiteral("Sending transaction to ") + node);
            try {
                const HttpResponse response = co_await m_http.postJson(
                    node + QStringLiteral("/transactions/new"), signedTransaction.json);
                ensureAlive(self);
                // Joined, not arg(): a node URL may carry "%2F" and the like.
                diag(QStringLiteral("Response from ") + node + QStringLiteral(": ") +
                     QString::number(response.status));
                diag(QStringLiteral("the data is ") + data);
                if (response.status == 201) {
                    startFreshReads();
                    co_return QStringLiteral("Transaction sent successfully to ") + node + u'!';
                }
            } catch (const std::exception &e) {
                diag(QStringLiteral("Error sending transaction to ") + node + QStringLiteral(": ") + errorText(e));
            }
        }
        co_return QStringLiteral("Failed to send transaction to any available node. Please try again later.");
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error in sendTransaction: ") + errorText(e));
        co_return QStringLiteral("Error: ") + errorText(e);
    }
}

#include "WalletService.moc"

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

#include <QPointer>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

const QString kNoNodes = QStringLiteral("No nodes found in the preference store");

// Raised when the service went away while a request of its own was under way: nothing of it may
// be touched any more. Not a std::exception, so no handler on the way out mistakes it for a
// failed node and carries on.
struct ServiceGone {};

void ensureAlive(const QPointer<WalletService> &self)
{
    if (!self)
        throw ServiceGone{};
}

QStringList parseNodeList(const QByteArray &body)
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

} // namespace

WalletService::WalletService(PreferenceStore &preferences, CredentialStore &credentials,
                             HttpClient &http, const Settings &settings, QObject *parent)
    : QObject(parent),
      m_nodeUpdateInterval(settings.nodeUpdateInterval),
      m_keyServiceUrl(settings.keyServiceUrl),
      m_preferences(preferences),
      m_credentials(credentials),
      m_http(http)
{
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
}

std::optional<QStringList> WalletService::getServers() const
{
    return m_preferences.stringList(PrefKey::nodes);
}

QStringList WalletService::mergeNodeLists(const QStringList &answer, const QStringList &older)
{
    QStringList merged;
    QSet<QString> seen;
    for (const QStringList *list : {&answer, &older}) {
        for (const QString &node : *list) {
            if (merged.size() == kMaxStoredNodes)
                return merged;
            if (!seen.contains(node)) {
                seen.insert(node);
                merged.append(node);
            }
        }
    }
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
        try {
            const HttpResponse response = co_await m_http.get(url + QStringLiteral("/nodes"));
            ensureAlive(self);
            if (response.status != 200)
                continue;
            diag(QStringLiteral("Updated nodes from ") + url + QStringLiteral(" the nodes are ") +
                 QString::fromUtf8(response.body));
            m_preferences.setStringList(PrefKey::nodes,
                                        mergeNodeLists(parseNodeList(response.body), startList));
        } catch (const std::exception &e) {
            diag(QStringLiteral("Error updating nodes from ") + url + QStringLiteral(": ") + errorText(e));
        }
    }
}

QCoro::Task<QList<Transaction>> WalletService::getTransactions()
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
    for (const QString &url : *nodes) {
        try {
            const HttpResponse response = co_await m_http.get(url + QStringLiteral("/chain"));
            ensureAlive(self);
            if (response.status != 200)
                continue;
            const std::size_t length = m_scanner.parse(response.body);
            diag(QStringLiteral("the legnth of chain is ") + QString::number(length));
            co_return m_scanner.collect(m_publicKey);
        } catch (const std::exception &e) {
            diag(QStringLiteral("Error retrieving transactions from ") + url + QStringLiteral(": ") +
                 errorText(e));
        }
    }
    throw AppError(QStringLiteral("Failed to get transactions from any available node"));
}

QCoro::Task<double> WalletService::getBalance()
{
    const QPointer<WalletService> self(this);
    try {
        const QList<Transaction> transactions = co_await getTransactions();
        ensureAlive(self);
        double balance = 0.0;
        for (const Transaction &transaction : transactions) {
            if (transaction.recipient() == m_publicKey)
                balance += transaction.amount();
            if (transaction.sender() == m_publicKey)
                balance -= transaction.amount();
        }
        diag(QStringLiteral("balance is ") + formatDouble(balance));
        co_return balance;
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("Error calculating balance: ") + errorText(e));
    }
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
    const std::string body = request.dump();
    const HttpResponse response = co_await m_http.postJson(
        m_keyServiceUrl + QStringLiteral("/sign_transaction"), QByteArray::fromStdString(body));
    ensureAlive(self);

    nlohmann::ordered_json logged;
    logged["recipient"] = request["recipient"];
    logged["amount"] = amount;
    diag(QStringLiteral("data is ") + QString::fromStdString(logged.dump()));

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
                if (response.status == 201)
                    co_return QStringLiteral("Transaction sent successfully to ") + node + u'!';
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

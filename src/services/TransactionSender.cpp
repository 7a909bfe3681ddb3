/*
 * Talks to the key service to sign a transfer and to the nodes to submit it. sign posts the
 * private key, recipient and amount, checks for status 200 and a JSON object, and returns the body
 * bytes unchanged; broadcast posts exactly those bytes to each node in turn until one answers 201.
 * Each coroutine keeps a QPointer to itself and checks it with ensureAlive after every co_await.
 */
#include "services/TransactionSender.h"

#include "platform/AppError.h"
#include "platform/Diag.h"
#include "platform/HttpClient.h"
#include "platform/Json.h"
#include "services/Alive.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

TransactionSender::TransactionSender(HttpClient &http, QString keyServiceUrl, QObject *parent)
    : QObject(parent), m_http(http), m_keyServiceUrl(std::move(keyServiceUrl))
{
}

QCoro::Task<SignedTransaction> TransactionSender::sign(QString privateKey, QString recipient, double amount)
{
    // Taken before the first suspension so the check after each co_await has something to compare
    // against.
    const QPointer<TransactionSender> self(this);
    // JSON has no text for NaN or infinity.
    if (!std::isfinite(amount))
        throw AppError(QStringLiteral("The amount must be a finite number"));

    nlohmann::ordered_json request;
    request["private_key"] = privateKey.toStdString();
    request["recipient"] = recipient.toStdString();
    request["amount"] = amount;
    const HttpResponse response = co_await m_http.postJson(
        m_keyServiceUrl + QStringLiteral("/sign_transaction"), compactJson(request));
    ensureAlive(self);

    // The logged copy holds only recipient and amount, never the private key.
    nlohmann::ordered_json logged;
    logged["recipient"] = request["recipient"];
    logged["amount"] = amount;
    diag(QStringLiteral("data is ") + QString::fromUtf8(compactJson(logged)));

    if (response.status != 200)
        throw AppError(QStringLiteral("Failed to sign transaction"));
    // Parsed only to check its shape; the returned value is the raw body.
    const auto signedTransaction = parseJson(response.body);
    if (!signedTransaction.is_object())
        throw FormatError("FormatException: the signed transaction is not a JSON object");
    co_return SignedTransaction{response.body};
}

QCoro::Task<std::optional<QString>> TransactionSender::broadcast(SignedTransaction transaction, QStringList nodes)
{
    const QPointer<TransactionSender> self(this);
    // nodes is a by-value copy, so shuffling leaves the caller's list in its own order.
    std::shuffle(nodes.begin(), nodes.end(), *QRandomGenerator::global());
    const QString data = QString::fromUtf8(transaction.json);
    for (const QString &node : std::as_const(nodes)) {
        diag(QStringLiteral("Sending transaction to ") + node);
        // A request that throws for one node is logged and the next node is tried.
        try {
            const HttpResponse response =
                co_await m_http.postJson(node + QStringLiteral("/transactions/new"), transaction.json);
            ensureAlive(self);
            // Joined, not arg(): a node URL may carry "%2F" and the like.
            diag(QStringLiteral("Response from ") + node + QStringLiteral(": ") + QString::number(response.status));
            diag(QStringLiteral("the data is ") + data);
            // Any status other than 201 moves on to the next node.
            if (response.status == 201)
                co_return node;
        } catch (const std::exception &e) {
            diag(QStringLiteral("Error sending transaction to ") + node + QStringLiteral(": ") + errorText(e));
        }
    }
    // Reached with an empty list or when no node accepted.
    co_return std::nullopt;
}

#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

// One transaction that involves the own address, as read from a node's chain.
class Transaction {
public:
    Transaction(QString sender, QString recipient, double amount, QDateTime timestamp,
                QString transactionId, bool isSent)
        : m_sender(std::move(sender)), m_recipient(std::move(recipient)), m_amount(amount),
          m_timestamp(std::move(timestamp)), m_transactionId(std::move(transactionId)),
          m_isSent(isSent) {}

    const QString &sender() const { return m_sender; }
    const QString &recipient() const { return m_recipient; }
    double amount() const { return m_amount; }
    const QDateTime &timestamp() const { return m_timestamp; }
    const QString &transactionId() const { return m_transactionId; }
    bool isSent() const { return m_isSent; }

    // The map form: the five chain keys; "timestamp" holds the date-time itself.
    QVariantMap toJson() const
    {
        return {{QStringLiteral("sender"), m_sender},
                {QStringLiteral("recipient"), m_recipient},
                {QStringLiteral("amount"), m_amount},
                {QStringLiteral("timestamp"), m_timestamp},
                {QStringLiteral("transaction_id"), m_transactionId}};
    }

private:
    QString m_sender;
    QString m_recipient;
    double m_amount;
    QDateTime m_timestamp;
    QString m_transactionId;
    bool m_isSent;
};

#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

// One transaction that involves the own address, as read from a node's chain.
//
// The time is kept as milliseconds since the epoch and made a local date-time only when asked:
// each local conversion looks the time zone up again, which cost the chain read as much as the
// rest of its parse.
class Transaction {
public:
    Transaction(QString sender, QString recipient, double amount, qint64 msSinceEpoch,
                QString transactionId, bool isSent)
        : m_sender(std::move(sender)), m_recipient(std::move(recipient)), m_amount(amount),
          m_ms(msSinceEpoch), m_transactionId(std::move(transactionId)), m_isSent(isSent) {}
    Transaction(QString sender, QString recipient, double amount, const QDateTime &timestamp,
                QString transactionId, bool isSent)
        : Transaction(std::move(sender), std::move(recipient), amount, timestamp.toMSecsSinceEpoch(),
                      std::move(transactionId), isSent) {}

    const QString &sender() const { return m_sender; }
    const QString &recipient() const { return m_recipient; }
    double amount() const { return m_amount; }
    // In local time.
    QDateTime timestamp() const { return QDateTime::fromMSecsSinceEpoch(m_ms); }
    qint64 msSinceEpoch() const { return m_ms; }
    const QString &transactionId() const { return m_transactionId; }
    bool isSent() const { return m_isSent; }

    // The map form: the five chain keys; "timestamp" holds the date-time itself.
    QVariantMap toJson() const
    {
        return {{QStringLiteral("sender"), m_sender},
                {QStringLiteral("recipient"), m_recipient},
                {QStringLiteral("amount"), m_amount},
                {QStringLiteral("timestamp"), timestamp()},
                {QStringLiteral("transaction_id"), m_transactionId}};
    }

private:
    QString m_sender;
    QString m_recipient;
    double m_amount;
    qint64 m_ms;
    QString m_transactionId;
    bool m_isSent;
};

#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <limits>

// One transaction that involves the own address, as read from a node's chain.
//
// The time is kept as milliseconds since the epoch and made a local date-time only when asked:
// each local conversion looks the time zone up again, which cost the chain read as much as the
// rest of its parse.
class Transaction {
public:
    // A time no date can show (a payer may write any number): the transaction still counts.
    static constexpr qint64 kUnknownTime = std::numeric_limits<qint64>::min();

    // `block`: the 1-based place of its block in the chain; 0 when not known.
    Transaction(QString sender, QString recipient, double amount, qint64 msSinceEpoch,
                QString transactionId, bool isSent, quint64 block = 0)
        : m_sender(std::move(sender)), m_recipient(std::move(recipient)), m_amount(amount),
          m_ms(msSinceEpoch), m_transactionId(std::move(transactionId)), m_isSent(isSent), m_block(block) {}
    Transaction(QString sender, QString recipient, double amount, const QDateTime &timestamp,
                QString transactionId, bool isSent)
        : Transaction(std::move(sender), std::move(recipient), amount, timestamp.toMSecsSinceEpoch(),
                      std::move(transactionId), isSent) {}

    const QString &sender() const { return m_sender; }
    const QString &recipient() const { return m_recipient; }
    double amount() const { return m_amount; }
    bool hasTime() const { return m_ms != kUnknownTime; }
    // In local time; invalid when the time is unknown.
    QDateTime timestamp() const { return hasTime() ? QDateTime::fromMSecsSinceEpoch(m_ms) : QDateTime(); }
    qint64 msSinceEpoch() const { return m_ms; }
    quint64 block() const { return m_block; }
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
    quint64 m_block;
};

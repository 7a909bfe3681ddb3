#include "wallet/TransactionCsv.h"

#include "services/TransactionLabels.h"

namespace {
QString csvField(QString text)
{
    const bool quoted = text.contains(u',') || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n');
    if (!quoted)
        return text;
    text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + text + u'"';
}
// Addresses and ids come from whatever chain a node served, labels and contact names from whatever
// was pasted: one that opens like a formula would run as one in a spreadsheet, so it is kept as
// text there by a leading apostrophe.
QString chainText(const QString &text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && formulaStarts.contains(text.front()) ? u'\'' + text : text;
}
} // namespace

QString isoUtc(const QDateTime &timestamp)
{
    if (!timestamp.isValid())
        return {};
    const QDateTime utc = timestamp.toUTC();
    return utc.toString(utc.time().msec() ? Qt::ISODateWithMs : Qt::ISODate);
}

QByteArray transactionsCsv(const QList<Transaction> &transactions,
                           const std::function<QString(const Transaction &)> &labelOf,
                           const std::function<QString(const Transaction &)> &contactOf)
{
    QString out = QStringLiteral("date,direction,amount,counterparty,transaction_id,label,contact\r\n");
    for (const Transaction &transaction : transactions) {
        // Made in UTC from the start: a local date-time looks the time zone up each time.
        const QStringList fields{transaction.hasTime()
                                     ? isoUtc(QDateTime::fromMSecsSinceEpoch(transaction.msSinceEpoch(), Qt::UTC))
                                     : QString(),
                                 transaction.isSent() ? QStringLiteral("sent") : QStringLiteral("received"),
                                 exactDecimal(transaction.amount()), chainText(counterparty(transaction)),
                                 chainText(transaction.transactionId()),
                                 labelOf ? chainText(TransactionLabels::cleaned(labelOf(transaction)))
                                         : QString(),
                                 contactOf ? chainText(contactOf(transaction)) : QString()};
        for (qsizetype i = 0; i < fields.size(); ++i)
            out += (i ? QStringLiteral(",") : QString()) + csvField(fields[i]);
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

#include "wallet/TransactionCsv.h"

#include <charconv>
#include <cmath>

namespace {
QString csvField(QString text)
{
    const bool quoted = text.contains(u',') || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n');
    if (!quoted)
        return text;
    text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + text + u'"';
}
// Addresses and ids come from whatever chain a node served: one that opens like a formula
// would run as one in a spreadsheet, so it is kept as text there by a leading apostrophe.
QString chainText(const QString &text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && formulaStarts.contains(text.front()) ? u'\'' + text : text;
}
} // namespace

QString exactDecimal(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NaN") : value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The longest plain form of a double (the smallest subnormal) has 326 characters.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

QString isoUtc(const QDateTime &timestamp)
{
    const QDateTime utc = timestamp.toUTC();
    return utc.toString(utc.time().msec() ? Qt::ISODateWithMs : Qt::ISODate);
}

QByteArray transactionsCsv(const QList<Transaction> &transactions)
{
    QString out = QStringLiteral("date,direction,amount,counterparty,transaction_id\r\n");
    for (const Transaction &transaction : transactions) {
        const QStringList fields{isoUtc(transaction.timestamp()),
                                 transaction.isSent() ? QStringLiteral("sent") : QStringLiteral("received"),
                                 exactDecimal(transaction.amount()), chainText(counterparty(transaction)),
                                 chainText(transaction.transactionId())};
        for (qsizetype i = 0; i < fields.size(); ++i)
            out += (i ? QStringLiteral(",") : QString()) + csvField(fields[i]);
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

#pragma once

#include "chain/Transaction.h"
#include "platform/Numbers.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// The other side of a transaction: the recipient of a sent one, the sender of a received one.
inline const QString &counterparty(const Transaction &transaction)
{
    return transaction.isSent() ? transaction.recipient() : transaction.sender();
}

// ISO 8601 in UTC, with milliseconds only when there are some ("2026-12-16T17:16:05Z",
// "2026-12-16T17:16:05.250Z"); empty for an invalid one.
QString isoUtc(const QDateTime &timestamp);

// The history as RFC 4180 CSV in UTF-8: a header row, then one record per transaction in the
// given order, every line ending in CRLF. Columns: date (empty when the time is unknown: no date
// at all, where a word would be text in a column of dates), direction (sent/received), amount,
// counterparty, transaction_id, label (from `labelOf`, made one line; empty without it), contact
// (the counterparty's name from `contactOf`; last, so the columns before it keep their places). A
// counterparty, id, label or contact that a spreadsheet would take for a formula (it starts with
// =, +, -, @, tab or CR) gets a leading apostrophe.
QByteArray transactionsCsv(const QList<Transaction> &transactions,
                           const std::function<QString(const Transaction &)> &labelOf = {},
                           const std::function<QString(const Transaction &)> &contactOf = {});

#include "chain/ChainRules.h"

#include "chain/ChainBytes.h"
#include "platform/AppError.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace dom = simdjson::dom;

namespace {

using chainbytes::same;

[[noreturn]] void fail(const char *what)
{
    throw FormatError(std::string("FormatException: ") + what);
}

// Largest |timestamp| QDateTime is asked to hold, in milliseconds and in whole seconds.
constexpr double kMaxMs = 8.64e15;
constexpr std::int64_t kMaxWholeSeconds = 8'640'000'000'000;

// Seconds since the epoch (int or real) to whole milliseconds, truncated towards zero. A number
// no date can hold is an unknown time, not a failure: anyone may pay an address such a
// transaction, and failing the whole chain on it would lock the address out.
qint64 timestampMs(dom::element value)
{
    switch (value.type()) {
    case dom::element_type::INT64: {
        const std::int64_t seconds = value.get_int64().value_unsafe();
        if (seconds > kMaxWholeSeconds || seconds < -kMaxWholeSeconds)
            return Transaction::kUnknownTime;
        return seconds * 1000;
    }
    case dom::element_type::UINT64:  // only used above INT64_MAX
        return Transaction::kUnknownTime;
    case dom::element_type::DOUBLE: {
        const double ms = value.get_double().value_unsafe() * 1000.0;
        if (!(std::fabs(ms) <= kMaxMs))
            return Transaction::kUnknownTime;
        return qint64(ms);  // the conversion truncates towards zero
    }
    default:
        fail("timestamp is not a number");
    }
}

// Kept out of line: only about one element in a hundred gets here, and the walk stays small.
[[gnu::noinline]] ChainRules::Match readOwn(dom::object tx, std::string_view sender,
                                            std::string_view recipient, bool isSent)
{
    dom::element timestamp;
    if (tx.at_key("timestamp").get(timestamp) != simdjson::SUCCESS)
        fail("timestamp is missing");
    const qint64 ms = timestampMs(timestamp);

    dom::element amount;
    if (tx.at_key("amount").get(amount) != simdjson::SUCCESS)
        fail("amount is missing");
    // An amount written without a point or an exponent comes out as an integer kind.
    if (amount.type() != dom::element_type::DOUBLE)
        fail("amount is not a real number");

    dom::element id;
    if (tx.at_key("transaction_id").get(id) != simdjson::SUCCESS)
        fail("transaction_id is missing");
    std::string_view idText;
    if (id.get(idText) != simdjson::SUCCESS)
        fail("transaction_id is not a text");

    return {sender, recipient, idText, amount.get_double().value_unsafe(), ms, isSent};
}

QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

}  // namespace

void ChainRules::readBlock(dom::element block, std::string_view own, std::vector<Match> &found)
{
    dom::object blockObject;
    if (block.get(blockObject) != simdjson::SUCCESS)
        fail("a block is not an object");
    dom::element transactions;
    if (blockObject.at_key("transactions").get(transactions) != simdjson::SUCCESS
        || transactions.is_null())
        return;
    dom::array entries;
    if (transactions.get(entries) != simdjson::SUCCESS)
        fail("\"transactions\" is not an array");

    for (dom::element entry : entries) {
        dom::object entryObject;
        if (entry.get(entryObject) != simdjson::SUCCESS)
            fail("a transactions entry is not an object");
        dom::element tx;
        if (entryObject.at_key("transaction").get(tx) != simdjson::SUCCESS || tx.is_null())
            continue;
        readTransaction(tx, own, found);
    }
}

void ChainRules::readTransaction(dom::element tx, std::string_view own, std::vector<Match> &found)
{
    dom::object txObject;
    if (tx.get(txObject) != simdjson::SUCCESS)
        fail("\"transaction\" is not an object");

    dom::element senderValue;
    dom::element recipientValue;
    if (txObject.at_key("sender").get(senderValue) != simdjson::SUCCESS
        || txObject.at_key("recipient").get(recipientValue) != simdjson::SUCCESS)
        return;
    std::string_view sender;
    std::string_view recipient;
    if (senderValue.get(sender) != simdjson::SUCCESS || recipientValue.get(recipient) != simdjson::SUCCESS)
        fail("sender or recipient is not a text");

    const bool isSent = same(sender, own);
    if (!isSent && !same(recipient, own))
        return;
    found.push_back(readOwn(txObject, sender, recipient, isSent));
}

void ChainRules::append(const std::vector<Match> &matches, const QString &own, quint64 block,
                        QList<Transaction> &found)
{
    // A match is own by an exact byte compare: as the sender when sent, else as the recipient.
    for (const Match &m : matches)
        found.append(Transaction(m.isSent ? own : text(m.sender),
                                 !m.isSent || same(m.recipient, m.sender) ? own : text(m.recipient), m.amount,
                                 m.ms, text(m.id), m.isSent, block));
}

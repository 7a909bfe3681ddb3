#include "chain/ChainScanner.h"

#include "platform/AppError.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dom = simdjson::dom;

namespace {

[[noreturn]] void fail(const char *what)
{
    throw FormatError(std::string("FormatException: ") + what);
}

// Largest |timestamp| QDateTime is asked to hold, in milliseconds and in whole seconds.
constexpr double kMaxMs = 8.64e15;
constexpr std::int64_t kMaxWholeSeconds = 8'640'000'000'000;

// Seconds since the epoch (int or real) to whole milliseconds, truncated towards zero.
qint64 timestampMs(dom::element value)
{
    switch (value.type()) {
    case dom::element_type::INT64: {
        const std::int64_t seconds = value.get_int64().value_unsafe();
        if (seconds > kMaxWholeSeconds || seconds < -kMaxWholeSeconds)
            fail("timestamp is out of range");
        return seconds * 1000;
    }
    case dom::element_type::UINT64:  // only used above INT64_MAX
        fail("timestamp is out of range");
    case dom::element_type::DOUBLE: {
        const double ms = value.get_double().value_unsafe() * 1000.0;
        if (!(std::fabs(ms) <= kMaxMs))
            fail("timestamp is out of range");
        return qint64(ms);  // the conversion truncates towards zero
    }
    default:
        fail("timestamp is not a number");
    }
}

// An own element, checked and read, waiting to become a Transaction. The texts point into the
// parsed document.
struct Match {
    std::string_view sender;
    std::string_view recipient;
    std::string_view id;
    double amount;
    qint64 ms;
    bool isSent;
};

// Kept out of line: only about one element in a hundred gets here, and the walk stays small.
[[gnu::noinline]] Match readOwn(dom::object tx, std::string_view sender, std::string_view recipient,
                                bool isSent)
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

// Addresses of one length mostly differ in their first byte; checking it inline spares a
// memcmp call on nearly every element.
inline bool same(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && (a.empty() || (a[0] == b[0] && a == b));
}

QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

}  // namespace

void ChainScanner::release()
{
    m_parsed = false;
    m_chain = {};
    m_parser = simdjson::dom::parser();
}

std::size_t ChainScanner::parse(const QByteArray &body)
{
    m_parsed = false;
    m_chain = {};

    // capacity() also counts room left in front of the data (after a remove() at the front), so
    // ask for the room after the end. data_ptr() has no const overload; it only reads here.
    const bool padded = const_cast<QByteArray &>(body).data_ptr().freeSpaceAtEnd() >= kPadding;

    dom::element root;
    if (const auto error = m_parser.parse(body.constData(), std::size_t(body.size()), !padded).get(root))
        fail(simdjson::error_message(error));
    dom::object object;
    if (root.get(object) != simdjson::SUCCESS)
        fail("the answer is not a JSON object");
    dom::element chain;
    if (object.at_key("chain").get(chain) != simdjson::SUCCESS)
        fail("the answer has no \"chain\"");
    if (chain.get(m_chain) != simdjson::SUCCESS)
        fail("\"chain\" is not an array");
    m_parsed = true;

    std::size_t blocks = m_chain.size();
    if (blocks == 0xFFFFFF) {  // the stored count saturates there
        blocks = 0;
        for ([[maybe_unused]] dom::element block : m_chain)
            ++blocks;
    }
    return blocks;
}

QList<Transaction> ChainScanner::collect(const QString &ownAddress)
{
    if (!m_parsed)
        throw std::logic_error("ChainScanner::collect() called without a parsed chain");

    // Compared as UTF-8 bytes so that the ~99% of foreign elements cost no conversion.
    const QByteArray ownUtf8 = ownAddress.toUtf8();
    const std::string_view own(ownUtf8.constData(), std::size_t(ownUtf8.size()));

    std::vector<Match> matches;
    for (dom::element block : m_chain) {
        dom::object blockObject;
        if (block.get(blockObject) != simdjson::SUCCESS)
            fail("a block is not an object");
        dom::element transactions;
        if (blockObject.at_key("transactions").get(transactions) != simdjson::SUCCESS
            || transactions.is_null())
            continue;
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
            dom::object txObject;
            if (tx.get(txObject) != simdjson::SUCCESS)
                fail("\"transaction\" is not an object");

            dom::element senderValue;
            dom::element recipientValue;
            if (txObject.at_key("sender").get(senderValue) != simdjson::SUCCESS
                || txObject.at_key("recipient").get(recipientValue) != simdjson::SUCCESS)
                continue;
            std::string_view sender;
            std::string_view recipient;
            if (senderValue.get(sender) != simdjson::SUCCESS
                || recipientValue.get(recipient) != simdjson::SUCCESS)
                fail("sender or recipient is not a text");

            const bool isSent = same(sender, own);
            if (!isSent && !same(recipient, own))
                continue;
            matches.push_back(readOwn(txObject, sender, recipient, isSent));
        }
    }

    // Built after the walk: a local QDateTime asks the C library for the time zone (a system call
    // each time), and between steps of the walk that would evict what the walk has cached.
    QList<Transaction> found;
    found.reserve(qsizetype(matches.size()));
    for (const Match &m : matches)
        found.emplace_back(text(m.sender), text(m.recipient), m.amount,
                           QDateTime::fromMSecsSinceEpoch(m.ms), text(m.id), m.isSent);
    return found;
}

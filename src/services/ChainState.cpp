#include "services/ChainState.h"

#include "platform/AppError.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"

#include <QFile>

#include <simdjson.h>

#include <cmath>

double ChainState::balance() const
{
    double balance = 0.0;
    for (const Transaction &transaction : transactions) {
        if (transaction.recipient() == address)
            balance += transaction.amount();
        if (transaction.sender() == address)
            balance -= transaction.amount();
    }
    return balance;
}

ChainStateFile::ChainStateFile(QString path) : m_path(std::move(path)) {}

namespace {
// A JSON text as compactJson() writes one: quote, backslash and control characters escaped,
// everything else as UTF-8.
void appendText(std::string &out, const QByteArray &utf8)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendText(std::string &out, const QString &text)
{
    appendText(out, text.toUtf8());
}

[[noreturn]] void refuse(const char *why)
{
    throw FormatError(why);
}

std::string_view text(simdjson::dom::object object, const char *key)
{
    std::string_view value;
    if (object.at_key(key).get(value) != simdjson::SUCCESS)
        refuse("a transaction lacks a text");
    return value;
}

QString qText(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}
} // namespace

// Written by hand in compactJson()'s form: the whole history goes out at every new tip, and
// building a document of it first took five times as long (50 ms for 10,000 transactions).
QByteArray ChainStateFile::toJson(const ChainState &state)
{
    std::string out;
    out.reserve(std::size_t(200 + 300 * state.transactions.size()));
    out += R"({"version":)" + std::to_string(kVersion) + R"(,"address":)";
    appendText(out, state.address);
    out += R"(,"length":)" + std::to_string(state.tip.length) + R"(,"hash":)";
    appendText(out, state.tip.hash);
    out += R"(,"transactions":[)";
    bool first = true;
    for (const Transaction &t : state.transactions) {
        out += first ? R"({"sender":)" : R"(,{"sender":)";
        first = false;
        appendText(out, t.sender());
        out += R"(,"recipient":)";
        appendText(out, t.recipient());
        out += R"(,"amount":)" + formatDouble(t.amount()).toStdString() + R"(,"timestamp":)" +
               std::to_string(t.msSinceEpoch()) + R"(,"transaction_id":)";
        appendText(out, t.transactionId());
        out += '}';
    }
    out += "]}";
    return QByteArray::fromStdString(out);
}

// An account with a long history has a file of megabytes, read at every start before the
// balance shows: simdjson, not the small-document reader.
ChainState ChainStateFile::fromJson(const QByteArray &bytes, const QString &address)
{
    namespace dom = simdjson::dom;
    dom::parser parser;
    dom::object json;
    if (const auto error = parser.parse(bytes.constData(), std::size_t(bytes.size())).get(json)) {
        if (error == simdjson::INCORRECT_TYPE)
            refuse("not a JSON object");
        refuse("not valid JSON");
    }
    int64_t version = 0;
    if (json.at_key("version").get(version) != simdjson::SUCCESS || version != kVersion)
        refuse("of another version");
    const QByteArray ownUtf8 = address.toUtf8();
    const std::string_view own(ownUtf8.constData(), std::size_t(ownUtf8.size()));
    std::string_view owner;
    if (json.at_key("address").get(owner) != simdjson::SUCCESS || owner != own)
        refuse("of another account");
    ChainState state;
    state.address = address;
    uint64_t length = 0;
    std::string_view hash;
    dom::array transactions;
    if (json.at_key("length").get(length) != simdjson::SUCCESS || json.at_key("hash").get(hash) != simdjson::SUCCESS
        || json.at_key("transactions").get(transactions) != simdjson::SUCCESS)
        refuse("damaged");
    state.tip = {length, QByteArray(hash.data(), qsizetype(hash.size()))};
    if (state.tip.length == 0 || state.tip.hash.isEmpty())
        refuse("damaged");
    // The own address's one text, shared by its transactions as the chain read shares it.
    const QString ownText = qText(own);
    state.transactions.reserve(qsizetype(transactions.size()));
    for (const dom::element item : transactions) {
        dom::object transaction;
        dom::element amount;
        dom::element timestamp;
        if (item.get(transaction) != simdjson::SUCCESS || transaction.at_key("amount").get(amount) != simdjson::SUCCESS
            || amount.type() != dom::element_type::DOUBLE || !std::isfinite(amount.get_double().value_unsafe())
            || transaction.at_key("timestamp").get(timestamp) != simdjson::SUCCESS
            || timestamp.type() != dom::element_type::INT64)
            refuse("damaged");
        const std::string_view sender = text(transaction, "sender");
        const std::string_view recipient = text(transaction, "recipient");
        if (sender != own && recipient != own)
            refuse("of another account");
        state.transactions.emplace_back(sender == own ? ownText : qText(sender),
                                        recipient == own ? ownText : qText(recipient),
                                        amount.get_double().value_unsafe(), timestamp.get_int64().value_unsafe(),
                                        qText(text(transaction, "transaction_id")), sender == own);
    }
    return state;
}

std::optional<ChainState> ChainStateFile::load(const QString &address, QString *ignored) const
{
    if (m_path.isEmpty() || address.isEmpty())
        return std::nullopt;
    QFile file(m_path);
    if (!file.exists())
        return std::nullopt;
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw FormatError("unreadable");
        return fromJson(file.readAll(), address);
    } catch (const std::exception &e) {
        if (ignored)
            *ignored = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

QString ChainStateFile::save(const ChainState &state) const
{
    if (m_path.isEmpty())
        return {};
    return writeOwnerOnly(m_path, toJson(state));
}

bool ChainStateFile::remove() const
{
    return removeFile(m_path);
}

/*
 * Works out what a kept chain state means and carries it to and from disk. ChainState derives the
 * balance, finds recent block hashes by height and cuts itself back to an earlier height; its
 * recent window holds at most kRecentBlocks hashes ending at the tip's, so block `height` sits at
 * index height minus (tip.length - recent.size() + 1). ChainStateFile writes the state as
 * hand-built JSON in toJson() and reads it back with simdjson in fromJson(), which refuses
 * anything of another version or account or out of form. load() turns each such failure into an
 * empty result with its reason, and save() writes the file whole and owner-only.
 */
#include "services/ChainState.h"

#include "platform/AppError.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"

#include <QFile>

#include <simdjson.h>

#include <algorithm>
#include <cmath>

double ChainState::balance() const
{
    // Sums in list order; a transaction with the address as both sender and recipient adds and
    // subtracts its amount, netting zero.
    double balance = 0.0;
    for (const Transaction &transaction : transactions) {
        if (transaction.recipient() == address)
            balance += transaction.amount();
        if (transaction.sender() == address)
            balance -= transaction.amount();
    }
    return balance;
}

std::optional<QByteArray> ChainState::hashAt(quint64 height) const
{
    // Example: tip 100 with 32 recent hashes gives first 69, so height 100 maps to index 31 and
    // height 68 falls outside the window.
    const quint64 first = tip.length - recent.size() + 1; // the height of recent.front()
    // The empty check comes before any indexing, so an empty window answers nothing for every
    // height.
    if (recent.empty() || height < first || height > tip.length)
        return std::nullopt;
    return recent[std::size_t(height - first)];
}

ChainState ChainState::upTo(quint64 height) const
{
    ChainState state;
    state.address = address;
    // A height outside the window leaves the tip's hash empty.
    state.tip = {height, hashAt(height).value_or(QByteArray())};
    // Drops the hashes newer than `height`: with 32 kept, tip 100 and height 95, keep is 27,
    // ending at block 95's hash. Only a height within the window gives a count in range.
    const std::size_t keep = recent.size() - std::size_t(tip.length - height);
    state.recent.assign(recent.begin(), recent.begin() + std::ptrdiff_t(keep));
    for (const Transaction &transaction : transactions)
        if (transaction.block() <= height)
            state.transactions.append(transaction);
    return state;
}

std::size_t ChainState::unknownTimes() const
{
    return std::size_t(std::count_if(transactions.cbegin(), transactions.cend(),
                                     [](const Transaction &t) { return !t.hasTime(); }));
}

void ChainState::addRecent(const std::vector<QByteArray> &hashes)
{
    // New hashes go after the old and the oldest are erased: 30 kept plus 5 new leaves the last
    // 32, oldest first.
    recent.insert(recent.end(), hashes.begin(), hashes.end());
    if (recent.size() > kRecentBlocks)
        recent.erase(recent.begin(), recent.end() - std::ptrdiff_t(kRecentBlocks));
}

ChainStateFile::ChainStateFile(QString path) : m_path(std::move(path)) {}

namespace {
// A JSON text as compactJson() writes one: quote, backslash and control characters escaped,
// everything else as UTF-8.
void appendText(std::string &out, const QByteArray &utf8)
{
    // Escapes byte by byte: every byte of a multi-byte UTF-8 sequence is 0x80 or above, so such
    // sequences pass through unchanged.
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
                // The byte is 0 to 0x1f here, so both digits index kHex within range.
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
    // These reasons carry no prefix; load() hands them out as the ignored reason.
    throw FormatError(why);
}

std::string_view text(simdjson::dom::object object, const char *key)
{
    std::string_view value;
    // A missing key and a non-string value both refuse the whole file.
    if (object.at_key(key).get(value) != simdjson::SUCCESS)
        refuse("a transaction lacks a text");
    return value;
}

QString qText(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// A block hash as this wallet writes one: 64 lowercase hex digits. It goes into a URL.
bool isBlockHash(std::string_view text)
{
    // Upper-case digits or any other length fail, so only the form this wallet writes passes.
    return text.size() == 64
           && std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The widest time a date can show, in milliseconds either side of the epoch.
constexpr int64_t kMaxMs = 8'640'000'000'000'000;
} // namespace

// Written by hand in compactJson()'s form: the whole history goes out at every new tip, and
// building a document of it first took five times as long (50 ms for 10,000 transactions).
QByteArray ChainStateFile::toJson(const ChainState &state)
{
    std::string out;
    // Reserves about 70 bytes per recent hash and 300 per transaction, so the string seldom has to
    // grow.
    out.reserve(std::size_t(300 + 70 * state.recent.size() + 300 * state.transactions.size()));
    out += R"({"version":)" + std::to_string(kVersion) + R"(,"address":)";
    appendText(out, state.address);
    out += R"(,"length":)" + std::to_string(state.tip.length) + R"(,"hash":)";
    appendText(out, state.tip.hash);
    out += R"(,"recent":[)";
    for (std::size_t i = 0; i < state.recent.size(); ++i) {
        out += i ? "," : "";
        appendText(out, state.recent[i]);
    }
    out += R"(],"transactions":[)";
    bool first = true;
    for (const Transaction &t : state.transactions) {
        out += first ? R"({"sender":)" : R"(,{"sender":)";
        first = false;
        appendText(out, t.sender());
        out += R"(,"recipient":)";
        appendText(out, t.recipient());
        // A missing time is written as null, which fromJson reads back as kUnknownTime.
        out += R"(,"amount":)" + formatDouble(t.amount()).toStdString() + R"(,"timestamp":)" +
               (t.hasTime() ? std::to_string(t.msSinceEpoch()) : std::string("null")) + R"(,"transaction_id":)";
        appendText(out, t.transactionId());
        out += R"(,"block":)" + std::to_string(t.block()) + '}';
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
    // Parse errors become one of two reasons: valid JSON whose root is not an object, or text that
    // is not JSON at all.
    if (const auto error = parser.parse(bytes.constData(), std::size_t(bytes.size())).get(json)) {
        if (error == simdjson::INCORRECT_TYPE)
            refuse("not a JSON object");
        refuse("not valid JSON");
    }
    int64_t version = 0;
    // A missing or non-integer version fails like a different one.
    if (json.at_key("version").get(version) != simdjson::SUCCESS || version != kVersion)
        refuse("of another version");
    const QByteArray ownUtf8 = address.toUtf8();
    const std::string_view own(ownUtf8.constData(), std::size_t(ownUtf8.size()));
    std::string_view owner;
    // A file kept for another address is refused, so one account never shows another's history.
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
    // A zero length or a hash out of form marks the file damaged.
    if (length == 0 || !isBlockHash(hash))
        refuse("damaged");
    state.tip = {length, QByteArray(hash.data(), qsizetype(hash.size()))};
    // Files written before the recent hashes were kept hold the tip's alone.
    dom::array recent;
    // The recent array is optional; when present, every hash in it must be in form.
    if (json.at_key("recent").get(recent) == simdjson::SUCCESS) {
        for (const dom::element item : recent) {
            std::string_view recentHash;
            if (item.get(recentHash) != simdjson::SUCCESS || !isBlockHash(recentHash))
                refuse("damaged");
            state.recent.emplace_back(recentHash.data(), qsizetype(recentHash.size()));
        }
        // The window must be non-empty, no longer than kRecentBlocks or the chain, and end at the
        // tip's hash: the rule hashAt() and upTo() rely on.
        if (state.recent.empty() || state.recent.size() > ChainState::kRecentBlocks || state.recent.size() > length
            || state.recent.back() != state.tip.hash)
            refuse("damaged");
    } else {
        // Without the array the window is the tip's hash alone.
        state.recent = {state.tip.hash};
    }
    // The own address's one text, shared by its transactions as the chain read shares it.
    const QString ownText = qText(own);
    state.transactions.reserve(qsizetype(transactions.size()));
    for (const dom::element item : transactions) {
        dom::object transaction;
        dom::element amount;
        dom::element timestamp;
        // Each item must be an object with a finite amount parsed as a JSON double and a timestamp
        // member, or the whole file is refused.
        if (item.get(transaction) != simdjson::SUCCESS || transaction.at_key("amount").get(amount) != simdjson::SUCCESS
            || amount.type() != dom::element_type::DOUBLE || !std::isfinite(amount.get_double().value_unsafe())
            || transaction.at_key("timestamp").get(timestamp) != simdjson::SUCCESS)
            refuse("damaged");
        qint64 ms = Transaction::kUnknownTime;
        // Null means an unknown time; any other value must be a 64-bit integer within kMaxMs
        // either side of the epoch.
        if (!timestamp.is_null()) {
            if (timestamp.type() != dom::element_type::INT64)
                refuse("damaged");
            ms = timestamp.get_int64().value_unsafe();
            if (ms > kMaxMs || ms < -kMaxMs)
                refuse("damaged");
        }
        uint64_t block = 0;
        // `block` is optional and stays 0 when missing; when present it must be an unsigned number
        // no higher than the tip's length.
        if (const auto member = transaction.at_key("block"); member.error() != simdjson::NO_SUCH_FIELD
            && (member.get(block) != simdjson::SUCCESS || block > length))
            refuse("damaged");
        const std::string_view sender = text(transaction, "sender");
        const std::string_view recipient = text(transaction, "recipient");
        // Every transaction must have the account as sender or recipient.
        if (sender != own && recipient != own)
            refuse("of another account");
        // The own side reuses ownText, and the sent flag is true when the account is the sender.
        state.transactions.emplace_back(sender == own ? ownText : qText(sender),
                                        recipient == own ? ownText : qText(recipient),
                                        amount.get_double().value_unsafe(), ms,
                                        qText(text(transaction, "transaction_id")), sender == own, block);
    }
    return state;
}

std::optional<ChainState> ChainStateFile::load(const QString &address, QString *ignored) const
{
    // No path or no account means nothing is read.
    if (m_path.isEmpty() || address.isEmpty())
        return std::nullopt;
    QFile file(m_path);
    // A missing file is no failure, so `ignored` stays untouched.
    if (!file.exists())
        return std::nullopt;
    try {
        // A failed open joins the parse failures and is reported through the same reason.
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
    if (m_path.isEmpty() || state.address.isEmpty())
        return {};
    // An empty path or a state without an address writes nothing and reports success.
    return writeOwnerOnly(m_path, toJson(state));
}

bool ChainStateFile::remove() const
{
    return removeFile(m_path);
}

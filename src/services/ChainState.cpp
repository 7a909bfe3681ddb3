#include "services/ChainState.h"

#include "platform/AppError.h"
#include "platform/Json.h"
#include "platform/Paths.h"

#include <QFile>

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

QByteArray ChainStateFile::toJson(const ChainState &state)
{
    nlohmann::ordered_json transactions = nlohmann::ordered_json::array();
    for (const Transaction &t : state.transactions)
        transactions.push_back({{"sender", t.sender().toStdString()},
                                {"recipient", t.recipient().toStdString()},
                                {"amount", t.amount()},
                                {"timestamp", t.msSinceEpoch()},
                                {"transaction_id", t.transactionId().toStdString()}});
    const nlohmann::ordered_json json{{"version", kVersion},
                                      {"address", state.address.toStdString()},
                                      {"length", state.tip.length},
                                      {"hash", state.tip.hash.toStdString()},
                                      {"transactions", std::move(transactions)}};
    return compactJson(json);
}

namespace {
[[noreturn]] void refuse(const char *why)
{
    throw FormatError(why);
}

QString text(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        refuse("a transaction lacks a text");
    return QString::fromStdString(it->get<std::string>());
}
} // namespace

ChainState ChainStateFile::fromJson(const QByteArray &bytes, const QString &address)
{
    const nlohmann::json json = parseJson(bytes);
    if (!json.is_object())
        refuse("not a JSON object");
    const auto version = json.find("version");
    if (version == json.end() || !version->is_number_integer() || version->get<int>() != kVersion)
        refuse("of another version");
    const auto owner = json.find("address");
    if (owner == json.end() || !owner->is_string() || QString::fromStdString(owner->get<std::string>()) != address)
        refuse("of another account");
    ChainState state;
    state.address = address;
    const auto length = json.find("length");
    const auto hash = json.find("hash");
    const auto transactions = json.find("transactions");
    if (length == json.end() || !length->is_number_unsigned() || hash == json.end() || !hash->is_string()
        || transactions == json.end() || !transactions->is_array())
        refuse("damaged");
    state.tip = {length->get<quint64>(), QByteArray::fromStdString(hash->get<std::string>())};
    if (state.tip.length == 0 || state.tip.hash.isEmpty())
        refuse("damaged");
    for (const auto &item : *transactions) {
        if (!item.is_object())
            refuse("damaged");
        const auto amount = item.find("amount");
        const auto timestamp = item.find("timestamp");
        if (amount == item.end() || !amount->is_number_float() || !std::isfinite(amount->get<double>())
            || timestamp == item.end() || !timestamp->is_number_integer())
            refuse("damaged");
        const QString sender = text(item, "sender");
        const QString recipient = text(item, "recipient");
        if (sender != address && recipient != address)
            refuse("of another account");
        state.transactions.emplace_back(sender, recipient, amount->get<double>(),
                                        timestamp->get<qint64>(),
                                        text(item, "transaction_id"), sender == address);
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

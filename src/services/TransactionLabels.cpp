/*
 * Keeps per-account transaction labels in memory, loaded lazily from one JSON file on the first
 * look-up and written whole on each change. setLabel edits a copy, saves it, and only on success
 * replaces the held map, clears the damage flag and emits labelChanged. load marks the file
 * damaged when it cannot be parsed, and takeDamageNotice reports that once. forget drops the held
 * map so the next look-up reads the file again.
 */
#include "services/TransactionLabels.h"

#include "platform/AppError.h"
#include "platform/Diag.h"
#include "platform/Json.h"
#include "platform/OneLine.h"
#include "platform/Paths.h"


#include <utility>

namespace {
[[noreturn]] void refuse(const char *why)
{
    throw FormatError(std::string("FormatException: ") + why);
}
} // namespace

TransactionLabels::TransactionLabels(QString path, QObject *parent) : QObject(parent), m_path(std::move(path)) {}

QString TransactionLabels::cleaned(const QString &text)
{
    QString line = oneLine(text);
    // Only over-long text is cut and trimmed again, since the cut can leave a trailing space.
    if (line.size() > kMaxLength) {
        line.truncate(kMaxLength);
        // Example: 199 characters followed by an emoji truncate to 200 units ending in the emoji's
        // high surrogate, which is dropped to leave 199.
        if (line.back().isHighSurrogate())
            line.chop(1);
        line = line.trimmed();
    }
    return line;
}

QString TransactionLabels::label(const QString &account, const QString &transactionId) const
{
    // An unknown account or id gives an empty string.
    load();
    return m_accounts.value(account).value(transactionId);
}

std::optional<TransactionLabels::Refusal> TransactionLabels::setLabel(const QString &account, const QString &transactionId,
                                                                     const QString &text)
{
    // Refused with noId set and no error text.
    if (account.isEmpty() || transactionId.isEmpty())
        return Refusal{true, {}};
    load();
    const QString line = cleaned(text);
    // Unchanged text, including clearing a label that does not exist, writes nothing and emits
    // nothing.
    if (m_accounts.value(account).value(transactionId) == line)
        return std::nullopt;
    // Working on a copy keeps m_accounts as it was if the save fails.
    Accounts changed = m_accounts;
    QHash<QString, QString> &labels = changed[account];
    if (line.isEmpty())
        labels.remove(transactionId);
    else
        labels.insert(transactionId, line);
    // Dropping an account once its last label is gone keeps empty objects out of the file.
    if (labels.isEmpty())
        changed.remove(account);
    // With an empty path save reports success, so the change is kept for the run only.
    if (const QString failure = save(changed); !failure.isEmpty())
        return Refusal{false, failure};
    m_accounts = std::move(changed);
    // Written whole: whatever was damaged before is gone now.
    m_damaged = false;
    emit labelChanged(account, transactionId);
    return std::nullopt;
}

bool TransactionLabels::takeDamageNotice()
{
    // Loading first lets a damaged file found by this very call be reported.
    load();
    return std::exchange(m_damaged, false);
}

void TransactionLabels::forget()
{
    m_loaded = false;
    m_damaged = false;
    m_accounts.clear();
}

bool TransactionLabels::remove() const
{
    return removeFile(m_path);
}

void TransactionLabels::load() const
{
    if (m_loaded)
        return;
    // Set before reading, so a missing or damaged file is not read again on every look-up until
    // forget.
    m_loaded = true;
    try {
        const std::optional<QByteArray> bytes = readKeptFile(m_path);
        // No file is not damage: the labels simply start empty.
        if (!bytes)
            return;
        m_accounts = fromJson(*bytes);
    } catch (const std::exception &e) {
        // The reason names a position at most, never what the file holds.
        diag(QStringLiteral("Transaction labels ignored, the file is replaced at the next save: ") + errorText(e));
        m_damaged = true;
    }
}

QString TransactionLabels::save(const Accounts &accounts) const
{
    // No path means nothing to write, reported as success.
    if (m_path.isEmpty())
        return {};
    return writeOwnerOnly(m_path, toJson(accounts));
}

QByteArray TransactionLabels::toJson(const Accounts &accounts)
{
    // Sorted, so the same labels always give the same file.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // QHash iteration order is unspecified, hence the sorted keys.
    QStringList addresses = accounts.keys();
    addresses.sort();
    for (const QString &address : addresses) {
        const QHash<QString, QString> &labels = accounts.value(address);
        QStringList ids = labels.keys();
        ids.sort();
        nlohmann::ordered_json entries = nlohmann::ordered_json::object();
        for (const QString &id : ids)
            entries[id.toStdString()] = labels.value(id).toStdString();
        out[address.toStdString()] = std::move(entries);
    }
    return compactJson({{"version", kVersion}, {"accounts", std::move(out)}});
}

TransactionLabels::Accounts TransactionLabels::fromJson(const QByteArray &bytes)
{
    const nlohmann::json json = parseJson(bytes);
    if (!json.is_object())
        refuse("not a JSON object");
    const auto version = json.find("version");
    // Only an integer 1 passes; 1.0 is a JSON float and is refused.
    if (version == json.end() || !version->is_number_integer() || version->get<int>() != kVersion)
        refuse("of another version");
    const auto accounts = json.find("accounts");
    if (accounts == json.end() || !accounts->is_object())
        refuse("no accounts");
    Accounts out;
    for (const auto &[address, labels] : accounts->items()) {
        if (!labels.is_object())
            refuse("an account's labels are not an object");
        QHash<QString, QString> &kept = out[QString::fromStdString(address)];
        for (const auto &[id, label] : labels.items()) {
            if (!label.is_string())
                refuse("a label is not a text");
            // As if typed now: a file edited by hand still gives one line of at most 200.
            const QString line = cleaned(QString::fromStdString(label.get<std::string>()));
            // Labels that clean to nothing and empty ids are dropped rather than refused.
            if (!id.empty() && !line.isEmpty())
                kept.insert(QString::fromStdString(id), line);
        }
        // Example: an account whose only label is whitespace ends with no labels and is left out.
        if (kept.isEmpty())
            out.remove(QString::fromStdString(address));
    }
    return out;
}

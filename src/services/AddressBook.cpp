/*
 * Keeps the contact list loaded lazily from one JSON file and changes it copy-first. Add, edit and
 * remove build a new list of held entries and try to save it whole; only when that succeeds is it
 * committed to memory, the address-to-name index rebuilt and changed() emitted. Every public read
 * calls load() first, which reads the file once per cycle and gives each surviving entry a fresh
 * key from a counter that only grows. check() and fromJson() share refusal(), so typed contacts
 * and read entries meet the same rules. A read that fails or drops entries is remembered until
 * takeDamageNotice() hands it out once.
 */
#include "services/AddressBook.h"

#include "platform/AppError.h"
#include "platform/Diag.h"
#include "platform/Json.h"
#include "platform/OneLine.h"
#include "platform/Paths.h"
#include "services/Address.h"


#include <utility>

namespace {
[[noreturn]] void refuse(const char *why)
{
    // Every format refusal of the contacts file carries the same prefix ahead of its reason.
    throw FormatError(std::string("FormatException: ") + why);
}

bool sameName(const QString &a, const QString &b)
{
    // Compares the case-folded forms, so "Anna" and "ANNA" are one name for nameTaken.
    return a.toCaseFolded() == b.toCaseFolded();
}

Contact cleanedContact(const Contact &contact)
{
    // Name and note go through oneLine and the address is only trimmed, so refusal() always judges
    // the form that would be stored.
    return {AddressBook::cleaned(contact.name), AddressBook::cleanedAddress(contact.address),
            AddressBook::cleaned(contact.note)};
}
} // namespace

AddressBook::AddressBook(QString path, QObject *parent) : QObject(parent), m_path(std::move(path)) {}

QString AddressBook::cleaned(const QString &text)
{
    return oneLine(text);
}

QList<AddressBook::Entry> AddressBook::entries() const
{
    load();
    QList<Entry> out;
    out.reserve(m_held.size());
    for (const Held &held : m_held)
        out.append({held.key, held.stored.contact});
    return out;
}

std::optional<AddressBook::Entry> AddressBook::entry(Key key) const
{
    load();
    const qsizetype at = indexOf(key);
    // A key from an earlier load, or of a removed entry, finds nothing.
    if (at < 0)
        return std::nullopt;
    return Entry{key, m_held.at(at).stored.contact};
}

QString AddressBook::name(const QString &address) const
{
    load();
    // Each stored address appears once in the map, so an unknown address gives an empty string.
    return m_names.value(address);
}

AddressBook::Outcome AddressBook::refusal(const Contact &contact, const QList<Contact> &others)
{
    // The order of checks decides the one refusal reported: name rules first, then address, then
    // note. For example, an empty name with a bad address reports noName only.
    if (contact.name.isEmpty())
        return {Refusal::noName, Field::name};
    if (contact.name.size() > kMaxName)
        return {Refusal::nameTooLong, Field::name};
    // Others are compared in list order, so the first clash found is the contact named in the
    // detail.
    for (const Contact &other : others)
        if (sameName(other.name, contact.name))
            return {Refusal::nameTaken, Field::name, other.name};
    if (!isAddress(contact.address))
        return {Refusal::notAnAddress, Field::address};
    for (const Contact &other : others)
        if (other.address == contact.address)
            return {Refusal::addressTaken, Field::address, other.name};
    if (contact.note.size() > kMaxNote)
        return {Refusal::noteTooLong, Field::note};
    return {};
}

QList<Contact> AddressBook::othersThan(std::optional<Key> key) const
{
    QList<Contact> others;
    // With no key every entry counts; with the edited entry's key that entry is skipped, so a
    // contact may keep its own name and address.
    for (const Held &held : m_held)
        if (held.key != key)
            others.append(held.stored.contact);
    return others;
}

AddressBook::Outcome AddressBook::check(const Contact &contact, std::optional<Key> editing) const
{
    load();
    // A form still open on an entry removed meanwhile is told so before any rule is checked.
    if (editing && indexOf(*editing) < 0)
        return {Refusal::gone};
    return refusal(cleanedContact(contact), othersThan(editing));
}

AddressBook::Outcome AddressBook::add(const Contact &typed)
{
    Outcome outcome = check(typed);
    if (!outcome.ok())
        return outcome;
    const Contact contact = cleanedContact(typed);
    // Works on a copy, so a failed save leaves memory matching the file as it was.
    QList<Held> held = m_held;
    held.append({m_nextKey, {contact, entryJson(contact)}});
    // save() returns an empty string when written, and also when the book has no path.
    if (const QString failure = save(held); !failure.isEmpty())
        return {Refusal::notWritten, Field::none, failure};
    // The counter advances only after a successful save, so a failed add uses up no key.
    outcome.key = m_nextKey++;
    commit(std::move(held));
    return outcome;
}

AddressBook::Outcome AddressBook::edit(Key key, const Contact &typed)
{
    Outcome outcome = check(typed, key);
    if (!outcome.ok())
        return outcome;
    outcome.key = key;
    const Contact contact = cleanedContact(typed);
    // Valid here because check() already refused a key that is gone.
    const qsizetype at = indexOf(key);
    // An edit that changes nothing after cleaning writes nothing, and the entry keeps its original
    // bytes.
    if (m_held.at(at).stored.contact == contact)
        return outcome;
    QList<Held> held = m_held;
    held[at].stored = {contact, entryJson(contact)};
    if (const QString failure = save(held); !failure.isEmpty())
        return {Refusal::notWritten, Field::none, failure};
    commit(std::move(held));
    return outcome;
}

QString AddressBook::remove(Key key)
{
    load();
    const qsizetype at = indexOf(key);
    // An unknown key counts as removed, with no write.
    if (at < 0)
        return {};
    QList<Held> held = m_held;
    held.removeAt(at);
    if (const QString failure = save(held); !failure.isEmpty())
        return failure;
    commit(std::move(held));
    return {};
}

void AddressBook::commit(QList<Held> held)
{
    m_held = std::move(held);
    m_names.clear();
    for (const Held &entry : std::as_const(m_held))
        m_names.insert(entry.stored.contact.address, entry.stored.contact.name);
    // Written whole: whatever was damaged or left out before is gone now.
    m_damaged = false;
    m_leftOut = 0;
    emit changed();
}

qsizetype AddressBook::indexOf(Key key) const
{
    for (qsizetype i = 0; i < m_held.size(); ++i)
        if (m_held.at(i).key == key)
            return i;
    return -1;
}

AddressBook::Damage AddressBook::takeDamageNotice()
{
    load();
    // A wholly unreadable file is reported on its own; the left-out count is given only otherwise.
    // Both reset, so the notice comes once.
    if (std::exchange(m_damaged, false))
        return {true, 0};
    return {false, std::exchange(m_leftOut, 0)};
}

void AddressBook::forget()
{
    // Clearing m_loaded makes the next public call read the file again; m_nextKey keeps counting,
    // so old keys never come back.
    m_loaded = false;
    m_damaged = false;
    m_leftOut = 0;
    m_held.clear();
    m_names.clear();
    emit changed();
}

bool AddressBook::removeFile() const
{
    // The scope operator calls the free function of the same name, not this member.
    return ::removeFile(m_path);
}

void AddressBook::load() const
{
    if (m_loaded)
        return;
    // Set before reading, so a damaged file is not parsed again until forget().
    m_loaded = true;
    QList<Stored> read;
    try {
        const std::optional<QByteArray> bytes = readKeptFile(m_path);
        // No file is an empty book, not damage.
        if (!bytes)
            return;
        read = fromJson(*bytes, &m_leftOut);
    } catch (const std::exception &e) {
        // The reason names a position at most, never what the file holds.
        diag(QStringLiteral("Contacts ignored, the file is replaced at the next save: ") + errorText(e));
        m_damaged = true;
        return;
    }
    if (m_leftOut > 0)
        diag(QStringLiteral("Contacts: %1 entries that break the rules are left out").arg(m_leftOut));
    // Keys follow file order, starting where the counter stands.
    for (Stored &stored : read) {
        m_names.insert(stored.contact.address, stored.contact.name);
        m_held.append({m_nextKey++, std::move(stored)});
    }
}

QString AddressBook::save(const QList<Held> &held) const
{
    // Without a path nothing is written and the change counts as saved.
    if (m_path.isEmpty())
        return {};
    QList<Stored> entries;
    entries.reserve(held.size());
    for (const Held &entry : held)
        entries.append(entry.stored);
    // Each entry goes out as its stored bytes, so an untouched entry keeps exactly what was read.
    return writeOwnerOnly(m_path, toJson(entries));
}

QByteArray AddressBook::entryJson(const Contact &contact)
{
    return compactJson({{"name", contact.name.toStdString()},
                        {"address", contact.address.toStdString()},
                        {"note", contact.note.toStdString()}});
}

QByteArray AddressBook::toJson(const QList<Stored> &entries)
{
    // The one-member object ends in '}', which chopped(1) removes so the array can follow:
    // {"version":1,"contacts":[…]}.
    QByteArray out = compactJson({{"version", kVersion}}).chopped(1) + R"(,"contacts":[)";
    for (qsizetype i = 0; i < entries.size(); ++i)
        out += (i ? "," : "") + entries.at(i).json;
    return out + "]}";
}

QList<AddressBook::Stored> AddressBook::fromJson(const QByteArray &bytes, int *leftOut)
{
    // Ordered: an entry written back keeps its members in the order they came.
    const nlohmann::ordered_json json = parseJson<nlohmann::ordered_json>(bytes);
    // A fault in the file's frame throws for the whole file, while an entry breaking a rule is
    // only dropped below.
    if (!json.is_object())
        refuse("not a JSON object");
    const auto version = json.find("version");
    if (version == json.end() || !version->is_number_integer() || version->get<int>() != kVersion)
        refuse("of another version");
    const auto contacts = json.find("contacts");
    if (contacts == json.end() || !contacts->is_array())
        refuse("no contacts");
    QList<Stored> out;
    QList<Contact> kept;
    int dropped = 0;
    for (const auto &entry : *contacts) {
        if (!entry.is_object())
            refuse("a contact is not an object");
        // Reads a member as text; a missing optional member, the note only, becomes empty, while a
        // missing required one or any non-string throws for the whole file.
        const auto text = [&entry](const char *key, bool optional) {
            const auto found = entry.find(key);
            if (found == entry.end() && optional)
                return QString();
            if (found == entry.end() || !found->is_string())
                refuse("a contact's name, address or note is not a text");
            return QString::fromStdString(found->get<std::string>());
        };
        // As if typed now: a file edited by hand still gives one-line names.
        const Contact contact = cleanedContact({text("name", false), text("address", false), text("note", true)});
        // Each entry is checked against those kept before it, so of two entries sharing a name or
        // address the later one is dropped.
        if (!refusal(contact, kept).ok()) {
            ++dropped;
            continue;
        }
        kept.append(contact);
        // The stored bytes are the entry's own object as read, unknown members included, in
        // compact form and original member order.
        out.append({contact, compactJson(entry)});
    }
    if (leftOut)
        *leftOut = dropped;
    return out;
}

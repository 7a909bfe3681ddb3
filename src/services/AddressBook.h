#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

struct Contact {
    QString name;
    QString address;
    QString note;

    bool operator==(const Contact &) const = default;
};

// The person's contacts: a name for an address, with an optional note, kept on this computer
// only. The history shows one name per address, so an address belongs to one contact; names
// differ too (ignoring case), so a name picked in the send form means one address.
//
// One file holds them, written whole, atomically and owner-only at each change:
// {"version":1,"contacts":[{"name":…,"address":…,"note":…},…]}, in the order they were added.
// Each entry not changed is written back as it was read, so an edit touches its own entry only.
// A file that cannot be read as that is ignored (logged once, without its contents), said once on
// the screen and replaced at the next save; an entry that breaks a rule (a wrong address, a
// repeated name or address) is left out the same way.
class AddressBook : public QObject {
    Q_OBJECT
public:
    static constexpr int kVersion = 1;
    // Characters (UTF-16 units, as a text field counts them).
    static constexpr int kMaxName = 100;
    static constexpr int kMaxNote = 500;

    // Names an entry for this run: never reused, so a form left open on a removed contact can
    // never change another one that took its place.
    using Key = quint64;
    struct Entry {
        Key key = 0;
        Contact contact;
    };

    enum class Field { none, name, address, note };
    // Why a contact was not saved; the screen says it in words.
    enum class Refusal { none, noName, nameTooLong, nameTaken, notAnAddress, addressTaken, noteTooLong, gone, notWritten };
    // The refusal and the field it is about (none: the file could not be written, or the
    // contact is gone). `detail`: the other contact's name (nameTaken, addressTaken), or why the
    // file could not be written (notWritten).
    struct Outcome {
        Refusal refusal = Refusal::none;
        Field field = Field::none;
        QString detail;
        Key key = 0; // the saved entry's

        bool ok() const { return refusal == Refusal::none; }
    };
    // What a read found wrong with the file: all of it, or some entries.
    struct Damage {
        bool unreadable = false;
        int leftOut = 0;

        bool any() const { return unreadable || leftOut > 0; }
    };

    // An empty path keeps the contacts of this run only.
    explicit AddressBook(QString path = {}, QObject *parent = nullptr);

    const QString &path() const { return m_path; }

    // Names and notes are `oneLine`. Nothing is cut: a text over the limit is refused instead.
    static QString cleaned(const QString &text);
    // The address as pasted, without the spaces around it.
    static QString cleanedAddress(const QString &text) { return text.trimmed(); }

    // In the order added.
    QList<Entry> entries() const;
    std::optional<Entry> entry(Key key) const;
    // The contact's name for an address, empty when none.
    QString name(const QString &address) const;

    // What saving `contact` (cleaned) would say, without saving; `editing` is the entry it replaces.
    Outcome check(const Contact &contact, std::optional<Key> editing = std::nullopt) const;
    Outcome add(const Contact &contact);
    // Changes that entry only.
    Outcome edit(Key key, const Contact &contact);
    // Empty when removed (or already gone), else why it could not be written.
    QString remove(Key key);

    // Once after the file was found damaged (or entries of it left out): what to tell the person.
    Damage takeDamageNotice();

    // Drops what was read; the next look-up reads the file again (after logout removed it).
    void forget();
    // False when a file is there and could not be removed.
    bool removeFile() const;

    // The file form. Each entry keeps the bytes it is written back with: its object as read, or
    // as made by entryJson() when it was added or edited.
    struct Stored {
        Contact contact;
        QByteArray json;
    };
    static QByteArray entryJson(const Contact &contact);
    static QByteArray toJson(const QList<Stored> &entries);
    // Throws FormatError when the text is not a contacts file of this version; entries breaking
    // a rule are left out and counted in `leftOut`.
    static QList<Stored> fromJson(const QByteArray &bytes, int *leftOut = nullptr);
    // The rule a contact breaks among `others`, as for check(); ok() when none.
    static Outcome refusal(const Contact &contact, const QList<Contact> &others);

signals:
    // A contact was added, edited or removed, or the book was forgotten.
    void changed();

private:
    struct Held {
        Key key;
        Stored stored;
    };

    void load() const;
    QString save(const QList<Held> &held) const;
    void commit(QList<Held> held);
    qsizetype indexOf(Key key) const;
    QList<Contact> othersThan(std::optional<Key> key) const;

    QString m_path;
    mutable bool m_loaded = false;
    mutable bool m_damaged = false;
    mutable int m_leftOut = 0;
    mutable QList<Held> m_held;
    mutable QHash<QString, QString> m_names; // address → name
    mutable Key m_nextKey = 1;
};

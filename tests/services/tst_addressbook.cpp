#include "platform/CredentialStore.h"
#include "platform/Json.h"
#include "platform/PreferenceStore.h"
#include "services/AddressBook.h"
#include "services/Logout.h"
#include "services/Settings.h"
#include "support/DiagCapture.h"
#include "support/RunTask.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(AddressBook::Field)
Q_DECLARE_METATYPE(AddressBook::Refusal)

namespace {
const QString kAlice = QStringLiteral("3f9a0c7e5b21d48e6a0f3c9d7b1e2a4c5d6e7f8091a2b3c4d5e6f708192a3b4c");
const QString kBob = QStringLiteral("04d1e2f3a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9a0b1c2d3e4f5");
const QString kCarol = QStringLiteral("9f3c5a0e7b21d4c68e0f1a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f");

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

// JSON text with @A, @B and @C standing for the three addresses.
QByteArray json(const char *text)
{
    return QString::fromUtf8(text).replace("@A", kAlice).replace("@B", kBob).replace("@C", kCarol).toUtf8();
}

QStringList names(const AddressBook &book)
{
    QStringList out;
    for (const AddressBook::Entry &entry : book.entries())
        out << entry.contact.name;
    return out;
}
} // namespace

class AddressBookTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;

    // Alice and Bob, saved.
    QByteArray twoContacts()
    {
        AddressBook book(m_path);
        if (!book.add({"Alice", kAlice, "Flat share"}).ok() || !book.add({"Bob", kBob, {}}).ok())
            return {};
        return contents(m_path);
    }

private slots:
    void init()
    {
        m_path = m_dir.filePath(QStringLiteral("contacts.json"));
        QFile::remove(m_path);
    }

    // Written whole and owner-only at each change, in the order added, and read back by the next
    // run with the same names for the same addresses.
    void roundTrip()
    {
        {
            AddressBook book(m_path);
            QSignalSpy changed(&book, &AddressBook::changed);
            QVERIFY(book.entries().isEmpty());
            QVERIFY(book.add({" Zoë \n", kCarol, "Lunch\r\nTuesdays"}).ok());
            QVERIFY(book.add({"Alice", kAlice, {}}).ok());
            QCOMPARE(changed.size(), 2);
            QCOMPARE(book.name(kCarol), QStringLiteral("Zoë"));
            QCOMPARE(book.name(kBob), QString());
            QCOMPARE(QFile::permissions(m_path) & ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser),
                     QFile::ReadOwner | QFile::WriteOwner);
        }
        QCOMPARE(contents(m_path),
                 QStringLiteral(R"({"version":1,"contacts":[{"name":"Zoë","address":"%1","note":"Lunch Tuesdays"},)"
                                R"({"name":"Alice","address":"%2","note":""}]})")
                     .arg(kCarol, kAlice)
                     .toUtf8());
        AddressBook again(m_path);
        QCOMPARE(names(again), QStringList({QStringLiteral("Zoë"), "Alice"}));
        QCOMPARE(again.entries().at(0).contact.note, "Lunch Tuesdays");
        QCOMPARE(again.name(kAlice), "Alice");
        QVERIFY(!again.takeDamageNotice().any());
        QVERIFY(again.removeFile() && !QFile::exists(m_path));
    }

    // Why each contact is not saved, the field it is about and the contact it names; the book
    // and its file stay as they were. Alice and Bob are in it. (The words: tst_wallettexts.)
    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("note");
        QTest::addColumn<AddressBook::Field>("field");
        QTest::addColumn<AddressBook::Refusal>("refusal");
        QTest::addColumn<QString>("detail");
        using F = AddressBook::Field;
        using R = AddressBook::Refusal;
        QTest::newRow("no name") << "" << kCarol << "" << F::name << R::noName << "";
        QTest::newRow("only spaces and breaks") << " \n\t " << kCarol << "" << F::name << R::noName << "";
        QTest::newRow("only bidi controls") << "\u202e\u2066" << kCarol << "" << F::name << R::noName << "";
        QTest::newRow("name too long") << QString(101, u'n') << kCarol << "" << F::name << R::nameTooLong << "";
        QTest::newRow("a name taken, in other case and spaces")
            << "  aLICE " << kCarol << "" << F::name << R::nameTaken << "Alice";
        QTest::newRow("not an address") << "Carol" << "carol" << "" << F::address << R::notAnAddress << "";
        QTest::newRow("upper case hex") << "Carol" << kCarol.toUpper() << "" << F::address << R::notAnAddress << "";
        QTest::newRow("one digit short") << "Carol" << kCarol.chopped(1) << "" << F::address << R::notAnAddress << "";
        QTest::newRow("an address saved under another name")
            << "Carol" << " " + kBob + "\n" << "" << F::address << R::addressTaken << "Bob";
        QTest::newRow("note too long") << "Carol" << kCarol << QString(501, u'x') << F::note << R::noteTooLong << "";
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, note);
        QFETCH(AddressBook::Field, field);
        QFETCH(AddressBook::Refusal, refusal);
        QFETCH(QString, detail);
        const QByteArray before = twoContacts();
        AddressBook book(m_path);
        QSignalSpy changed(&book, &AddressBook::changed);
        const AddressBook::Outcome added = book.add({name, address, note});
        QCOMPARE(added.refusal, refusal);
        QCOMPARE(added.field, field);
        QCOMPARE(added.detail, detail);
        // The same rules hold for an edit, against every other contact.
        const AddressBook::Key bob = book.entries().at(1).key;
        if (refusal != AddressBook::Refusal::addressTaken) {
            const AddressBook::Outcome edited = book.edit(bob, {name, address, note});
            QCOMPARE(edited.refusal, refusal);
            QCOMPARE(edited.detail, detail);
        }
        QCOMPARE(changed.size(), 0);
        QCOMPARE(names(book), QStringList({"Alice", "Bob"}));
        QCOMPARE(contents(m_path), before);
    }

    // An edit may keep its own name and address, or change the case of its name; at the limits
    // it is saved.
    void editKeepsItsOwnNameAndAddress()
    {
        twoContacts();
        AddressBook book(m_path);
        const AddressBook::Key alice = book.entries().at(0).key;
        QVERIFY(book.edit(alice, {"ALICE", kAlice, "Flat share"}).ok());
        QVERIFY(book.edit(alice, {QString(100, u'a'), kAlice, QString(500, u'x')}).ok());
        QCOMPARE(book.name(kAlice), QString(100, u'a'));
        // Moved to another address: the old one is nobody's any more.
        QVERIFY(book.edit(alice, {"Alice", kCarol, {}}).ok());
        QCOMPARE(book.name(kAlice), QString());
        QCOMPARE(book.name(kCarol), "Alice");
    }

    // An edit or removal is of one entry, named by its key: every other entry's bytes in the file
    // stay exactly as they were read, members the wallet does not know included, and a key that
    // is gone changes nothing.
    void changesTouchOneEntryOnly()
    {
        const QByteArray alice = json(R"({"name":"Alice","note":"Flat share","address":"@A","since":[2024,{"x":1.5}]})");
        const QByteArray bob = json(R"({"name":"Bob","address":"@B"})");
        const QByteArray carol = json(R"({"address":"@C","name":"Carol","note":"\u00e9"})");
        write(m_path, R"({"version":1,"contacts":[)" + alice + "," + bob + "," + carol + "]}");
        AddressBook book(m_path);
        const QList<AddressBook::Entry> entries = book.entries();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(2).contact.note, QStringLiteral("é"));

        QVERIFY(book.edit(entries.at(1).key, {"Robert", kBob, "Neighbour"}).ok());
        const QByteArray edited = json(R"({"name":"Robert","address":"@B","note":"Neighbour"})");
        const QByteArray carolAsWritten = json(R"({"address":"@C","name":"Carol","note":"é"})");
        QCOMPARE(contents(m_path), R"({"version":1,"contacts":[)" + alice + "," + edited + "," + carolAsWritten + "]}");

        QCOMPARE(book.remove(entries.at(0).key), QString());
        QCOMPARE(contents(m_path), R"({"version":1,"contacts":[)" + edited + "," + carolAsWritten + "]}");
        QCOMPARE(names(book), QStringList({"Robert", "Carol"}));

        // Alice's key is gone: the form that still holds it changes nobody.
        QSignalSpy changed(&book, &AddressBook::changed);
        QCOMPARE(book.edit(entries.at(0).key, {"Alice", kAlice, {}}).refusal, AddressBook::Refusal::gone);
        QCOMPARE(book.remove(entries.at(0).key), QString());
        QCOMPARE(changed.size(), 0);
        QCOMPARE(contents(m_path), R"({"version":1,"contacts":[)" + edited + "," + carolAsWritten + "]}");
    }

    // A file that is not a contacts file is ignored, said once in a line that quotes nothing of
    // it and once to the person, and the next save replaces it whole.
    void damagedFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        const QByteArray secret = json(R"({"name":"secret note","address":"@A"})");
        QTest::newRow("not JSON") << QByteArray(R"({"version":1,"contacts":[)" + secret) << "not valid JSON (at byte 125)";
        QTest::newRow("not an object") << QByteArray("[" + secret + "]") << "not a JSON object";
        QTest::newRow("another version") << QByteArray(R"({"version":2,"contacts":[)" + secret + "]}")
                                         << "of another version";
        QTest::newRow("contacts not a list") << QByteArray(R"({"version":1,"contacts":)" + secret + "}")
                                             << "no contacts";
        QTest::newRow("a contact not an object") << QByteArray(R"({"version":1,"contacts":[)" + secret + R"(,"x"]})")
                                                 << "a contact is not an object";
        QTest::newRow("a name not a text")
            << QByteArray(R"({"version":1,"contacts":[)" + secret + R"(,{"name":7,"address":"a"}]})")
            << "a contact's name, address or note is not a text";
        QTest::newRow("no address") << QByteArray(R"({"version":1,"contacts":[{"name":"secret note"}]})")
                                    << "a contact's name, address or note is not a text";
    }
    void damagedFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        write(m_path, file);
        DiagCapture diag;
        AddressBook book(m_path);
        QCOMPARE(book.name(kAlice), QString());
        QVERIFY(book.entries().isEmpty());
        QVERIFY(book.takeDamageNotice().unreadable);
        QVERIFY(!book.takeDamageNotice().any());
        QCOMPARE(diag.lines(), QStringList("Contacts ignored, the file is replaced at the next save: FormatException: " + reason));

        QVERIFY(book.add({"Bob", kBob, {}}).ok());
        QCOMPARE(contents(m_path), json(R"({"version":1,"contacts":[{"name":"Bob","address":"@B","note":""}]})"));
        AddressBook next(m_path);
        QCOMPARE(names(next), QStringList{"Bob"});
        QVERIFY(!next.takeDamageNotice().any());
        QCOMPARE(diag.lines().size(), 1);
    }

    // Entries that break a rule (made by hand, or by a wallet with other rules) are left out and
    // said once; the rest reads as usual, and the next save drops them.
    void entriesBreakingARuleAreLeftOut()
    {
        write(m_path, json(R"({"version":1,"contacts":[{"name":"Alice","address":"@A","note":""},)"
                           R"({"name":"ALICE","address":"@B"},{"name":"Bob","address":"not-an-address"},)"
                           R"({"name":"\u202e\n","address":"@C"},{"name":"Alias","address":"@A"}]})"));
        DiagCapture diag;
        AddressBook book(m_path);
        QCOMPARE(names(book), QStringList{"Alice"});
        const AddressBook::Damage damage = book.takeDamageNotice();
        QVERIFY(!damage.unreadable);
        QCOMPARE(damage.leftOut, 4);
        QVERIFY(!book.takeDamageNotice().any());
        QCOMPARE(diag.lines(), QStringList("Contacts: 4 entries that break the rules are left out"));
        QVERIFY(book.add({"Bob", kBob, {}}).ok());
        QCOMPARE(contents(m_path), json(R"({"version":1,"contacts":[{"name":"Alice","address":"@A","note":""},)"
                                        R"({"name":"Bob","address":"@B","note":""}]})"));
    }

    // Names and notes are one line, with nothing that reorders the text drawn around them.
    void cleaned_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("plain") << "Alice \"Al\" Smith" << "Alice \"Al\" Smith";
        QTest::newRow("line breaks") << "\n Alice\r\n\r\nSmith\t" << "Alice Smith";
        QTest::newRow("Unicode line separators") << "a\u2028b\u2029c" << "a b c";
        QTest::newRow("overrides and isolates go")
            << "\u202eecilA\u202c \u2067x\u2069\u200e\u200f\u061c" << "ecilA x";
        QTest::newRow("long text kept whole") << QString(600, u'a') << QString(600, u'a');
    }
    void cleaned()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(AddressBook::cleaned(typed), kept);
    }

    // A contact that cannot be written is not kept either: what shows is what the next run reads.
    void failedSaveChangesNothing()
    {
        write(m_dir.filePath("a-file"), "");
        AddressBook book(m_dir.filePath("a-file/contacts.json"));
        QSignalSpy changed(&book, &AddressBook::changed);
        const AddressBook::Outcome outcome = book.add({"Alice", kAlice, {}});
        QVERIFY(!outcome.ok());
        QCOMPARE(outcome.refusal, AddressBook::Refusal::notWritten);
        QVERIFY(!outcome.detail.isEmpty());
        QCOMPARE(outcome.field, AddressBook::Field::none);
        QVERIFY(book.entries().isEmpty());
        QCOMPARE(book.name(kAlice), QString());
        QCOMPARE(changed.size(), 0);
    }

    // Logout removes the file among the account's other data, and the book forgets what it read.
    void logoutRemovesTheContacts()
    {
        twoContacts();
        QVERIFY(QFile::exists(m_path));
        PreferenceStore preferences(m_dir.filePath(QStringLiteral("preferences.ini")));
        MemoryCredentialStore credentials;
        Settings settings;
        settings.contactsFile = m_path;
        settings.labelsFile = m_dir.filePath(QStringLiteral("labels.json"));
        std::vector<Logout::Step> steps = Logout::steps(preferences, credentials, settings);
        QList<Logout::Part> parts;
        for (const Logout::Step &step : steps)
            parts << step.part;
        QVERIFY(parts.indexOf(Logout::Part::contacts) == parts.indexOf(Logout::Part::labels) + 1);
        AddressBook book(m_path);
        QCOMPARE(names(book), QStringList({"Alice", "Bob"}));
        const Logout::Outcome outcome = runTask(Logout::run(std::move(steps)));
        QVERIFY(outcome.started);
        QVERIFY(outcome.failures.isEmpty());
        QVERIFY(!QFile::exists(m_path));
        QSignalSpy changed(&book, &AddressBook::changed);
        book.forget();
        QCOMPARE(changed.size(), 1);
        QVERIFY(book.entries().isEmpty());
        QCOMPARE(book.name(kAlice), QString());

        // A contacts file that cannot be removed is named, the rest goes on.
        QVERIFY(QDir().mkpath(m_path + "/kept"));
        const Logout::Outcome stuck = runTask(Logout::run(Logout::steps(preferences, credentials, settings)));
        QCOMPARE(stuck.failures.size(), 1);
        QCOMPARE(stuck.failures.at(0).part, Logout::Part::contacts);
        QCOMPARE(stuck.failures.at(0).error, "Exception: Could not remove " + m_path);
        QVERIFY(QDir(m_path).removeRecursively());
    }
};

QTEST_GUILESS_MAIN(AddressBookTest)
#include "tst_addressbook.moc"

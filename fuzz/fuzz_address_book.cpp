// The contacts file as a start reads it.
#include "FuzzSupport.h"

#include "platform/AppError.h"
#include "services/AddressBook.h"

// Input that fromJson refuses throws FormatError and is caught as a normal outcome. Any other
// input must give contacts that the book's rules accept and that survive a write and a reread
// unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        int leftOut = 0;
        const QList<AddressBook::Stored> entries = AddressBook::fromJson(fuzzBytes(data, size), &leftOut);
        fuzzCheck(leftOut >= 0, "a count of entries left out");
        QList<Contact> earlier;
        for (const AddressBook::Stored &entry : entries) {
            // Each contact is checked against only the ones read before it, so a duplicate later
            // in the list would fail here.
            fuzzCheck(AddressBook::refusal(entry.contact, earlier).ok(), "every contact read keeps the book's rules");
            fuzzCheck(AddressBook::cleaned(entry.contact.name) == entry.contact.name &&
                          AddressBook::cleaned(entry.contact.note) == entry.contact.note,
                      "every name and note read is one clean line");
            earlier.append(entry.contact);
        }
        // What was read is written back and reads as the same contacts, byte for byte the same.
        const QByteArray written = AddressBook::toJson(entries);
        // Starting at -1 makes the check fail if fromJson never sets the count.
        int leftOutAgain = -1;
        const QList<AddressBook::Stored> again = AddressBook::fromJson(written, &leftOutAgain);
        fuzzCheck(leftOutAgain == 0 && again.size() == entries.size(), "nothing read is left out the second time");
        for (qsizetype i = 0; i < again.size(); ++i)
            fuzzCheck(again.at(i).contact == entries.at(i).contact && again.at(i).json == entries.at(i).json,
                      "the file form round-trips");
        // A second write producing identical bytes shows that the file form is stable once
        // written.
        fuzzCheck(AddressBook::toJson(again) == written, "a second write is the same bytes");
    } catch (const FormatError &) {
    }
    return 0;
}

/*
 * Puts the address book's refusals and damage reports into user text. For some refusals,
 * outcome.detail supplies the conflicting contact's name; for an unwritten file it is the whole
 * message.
 */
#include "gui/wallet/ContactText.h"

QString ContactText::refusal(const AddressBook::Outcome &outcome)
{
    using Refusal = AddressBook::Refusal;
    switch (outcome.refusal) {
    // An empty text is what showOutcome uses to clear every error label.
    case Refusal::none: return {};
    case Refusal::noName: return tr("Enter a name for the contact.");
    case Refusal::nameTooLong: return tr("A name can be at most %1 characters long.").arg(AddressBook::kMaxName);
    // detail holds the name of the contact that already has this name, or this address below.
    case Refusal::nameTaken: return tr("There is already a contact named %1.").arg(outcome.detail);
    case Refusal::notAnAddress: return tr("This is not an OVN address: 64 characters 0-9 and a-f");
    case Refusal::addressTaken: return tr("This address is already saved as %1.").arg(outcome.detail);
    case Refusal::noteTooLong: return tr("A note can be at most %1 characters long.").arg(AddressBook::kMaxNote);
    case Refusal::gone: return tr("This contact is no longer in the address book.");
    // notWritten breaks out to the return below, as does any value not listed here.
    case Refusal::notWritten: break;
    }
    // The file's own error, as the file system gave it.
    return outcome.detail;
}

QString ContactText::damage(const AddressBook::Damage &damage)
{
    // An unreadable file is checked first, so it wins over leftOut; leftOut 3 alone gives the
    // message with "(3)".
    if (damage.unreadable)
        return tr("The saved contacts could not be read. Contacts you add now start a new list.");
    if (damage.leftOut > 0)
        return tr("Some saved contacts could not be read (%1). They are left out at the next save.").arg(damage.leftOut);
    return {};
}

#pragma once

#include "services/AddressBook.h"

#include <QCoreApplication>
#include <QString>

// The address book's answers in the user's language.
class ContactText {
    Q_DECLARE_TR_FUNCTIONS(ContactText)
public:
    // Why a contact was not saved; empty when it was.
    static QString refusal(const AddressBook::Outcome &outcome);
    // What to tell about a damaged file; empty when nothing is wrong.
    static QString damage(const AddressBook::Damage &damage);
};

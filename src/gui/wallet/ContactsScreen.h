#pragma once

#include "services/AddressBook.h"

#include <QWidget>

struct ScreenContext;
class QLabel;
class QVBoxLayout;

// The address book: each contact's name, shortened address and note, with buttons to edit and
// remove it (removal asks first), and a button that adds one. Follows every change of the book.
class ContactsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ContactsScreen(ScreenContext &context, QWidget *parent = nullptr);

    // "3f9a0c7e…5d6e7f80": enough to tell addresses apart at a glance.
    static QString shortAddress(const QString &address);

private:
    void refresh();
    QWidget *buildRow(const AddressBook::Entry &entry);
    void askToRemove(const AddressBook::Entry &entry);

    ScreenContext &m_context;
    AddressBook &m_book; // the wallet service's, which outlives every screen
    QLabel *m_empty = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

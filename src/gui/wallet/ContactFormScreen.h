#pragma once

#include "services/AddressBook.h"

#include <QWidget>

#include <optional>

struct ScreenContext;
class QLabel;
class QLineEdit;

// One contact's name, address and note, new or edited. A refusal is shown under the field it is
// about and nothing is saved; Save keeps the contact and closes the form, Back or Escape closes
// it without saving.
class ContactFormScreen : public QWidget {
    Q_OBJECT
public:
    // A new contact, with `address` filled in (from a transaction or a send).
    static ContactFormScreen *forNew(ScreenContext &context, const QString &address = {});
    // The contact of `key` as it is now.
    static ContactFormScreen *forEdit(ScreenContext &context, AddressBook::Key key);

protected:
    void showEvent(QShowEvent *event) override;

private:
    ContactFormScreen(ScreenContext &context, std::optional<AddressBook::Key> editing, const Contact &shown);

    QLineEdit *field(const char *objectName, const QString &hint, int maxLength, const QString &text);
    void save();
    // Each refusal under its own field; an empty outcome clears them all.
    void showOutcome(const AddressBook::Outcome &outcome);
    void leave();

    ScreenContext &m_context;
    AddressBook &m_book; // the wallet service's, which outlives every screen
    const std::optional<AddressBook::Key> m_editing;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_note = nullptr;
    QLabel *m_nameError = nullptr;
    QLabel *m_addressError = nullptr;
    QLabel *m_noteError = nullptr;
    QLabel *m_formError = nullptr;
    bool m_focused = false;
};

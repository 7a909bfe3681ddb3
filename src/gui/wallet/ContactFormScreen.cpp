/*
 * One form for adding or editing a contact, built through forNew or forEdit, which pass the key
 * being edited (none for a new one) and the text to show. Save, or Return in any field, sends the
 * typed name, address and note to the wallet service's address book. A refusal's text goes under
 * the field it names, which also takes the focus; one tied to no field shows above the Save
 * button. On success a message names the saved contact and the form closes, but only if it is on
 * top of the navigator.
 */
#include "gui/wallet/ContactFormScreen.h"

#include "gui/wallet/ContactText.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/widgets/ScreenScaffold.h"
#include "gui/widgets/ScreenStack.h"
#include "gui/widgets/Theme.h"
#include "services/WalletService.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {
// Labels start empty and hidden; setError shows one only while it has text, so an empty text both
// clears and hides it.
QLabel *errorLabel(const char *objectName)
{
    auto *label = Theme::label(objectName, QString(), Theme::Text::small);
    Theme::tone(label, "danger");
    label->setWordWrap(true);
    label->hide();
    return label;
}

void setError(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

AddressBook &bookOf(ScreenContext &context)
{
    return context.registry.get<WalletService>().contacts();
}
} // namespace

ContactFormScreen *ContactFormScreen::forNew(ScreenContext &context, const QString &address)
{
    // No key means adding; of name, address and note, only the address comes filled in.
    return new ContactFormScreen(context, std::nullopt, {{}, address, {}});
}

ContactFormScreen *ContactFormScreen::forEdit(ScreenContext &context, AddressBook::Key key)
{
    // When the key is no longer in the book, the form opens with empty fields but still keyed for
    // editing.
    const std::optional<AddressBook::Entry> entry = bookOf(context).entry(key);
    return new ContactFormScreen(context, key, entry ? entry->contact : Contact{});
}

ContactFormScreen::ContactFormScreen(ScreenContext &context, std::optional<AddressBook::Key> editing,
                                     const Contact &shown)
    : m_context(context), m_book(bookOf(context)), m_editing(editing)
{
    setObjectName(QStringLiteral("contactFormScreen"));
    ScreenScaffold scaffold(this, {.title = editing ? tr("Edit contact") : tr("New contact"),
                                   .back = [this] { leave(); },
                                   .maxWidth = 640});
    QVBoxLayout *column = scaffold.column();
    column->setSpacing(8);

    m_name = field("contactNameField", tr("Name"), AddressBook::kMaxName, shown.name);
    column->addWidget(Theme::captioned("contactNameCaption", m_name));
    m_nameError = errorLabel("contactNameError");
    column->addWidget(m_nameError);
    column->addSpacing(12);

    m_address = field("contactAddressField", tr("Address"), 256, shown.address);
    column->addWidget(Theme::captioned("contactAddressCaption", m_address));
    m_addressError = errorLabel("contactAddressError");
    column->addWidget(m_addressError);
    column->addSpacing(12);

    m_note = field("contactNoteField", tr("Note"), AddressBook::kMaxNote, shown.note);
    m_note->setAccessibleDescription(tr("Optional, kept on this computer only"));
    column->addWidget(Theme::captioned("contactNoteCaption", m_note));
    m_noteError = errorLabel("contactNoteError");
    column->addWidget(m_noteError);
    column->addSpacing(12);

    // The contact edited here was removed meanwhile, or the file could not be written.
    m_formError = errorLabel("contactFormError");
    column->addWidget(m_formError);
    column->addStretch();

    auto *save = new QPushButton(tr("Save contact"));
    Theme::name(save, "saveContactButton", tr("Save contact"));
    save->setCursor(Qt::PointingHandCursor);
    save->setProperty("shape", QStringLiteral("foot"));
    connect(save, &QPushButton::clicked, this, &ContactFormScreen::save);
    scaffold.setFoot(save);

}

void ContactFormScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The name comes first, also when the address came filled in. Given here: the stack hands
    // the focus to the shown screen's focus widget, and a hidden one cannot take it.
    if (!std::exchange(m_focused, true))
        m_name->setFocus(Qt::OtherFocusReason);
}

QLineEdit *ContactFormScreen::field(const char *objectName, const QString &hint, int maxLength, const QString &text)
{
    auto *edit = new QLineEdit;
    Theme::name(edit, objectName, hint);
    edit->setPlaceholderText(hint);
    edit->setMaxLength(maxLength);
    // The text is set after the length limit, so filled-in text longer than the limit is cut to
    // it.
    edit->setText(text);
    Theme::formField(edit);
    // Every field saves on Return, so Enter anywhere acts as the Save button.
    connect(edit, &QLineEdit::returnPressed, this, &ContactFormScreen::save);
    return edit;
}

void ContactFormScreen::save()
{
    const Contact typed{m_name->text(), m_address->text(), m_note->text()};
    // Editing keeps the existing key; adding gets its key back in the outcome, which the lookup
    // below uses.
    const AddressBook::Outcome outcome = m_editing ? m_book.edit(*m_editing, typed) : m_book.add(typed);
    // This runs on success too; the refusal text is then empty, which clears the errors from an
    // earlier attempt.
    showOutcome(outcome);
    if (!outcome.ok())
        return;
    // The name is read back from the book, which may have stored it changed. If the entry cannot
    // be found, the cleaned typed name is shown instead.
    const std::optional<AddressBook::Entry> saved = m_book.entry(outcome.key);
    m_context.messages.show(tr("Contact saved: %1").arg(saved ? saved->contact.name : AddressBook::cleaned(typed.name)),
                            MessageBar::Kind::success);
    leave();
}

void ContactFormScreen::showOutcome(const AddressBook::Outcome &outcome)
{
    using Field = AddressBook::Field;
    const QString text = ContactText::refusal(outcome);
    // Only the named field gets the text. For example, an outcome naming the address puts the text
    // under the address field and empties the other three labels.
    const auto about = [&](Field field) { return outcome.field == field ? text : QString(); };
    setError(m_nameError, about(Field::name));
    setError(m_addressError, about(Field::address));
    setError(m_noteError, about(Field::note));
    setError(m_formError, about(Field::none));
    // Field::none maps to no field, so a form-wide refusal moves no focus.
    QLineEdit *wrong = outcome.field == Field::name      ? m_name
                       : outcome.field == Field::address ? m_address
                       : outcome.field == Field::note    ? m_note
                                                         : nullptr;
    // The focus moves only on a refusal, never after a successful save.
    if (wrong && !outcome.ok())
        wrong->setFocus(Qt::OtherFocusReason);
}

void ContactFormScreen::leave()
{
    // Opened from the message bar, it may not be on top: only the form itself goes.
    if (m_context.navigator.top() == this)
        m_context.navigator.pop();
}

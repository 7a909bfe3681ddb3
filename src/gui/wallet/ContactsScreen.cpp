/*
 * Lists the wallet service's address book as rows, each with a name, a shortened address, an
 * optional note, and edit and remove buttons. refresh rebuilds all rows from the book at
 * construction and on every changed signal, so changes made on the form screens appear here. Add
 * and edit push a ContactFormScreen. Remove asks through an overlay, then calls the book and
 * reports any failure on the message bar. A damage notice is taken from the book once, at
 * construction, and shown if there are words for it.
 */
#include "gui/wallet/ContactsScreen.h"

#include "gui/wallet/ContactFormScreen.h"
#include "gui/wallet/ContactText.h"
#include "gui/widgets/ConfirmOverlay.h"
#include "gui/widgets/ElidedLabel.h"
#include "gui/widgets/Icons.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/widgets/ScreenScaffold.h"
#include "gui/widgets/ScreenStack.h"
#include "gui/widgets/Theme.h"
#include "services/WalletService.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// The person's own text on one line, cut at the end when the row is too narrow.
ElidedLabel *elided(const char *objectName, const QString &text, Theme::Text style, QWidget *parent)
{
    auto *label = new ElidedLabel(Qt::ElideRight, parent);
    label->setObjectName(QLatin1String(objectName));
    // Only small maps to its own stylesheet name; every other style is drawn as body.
    label->setProperty("textStyle", style == Theme::Text::small ? QStringLiteral("small") : QStringLiteral("body"));
    label->setFullText(text);
    return label;
}
} // namespace

QString ContactsScreen::shortAddress(const QString &address)
{
    // Addresses of up to 20 characters are shown whole. A 64-character one keeps its first and
    // last 8 around an ellipsis, 17 characters in all.
    return address.size() <= 20 ? address : address.left(8) + QStringLiteral("…") + address.right(8);
}

ContactsScreen::ContactsScreen(ScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_book(context.registry.get<WalletService>().contacts())
{
    setObjectName(QStringLiteral("contactsScreen"));
    ScreenScaffold scaffold(this, {.title = tr("Contacts"), .back = [this] { m_context.navigator.pop(); }, .maxWidth = 720});
    QVBoxLayout *column = scaffold.column();
    column->setSpacing(12);

    auto *add = new QPushButton(Icons::icon(Icons::Kind::contacts, Theme::Token::onAccent, 20), tr("Add contact"));
    Theme::name(add, "addContactButton", tr("Add contact"));
    add->setCursor(Qt::PointingHandCursor);
    // Each click builds a fresh form with no address filled in.
    connect(add, &QPushButton::clicked, this, [this] { m_context.navigator.push(ContactFormScreen::forNew(m_context)); });
    column->addWidget(add, 0, Qt::AlignLeft);
    column->addSpacing(8);

    m_empty = Theme::label("noContacts", tr("No contacts yet"), Theme::Text::body);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    Theme::tone(m_empty, "faint");
    column->addWidget(m_empty);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    column->addLayout(m_rows);
    column->addStretch();

    // The connection's receiver is this screen, so the rebuilds stop when the screen goes.
    connect(&m_book, &AddressBook::changed, this, &ContactsScreen::refresh);
    refresh();
    // The notice is shown only when ContactText has words for it: the file was unreadable or some
    // contacts were left out.
    if (const QString notice = ContactText::damage(m_book.takeDamageNotice()); !notice.isEmpty())
        m_context.messages.show(notice, MessageBar::Kind::error);
}

void ContactsScreen::refresh()
{
    // A row may hold the button being clicked: the old rows go later.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    const QList<AddressBook::Entry> entries = m_book.entries();
    for (const AddressBook::Entry &entry : entries)
        m_rows->addWidget(buildRow(entry));
    // "No contacts yet" shows only while the book has no entries.
    m_empty->setVisible(entries.isEmpty());
}

QWidget *ContactsScreen::buildRow(const AddressBook::Entry &entry)
{
    const Contact &contact = entry.contact;
    auto *row = new QFrame;
    row->setObjectName(QStringLiteral("contactRow"));
    // The row's spoken name carries the full address, which the visible text shortens, and the
    // note only when there is one.
    row->setAccessibleName(contact.note.isEmpty() ? tr("%1, %2").arg(contact.name, contact.address)
                                                  : tr("%1, %2, %3").arg(contact.name, contact.address, contact.note));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 10, 8, 10);
    layout->setSpacing(4);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *name = elided("contactName", contact.name, Theme::Text::body, row);
    name->setProperty("strong", true);
    text->addWidget(name);
    auto *address = Theme::label("contactAddress", shortAddress(contact.address), Theme::Text::small, row);
    // A fixed-width font keeps the characters aligned. The tooltip and accessible name give the
    // full address the label cuts.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    address->setFont(mono);
    address->setToolTip(contact.address);
    address->setAccessibleName(contact.address);
    text->addWidget(address);
    // Without a note the row has two lines of text.
    if (!contact.note.isEmpty()) {
        auto *note = elided("contactNote", contact.note, Theme::Text::small, row);
        Theme::tone(note, "muted");
        text->addWidget(note);
    }
    // Stretch 1 gives the text the remaining width, so long names are cut rather than pushing the
    // buttons out of the row.
    layout->addLayout(text, 1);

    auto *edit = Theme::iconButton("editContactButton", tr("Edit contact"), Icons::icon(Icons::Kind::edit, Theme::Token::primary), 20, row);
    edit->setAccessibleName(tr("Edit contact %1").arg(contact.name));
    auto *remove = Theme::iconButton("removeContactButton", tr("Remove contact"), Icons::icon(Icons::Kind::remove, Theme::Token::danger), 20, row);
    remove->setAccessibleName(tr("Remove contact %1").arg(contact.name));
    layout->addWidget(edit, 0, Qt::AlignVCenter);
    layout->addWidget(remove, 0, Qt::AlignVCenter);
    // The key is copied into the lambda because entry refers to a list that lives only during
    // refresh.
    const AddressBook::Key key = entry.key;
    connect(edit, &QToolButton::clicked, this,
            [this, key] { m_context.navigator.push(ContactFormScreen::forEdit(m_context, key)); });
    // The whole entry is captured by value, since askToRemove needs the name for its question as
    // well as the key.
    connect(remove, &QToolButton::clicked, this, [this, entry] { askToRemove(entry); });
    return row;
}

void ContactsScreen::askToRemove(const AddressBook::Entry &entry)
{
    auto *question = new ConfirmOverlay(this, tr("Remove %1 from your contacts?").arg(entry.contact.name),
                                        tr("Remove"), tr("Cancel"));
    const AddressBook::Key key = entry.key;
    // Only the key is kept; the receiver this ends the connection if the screen goes first.
    connect(question, &ConfirmOverlay::answered, this, [this, key](bool confirmed) {
        if (!confirmed)
            return;
        // An empty string from remove means it succeeded; any other text is shown as the failure.
        if (const QString failure = m_book.remove(key); !failure.isEmpty())
            m_context.messages.show(tr("Could not remove the contact: %1").arg(failure), MessageBar::Kind::error);
    });
}

/*
 * Builds the screen for one transaction: a sent or received summary, an editable label, and a card
 * each for amount, date, counterparty and id. The constructor describes the cards as a list of
 * Field values, and buildField turns each one into a card with a copy button. The counterparty
 * card also gets buildContact, which listens to the address book's changed signal and switches
 * between the contact's name and a "Save as contact" button. keepLabel writes the label field into
 * TransactionLabels. It runs on editingFinished, in leave() and in the destructor, and skips the
 * write when the cleaned text already equals the stored label.
 */
#include "gui/wallet/TransactionDetailsScreen.h"

#include "gui/wallet/ContactFormScreen.h"
#include "gui/wallet/TransactionListModel.h"
#include "gui/widgets/Icons.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/widgets/ScreenScaffold.h"
#include "gui/widgets/ScreenStack.h"
#include "gui/widgets/Theme.h"
#include "platform/Diag.h"
#include "services/Address.h"
#include "services/TransactionLabels.h"
#include "services/WalletService.h"
#include "wallet/TransactionCsv.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <cmath>

namespace {

// Read-only, selectable text that breaks anywhere: addresses and ids have no spaces to wrap at,
// and a QLabel would widen the window to fit them on one line.
class WrappingText : public QTextEdit {
public:
    // These settings make the editor act as a selectable label. It is read-only, takes focus only
    // on a click, lets Tab move on instead of inserting a tab, and has no frame, scroll bars or
    // document margin. The Expanding/Fixed policy with height-for-width lets the layout choose the
    // height from the width it gives.
    WrappingText(const QString &text, const QFont &font, QWidget *parent = nullptr) : QTextEdit(parent)
    {
        setFont(font);
        setPlainText(text);
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFocusPolicy(Qt::ClickFocus);
        setTabChangesFocus(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QTextEdit::WidgetWidth);
        // Breaks at spaces where there are any, and inside the string where there are none, as in
        // an id.
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document()->setDocumentMargin(0);
        viewport()->setAutoFillBackground(false);
        viewport()->setCursor(Qt::IBeamCursor);
        setProperty("flat", true);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // Lays the text out in a separate QTextDocument at the asked width, so asking about a width
    // never changes the widget's own layout. The width is kept at 1 or more, and the height is
    // rounded up so a 36.2 px text gets 37 px and its last line is not clipped.
    int heightForWidth(int width) const override
    {
        QTextDocument probe;
        probe.setDefaultFont(font());
        probe.setDefaultTextOption(document()->defaultTextOption());
        probe.setDocumentMargin(0);
        probe.setPlainText(toPlainText());
        probe.setTextWidth(std::max(1, width));
        return int(std::ceil(probe.size().height()));
    }
    // The layout asks heightForWidth() for the real height; these must not hang on the current
    // width, or a height from before the first layout would stick as the minimum.
    QSize sizeHint() const override { return {240, heightForWidth(240)}; }
    // One line tall at least, whatever the width.
    QSize minimumSizeHint() const override { return {80, fontMetrics().lineSpacing()}; }
};
} // namespace

TransactionDetailsScreen::TransactionDetailsScreen(ScreenContext &context, Transaction transaction, QWidget *parent)
    : QWidget(parent), m_context(context), m_transaction(std::move(transaction)),
      m_labels(context.registry.get<WalletService>().labels())
{
    setObjectName(QStringLiteral("transactionDetailsScreen"));
    // The scaffold's back action goes through leave(), so Back keeps a typed label the same way
    // Close does.
    ScreenScaffold scaffold(this, {.title = tr("Transaction Details"), .back = [this] { leave(); }, .maxWidth = 640});
    QVBoxLayout *column = scaffold.column();
    column->addWidget(buildSummary());
    column->addSpacing(24);
    column->addWidget(buildLabel());
    column->addSpacing(12);

    const bool sent = m_transaction.isSent();
    const QString amount = exactDecimal(m_transaction.amount());
    const QString date = TransactionListModel::formatFullDate(m_transaction.timestamp());
    // Fields are positional: value name, copy name, caption, shown value, clipboard text, tip,
    // confirmation, then monospace, copyable, contact. The amount card shows the value with " OVN"
    // but copies only the number. The id and counterparty cards are monospace, and only the
    // counterparty card gets the contact row.
    const QList<Field> fields{
        {"amountValue", "copyAmountButton", tr("Amount"), amount + QStringLiteral(" OVN"), amount, tr("Copy amount"),
         tr("Amount copied to clipboard")},
        // "Unknown date" is nothing to paste anywhere.
        {"dateValue", "copyDateButton", tr("Date"), date, date, tr("Copy date"), tr("Date copied to clipboard"), false,
         m_transaction.hasTime()},
        {"counterpartyValue", "copyCounterpartyButton", sent ? tr("To") : tr("From"), counterparty(m_transaction),
         counterparty(m_transaction), tr("Copy address"), tr("Address copied to clipboard"), true, true, true},
        {"transactionIdValue", "copyTransactionIdButton", tr("Transaction ID"), m_transaction.transactionId(),
         m_transaction.transactionId(), tr("Copy transaction ID"), tr("Transaction ID copied to clipboard"), true},
    };
    for (const Field &field : fields) {
        column->addWidget(buildField(field));
        column->addSpacing(12);
    }
    column->addStretch();

    auto *close = new QPushButton(tr("Close"));
    Theme::name(close, "closeButton", tr("Close"));
    close->setCursor(Qt::PointingHandCursor);
    close->setProperty("shape", QStringLiteral("foot"));
    // Close also goes through leave(), so the label is kept before the pop.
    connect(close, &QPushButton::clicked, this, &TransactionDetailsScreen::leave);
    scaffold.setFoot(close);
}

// The label field is a child widget and is deleted only by the QWidget base destructor, which runs
// after this body, so keepLabel can still read it here.
TransactionDetailsScreen::~TransactionDetailsScreen()
{
    // The message bar may be going with the window: a failure is only logged.
    keepLabel(false);
}

void TransactionDetailsScreen::leave()
{
    // Escape right after typing: what was typed is kept before the screen goes.
    keepLabel();
    m_context.navigator.pop();
}

QWidget *TransactionDetailsScreen::buildLabel()
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("labelBox"));
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(16, 4, 16, 4);
    auto *icon = new QLabel(box);
    Icons::show(icon, Icons::Kind::tag, Theme::Token::primary, 20);
    layout->addWidget(icon);

    m_label = new QLineEdit(box);
    Theme::name(m_label, "labelField", tr("Label"));
    m_label->setPlaceholderText(tr("Label"));
    m_label->setAccessibleDescription(tr("Your name for this transaction, kept on this computer only"));
    m_label->setToolTip(m_label->accessibleDescription());
    // Typing and pasting stop at the length the label store accepts.
    m_label->setMaxLength(TransactionLabels::kMaxLength);
    m_label->setClearButtonEnabled(true);
    // No id, nothing to keep a label under (a node that serves such a chain breaks its own rules).
    const bool labellable = !m_transaction.transactionId().isEmpty();
    m_label->setEnabled(labellable);
    // A disabled field stays empty. keepLabel's isEnabled check then makes sure nothing is ever
    // written for a transaction without an id.
    if (labellable)
        m_label->setText(m_labels.label(m_transaction));
    // editingFinished fires on Enter and when focus leaves the field, so most edits are kept
    // before leave() or the destructor runs.
    connect(m_label, &QLineEdit::editingFinished, this, [this] { keepLabel(); });
    layout->addWidget(m_label, 1);
    return box;
}

// Compares the cleaned text with the stored label, so leaving the field untouched writes nothing.
// On success the field shows the cleaned text. A refusal is always logged, and shown in the
// message bar only when tellFailure is set.
void TransactionDetailsScreen::keepLabel(bool tellFailure)
{
    if (!m_label || !m_label->isEnabled())
        return;
    const QString text = TransactionLabels::cleaned(m_label->text());
    if (text == m_labels.label(m_transaction))
        return;
    const std::optional<TransactionLabels::Refusal> refusal = m_labels.setLabel(m_transaction, text);
    if (!refusal) {
        if (m_label->text() != text) // pasted line breaks and spaces around: show what was kept
            m_label->setText(text);
        return;
    }
    // A refusal for a missing id gets its own wording; any other refusal passes on the store's
    // error text.
    const QString failure = refusal->noId ? tr("This transaction has no ID to keep a label under") : refusal->error;
    diag(QStringLiteral("A transaction label could not be saved: ") + failure);
    if (tellFailure)
        m_context.messages.show(tr("Could not save the label: %1").arg(failure), MessageBar::Kind::error);
}

// A sent transaction gets an up arrow in the danger tone; a received one gets a down arrow in the
// success tone. The badge property carries the direction for styling.
QWidget *TransactionDetailsScreen::buildSummary()
{
    const bool sent = m_transaction.isSent();
    const Theme::Token accent = sent ? Theme::Token::danger : Theme::Token::success;
    auto *summary = new QWidget;
    auto *layout = new QHBoxLayout(summary);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    auto *badge = new QLabel(summary);
    badge->setFixedSize(56, 56);
    badge->setAlignment(Qt::AlignCenter);
    Icons::show(badge, sent ? Icons::Kind::arrowUp : Icons::Kind::arrowDown, accent, 28);
    badge->setProperty("badge", sent ? QStringLiteral("sent") : QStringLiteral("received"));
    layout->addWidget(badge);

    auto *direction = Theme::label("directionValue", sent ? tr("Sent") : tr("Received"), Theme::Text::headline, summary);
    Theme::tone(direction, sent ? "danger" : "success");
    layout->addWidget(direction, 1);
    return summary;
}

// Each card has a caption row with a copy button, then the full value in a WrappingText.
QWidget *TransactionDetailsScreen::buildField(const Field &field)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("detailsField"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 10, 8, 14);
    layout->setSpacing(4);

    auto *top = new QHBoxLayout;
    auto *caption = Theme::label("detailsCaption", field.caption, Theme::Text::small, card);
    top->addWidget(caption, 1);
    auto *copy = Theme::iconButton(field.copyName, field.copyTip, Icons::icon(Icons::Kind::copy, Theme::Token::primary), 20, card);
    // The copy button's description holds the full value, so assistive tools read what will be
    // copied.
    copy->setAccessibleDescription(field.caption + QStringLiteral(": ") + field.value);
    // Copied out of the Field because the field list is local to the constructor and is gone when
    // the button is clicked.
    const QString text = field.clipboardText, confirmation = field.confirmation;
    connect(copy, &QToolButton::clicked, this, [this, text, confirmation] {
        // Public facts of the chain: the plain clipboard, no clearing.
        QGuiApplication::clipboard()->setText(text);
        m_context.messages.show(confirmation);
    });
    top->addWidget(copy);
    if (!field.copyable) {
        // Hidden, it still holds its place: every card keeps the same height.
        QSizePolicy policy = copy->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        copy->setSizePolicy(policy);
        copy->hide();
    }
    layout->addLayout(top);

    // Monospace values use the system fixed font at 15 px; the others use the screen's font at 17
    // px.
    QFont font = field.monospace ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : this->font();
    font.setPixelSize(field.monospace ? 15 : 17);
    auto *value = new WrappingText(field.value, font, card);
    value->setObjectName(QLatin1String(field.valueName));
    value->setAccessibleName(field.caption);
    // The caption becomes the value's buddy, which ties the two together for keyboard and
    // accessibility use.
    caption->setBuddy(value);
    layout->addWidget(value);
    if (field.contact)
        layout->addWidget(buildContact());
    return card;
}

// Connects the address book's changed signal to showContact. A contact saved in the pushed form
// therefore updates this screen, and the button disappears once the address has a name.
QWidget *TransactionDetailsScreen::buildContact()
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 4, 8, 0);
    layout->setSpacing(8);
    m_contactName = Theme::label("contactNameValue", QString(), Theme::Text::body, box);
    m_contactName->setWordWrap(true);
    Theme::tone(m_contactName, "primary");
    m_contactName->setProperty("strong", true);
    layout->addWidget(m_contactName, 1);
    m_saveContact = new QPushButton(Icons::icon(Icons::Kind::contacts, Theme::Token::primary, 18), tr("Save as contact"), box);
    Theme::name(m_saveContact, "saveAsContactButton", tr("Save as contact"));
    m_saveContact->setCursor(Qt::PointingHandCursor);
    const QString address = counterparty(m_transaction);
    connect(m_saveContact, &QPushButton::clicked, this,
            [this, address] { m_context.navigator.push(ContactFormScreen::forNew(m_context, address)); });
    layout->addWidget(m_saveContact, 0, Qt::AlignLeft);
    connect(&m_context.registry.get<WalletService>().contacts(), &AddressBook::changed, this,
            &TransactionDetailsScreen::showContact);
    showContact();
    return box;
}

// With a name: the name shows and the button hides. Without one: the name hides, and the button
// shows only if isAddress accepts the counterparty.
void TransactionDetailsScreen::showContact()
{
    const QString address = counterparty(m_transaction);
    const QString name = m_context.registry.get<WalletService>().contacts().name(address);
    m_contactName->setText(name);
    m_contactName->setAccessibleName(name.isEmpty() ? QString() : tr("Contact: %1").arg(name));
    m_contactName->setVisible(!name.isEmpty());
    // Only an address a contact can hold is offered: a chain may name anything as the other side.
    m_saveContact->setVisible(name.isEmpty() && isAddress(address));
}

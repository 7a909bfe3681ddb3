/*
 * Builds the send form and runs a payment through WalletCubit. The form holds an amount, the
 * balance, the recipient field with a QR scan button, a contact name under it and a SEND button
 * with a spinner. Payment links starting with "ovn:" are opened by openPaymentLink whenever they
 * are pasted, entered, scanned or sent. Opening one fills the recipient and amount and shows the
 * payee's note. _sendTransaction validates the form, awaits the wallet, reports the result on the
 * message bar and closes the screen once the wallet is loaded again. A success can offer to save
 * the recipient as a contact. Wallet state changes refresh the balance and report wallet errors.
 */
#include "gui/wallet/SendTransactionScreen.h"

#include "gui/wallet/ContactFormScreen.h"
#include "gui/wallet/PaymentText.h"
#include "gui/wallet/QRScannerScreen.h"
#include "gui/widgets/Icons.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/widgets/ScreenScaffold.h"
#include "gui/widgets/ScreenStack.h"
#include "gui/widgets/Spinner.h"
#include "gui/widgets/Theme.h"
#include "platform/AppError.h"
#include "platform/Async.h"
#include "platform/Numbers.h"
#include "services/Address.h"
#include "services/PaymentRequest.h"
#include "services/WalletService.h"
#include "wallet/WalletCubit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QToolButton>

namespace {
// Every kind except sent, refused, failed and unfinished, busy included, reaches the final
// "already in progress" text.
QString shownResult(const SendResult &result)
{
    using Kind = SendResult::Kind;
    switch (result.kind) {
    case Kind::sent: return SendTransactionScreen::tr("Transaction sent successfully to %1!").arg(result.detail);
    case Kind::refused:
        return SendTransactionScreen::tr("Failed to send transaction to any available node. Please try again later.");
    case Kind::failed: return SendTransactionScreen::tr("Error: ") + result.detail;
    case Kind::unfinished: return SendTransactionScreen::tr("Failed to send transaction: ") + result.detail;
    case Kind::busy: break;
    }
    return SendTransactionScreen::tr("A transaction is already in progress");
}

// Any kind other than load gets the send prefix.
QString walletErrorText(const WalletError &error)
{
    return (error.kind == WalletError::Kind::load ? SendTransactionScreen::tr("Failed to load wallet: ")
                                                  : SendTransactionScreen::tr("Failed to send transaction: ")) +
           error.error;
}

QLabel *fieldLabel(const char *objectName, const QString &text)
{
    auto *label = Theme::label(objectName, text, Theme::Text::body);
    Theme::tone(label, "muted");
    return label;
}

// Starts hidden; setError shows it once it has text.
QLabel *errorLabel(const char *objectName)
{
    auto *label = Theme::label(objectName, QString(), Theme::Text::small);
    Theme::tone(label, "danger");
    label->hide();
    return label;
}

// Empty text hides the label, so passing QString() clears an error.
void setError(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}
} // namespace

// The wallet and service are references from the registry, held for the screen's whole life.
SendTransactionScreen::SendTransactionScreen(ScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_wallet(context.registry.get<WalletCubit>()),
      m_service(context.registry.get<WalletService>())
{
    setObjectName(QStringLiteral("sendTransactionScreen"));
    ScreenScaffold scaffold(this, {.title = tr("Send Orvantis"), .back = [this] { m_context.navigator.pop(); }});
    QVBoxLayout *column = scaffold.column();
    // buildRecipientContact and watchRecipientForLinks use m_recipientField, so they must run
    // after buildToAddress.
    column->addWidget(buildHeader());
    column->addWidget(buildRequestNote());
    column->addSpacing(32);
    column->addWidget(buildAmountInput());
    column->addSpacing(32);
    column->addWidget(buildFromAccount());
    column->addSpacing(24);
    column->addWidget(buildToAddress());
    column->addWidget(buildRecipientContact());
    column->addSpacing(40);
    column->addWidget(buildSendButton());
    column->addStretch();

    connect(&m_wallet, &CubitBase::changed, this, &SendTransactionScreen::onWalletState);
    watchRecipientForLinks();
    showBalance();
}

SendTransactionScreen::~SendTransactionScreen()
{
    // The typed address leaves memory with the screen.
    m_recipientField->clear();
}

QWidget *SendTransactionScreen::buildHeader()
{
    auto *header = new QWidget;
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *icon = new QLabel;
    Icons::show(icon, Icons::Kind::send, Theme::Token::primary, 64);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    auto *title = Theme::label("sendTitle", tr("Send Orvantis Coins"), Theme::Text::headline);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    return header;
}

QWidget *SendTransactionScreen::buildAmountInput()
{
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(fieldLabel("amountLabel", tr("Amount")));

    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("amountBox"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 8, 16, 8);
    auto *money = new QLabel;
    Icons::show(money, Icons::Kind::money, Theme::Token::primary, 28);
    // The field has no validator. Any text is accepted here and checked by parseAmount on send.
    m_amountField = new QLineEdit;
    Theme::name(m_amountField, "amountField", tr("Amount"));
    m_amountField->setPlaceholderText(QStringLiteral("0.0"));
    m_amountField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *suffix = Theme::label("amountSuffix", QStringLiteral("OVN"), Theme::Text::body);
    Theme::tone(suffix, "primary");
    suffix->setProperty("strong", true);
    row->addWidget(money);
    row->addWidget(m_amountField, 1);
    row->addWidget(suffix);
    layout->addWidget(box);
    m_amountError = errorLabel("amountError");
    layout->addWidget(m_amountError);
    return section;
}

QWidget *SendTransactionScreen::buildFromAccount()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("fromCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    auto *who = new QVBoxLayout;
    who->setSpacing(4);
    who->addWidget(fieldLabel("fromLabel", tr("From")));
    auto *yours = Theme::label("fromWallet", tr("Your Wallet"), Theme::Text::body);
    yours->setProperty("strong", true);
    who->addWidget(yours);
    row->addLayout(who, 1);
    m_balance = Theme::label("fromBalance", QString(), Theme::Text::body);
    Theme::tone(m_balance, "primary");
    m_balance->setProperty("strong", true);
    m_balance->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_balance);
    return card;
}

QWidget *SendTransactionScreen::buildToAddress()
{
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(fieldLabel("toLabel", tr("To")));

    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("recipientBox"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 6, 8, 6);
    m_recipientField = new QLineEdit;
    Theme::name(m_recipientField, "recipientField", tr("Enter recipient address"));
    m_recipientField->setPlaceholderText(tr("Enter recipient address"));
    auto *scan = Theme::iconButton("scanButton", tr("Scan QR code"), Icons::icon(Icons::Kind::qr, Theme::Token::primary));
    // Starts the scan coroutine without waiting for it. The result is handled inside _scanQRCode.
    connect(scan, &QToolButton::clicked, this, [this] { startDetached(_scanQRCode()); });
    row->addWidget(m_recipientField, 1);
    row->addWidget(scan);
    layout->addWidget(box);
    m_recipientError = errorLabel("recipientError");
    layout->addWidget(m_recipientError);
    return section;
}

QWidget *SendTransactionScreen::buildSendButton()
{
    m_sendButton = new QPushButton(tr("SEND"));
    Theme::name(m_sendButton, "sendButton", tr("SEND"));
    m_sendButton->setMinimumHeight(56);
    // A layout inside the button centres the spinner over it; setBusy swaps the label for the
    // spinner.
    auto *inside = new QHBoxLayout(m_sendButton);
    m_sendSpinner = new Spinner(Theme::Token::onAccent, 24, m_sendButton);
    inside->addWidget(m_sendSpinner, 0, Qt::AlignCenter);
    m_sendSpinner->hide();
    // A second press while a send is running returns at once, because of m_busy.
    connect(m_sendButton, &QPushButton::clicked, this, [this] { startDetached(_sendTransaction()); });
    return m_sendButton;
}

QWidget *SendTransactionScreen::buildRequestNote()
{
    // Above the form, so what the payee asked for is read before the amount.
    m_requestNote = Theme::label("paymentRequestNote", QString(), Theme::Text::body);
    m_requestNote->setWordWrap(true);
    // A long unbroken word from a link is cut at the column's edge rather than widening it.
    m_requestNote->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Theme::tone(m_requestNote, "muted");
    m_requestNote->hide();
    return m_requestNote;
}

// Trims, then compares case-insensitively, so "  OVN:abc" counts as a link.
bool SendTransactionScreen::looksLikeLink(const QString &text)
{
    return text.trimmed().startsWith(QLatin1String("ovn:"), Qt::CaseInsensitive);
}

void SendTransactionScreen::watchRecipientForLinks()
{
    // textEdited fires only on user edits, so the setText calls below do not re-enter this
    // handler. For example, with "ab" in the field, pasting a seven-character link exceeds 2+1
    // characters and opens it. If the link is refused, the field is put back to "ab".
    connect(m_recipientField, &QLineEdit::textEdited, this, [this](const QString &text) {
        // More than one character at once is a paste, a drop or an input method: a whole link.
        // One typed character at a time is read on Enter (a half-typed link is no link).
        // textChanged may come before or after this signal: the text before the edit is the older one.
        const QString before = m_recipientNow == text ? m_recipientBefore : m_recipientNow;
        if (text.size() > before.size() + 1 && looksLikeLink(text)) {
            openPaymentLink(text);
            if (m_recipientField->text() == text) // refused: the field as it was
                m_recipientField->setText(before);
        }
    });
    // Keeps the last two texts, including programmatic ones, so the handler above can find the
    // text that came before an edit.
    connect(m_recipientField, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_recipientBefore = std::exchange(m_recipientNow, text); });
    connect(m_recipientField, &QLineEdit::returnPressed, this, [this] {
        if (looksLikeLink(m_recipientField->text()))
            openPaymentLink(m_recipientField->text());
    });
}

// A refused link only shows an error and leaves the form untouched. An accepted one sets the
// recipient, which fires textChanged and updates the contact name. It replaces the amount only
// when the link carries one.
void SendTransactionScreen::openPaymentLink(const QString &link)
{
    const auto parsed = PaymentRequest::parse(link);
    if (const auto *refusal = std::get_if<PaymentRefusal>(&parsed)) {
        showMessage(PaymentText::refusal(*refusal), true);
        return;
    }
    const auto &request = std::get<PaymentRequest>(parsed);
    m_recipientField->setText(request.address);
    setError(m_recipientError, QString());
    if (request.amount) {
        m_amountField->setText(request.amount->text);
        setError(m_amountError, QString());
    }
    // Label and message are trimmed, and empty ones are skipped. "Shop" and " order 12 " become
    // "Payment request: Shop — order 12". A link with neither hides the note and clears any
    // earlier one.
    QStringList said;
    for (const QString &text : {request.label, request.message})
        if (!text.trimmed().isEmpty())
            said += text.trimmed();
    m_requestNote->setText(said.isEmpty() ? QString() : tr("Payment request: %1").arg(said.join(QStringLiteral(" \u2014 "))));
    m_requestNote->setVisible(!said.isEmpty());
}

void SendTransactionScreen::showBalance()
{
    // Every state other than WalletLoaded shows "Loading...", including an error state.
    const auto *loaded = std::get_if<WalletLoaded>(&m_wallet.state());
    m_balance->setText(loaded ? tr("Balance: ") + formatDouble(loaded->balance) + QStringLiteral(" OVN")
                              : tr("Balance: ") + tr("Loading..."));
}

void SendTransactionScreen::onWalletState()
{
    showBalance();
    // Reports the error again on every change signal that arrives while the state is still an
    // error.
    if (const auto *error = std::get_if<WalletError>(&m_wallet.state()))
        showMessage(walletErrorText(*error), true);
}

void SendTransactionScreen::showMessage(const QString &text, bool isError)
{
    m_context.messages.show(text, isError ? MessageBar::Kind::error : MessageBar::Kind::success);
}

void SendTransactionScreen::setBusy(bool busy)
{
    m_busy = busy;
    // While busy, the button is disabled and its text is emptied, so only the spinner shows. An
    // accessible description says "Sending".
    m_sendButton->setEnabled(!busy);
    m_sendButton->setText(busy ? QString() : tr("SEND"));
    m_sendButton->setAccessibleDescription(busy ? tr("Sending") : QString());
    m_sendSpinner->setVisible(busy);
}

// Both messages are worked out and shown together, so a single press flags both fields. The
// recipient is only checked for being non-empty here.
bool SendTransactionScreen::validate()
{
    QString amountMessage;
    if (m_amountField->text().isEmpty())
        amountMessage = tr("Please enter an amount");
    else if (!parseAmount(m_amountField->text()))
        amountMessage = tr("Please enter a valid number");
    const QString recipientMessage =
        m_recipientField->text().isEmpty() ? tr("Please enter a recipient address") : QString();
    setError(m_amountError, amountMessage);
    setError(m_recipientError, recipientMessage);
    return amountMessage.isEmpty() && recipientMessage.isEmpty();
}

void SendTransactionScreen::closeTopScreen()
{
    // The scanner, when it is open on top, closes instead of this screen and returns nothing.
    QWidget *top = m_context.navigator.top();
    // When another screen lies above this one and the scanner, nothing is popped.
    if (top == this || (top && top == m_scanner))
        m_context.navigator.pop();
}

// parseAmount succeeded inside validate, so the dereference below has a value.
QCoro::Task<void> SendTransactionScreen::_sendTransaction()
{
    if (m_busy)
        co_return;
    // A typed link is read first; the filled form is sent by the next press.
    if (looksLikeLink(m_recipientField->text())) {
        openPaymentLink(m_recipientField->text());
        co_return;
    }
    if (!validate())
        co_return;
    const double amount = *parseAmount(m_amountField->text());
    setBusy(true);
    // self detects whether the screen was deleted during the await. wallet and recipient are
    // copied into locals first, so reading them afterwards does not go through this.
    QPointer<SendTransactionScreen> self(this);
    WalletCubit &wallet = m_wallet;
    SendResult result;
    bool failed = false;
    const QString recipient = m_recipientField->text();
    try {
        result = co_await wallet.sendTransaction(recipient, amount);
    } catch (const std::exception &e) {
        // A thrown send becomes an unfinished result with the exception's text. It also marks
        // failed, which keeps the screen open.
        result = {SendResult::Kind::unfinished, errorText(e)};
        failed = true;
    }
    if (!self)
        co_return; // closed meanwhile: the result is not shown
    // Only a delivered transaction is good news.
    showSendResult(shownResult(result), result.kind != SendResult::Kind::sent, recipient);
    setBusy(false);
    // The reload that follows this screen's own send ends the form; periodic reloads do not.
    if (std::holds_alternative<WalletLoaded>(wallet.state()) && !failed && result.kind != SendResult::Kind::busy)
        closeTopScreen();
}

QCoro::Task<void> SendTransactionScreen::_scanQRCode()
{
    QPointer<SendTransactionScreen> self(this);
    try {
        auto *scanner = new QRScannerScreen(m_context);
        // Remembered so that closeTopScreen can pop the scanner instead of this screen while it is
        // on top.
        m_scanner = scanner;
        const QVariant code = co_await m_context.navigator.pushForResult(scanner);
        if (!self)
            co_return;
        // A back press yields a value that is not a string, and it is ignored. Scanned text that
        // is not a link goes into the field exactly as decoded.
        if (code.typeId() == QMetaType::QString) {
            if (looksLikeLink(code.toString()))
                openPaymentLink(code.toString());
            else
                m_recipientField->setText(code.toString());
        }
    } catch (const std::exception &e) {
        if (self)
            showMessage(tr("Failed to scan QR code: ") + errorText(e), true);
    }
}

QWidget *SendTransactionScreen::buildRecipientContact()
{
    AddressBook &book = m_service.contacts();
    // The person's own text: plain, as every label of the theme.
    m_recipientContact = Theme::label("recipientContact", QString(), Theme::Text::small);
    Theme::tone(m_recipientContact, "primary");
    m_recipientContact->setWordWrap(true);
    m_recipientContact->hide();

    // The completer's model holds the contact names and is refilled on every change of the address
    // book.
    auto *names = new QStringListModel(this);
    const auto fill = [names, &book] {
        QStringList list;
        for (const AddressBook::Entry &entry : book.entries())
            list << entry.contact.name;
        names->setStringList(list);
    };
    fill();
    m_contactCompleter = new QCompleter(names, this);
    m_contactCompleter->setObjectName(QStringLiteral("contactCompleter"));
    m_contactCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    // Matches any part of a name in any case, so "ann" offers both "Anna" and "Joanne".
    m_contactCompleter->setFilterMode(Qt::MatchContains);
    m_contactCompleter->popup()->setObjectName(QStringLiteral("contactCompletions"));
    m_contactCompleter->popup()->setAccessibleName(tr("Contacts"));
    m_recipientField->setCompleter(m_contactCompleter);
    // After the field's own handling, which puts the name in: the address takes its place.
    connect(m_contactCompleter, qOverload<const QString &>(&QCompleter::activated), this, [this](const QString &name) {
        for (const AddressBook::Entry &entry : m_service.contacts().entries())
            if (entry.contact.name == name)
                m_recipientField->setText(entry.contact.address);
    }, Qt::QueuedConnection);
    connect(&book, &AddressBook::changed, this, [this, fill] {
        fill();
        showRecipientContact();
    });
    // Every change of the recipient text, whether typed, pasted or set, updates the name below.
    connect(m_recipientField, &QLineEdit::textChanged, this, &SendTransactionScreen::showRecipientContact);
    showRecipientContact();
    return m_recipientContact;
}

void SendTransactionScreen::showRecipientContact()
{
    // The text is passed through cleanedAddress before the lookup. An unknown address gives an
    // empty name, which hides the label and clears the accessible description.
    const QString name = m_service.contacts().name(AddressBook::cleanedAddress(m_recipientField->text()));
    m_recipientContact->setText(name);
    m_recipientContact->setVisible(!name.isEmpty());
    m_recipientField->setAccessibleDescription(name);
}

void SendTransactionScreen::showSendResult(const QString &text, bool isError, const QString &recipient)
{
    if (isError) {
        showMessage(text, true);
        return;
    }
    MessageDecoration offer = saveAsContactOffer(recipient);
    // With a button, longer: time to reach it.
    const std::chrono::seconds shown(offer.action.isEmpty() ? 4 : 10);
    m_context.messages.show(text, MessageBar::Kind::success, shown, std::move(offer));
}

MessageDecoration SendTransactionScreen::saveAsContactOffer(const QString &recipient) const
{
    const QString address = AddressBook::cleanedAddress(recipient);
    // No offer is made for text that is not an address after cleaning, or for an address that
    // already has a name.
    if (!isAddress(address) || !m_service.contacts().name(address).isEmpty())
        return {};
    // The form opens over whatever shows then: this screen has closed by the time it is asked for.
    ScreenContext &context = m_context;
    // The action captures the context and the address, not this, because the screen has closed by
    // the time the button is pressed.
    return {.action = tr("Save as contact"),
            .onAction = [&context, address] { context.navigator.push(ContactFormScreen::forNew(context, address)); }};
}

QWidget *SendTransactionScreen::firstField() const
{
    // Returns the amount field.
    return m_amountField;
}

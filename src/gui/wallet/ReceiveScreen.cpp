/*
 * Shows the user's own address for receiving payment, and an optional payment request built from
 * it. Both the back action and the close button pop the screen. build() runs at construction and
 * on every change of CreateWalletCubit. It reads the public key from the preferences and, through
 * setBody, replaces the body with an error text, a "no address" text, or the full content. The
 * content is a QR card with the address, a CopyRow that copies the full address, a request form
 * and a REQUEST PAYMENT button. Edits in the request form call showRequest, which checks the
 * amount and switches the QR between the bare address and requestLink(). Each rebuild deletes the
 * old body, so the QPointer form members go null until content is built again.
 */
#include "gui/wallet/ReceiveScreen.h"

#include "accounts/CreateWalletCubit.h"
#include "gui/wallet/PaymentText.h"
#include "gui/widgets/AppBar.h"
#include "gui/widgets/Icons.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/QrCodeView.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/widgets/ScreenScaffold.h"
#include "gui/widgets/ScreenStack.h"
#include "gui/widgets/Theme.h"
#include "platform/AppError.h"
#include "platform/PreferenceStore.h"
#include "services/PaymentRequest.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {
// The shortened address and a copy icon in one orange row; a click anywhere on it copies.
class CopyRow : public QAbstractButton {
public:
    // The fixed size policy makes sizeHint the row's actual size, and strong focus lets the
    // keyboard reach the row.
    CopyRow(const QString &text, QWidget *parent) : QAbstractButton(parent)
    {
        setText(text);
        QFont big = font();
        big.setPixelSize(18);
        setFont(big);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_icon = Icons::icon(Icons::Kind::copy, Theme::Token::primary, kIcon);
    }
    // Width is pad, text advance, gap, icon and pad; height is the taller of the text and the
    // icon, plus both pads. For a text 120 pixels wide and a font 22 pixels high that gives
    // 6+120+8+18+6 = 158 by 22+12 = 34.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {kPad + metrics.horizontalAdvance(text()) + kGap + kIcon + kPad, std::max(metrics.height(), kIcon) + 2 * kPad};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The rounded background appears only on hover or focus, and the outline pen only with
        // focus. A mouse hover alone draws no outline.
        if (hasFocus() || underMouse()) {
            painter.setPen(hasFocus() ? QPen(Theme::color(Theme::Token::text, 200), 1.5) : Qt::NoPen);
            painter.setBrush(Theme::color(Theme::Token::primary, 25));
            // The shape is inset by one pixel so the 1.5-pixel outline is not clipped at the
            // widget's edge.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        }
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text());
        painter.setPen(Theme::color(Theme::Token::primary));
        // The text and the icon use the same pads and gap as sizeHint, so together they fill
        // exactly the hinted width.
        painter.drawText(QRect(kPad, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        m_icon.paint(&painter, QRect(kPad + textWidth + kGap, (height() - kIcon) / 2, kIcon, kIcon));
    }
    // The paint depends on underMouse(), so entering or leaving the row repaints it.
    void enterEvent(QEnterEvent *event) override { update(); QAbstractButton::enterEvent(event); }
    void leaveEvent(QEvent *event) override { update(); QAbstractButton::leaveEvent(event); }

private:
    static constexpr int kPad = 6, kGap = 8, kIcon = 18;
    QIcon m_icon;
};
} // namespace

ReceiveScreen::ReceiveScreen(ScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_bodyLayout(nullptr)
{
    setObjectName(QStringLiteral("receiveScreen"));
    // The back action pops this screen from the navigator.
    ScreenScaffold scaffold(this, {.title = tr("Receive"), .back = [this] { m_context.navigator.pop(); }});
    auto *close = Theme::iconButton("closeButton", tr("Close"), Icons::icon(Icons::Kind::remove, Theme::Token::primary), 24, scaffold.bar());
    connect(close, &QToolButton::clicked, this, [this] { m_context.navigator.pop(); });
    scaffold.bar()->layout()->addWidget(close);
    m_bodyLayout = scaffold.column();

    // An address stored while the screen is open shows without reopening it.
    connect(&context.registry.get<CreateWalletCubit>(), &CubitBase::changed, this, &ReceiveScreen::build);
    build();
}

// Addresses of 10 code units or fewer are returned unchanged. Longer ones keep the first 6 and
// last 4, so "ABCDEFGHIJKLMNOP" becomes "ABCDEF...MNOP".
QString ReceiveScreen::_truncateAddress(const QString &address)
{
    if (address.size() <= 10)
        return address;
    return address.left(6) + QStringLiteral("...") + address.right(4);
}

// A thrown read wins over everything else, then an empty address, then the content. Only an
// exception makes failure non-null.
void ReceiveScreen::build()
{
    QString address;
    QString failure;
    try {
        address = _getPublicAddress();
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!failure.isNull())
        setBody(centredText("addressError", tr("Error: ") + failure));
    else if (address.isEmpty())
        setBody(centredText("noAddressText", tr("No public address found")));
    else
        setBody(_buildContent(address));
}

// A read of the preferences: quick, so on the UI thread.
QString ReceiveScreen::_getPublicAddress()
{
    // A missing preference reads as an empty string, which build() shows as "no address".
    return m_context.registry.context().preferences.string(PrefKey::publicKey).value_or(QString());
}

// Always copies the full address, never the shortened text shown on the row.
void ReceiveScreen::_copyToClipboard(const QString &address)
{
    QGuiApplication::clipboard()->setText(address);
    m_context.messages.show(tr("Address copied to clipboard"));
}

// The stretches above and below keep the label vertically centred in the body. The page is created
// without a parent and is adopted when setBody adds it to the layout.
QWidget *ReceiveScreen::centredText(const char *objectName, const QString &text)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = Theme::label(objectName, text, Theme::Text::body, page);
    label->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(label);
    layout->addStretch();
    return page;
}

// Sets m_address and m_qr, which showRequest and requestLink read later. The form is built anew
// here, so a rebuild clears any amount or message typed before.
QWidget *ReceiveScreen::_buildContent(const QString &address)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("receiveContent"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *card = new QFrame(content);
    card->setObjectName(QStringLiteral("qrCard"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(24, 24, 24, 24);
    cardLayout->setSpacing(0);
    cardLayout->addStretch();
    m_address = address;
    auto *qr = new QrCodeView(card);
    m_qr = qr;
    qr->setObjectName(QStringLiteral("addressQr"));
    qr->setAccessibleName(tr("QR code of your address"));
    qr->setText(address);
    cardLayout->addWidget(qr, 0, Qt::AlignHCenter);
    cardLayout->addSpacing(24);
    auto *hint = Theme::label("scanHint", tr("Scan the QR code to receive payment"), Theme::Text::body, card);
    Theme::tone(hint, "muted");
    hint->setAlignment(Qt::AlignCenter);
    cardLayout->addWidget(hint);
    cardLayout->addSpacing(16);
    // The row shows and announces the shortened address. The click copies the full address, which
    // the lambda captures by value.
    auto *copy = new CopyRow(_truncateAddress(address), card);
    copy->setObjectName(QStringLiteral("copyAddressButton"));
    copy->setAccessibleName(copy->text());
    copy->setAccessibleDescription(tr("Copies the full address"));
    copy->setToolTip(tr("Copy address"));
    connect(copy, &QAbstractButton::clicked, this, [this, address] { _copyToClipboard(address); });
    cardLayout->addWidget(copy, 0, Qt::AlignHCenter);
    cardLayout->addStretch();
    layout->addWidget(card, 1);
    layout->addSpacing(24);
    // Reassigns the request QPointer members to the new form's widgets.
    layout->addWidget(buildRequestForm());
    layout->addSpacing(24);

    auto *request = new QPushButton(tr("REQUEST PAYMENT"), content);
    Theme::name(request, "requestPaymentButton", tr("REQUEST PAYMENT"));
    request->setCursor(Qt::PointingHandCursor);
    connect(request, &QPushButton::clicked, this,
            [this] { m_context.messages.show(tr("Payment request functionality not implemented yet")); });
    layout->addWidget(request);

    return content;
}

// On the first call m_body is null, and deleting null does nothing. Deleting the old body removes
// it from the layout and nulls the QPointers that point into it.
void ReceiveScreen::setBody(QWidget *body)
{
    // Nothing inside the old body is on the call stack here: rebuilds come from the account
    // controller or from this screen's own read.
    delete m_body;
    m_body = body;
    m_bodyLayout->addWidget(body, 1);
}

QWidget *ReceiveScreen::buildRequestForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("requestForm"));
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    m_requestAmount = new QLineEdit;
    Theme::name(m_requestAmount, "requestAmountField", tr("Request amount"));
    m_requestAmount->setPlaceholderText(tr("Request amount"));
    m_requestAmount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Limits the amount field to 32 characters.
    m_requestAmount->setMaxLength(32);
    Theme::formField(m_requestAmount);
    layout->addWidget(Theme::captioned("requestAmountCaption", m_requestAmount));
    m_requestAmountError = Theme::label("requestAmountError", QString(), Theme::Text::small);
    Theme::tone(m_requestAmountError, "danger");
    m_requestAmountError->setWordWrap(true);
    // Stays hidden until showRequest finds a problem with a non-empty amount.
    m_requestAmountError->hide();
    layout->addWidget(m_requestAmountError);

    m_requestMessage = new QLineEdit;
    Theme::name(m_requestMessage, "requestMessageField", tr("Message"));
    m_requestMessage->setPlaceholderText(tr("Message"));
    // Percent-encoded, 200 characters of any script stay within the link's 2,048 characters.
    m_requestMessage->setMaxLength(200);
    Theme::formField(m_requestMessage);
    layout->addWidget(Theme::captioned("requestMessageCaption", m_requestMessage));

    m_copyLink = new QPushButton(tr("Copy payment link"));
    Theme::name(m_copyLink, "copyPaymentLinkButton", tr("Copy payment link"));
    m_copyLink->setCursor(Qt::PointingHandCursor);
    // Beside REQUEST PAYMENT, an outlined button: the page keeps one filled button.
    connect(m_copyLink, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(requestLink());
        m_context.messages.show(tr("Payment link copied to clipboard"));
    });
    layout->addWidget(m_copyLink, 0, Qt::AlignLeft);

    // Every keystroke in either field re-checks the amount and redraws the QR.
    connect(m_requestAmount, &QLineEdit::textChanged, this, &ReceiveScreen::showRequest);
    connect(m_requestMessage, &QLineEdit::textChanged, this, &ReceiveScreen::showRequest);
    return form;
}

// The message passes through PaymentRequest::cleanText, and the amount is trimmed. An empty amount
// leaves the request without one. An unreadable amount makes the whole result empty.
QString ReceiveScreen::requestLink() const
{
    PaymentRequest request{.address = m_address, .message = PaymentRequest::cleanText(m_requestMessage->text())};
    const QString amount = m_requestAmount->text().trimmed();
    if (!amount.isEmpty()) {
        const auto read = PaymentAmount::read(amount);
        if (!std::holds_alternative<PaymentAmount>(read))
            return {};
        request.amount = std::get<PaymentAmount>(read);
    }
    return request.toLink();
}

// An empty amount is never a problem, whatever read() returns for it. A message counts as asked
// for before trimming, so a message of spaces still produces a link. For example, amount "abc"
// shows the error, disables copying and keeps the bare address in the QR. An empty amount with the
// message "rent" puts the link in the QR.
void ReceiveScreen::showRequest()
{
    const QString amount = m_requestAmount->text().trimmed();
    const auto read = PaymentAmount::read(amount);
    const auto *problem = amount.isEmpty() ? nullptr : std::get_if<AmountProblem>(&read);
    m_requestAmountError->setText(problem ? tr("Invalid amount: %1").arg(PaymentText::amountProblem(*problem)) : QString());
    m_requestAmountError->setVisible(problem);
    m_copyLink->setEnabled(!problem);
    // Nothing asked for, or an amount that cannot go in a link: the address alone, as before.
    const bool asked = !amount.isEmpty() || !m_requestMessage->text().isEmpty();
    const QString link = asked && !problem ? requestLink() : QString();
    // An empty link, whether from no request, a problem or toLink, falls back to the bare address.
    m_qr->setText(link.isEmpty() ? m_address : link);
    m_qr->setAccessibleName(link.isEmpty() ? tr("QR code of your address") : tr("QR code of your payment request"));
}

/*
 * Shows the unlock screen: logo, title, password box and Unlock button, brought in by one
 * QVariantAnimation that drives four FadeSlideEffects. Right after construction, a zero-delay
 * timer checks for a stored local password; with none, and with this screen on top, it is replaced
 * by CreatePasswordScreen. Unlock runs a coroutine that verifies the typed text with
 * LocalPassword, emitting unlocked on success and showing an error otherwise. An event filter
 * restyles the box as the field gains and loses focus.
 */
#include "gui/accounts/PasswordEntryScreen.h"

#include "gui/accounts/CreatePasswordScreen.h"
#include "gui/widgets/FadeSlideEffect.h"
#include "gui/widgets/Icons.h"
#include "gui/widgets/ImageView.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/widgets/ScreenScaffold.h"
#include "gui/widgets/ScreenStack.h"
#include "gui/widgets/Theme.h"
#include "platform/Async.h"
#include "services/LocalPassword.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
// The slide starts half an element's height lower.
constexpr qreal kSlideFrom = 0.5;

// A cubic Bézier from (0,0) to (1,1), as in CSS: kEaseIn has the points of "ease-in", and kEaseOut
// those of "ease-out".
QEasingCurve cubic(QPointF c1, QPointF c2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}
const QEasingCurve kEaseIn = cubic({0.42, 0}, {1, 1});
const QEasingCurve kEaseOut = cubic({0, 0}, {0.58, 1});

} // namespace

PasswordEntryScreen::PasswordEntryScreen(ScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("passwordEntryScreen"));
    ScreenScaffold scaffold(this, {.maxWidth = 480});
    QWidget *columnWidget = scaffold.content();
    QVBoxLayout *column = scaffold.column();
    column->addStretch();

    auto *logo = new ImageView(QLatin1String(kLogo), QSize(120, 120), columnWidget);
    logo->setObjectName(QStringLiteral("passwordLogo"));
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(48);
    auto *title = Theme::label("welcomeBackTitle", tr("Welcome Back!"), Theme::Text::headline, columnWidget);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(24);
    QWidget *passwordBox = _buildPasswordField(tr("Enter your password"));
    column->addWidget(passwordBox);
    column->addSpacing(24);
    auto *unlock = new QPushButton(tr("Unlock"), columnWidget);
    Theme::name(unlock, "unlockButton", tr("Unlock"));
    unlock->setCursor(Qt::PointingHandCursor);
    unlock->setMinimumHeight(48); // room for the corner radius of 24
    // The click only starts the check; the button does not wait for it.
    connect(unlock, &QPushButton::clicked, this, [this] { startDetached(_verifyPassword()); });
    column->addWidget(unlock, 0, Qt::AlignHCenter);
    column->addStretch();

    m_logoEffect = new FadeSlideEffect(logo);
    m_titleEffect = new FadeSlideEffect(title);
    m_fieldEffect = new FadeSlideEffect(passwordBox);
    m_buttonEffect = new FadeSlideEffect(unlock);
    logo->setGraphicsEffect(m_logoEffect);
    title->setGraphicsEffect(m_titleEffect);
    passwordBox->setGraphicsEffect(m_fieldEffect);
    // setGraphicsEffect gives each widget ownership of its effect.
    unlock->setGraphicsEffect(m_buttonEffect);

    _setupAnimations();
}

PasswordEntryScreen::~PasswordEntryScreen()
{
    // The field is a child and is destroyed after this body runs; removing the filter first keeps
    // its late events away from eventFilter.
    m_passwordField->removeEventFilter(this);
    // setText, unlike clear, also drops the field's undo history.
    m_passwordField->setText(QString());
}

QWidget *PasswordEntryScreen::_buildPasswordField(const QString &hint)
{
    // A filled box with the lock at its start; the outline thickens while the field has the
    // focus (the padding gives the pixel back so nothing moves).
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("passwordBox"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 4, 12, 4);
    row->setSpacing(10);
    auto *lock = new QLabel(box);
    Icons::show(lock, Icons::Kind::lock, Theme::Token::primary, 22);
    row->addWidget(lock);

    m_passwordField = new QLineEdit(box);
    Theme::name(m_passwordField, "passwordField", hint);
    m_passwordField->setPlaceholderText(hint);
    m_passwordField->setEchoMode(QLineEdit::Password);
    QLineEdit *field = m_passwordField;
    Theme::follow(field, [field] {
        QPalette palette = field->palette();
        palette.setColor(QPalette::PlaceholderText, Theme::color(Theme::Token::text, 138));
        field->setPalette(palette);
    });
    m_passwordField->installEventFilter(this);
    row->addWidget(m_passwordField, 1);
    // Focus given to the box or to the screen lands in the field.
    box->setFocusProxy(m_passwordField);
    setFocusProxy(m_passwordField);
    return box;
}

bool PasswordEntryScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Only the field's focus changes matter; unpolish and polish make the style sheet read the
    // changed "focused" property again.
    if (watched == m_passwordField && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        QWidget *box = m_passwordField->parentWidget();
        box->setProperty("focused", event->type() == QEvent::FocusIn);
        box->style()->unpolish(box);
        box->style()->polish(box);
    }
    return QWidget::eventFilter(watched, event);
}

void PasswordEntryScreen::_setupAnimations()
{
    m_animationController = new QVariantAnimation(this);
    m_animationController->setObjectName(QStringLiteral("entranceAnimation"));
    m_animationController->setDuration(kEntranceMs);
    m_animationController->setStartValue(0.0);
    m_animationController->setEndValue(1.0);
    connect(m_animationController, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { animate(value.toReal()); });
    // In place, the pictures need no more redirecting through the effects.
    connect(m_animationController, &QVariantAnimation::finished, this, [this] {
        for (FadeSlideEffect *effect : {m_logoEffect, m_titleEffect, m_fieldEffect, m_buttonEffect})
            effect->setEnabled(false);
    });
    // Applied before start, so the elements are hidden and lowered from the first paint rather
    // than flashing in place.
    animate(0);
    m_animationController->start();
    // After the navigator has put this screen on the stack, so that it can be replaced.
    QTimer::singleShot(0, this, &PasswordEntryScreen::_checkPasswordExists);
}

void PasswordEntryScreen::animate(qreal progress)
{
    // Fade over the first half (ease in), then slide over the second half (ease out).
    const qreal fade = progress < 0.5 ? kEaseIn.valueForProgress(progress / 0.5) : 1.0;
    // At 0.25 progress the fade is easeIn(0.5) and the offset is 0.5; at 0.75 the fade is 1 and
    // the offset is 0.5 × (1 − easeOut(0.5)); at 1 the offset is 0.
    const qreal slide = progress < 0.5 ? 0.0 : kEaseOut.valueForProgress((progress - 0.5) / 0.5);
    const qreal offset = kSlideFrom * (1 - slide);
    // Only the logo both fades and slides; the title only fades, and the field and button only
    // slide.
    m_logoEffect->setOpacity(fade);
    m_logoEffect->setOffset(offset);
    m_titleEffect->setOpacity(fade);
    m_fieldEffect->setOffset(offset);
    m_buttonEffect->setOffset(offset);
}

void PasswordEntryScreen::_checkPasswordExists()
{
    if (m_context.registry.get<LocalPassword>().isSet())
        return;
    // Replaced only while on top: if something else covers it, or it is shown off the stack,
    // nothing changes.
    if (m_context.navigator.top() == this)
        m_context.navigator.pushReplacement(new CreatePasswordScreen(m_context));
}

QCoro::Task<void> PasswordEntryScreen::_verifyPassword()
{
    // One check at a time: a second press while Argon2id runs has nothing new to say.
    if (m_checking)
        co_return;
    m_checking = true;
    // The screen may be destroyed during the await; self turns null then, and nothing of the
    // screen is touched after.
    QPointer<PasswordEntryScreen> self(this);
    ScreenContext &context = m_context;
    const bool right = co_await context.registry.get<LocalPassword>().verify(m_passwordField->text());
    if (!self)
        co_return;
    // Reset only while the screen still exists; a wrong password leaves the typed text in the
    // field.
    m_checking = false;
    if (right) {
        emit unlocked();
        co_return;
    }
    context.messages.show(tr("Incorrect password. Please try again."));
}

QWidget *PasswordEntryScreen::firstField() const
{
    return m_passwordField;
}

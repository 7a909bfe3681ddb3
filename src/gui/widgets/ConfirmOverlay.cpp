#include "gui/widgets/ConfirmOverlay.h"

#include "gui/widgets/Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kCardWidth = 480;
}

ConfirmOverlay::ConfirmOverlay(QWidget *parent, const QString &text, const QString &confirmLabel,
                               const QString &cancelLabel)
    : QWidget(parent), m_previousFocus(QApplication::focusWidget())
{
    setObjectName(QStringLiteral("confirmOverlay"));
    setAccessibleName(text);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);

    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("confirmCard"));
    card->setAttribute(Qt::WA_StyledBackground);
        card->setMaximumWidth(kCardWidth);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    m_text = Theme::label("confirmText", text, Theme::Text::body, card);
    m_text->setWordWrap(true);
    Theme::tone(m_text, "text");
    column->addWidget(m_text);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_cancel = new QPushButton(cancelLabel);
    Theme::name(m_cancel, "confirmCancelButton", cancelLabel);
    m_confirm = new QPushButton(confirmLabel);
    Theme::name(m_confirm, "confirmButton", confirmLabel);
    row->addStretch();
    row->addWidget(m_cancel);
    row->addWidget(m_confirm);
    column->addLayout(row);
    connect(m_cancel, &QPushButton::clicked, this, [this] { answer(false); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { answer(true); });

    outer->addWidget(card, 0, Qt::AlignCenter);
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    // Focus that lands beneath while it stands comes back: the window, made active again after
    // a popup, gives it to whatever it held before.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && !m_answered && isBeneath(now))
            m_cancel->setFocus(Qt::OtherFocusReason);
    });
    show();
    raise();
    // The answer that changes nothing is the one a stray Enter gives.
    m_cancel->setFocus(Qt::OtherFocusReason);
    // A closed popup of ours can still be the active window (its activation came late): then
    // the focus above is only remembered, and keys go to the popup. Never taken from another
    // application, though: there it waits for the window's return.
    if (QWidget *active = QApplication::activeWindow(); active && active != window())
        window()->activateWindow();
}

ConfirmOverlay::~ConfirmOverlay()
{
    if (m_previousFocus)
        m_previousFocus->setFocus(Qt::OtherFocusReason);
}

void ConfirmOverlay::answer(bool confirmed)
{
    if (m_answered)
        return;
    m_answered = true;
    hide();
    deleteLater();
    emit answered(confirmed);
}

bool ConfirmOverlay::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // The screen's shortcuts (Escape goes back) do not reach past the question.
        event->accept();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

void ConfirmOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        answer(false);
    event->accept(); // nothing goes to the screen beneath
}

bool ConfirmOverlay::focusNextPrevChild(bool)
{
    // Two controls: Tab goes from one to the other and never leaves the question.
    (m_cancel->hasFocus() ? m_confirm : m_cancel)->setFocus(Qt::TabFocusReason);
    return true;
}

bool ConfirmOverlay::isBeneath(const QWidget *widget) const
{
    return widget != this && !isAncestorOf(widget) && parentWidget()->isAncestorOf(widget);
}

bool ConfirmOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ConfirmOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::color(Theme::Token::scrim, 170));
}

/*
 * Covers its parent with a painted scrim and a centred spinner, and swallows the keys and clicks
 * that reach it. The constructor sizes it to the parent, follows the parent's resizes through an
 * event filter, and takes focus, remembering the widget that had it. The destructor gives focus
 * back to that widget if it still exists.
 */
#include "gui/widgets/ModalSpinner.h"

#include "gui/widgets/Spinner.h"
#include "gui/widgets/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

// A QPointer becomes null if the widget is deleted, so the destructor never touches a deleted
// widget.
ModalSpinner::ModalSpinner(QWidget *parent) : QWidget(parent), m_previousFocus(QApplication::focusWidget())
{
    setObjectName(QStringLiteral("modalSpinner"));
    setAccessibleName(tr("Please wait"));
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new Spinner(Theme::Token::primary, 48, this), 0, Qt::AlignCenter);
    // Covering the parent's whole rect, and raised above its siblings, it receives the clicks
    // meant for the screen beneath.
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    show();
    raise();
    // With focus here, key events come to event() rather than to the controls.
    setFocus(Qt::OtherFocusReason);
}

ModalSpinner::~ModalSpinner()
{
    if (m_previousFocus)
        m_previousFocus->setFocus(Qt::OtherFocusReason);
}

bool ModalSpinner::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        // Swallowed, Tab included, so focus cannot reach the controls beneath.
        event->accept();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // Mouse and wheel events are accepted and stopped here.
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

bool ModalSpinner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ModalSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::color(Theme::Token::scrim, 138));
}

/*
 * Shows queued messages one at a time in a bar along the bottom of its parent window. show
 * enqueues and calls showNext only when nothing is showing, and a single-shot timer hides each
 * message after its own duration before showing the next. place spans the window's width less a
 * margin on each side, and the event filter on the window places the bar again on each resize
 * while a message shows.
 */
#include "app/MessageBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace {
// info falls through to the dark default.
const char *background(MessageBar::Kind kind)
{
    switch (kind) {
    case MessageBar::Kind::success: return "#2E7D32";
    case MessageBar::Kind::error: return "#C62828";
    case MessageBar::Kind::info: break;
    }
    return "#323232";
}
} // namespace

MessageBar::MessageBar(QWidget *window) : QFrame(window), m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("messageBar"));
    m_label->setObjectName(QStringLiteral("messageBarText"));
    m_label->setWordWrap(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(m_label);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_showing = false;
        hide();
        showNext();
    });
    window->installEventFilter(this);
    hide();
}

void MessageBar::show(const QString &text, Kind kind, std::chrono::milliseconds duration)
{
    // Queued even while another message shows, so none is dropped.
    m_queue.enqueue({text, kind, duration});
    if (!m_showing)
        showNext();
}

QString MessageBar::currentText() const
{
    return m_showing ? m_label->text() : QString();
}

void MessageBar::showNext()
{
    if (m_queue.isEmpty())
        return;
    const Message message = m_queue.dequeue();
    m_showing = true;
    m_kind = message.kind;
    m_label->setText(message.text);
    setAccessibleName(message.text);
    setStyleSheet(QStringLiteral("#messageBar { background: %1; border-radius: 10px; }"
                                 "#messageBarText { color: white; font-size: 14px; background: transparent; }")
                      .arg(QLatin1String(background(message.kind))));
    place();
    QFrame::show();
    raise();
    m_timer.start(message.duration);
}

void MessageBar::place()
{
    const QWidget *window = parentWidget();
    const int margin = 10;
    const int width = window->width() - 2 * margin;
    // Falls back to the size hint when heightForWidth gives no positive height.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    // Example: in a 400×300 window with a bar 48 high, the geometry is x 10, y 242, width 380.
    setGeometry(margin, window->height() - height - margin, width, height);
}

bool MessageBar::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the parent matter, and only while the bar is visible.
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_showing)
        place();
    return QFrame::eventFilter(watched, event);
}

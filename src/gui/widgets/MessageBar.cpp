/*
 * Shows transient messages one at a time in a bar at the foot of its window. show() drops
 * duplicates, bounds the queue and calls showNext() when nothing is on screen. showNext() fills
 * the icon, text and buttons, places the bar and starts the timer. finishCurrent() is reached by
 * timeout, Dismiss, the action or withdraw(); it hides the bar and moves on. m_showing says
 * whether a message is on screen. Filters on the window and the action button keep the bar placed
 * and pause the timer while the action has focus.
 */
#include "gui/widgets/MessageBar.h"

#include "gui/widgets/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace {
// The stylesheet colours the bar by its kind (#messageBar[kind=…]).
const char *kindName(MessageBar::Kind kind)
{
    // info, and any value outside the enum, reaches the return after the switch.
    switch (kind) {
    case MessageBar::Kind::success: return "success";
    case MessageBar::Kind::error: return "error";
    case MessageBar::Kind::info: break;
    }
    return "info";
}
} // namespace

MessageBar::MessageBar(QWidget *window)
    : QFrame(window), m_icon(new QLabel(this)), m_label(new QLabel(this)), m_dismiss(new QPushButton(tr("Dismiss"), this)),
      m_action(new QPushButton(this))
{
    setObjectName(QStringLiteral("messageBar"));
    m_label->setObjectName(QStringLiteral("messageBarText"));
    // Messages carry node URLs and error texts as they came: shown as written, never as markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_dismiss->setObjectName(QStringLiteral("messageBarDismiss"));
    m_dismiss->setAccessibleName(tr("Dismiss"));
    m_dismiss->setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 10, 10);
    layout->setSpacing(12);
    layout->addWidget(m_icon);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_action);
    layout->addWidget(m_dismiss);
    m_action->setObjectName(QStringLiteral("messageBarAction"));
    m_action->setCursor(Qt::PointingHandCursor);
    connect(m_action, &QPushButton::clicked, this, &MessageBar::runAction);
    // A keyboard user who has reached the action is not hurried: the message waits meanwhile.
    m_action->installEventFilter(this);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &MessageBar::finishCurrent);
    connect(m_dismiss, &QPushButton::clicked, this, &MessageBar::finishCurrent);
    // The window's resizes reach eventFilter(), which places the bar again.
    window->installEventFilter(this);
    // Hidden until showNext() has a message.
    hide();
}

void MessageBar::show(const QString &text, Kind kind, std::chrono::milliseconds duration, Decoration decoration)
{
    const auto same = [&](const Message &message) { return message.text == text && message.kind == kind; };
    // A duplicate needs the same text and the same kind, so the same text as an error and as info
    // both queue.
    if ((m_showing && m_label->text() == text && m_kind == kind) || std::any_of(m_queue.cbegin(), m_queue.cend(), same))
        return;
    // With 4 waiting (info, error, info, success), the first info is erased and the new message
    // appended. If all 4 are errors, a new error is still appended, so only errors push the queue
    // past kMaxWaiting.
    if (m_queue.size() >= kMaxWaiting) {
        const auto yielding = std::find_if(m_queue.begin(), m_queue.end(),
                                           [](const Message &message) { return message.kind != Kind::error; });
        if (yielding != m_queue.end())
            m_queue.erase(yielding);
        else if (kind != Kind::error)
            return; // errors only are waiting, and none of them gives way
    }
    m_queue.enqueue({text, kind, duration, std::move(decoration)});
    // While a message shows, the new one waits for finishCurrent().
    if (!m_showing)
        showNext();
}

void MessageBar::withdraw(const QString &text)
{
    // Matches on text alone, whatever the kind.
    m_queue.removeIf([&](const Message &message) { return message.text == text; });
    if (m_showing && m_label->text() == text)
        finishCurrent();
}

QString MessageBar::currentText() const
{
    return m_showing ? m_label->text() : QString();
}

void MessageBar::finishCurrent()
{
    m_timer.stop();
    // Cleared before showNext() so that it sets it again only when a message is left.
    m_showing = false;
    hide();
    showNext();
}

void MessageBar::showNext()
{
    if (m_queue.isEmpty())
        return;
    const Message message = m_queue.dequeue();
    m_showing = true;
    m_kind = message.kind;
    m_label->setText(message.text);
    m_icon->setVisible(!message.decoration.icon.isNull());
    m_icon->setPixmap(message.decoration.icon.pixmap(20, 20));
    m_dismiss->setVisible(message.decoration.dismissible);
    m_onAction = message.decoration.onAction;
    m_action->setText(message.decoration.action);
    m_action->setAccessibleName(message.decoration.action);
    m_action->setAccessibleDescription(message.text);
    // The button shows only with both a text and a callback.
    m_action->setVisible(!message.decoration.action.isEmpty() && m_onAction);
    setAccessibleName(message.text);
    // The stylesheet selects on the kind property, so the style is applied again once it changes.
    setProperty("kind", QLatin1String(kindName(message.kind)));
    Theme::repolish(this);
    // Placed before showing, so the bar appears at its final place.
    place();
    QFrame::show();
    raise();
    // Each message runs for its own duration.
    m_timer.start(message.duration);
}

void MessageBar::runAction()
{
    // Taken first: the action may show a message of its own.
    const std::function<void()> action = std::exchange(m_onAction, {});
    // Closing first means showNext() may fill m_onAction with the next message's action; the local
    // copy keeps this one.
    finishCurrent();
    if (action)
        action();
}

void MessageBar::place()
{
    const QWidget *window = parentWidget();
    const int margin = 10;
    const int width = window->width() - 2 * margin;
    // heightForWidth() gives -1 when the layout has no height-for-width, so the size hint stands
    // in. In an 800x600 window, the bar is 780 wide at y = 600 - height - 10.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry(margin, window->height() - height - margin, width, height);
}

bool MessageBar::eventFilter(QObject *watched, QEvent *event)
{
    // Only a showing bar needs moving; showNext() places the bar itself.
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_showing)
        place();
    if (watched == m_action && m_showing) {
        if (event->type() == QEvent::FocusIn)
            m_timer.stop();
        else if (event->type() == QEvent::FocusOut)
            m_timer.start(std::chrono::seconds(4));
    }
    return QFrame::eventFilter(watched, event);
}

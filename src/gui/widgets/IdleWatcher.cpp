/*
 * Emits idle() once the application has gone a whole period without input. An event filter on the
 * application restarts a single-shot timer on each input event, and the timer's timeout emits the
 * signal. The filter is installed only while the period is above zero; setPeriod() installs or
 * removes it to match.
 */
#include "gui/widgets/IdleWatcher.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <climits>

IdleWatcher::IdleWatcher(std::chrono::milliseconds period, QObject *parent) : QObject(parent), m_period(period)
{
    // Single shot, so idle() is emitted once per quiet spell, until input or restart() starts the
    // count again.
    m_timer.setSingleShot(true);
    // QTimer takes an int of milliseconds.
    m_timer.setInterval(std::min(period, std::chrono::milliseconds(INT_MAX)));
    connect(&m_timer, &QTimer::timeout, this, &IdleWatcher::idle);
    // The timer is not started here: counting begins at the first input event or restart().
    if (period > std::chrono::milliseconds::zero())
        QCoreApplication::instance()->installEventFilter(this);
}

void IdleWatcher::setPeriod(std::chrono::milliseconds period)
{
    m_period = period;
    m_timer.setInterval(std::min(period, std::chrono::milliseconds(INT_MAX)));
    if (period > std::chrono::milliseconds::zero()) {
        // Installing again only moves the filter, so this is safe either way.
        QCoreApplication::instance()->installEventFilter(this);
        m_timer.start();
    } else {
        QCoreApplication::instance()->removeEventFilter(this);
        m_timer.stop();
    }
}

IdleWatcher::~IdleWatcher()
{
    // The application may already be gone when the watcher is destroyed, so its presence is
    // checked first.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void IdleWatcher::restart()
{
    // A zero interval would time out on the next pass of the event loop, so restart() does nothing
    // then.
    if (m_timer.interval() > 0)
        m_timer.start();
}

bool IdleWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // Sees every event of the application: only the type is looked at.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::InputMethod:
        m_timer.start();
        break;
    default:
        break;
    }
    // The filter never consumes an event; it only restarts the count.
    return QObject::eventFilter(watched, event);
}

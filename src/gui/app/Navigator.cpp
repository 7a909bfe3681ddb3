/*
 * Keeps a stack of routes in step with a QStackedWidget; each route is a screen plus an optional
 * Completion. Every push goes through add, which appends the route, makes the screen current and
 * gives it first focus. Every removal goes through remove, which takes the widget out, deletes it
 * later and completes the route's Completion. pushForResult awaits that Completion, so its caller
 * resumes with the value given to pop. It gets an empty QVariant instead when the screen is
 * replaced, cleared away or the navigator is destroyed.
 */
#include "gui/app/Navigator.h"

#include <QCoroSignal>
#include <QStackedWidget>

#include <algorithm>

class Navigator::Completion : public QObject {
    Q_OBJECT
public:
    bool done = false;
    QVariant result;
    void complete(const QVariant &value)
    {
        // Only the first call counts; a later pop result or the destructor's empty value is
        // ignored, so an awaiting caller resumes once.
        if (done)
            return;
        done = true;
        result = value;
        emit completed();
    }
signals:
    void completed();
};

Navigator::Navigator(QStackedWidget *stack, QObject *parent) : QObject(parent), m_stack(stack) {}

Navigator::~Navigator()
{
    // Completes each pending route with an empty value so no pushForResult caller stays suspended.
    for (const Route &route : std::as_const(m_routes))
        if (route.completion)
            route.completion->complete({});
}

void Navigator::add(QWidget *screen, std::shared_ptr<Completion> completion)
{
    m_routes.append({screen, std::move(completion)});
    // Emitted before the screen joins the stack, so listeners can act on it before it shows.
    emit screenAdded(screen);
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
    giveFirstFocus(screen);
    emit topChanged();
}

void Navigator::remove(Route route, const QVariant &result)
{
    if (route.screen) {
        m_stack->removeWidget(route.screen);
        route.screen->deleteLater();
    }
    if (route.completion)
        route.completion->complete(result);
}

void Navigator::push(QWidget *screen)
{
    add(screen);
}

QCoro::Task<QVariant> Navigator::pushForResult(QWidget *screen)
{
    // Shared with the route, so it outlives whichever of the two ends first.
    const auto completion = std::make_shared<Completion>();
    add(screen, completion);
    // If the route was completed while add ran, completed has already been emitted, and waiting
    // for it would never return.
    if (!completion->done)
        co_await qCoro(completion.get(), &Completion::completed);
    co_return completion->result;
}

void Navigator::pushReplacement(QWidget *screen)
{
    if (m_routes.isEmpty())
        return push(screen);
    // The new screen is added before the old one leaves, so the stack is never empty in between.
    const Route old = m_routes.takeLast();
    add(screen);
    remove(old, {});
}

void Navigator::pushAndRemoveAll(QWidget *screen)
{
    // m_routes is emptied before add, so the new screen ends up as the only route.
    const QVector<Route> old = std::exchange(m_routes, {});
    add(screen);
    for (const Route &route : old)
        remove(route, {});
}

void Navigator::replace(QWidget *screen, QWidget *with)
{
    const auto at = std::find_if(m_routes.begin(), m_routes.end(), [screen](const Route &route) { return route.screen == screen; });
    // An unknown screen means with is never shown; it is deleted here instead of being left
    // without an owner.
    if (at == m_routes.end()) {
        delete with;
        return;
    }
    const QVector<Route> old(at, m_routes.end());
    m_routes.erase(at, m_routes.end());
    add(with);
    // Removes from the top down: with routes A, B, C, replacing B with D adds D, then removes C,
    // then B.
    for (auto route = old.crbegin(); route != old.crend(); ++route)
        remove(*route, {});
}

void Navigator::pop(QVariant result)
{
    if (m_routes.isEmpty())
        return;
    const Route old = m_routes.takeLast();
    // The screen below becomes current before the old one is removed, so the stack does not pick
    // another widget itself.
    if (!m_routes.isEmpty())
        m_stack->setCurrentWidget(m_routes.last().screen);
    remove(old, result);
    emit topChanged();
}

void Navigator::giveFirstFocus(QWidget *screen)
{
    // After the stack's own choice, which falls back to the first button (the title bar's Back)
    // when the focus was on the screen before.
    const auto *entry = dynamic_cast<const FirstField *>(screen);
    if (QWidget *field = entry ? entry->firstField() : nullptr)
        field->setFocus(Qt::OtherFocusReason);
}

QWidget *Navigator::top() const
{
    // Route screens are QPointers: a screen deleted elsewhere reads as null here, and screens()
    // skips it.
    return m_routes.isEmpty() ? nullptr : m_routes.last().screen.data();
}

QList<QWidget *> Navigator::screens() const
{
    QList<QWidget *> screens;
    for (const Route &route : m_routes)
        if (route.screen)
            screens.append(route.screen);
    return screens;
}

#include "Navigator.moc"

#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVector>

#include <memory>

class QStackedWidget;
class QWidget;

// The screen stack of the one window. A screen that is removed is deleted later; whoever waits
// for its result gets the value it was popped with (or a null value when it was replaced).
class Navigator : public QObject {
    Q_OBJECT
public:
    explicit Navigator(QStackedWidget *stack, QObject *parent = nullptr);
    ~Navigator() override;

    void push(QWidget *screen);
    // Pushes `screen` and completes when it leaves the stack.
    QCoro::Task<QVariant> pushForResult(QWidget *screen);
    void pushReplacement(QWidget *screen);
    void pushAndRemoveAll(QWidget *screen);
    // Puts `with` in the place of `screen`, removing the screens above it too; when `screen` is
    // not on the stack, `with` is dropped.
    void replace(QWidget *screen, QWidget *with);
    // Removes the top screen; an empty stack leaves an empty window.
    void pop(QVariant result = {});

    QWidget *top() const;
    int depth() const { return int(m_routes.size()); }
    // The screens on the stack, bottom first.
    QList<QWidget *> screens() const;

signals:
    void topChanged();

private:
    class Completion;
    struct Route {
        QPointer<QWidget> screen;
        std::shared_ptr<Completion> completion;
    };

    void add(QWidget *screen, std::shared_ptr<Completion> completion = {});
    void remove(Route route, const QVariant &result);

    QStackedWidget *m_stack;
    QVector<Route> m_routes;
};

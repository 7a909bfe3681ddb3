#pragma once

#include "gui/widgets/ScreenStack.h"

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
class Navigator : public QObject, public ScreenStack {
    Q_OBJECT
public:
    explicit Navigator(QStackedWidget *stack, QObject *parent = nullptr);
    ~Navigator() override;

    void push(QWidget *screen) override;
    QCoro::Task<QVariant> pushForResult(QWidget *screen) override;
    void pushReplacement(QWidget *screen) override;
    void pushAndRemoveAll(QWidget *screen) override;
    void replace(QWidget *screen, QWidget *with) override;
    void pop(QVariant result = {}) override;

    QWidget *top() const override;
    int depth() const override { return int(m_routes.size()); }
    QList<QWidget *> screens() const override;

signals:
    // Before it shows: whoever routes the screen's wishes connects to it here.
    void screenAdded(QWidget *screen);
    void topChanged();

private:
    class Completion;
    struct Route {
        QPointer<QWidget> screen;
        std::shared_ptr<Completion> completion;
    };

    void add(QWidget *screen, std::shared_ptr<Completion> completion = {});
    void remove(Route route, const QVariant &result);
    void giveFirstFocus(QWidget *screen);

    QStackedWidget *m_stack;
    QVector<Route> m_routes;
};

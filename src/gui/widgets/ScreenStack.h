#pragma once

#include <QCoroTask>
#include <QList>
#include <QVariant>

class QWidget;

// What a screen may do with the stack it is on. The window's navigator is the one stack; a screen
// moves only among the screens of its own feature here and asks for any other by a signal.
class ScreenStack {
public:
    virtual void push(QWidget *screen) = 0;
    // Pushes `screen` and completes when it leaves the stack.
    virtual QCoro::Task<QVariant> pushForResult(QWidget *screen) = 0;
    virtual void pushReplacement(QWidget *screen) = 0;
    virtual void pushAndRemoveAll(QWidget *screen) = 0;
    // Puts `with` in the place of `screen`, removing the screens above it too; when `screen` is
    // not on the stack, `with` is dropped.
    virtual void replace(QWidget *screen, QWidget *with) = 0;
    // Removes the top screen; an empty stack leaves an empty window.
    virtual void pop(QVariant result = {}) = 0;

    virtual QWidget *top() const = 0;
    virtual int depth() const = 0;
    // The screens on the stack, bottom first.
    virtual QList<QWidget *> screens() const = 0;

protected:
    ~ScreenStack() = default;
};

// A screen that opens on a field to fill names it, and the stack gives that field the focus as the
// screen comes onto it, at once: keys typed while the screen appears land there. Back on top
// later, the screen has the focus where it was.
class FirstField {
public:
    // Null when the screen has nothing to type into just now.
    virtual QWidget *firstField() const = 0;

protected:
    ~FirstField() = default;
};

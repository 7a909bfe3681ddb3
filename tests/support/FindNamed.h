#pragma once

#include <QString>
#include <QWidget>

// The control a test drives, found by its objectName under `screen`. A missing one ends the run at
// once, naming the control and the screen: every caller goes on to use it.
template<class T = QWidget>
T *findNamed(QWidget *screen, const QString &name)
{
    T *found = screen ? screen->findChild<T *>(name) : nullptr;
    if (!found)
        qFatal("no control named %s on %s", qPrintable(name),
               screen ? screen->metaObject()->className() : "no screen");
    return found;
}

#pragma once

#include <QObject>

class DiagnosticsReport;
class Navigator;
class QWidget;
struct ScreenContext;

// The one road between features. A screen says by a signal what the user wants (open the wallet,
// the settings, log out…); the router turns it into the next screen on the navigator, whoever put
// the screen on the stack. Screens of one feature still open each other.
class Router : public QObject {
    Q_OBJECT
public:
    Router(Navigator &navigator, ScreenContext &context, QObject *parent = nullptr);

private:
    void route(QWidget *screen);

    Navigator &m_navigator;
    ScreenContext &m_context;
    DiagnosticsReport *m_diagnostics;
};

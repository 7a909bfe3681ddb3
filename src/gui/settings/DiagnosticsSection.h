#pragma once

#include <QWidget>

class DiagnosticsButtons;

// The settings' Diagnostics section: what the report holds and what it never holds, and the
// buttons that copy or save it (answered by the window, see DiagnosticsButtons).
class DiagnosticsSection : public QWidget {
    Q_OBJECT
public:
    explicit DiagnosticsSection(QWidget *parent = nullptr);

    DiagnosticsButtons *buttons() const { return m_buttons; }

private:
    DiagnosticsButtons *m_buttons;
};

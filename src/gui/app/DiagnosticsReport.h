#pragma once

#include <QObject>

class DiagnosticsButtons;
class MessageBar;
class Registry;

// Answers the diagnostics buttons of any screen: gathers the report from the whole application
// (settings, nodes, mining programs, recent lines; see Diagnostics) and copies it to the
// clipboard as plain text, or writes it to the chosen file, owner-only.
class DiagnosticsReport : public QObject {
    Q_OBJECT
public:
    DiagnosticsReport(Registry &registry, MessageBar &messages, QObject *parent = nullptr);

    // The report as it stands now.
    QString text() const;
    void answer(DiagnosticsButtons &buttons);

private:
    void copy();
    void save(const QString &path);

    Registry &m_registry;
    MessageBar &m_messages;
};

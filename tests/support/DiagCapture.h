/*
 * Installs an observer that appends each diagnostic line to a list, and keeps the observer it
 * replaced so the destructor can put it back; tests read or filter the list, and clear() empties
 * it between checks.
 */
#pragma once

#include "platform/Diag.h"

#include <QStringList>

// Collects the diagnostic lines written while it lives (they still reach standard output).
class DiagCapture {
public:
    DiagCapture()
        : m_previous(setDiagObserver([this](const QString &line) { m_lines.append(line); }))
    {
    }
    // Puts back the observer replaced at construction, so nested captures must end in reverse
    // order of creation.
    ~DiagCapture() { setDiagObserver(std::move(m_previous)); }

    const QStringList &lines() const { return m_lines; }
    QStringList linesStartingWith(const QString &prefix) const
    {
        QStringList found;
        for (const QString &line : m_lines)
            if (line.startsWith(prefix))
                found.append(line);
        return found;
    }
    void clear() { m_lines.clear(); }

private:
    DiagObserver m_previous;
    QStringList m_lines;
};

#pragma once

#include <QWidget>

#include <functional>

class QDate;
class QPushButton;

// "Copy diagnostics" and "Save diagnostics…" side by side (under each other when narrow). The
// buttons only say what the user wants; the window answers (it gathers the report from the
// whole application, which no feature sees). Save asks where first.
class DiagnosticsButtons : public QWidget {
    Q_OBJECT
public:
    // Returns where to write, starting from `suggested`; an empty path means the user cancelled.
    using PathPicker = std::function<QString(QWidget *parent, const QString &suggested)>;

    // `centred`: the rows centred, as in a centred column.
    explicit DiagnosticsButtons(bool centred = false, QWidget *parent = nullptr);

    // For the screen to dress them as its own buttons.
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *saveButton() const { return m_save; }

    // The platform's save dialog unless replaced (tests choose the path without a dialog).
    void setPathPicker(PathPicker picker) { m_pickPath = std::move(picker); }

    // "<documents>/orvan-diagnostics-2026-12-16.txt".
    static QString suggestedPath(const QDate &day);

signals:
    void copyWanted();
    void saveWanted(const QString &path);

private:
    void askWhereToSave();

    QPushButton *m_copy;
    QPushButton *m_save;
    PathPicker m_pickPath;
};

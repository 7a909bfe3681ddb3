#pragma once

#include <QToolButton>

#include <functional>

struct ScreenContext;
class TransactionFilterModel;
class TransactionListModel;

// The history's "Export CSV" button: asks where, writes the transactions the list shows (those
// the search lets through, in their order) there as CSV in one go, and says how it went. It says
// how many it writes ("Export CSV (12)"), and is disabled while none show, as an empty file helps
// nobody.
class HistoryExportButton : public QToolButton {
    Q_OBJECT
public:
    // Returns where to write, starting from `suggested`; an empty path means the user cancelled.
    using PathPicker = std::function<QString(QWidget *parent, const QString &suggested)>;

    HistoryExportButton(ScreenContext &context, const TransactionListModel &model, const TransactionFilterModel &shown,
                        QWidget *parent = nullptr);

    // The platform's save dialog unless replaced (tests choose the path without a dialog).
    void setPathPicker(PathPicker picker) { m_pickPath = std::move(picker); }

    // "<documents>/orvan-history-2026-12-16.csv".
    static QString suggestedPath(const QDate &day);

private:
    void exportHistory();
    void showCount();

    ScreenContext &m_context;
    const TransactionListModel &m_model;
    const TransactionFilterModel &m_shown;
    PathPicker m_pickPath;
};

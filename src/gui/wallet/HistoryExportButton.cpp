#include "gui/wallet/HistoryExportButton.h"

#include "gui/wallet/TransactionFilterModel.h"
#include "gui/wallet/TransactionListModel.h"
#include "gui/widgets/Icons.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/ScreenContext.h"
#include "wallet/TransactionCsv.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
QString pickWithDialog(QWidget *parent, const QString &suggested)
{
    return QFileDialog::getSaveFileName(parent, QObject::tr("Export CSV"), suggested, QObject::tr("CSV files (*.csv)"));
}
} // namespace

HistoryExportButton::HistoryExportButton(ScreenContext &context, const TransactionListModel &model,
                                         const TransactionFilterModel &shown, QWidget *parent)
    : QToolButton(parent), m_context(context), m_model(model), m_shown(shown), m_pickPath(pickWithDialog)
{
    setObjectName(QStringLiteral("exportButton"));
    setIcon(Icons::icon(Icons::Kind::exportHistory, Theme::Token::text));
    setIconSize(QSize(24, 24));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);

    connect(&m_shown, &QAbstractItemModel::modelReset, this, &HistoryExportButton::showCount);
    connect(&m_shown, &QAbstractItemModel::rowsInserted, this, &HistoryExportButton::showCount);
    connect(&m_shown, &QAbstractItemModel::rowsRemoved, this, &HistoryExportButton::showCount);
    showCount();
    connect(this, &QToolButton::clicked, this, &HistoryExportButton::exportHistory);
}

void HistoryExportButton::showCount()
{
    const int count = m_shown.rowCount();
    const QString text = tr("Export CSV (%n)", nullptr, count);
    setText(text);
    setAccessibleName(text);
    const QString what = tr("Exports the %n transactions shown", nullptr, count);
    setToolTip(what);
    setAccessibleDescription(what);
    setEnabled(count > 0);
}

QString HistoryExportButton::suggestedPath(const QDate &day)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("orvan-history-%1.csv").arg(day.toString(Qt::ISODate)));
}

void HistoryExportButton::exportHistory()
{
    // What the list shows now (the search's rows, in its order) is what goes out, whatever a
    // refresh brings while the dialog is open.
    const QList<Transaction> rows = m_shown.shownTransactions();
    const QByteArray csv = transactionsCsv(
        rows, [this](const Transaction &transaction) { return m_model.label(transaction); },
        [this](const Transaction &transaction) { return m_model.contactName(transaction); });
    ScreenContext &context = m_context;
    // The dialog runs its own event loop, in which this screen may be closed: only locals from
    // here on, and the dialog hangs from the window, which outlives every screen.
    const PathPicker pick = m_pickPath;
    const QString path = pick(window(), suggestedPath(QDate::currentDate()));
    if (path.isEmpty())
        return;

    QSaveFile file(path);
    // Nothing of the file exists until commit() renames the finished temporary file into place.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(csv) == csv.size() && file.commit();
    const QString shown = QDir::toNativeSeparators(path);
    if (written)
        context.messages.show(tr("History exported to %1").arg(shown), MessageBar::Kind::success);
    else
        context.messages.show(tr("Could not export the history to %1: %2").arg(shown, file.errorString()),
                              MessageBar::Kind::error);
}

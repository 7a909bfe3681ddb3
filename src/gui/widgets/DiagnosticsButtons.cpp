/*
 * Two buttons in a flow layout that only emit what the user wants. Copy emits copyWanted at once.
 * Save first asks for a path through a replaceable picker, which defaults to the platform save
 * dialog offering a dated file in the documents folder, then emits saveWanted with that path.
 */
#include "gui/widgets/DiagnosticsButtons.h"

#include "gui/widgets/FlowLayout.h"
#include "gui/widgets/Theme.h"
#include "platform/Paths.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>

namespace {
QString pickWithDialog(QWidget *parent, const QString &suggested)
{
    return QFileDialog::getSaveFileName(parent, DiagnosticsButtons::tr("Save diagnostics"), suggested,
                                        DiagnosticsButtons::tr("Text files (*.txt)"));
}
} // namespace

DiagnosticsButtons::DiagnosticsButtons(bool centred, QWidget *parent)
    : QWidget(parent),
      m_copy(new QPushButton(tr("Copy diagnostics"), this)),
      m_save(new QPushButton(tr("Save diagnostics…"), this)),
      m_pickPath(pickWithDialog)
{
    setObjectName(QStringLiteral("diagnosticsButtons"));
    Theme::name(m_copy, "copyDiagnosticsButton", m_copy->text());
    Theme::name(m_save, "saveDiagnosticsButton", m_save->text());
    auto *flow = new FlowLayout(this, 12, centred);
    for (QPushButton *button : {m_copy, m_save}) {
        button->setCursor(Qt::PointingHandCursor);
        flow->addWidget(button);
    }
    connect(m_copy, &QPushButton::clicked, this, &DiagnosticsButtons::copyWanted);
    connect(m_save, &QPushButton::clicked, this, &DiagnosticsButtons::askWhereToSave);
}

QString DiagnosticsButtons::suggestedPath(const QDate &day)
{
    QString folder = documentsDirectory();
    // With no documents folder known, the suggestion goes to the home folder.
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("orvan-diagnostics-%1.txt").arg(day.toString(Qt::ISODate)));
}

void DiagnosticsButtons::askWhereToSave()
{
    // The dialog runs its own event loop, in which the screen may go.
    QPointer<DiagnosticsButtons> self(this);
    // A copy is called, so the callable outlives the dialog's loop even if this widget, and with
    // it the member, is deleted meanwhile.
    const PathPicker pick = m_pickPath;
    const QString path = pick(window(), suggestedPath(QDate::currentDate()));
    // An empty path is a cancel, and a deleted widget must not emit.
    if (self && !path.isEmpty())
        emit saveWanted(path);
}

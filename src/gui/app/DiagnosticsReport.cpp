/*
 * Builds a plain-text diagnostics report from the application's state and hands it out on demand.
 * text fills a Diagnostics::Facts with build and system facts, settings, node state, mining
 * process state and recent diagnostic lines, then lets Diagnostics::text format it. It reads
 * services from the registry only if they were already made. answer wires a DiagnosticsButtons to
 * copy and save; both rebuild the text at the moment of the click and report the outcome on the
 * message bar.
 */
#include "gui/app/DiagnosticsReport.h"

#include "gui/widgets/DiagnosticsButtons.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/Registry.h"
#include "mining/ProcessCubit.h"
#include "platform/Diag.h"
#include "platform/Paths.h"
#include "services/Diagnostics.h"
#include "services/WalletService.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QSysInfo>

namespace {
QString runningText(bool running)
{
    return running ? QStringLiteral("running") : QStringLiteral("stopped");
}

QStringList miningLines(const ProcessCubit *process)
{
    // A null process means the mining process was not made in this run; the section then says so
    // in one line instead of staying empty.
    if (!process)
        return {QStringLiteral("not opened in this run")};
    // Only running flags, the status text and a count of terminal lines go into the report; the
    // terminal output itself does not.
    const ProcessState &state = process->state();
    // The public URL is left out: whoever has it reaches the node.
    return {QStringLiteral("node server: ") + runningText(state.isServerRunning),
            QStringLiteral("tunnel: ") + runningText(state.isMining),
            QStringLiteral("tunnel tool installed: ") + (state.isCloudflaredInstalled ? QStringLiteral("yes") : QStringLiteral("no")),
            QStringLiteral("status: ") + state.miningStatus,
            QStringLiteral("public URL: ") + (state.cloudflaredUrl ? QStringLiteral("known") : QStringLiteral("none")),
            QStringLiteral("terminal lines: %1").arg(state.terminalOutput.size())};
}
} // namespace

DiagnosticsReport::DiagnosticsReport(Registry &registry, MessageBar &messages, QObject *parent)
    : QObject(parent), m_registry(registry), m_messages(messages)
{
}

QString DiagnosticsReport::text() const
{
    const AppContext &context = m_registry.context();
    Diagnostics::Facts facts;
    facts.version = QStringLiteral(ORVAN_VERSION);
    facts.commit = QStringLiteral(ORVAN_COMMIT);
    // Gives both the Qt version running now and the one the program was compiled against, since
    // the two can differ.
    facts.qtVersion = QStringLiteral("%1 (built with %2)").arg(QLatin1String(qVersion()), QLatin1String(QT_VERSION_STR));
    facts.system = QStringLiteral("%1, kernel %2 %3, %4")
                       .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
                            QSysInfo::currentCpuArchitecture());
    facts.settings = Diagnostics::settings(context.preferences, context.settings);
    // Before any account the wallet's service is not made, and a report does not make it.
    if (const WalletService *wallet = m_registry.ifMade<WalletService>())
        facts.nodes = Diagnostics::nodes(wallet->nodes());
    else
        facts.nodes = {QStringLiteral("the wallet has not read any node in this run")};
    // Uses ifMade, as for the wallet above, so describing the mining process never creates it.
    facts.mining = miningLines(m_registry.ifMade<ProcessCubit>());
    facts.lines = recentDiagnostics();
    return Diagnostics::text(facts);
}

void DiagnosticsReport::answer(DiagnosticsButtons &buttons)
{
    // One report can answer the buttons of any number of screens; each connection lasts until
    // either object is destroyed.
    connect(&buttons, &DiagnosticsButtons::copyWanted, this, &DiagnosticsReport::copy);
    connect(&buttons, &DiagnosticsButtons::saveWanted, this, &DiagnosticsReport::save);
}

void DiagnosticsReport::copy()
{
    // A plain entry: nothing secret is in it, so it is neither marked nor cleared.
    QGuiApplication::clipboard()->setText(text());
    m_messages.show(tr("Diagnostics copied. Nothing secret is in them; addresses are shortened."),
                    MessageBar::Kind::success);
}

void DiagnosticsReport::save(const QString &path)
{
    // writeOwnerOnly returns an empty string on success and otherwise the reason, which the error
    // message below shows.
    const QString failure = writeOwnerOnly(path, text().toUtf8());
    // Native separators make the path in the message look as the platform writes it, for example
    // backslashes on Windows.
    const QString shown = QDir::toNativeSeparators(path);
    if (failure.isEmpty())
        m_messages.show(tr("Diagnostics saved to %1").arg(shown), MessageBar::Kind::success);
    else
        m_messages.show(tr("Could not save the diagnostics to %1: %2").arg(shown, failure), MessageBar::Kind::error);
}

/*
 * Runs and watches two child programs, the node server and the tunnel client, each through a
 * ProcessManager, and reports every outcome as a terminal line in the published ProcessState.
 * Starts and stops of the same child take turns through a Turns queue, so one child's operations
 * never overlap, while the two children stay independent. Every state change through addToTerminal
 * or the balance timer calls _persistState, which gathers changes into one delayed, spaced write
 * of the state file; m_persistPending, m_persistTimer, m_sinceLastWrite and m_failureLineAdded are
 * shared by those writes. The tunnel's output is scanned for its public URL, and close() flushes
 * the file before signalling both children and ending them against one shared deadline.
 */
#include "mining/ProcessCubit.h"

#include "mining/PortCleaner.h"
#include "platform/AppError.h"
#include "platform/Diag.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <utility>

namespace {

const QString kMiningInProgress = QStringLiteral("Mining in progress");
const QString kMiningStopped = QStringLiteral("Mining stopped");

QString normalisedTunnelUrl(const QString &match)
{
    QString url;
    url.reserve(match.size());
    for (const QChar c : match)
        if (!c.isSpace())
            url.append(c);
    return url.toLower();
}

} // namespace

QRegularExpression tunnelUrlPattern(const QString &domain)
{
    QString pattern = QStringLiteral(R"(https?\s*:?\s*//\s*[A-Za-z0-9-]+)");
    for (const QString &label : domain.split(u'.', Qt::SkipEmptyParts))
        pattern += QStringLiteral(R"(\s*\.\s*)") + QRegularExpression::escape(label);
    pattern += QStringLiteral(R"(\b)");
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
}

// Matches are taken left to right without overlapping, and repeats of the same URL are kept, so
// callers see every occurrence in text order.
QStringList tunnelUrlsIn(const QRegularExpression &pattern, const QString &text)
{
    QStringList urls;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QString url = normalisedTunnelUrl(matches.next().captured(0));
        // Caseless matching lets U+017F stand for "s", and \s takes in U+180E, which QChar does not
        // call a space: a match that keeps anything beyond ASCII is no address.
        if (std::all_of(url.cbegin(), url.cend(), [](QChar c) { return c.unicode() < 0x80; }))
            urls.append(url);
    }
    return urls;
}

// A free turn is taken at once without suspending; a busy one returns false, so await_suspend
// queues the coroutine, and release() later resumes it with m_busy still set, which hands it the
// turn directly.
bool ProcessCubit::Turns::Awaiter::await_ready() noexcept
{
    if (turns.m_busy)
        return false;
    turns.m_busy = true;
    return true;
}

// m_context is a QPointer, so once the owning object is destroyed it reads null and the Turns that
// lived inside that object is not touched.
ProcessCubit::Turns::Held::~Held()
{
    if (m_context)
        m_turns->release();
}

// The queued call is bound to m_context, so the next operation resumes on a later pass of that
// object's event loop, after the ending operation has fully unwound.
void ProcessCubit::Turns::release()
{
    if (m_waiting.empty()) {
        m_busy = false;
        return;
    }
    // The turn passes straight on (it stays busy); the next operation runs from the event loop,
    // not inside the one that is ending.
    const std::coroutine_handle<> next = m_waiting.front();
    m_waiting.pop_front();
    QMetaObject::invokeMethod(m_context, [next] { next.resume(); }, Qt::QueuedConnection);
}

// Delegates with all options at their defaults.
ProcessCubit::ProcessCubit() : ProcessCubit(Options{}) {}

// m_urlPattern is initialised from m_options.tunnelDomain; this works because m_options is
// declared, and so initialised, before m_urlPattern.
ProcessCubit::ProcessCubit(Options options, QObject *parent)
    : Cubit(ProcessState{}, parent),
      m_options(std::move(options)),
      m_urlPattern(tunnelUrlPattern(m_options.tunnelDomain))
{
    // Single-shot: each scheduled wait leads to at most one write, and _persistState starts the
    // next wait.
    m_persistTimer.setSingleShot(true);
    connect(&m_persistTimer, &QTimer::timeout, this, &ProcessCubit::_writeStateFile);
    // Read before anything can be written, so no early write is overtaken by the read.
    _loadPersistedState();
    // The timer runs for the whole life of the holder; each tick checks isMining itself.
    _startBalanceUpdates();
}

ProcessCubit::~ProcessCubit()
{
    // After close() nothing is pending, so this write happens only when the holder is destroyed
    // without being closed.
    if (!isClosed() && m_persistPending) {
        m_failureLineAdded = true; // nobody is left to read a failure line
        _writeStateFile();
    }
}

// Each call adds one line and drops at most one, so a log of 1000 lines stays at 1000: the new
// line pushes out the oldest; every call also publishes and schedules a write.
void ProcessCubit::addToTerminal(const QString &line)
{
    QStringList lines = state().terminalOutput;
    lines.append(line);
    if (lines.size() > kMaxTerminalLines)
        lines.removeFirst();
    publish(state().copyWith({.terminalOutput = std::move(lines)}));
    _persistState();
}

// A fresh state keeps only these five fields, so the log, the public URL and every other field go
// back to their defaults.
void ProcessCubit::clearTerminal()
{
    const ProcessState &current = state();
    publish(ProcessState{.isServerRunning = current.isServerRunning,
                         .isMining = current.isMining,
                         .isCloudflaredInstalled = current.isCloudflaredInstalled,
                         .miningStatus = current.miningStatus,
                         .currentBalance = current.currentBalance});
    _persistState();
}

// Not queued with Turns; it may run beside a start or stop, and self is checked after each wait
// because the holder can be destroyed while the tool runs.
QCoro::Task<void> ProcessCubit::checkCloudflared()
{
    QPointer<ProcessCubit> self(this);
    addToTerminal(QStringLiteral("Checking Cloudflared installation..."));
    try {
        // A tool that cannot be found counts as not installed, as it would through a shell.
        std::optional<ToolRun> run;
        try {
            // Every argument named: GCC 12 mishandles temporaries inside a co_await expression.
            const QString program = QStringLiteral("cloudflared");
            const QStringList arguments{QStringLiteral("--version")};
            // runTool kills the tool after its default 30 seconds and then raises a plain failure,
            // which the outer catch turns into "not installed" with a failure line.
            run = co_await runTool(program, arguments);
        } catch (const ToolStartError &) {
        }
        if (!self)
            co_return;
        // Installed only when the tool ran, did not crash and exited with 0; a start failure
        // leaves run empty.
        const bool installed = run && !run->crashed && run->exitCode == 0;
        publish(state().copyWith({.isCloudflaredInstalled = installed}));
        if (installed) {
            addToTerminal(QStringLiteral("✅ Cloudflared is installed: ") +
                          QStringDecoder(QStringDecoder::System).decode(run->standardOutput));
        } else {
            addToTerminal(QStringLiteral("❌ Cloudflared is not installed. Please install it first."));
            addToTerminal(QStringLiteral("📝 To install Cloudflared:\n") +
                          QStringLiteral("1. Windows: Download from ") + m_options.releasesUrl + u'\n' +
                          QStringLiteral("2. Mac: brew install cloudflare/cloudflare/cloudflared\n") +
                          QStringLiteral("3. Linux: curl -L ") + m_options.linuxDownloadUrl +
                          QStringLiteral(" -o cloudflared\n"));
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        publish(state().copyWith({.isCloudflaredInstalled = false}));
        _reportFailure(QStringLiteral("❌ Error checking Cloudflared: ") + errorText(e));
    }
    if (self)
        _persistState();
}

QCoro::Task<void> ProcessCubit::startServer(QString url)
{
    QPointer<ProcessCubit> self(this);
    // self is checked before Held is made, because the Turns lives inside the holder and would be
    // gone with it.
    co_await m_serverTurns.next();
    if (!self)
        co_return;
    Turns::Held turn(m_serverTurns);
    // The guard runs only after the turn is held, so a second start queued behind a first one sees
    // the first one's result.
    if (state().isServerRunning) {
        addToTerminal(QStringLiteral("⚠️ Server is already running"));
        co_return;
    }
    try {
        addToTerminal(QStringLiteral("🚀 Starting server..."));
        // The callbacks hold a QPointer, so output arriving after the holder is destroyed is
        // ignored.
        ProcessManager::TextCallback onOutput = [self](const QString &piece) {
            if (self)
                self->addToTerminal(QStringLiteral("📤 Server: ") + piece);
        };
        ProcessManager::TextCallback onError = [self](const QString &text) {
            if (self)
                self->addToTerminal(QStringLiteral("⚠️ Server Error: ") + text);
        };
        ProcessManager::ExitCallback onExit = [self] {
            if (!self)
                return;
            self->publish(self->state().copyWith({.isServerRunning = false}));
            self->addToTerminal(QStringLiteral("🔄 Server process ended"));
        };
        // If the start fails, the exception reaches the catch below and the running flag is
        // published as false.
        auto manager = co_await createServerProcess(url, onOutput, onError, onExit);
        // Closed meanwhile: dropping the manager kills its child, as closing has already passed.
        if (!self || isClosed())
            co_return;
        m_serverManager = std::move(manager);
        publish(state().copyWith({.isServerRunning = true}));
        addToTerminal(QStringLiteral("✅ Server started successfully"));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        publish(state().copyWith({.isServerRunning = false}));
        _reportFailure(QStringLiteral("❌ Error starting server: ") + errorText(e));
    }
}

QCoro::Task<std::unique_ptr<ProcessManager>> ProcessCubit::createServerProcess(
    QString url, ProcessManager::TextCallback onOutput, ProcessManager::TextCallback onError,
    ProcessManager::ExitCallback onExit)
{
    // The shared process options are copied, so the working directory and the upstream variable
    // apply to this child alone.
    ProcessManager::Options processes = m_options.processes;
    processes.workingDirectory = m_options.serverFolder.isEmpty() ? defaultServerFolder() : m_options.serverFolder;
    // The variable is set only when an upstream function is given and returns non-empty text; it
    // is asked at each start.
    if (const QString upstream = m_options.upstream ? m_options.upstream() : QString(); !upstream.isEmpty())
        processes.environment.insert(QStringLiteral("ORVAN_UPSTREAM_URL"), upstream);
    auto manager = std::make_unique<ProcessManager>(std::move(onOutput), std::move(onError), std::move(onExit),
                                                    processes);
    const QString program = _pythonProgram();
    // The script path is relative, so the working directory chosen above decides which app.py
    // runs.
    const QStringList arguments{QStringLiteral("./server/app.py"), QStringLiteral("--url"), url};
    co_await manager->start(program, arguments);
    co_return manager;
}

QCoro::Task<void> ProcessCubit::stopServer()
{
    QPointer<ProcessCubit> self(this);
    co_await m_serverTurns.next();
    if (!self)
        co_return;
    Turns::Held turn(m_serverTurns);
    // Both the flag and a live manager are needed; a running flag without a manager reports "not
    // running" and leaves the flag as it is.
    if (!state().isServerRunning || !m_serverManager) {
        addToTerminal(QStringLiteral("⚠️ Server is not running"));
        co_return;
    }
    try {
        addToTerminal(QStringLiteral("🛑 Stopping server..."));
        // If stopping raises, the manager is kept and the flag stays set, so a later stop can try
        // again.
        co_await m_serverManager->stop();
        if (!self || isClosed())
            co_return;
        m_serverManager.reset();
        publish(state().copyWith({.isServerRunning = false}));
        addToTerminal(QStringLiteral("✅ Server stopped successfully"));
    } catch (const std::exception &e) {
        if (self)
            _reportFailure(QStringLiteral("⚠️ Error stopping server: ") + errorText(e));
    }
}

QCoro::Task<void> ProcessCubit::startMining()
{
    QPointer<ProcessCubit> self(this);
    co_await m_tunnelTurns.next();
    if (!self)
        co_return;
    Turns::Held turn(m_tunnelTurns);
    // The installed flag comes from checkCloudflared or from the loaded state file.
    if (!state().isCloudflaredInstalled) {
        addToTerminal(QStringLiteral("⚠️ Please install Cloudflared first"));
        co_return;
    }
    if (state().isMining) {
        addToTerminal(QStringLiteral("⚠️ Mining is already in progress"));
        co_return;
    }
    try {
        addToTerminal(QStringLiteral("🚀 Starting Cloudflared tunnel..."));
        ProcessManager::TextCallback onOutput = [self](const QString &piece) {
            if (!self)
                return;
            self->handleCloudflareUrl(piece);
            self->addToTerminal(QStringLiteral("📤 Cloudflared: ") + piece);
        };
        ProcessManager::TextCallback onError = [self](const QString &text) {
            if (!self)
                return;
            // The tunnel announces its public URL on standard error.
            self->handleCloudflareUrl(text);
            // Any error text naming the Windows executable is replaced by a PATH hint instead of
            // being shown.
            if (text.contains(QLatin1String("cloudflared.exe")))
                self->addToTerminal(QStringLiteral("⚠️ Cloudflared Error: Please ensure Cloudflared is in your system PATH"));
            else
                self->addToTerminal(QStringLiteral("⚠️ Cloudflared Error: ") + text);
        };
        ProcessManager::ExitCallback onExit = [self] {
            if (!self)
                return;
            self->publish(self->state().copyWith({.isMining = false}));
            self->addToTerminal(QStringLiteral("🔄 Cloudflared process ended"));
        };
        auto manager = co_await createTunnelProcess(onOutput, onError, onExit);
        if (!self || isClosed())
            co_return;
        m_tunnelManager = std::move(manager);
        publish(state().copyWith({.isMining = true, .miningStatus = kMiningInProgress}));
        addToTerminal(QStringLiteral("✅ Mining started successfully"));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        publish(state().copyWith({.isMining = false}));
        _reportFailure(QStringLiteral("❌ Error starting mining: ") + errorText(e));
    }
}

QCoro::Task<std::unique_ptr<ProcessManager>> ProcessCubit::createTunnelProcess(
    ProcessManager::TextCallback onOutput, ProcessManager::TextCallback onError, ProcessManager::ExitCallback onExit)
{
    auto manager = std::make_unique<ProcessManager>(std::move(onOutput), std::move(onError), std::move(onExit),
                                                    m_options.processes);
    const QString program = QStringLiteral("cloudflared");
    const QStringList arguments{QStringLiteral("tunnel"), QStringLiteral("--url"),
                                QStringLiteral("http://localhost:5000")};
    co_await manager->start(program, arguments);
    co_return manager;
}

QCoro::Task<void> ProcessCubit::stopMining()
{
    QPointer<ProcessCubit> self(this);
    co_await m_tunnelTurns.next();
    if (!self)
        co_return;
    Turns::Held turn(m_tunnelTurns);
    // Unlike stopServer, this proceeds without a manager, so a mining flag loaded from the file
    // can still be cleared.
    if (!state().isMining) {
        addToTerminal(QStringLiteral("⚠️ Mining is not running"));
        co_return;
    }
    try {
        addToTerminal(QStringLiteral("🛑 Stopping mining..."));
        if (m_tunnelManager) {
            co_await m_tunnelManager->stop();
            if (!self)
                co_return;
            m_tunnelManager.reset();
        }
        // The flags are changed on a copy; reset() empties the public URL, so a later tunnel's
        // first URL counts as new.
        ProcessState next = state();
        next.isMining = false;
        next.miningStatus = kMiningStopped;
        next.cloudflaredUrl.reset();
        publish(std::move(next));
        addToTerminal(QStringLiteral("✅ Mining stopped successfully"));
    } catch (const std::exception &e) {
        if (self)
            _reportFailure(QStringLiteral("⚠️ Error stopping mining: ") + errorText(e));
    }
}

// The first candidate that differs from the current URL is published and the rest ignored; with
// current A and text "A … B … C", only B is published.
void ProcessCubit::handleCloudflareUrl(const QString &text)
{
    try {
        for (const QString &candidate : tunnelUrlsIn(m_urlPattern, text)) {
            if (state().cloudflaredUrl == candidate)
                continue;
            _publishUrl(candidate);
            return;
        }
    } catch (const std::exception &e) {
        _reportFailure(QStringLiteral("⚠️ Error processing Cloudflare URL: ") + errorText(e));
    }
}

// Only the last URL in the joined log counts; when that equals the current URL, or none is found,
// nothing is published.
void ProcessCubit::handleTerminalCopy(const QString &joinedLines)
{
    if (!state().isMining)
        return;
    const QStringList urls = tunnelUrlsIn(m_urlPattern, joinedLines);
    const QString newest = urls.isEmpty() ? QString() : urls.last();
    if (!newest.isEmpty() && state().cloudflaredUrl != newest)
        _publishUrl(newest);
}

// The failure is sent to the diagnostic log and, through addToTerminal, to the terminal, which
// also schedules a write.
void ProcessCubit::_reportFailure(const QString &line)
{
    diag(line);
    addToTerminal(line);
}

// The URL is published before its announcement line, so the line's write already stores the new
// URL.
void ProcessCubit::_publishUrl(const QString &candidate)
{
    publish(state().copyWith({.cloudflaredUrl = candidate}));
    addToTerminal(QStringLiteral("📋 New Cloudflare URL detected: ") + candidate);
}

// The timer has no parent; the unique_ptr owns it, and close() resets it to stop the ticks.
void ProcessCubit::_startBalanceUpdates()
{
    m_balanceTimer = std::make_unique<QTimer>();
    m_balanceTimer->setInterval(m_options.balancePeriod);
    connect(m_balanceTimer.get(), &QTimer::timeout, this, [this] {
        if (!state().isMining)
            return;
        // Each tick while mining adds kBalanceStep; with the 60-second default, an hour of mining
        // adds 60 × 0.01 = 0.60.
        publish(state().copyWith({.currentBalance = state().currentBalance + kBalanceStep}));
        _persistState();
    });
    m_balanceTimer->start();
}

void ProcessCubit::close()
{
    if (isClosed())
        return;
    m_balanceTimer.reset();
    // The file keeps the state as it was last shown; the stop lines below are not stored.
    if (m_persistPending) {
        m_persistTimer.stop();
        _writeStateFile();
    }
    // Stopped here and now, not by the stop operations: closing comes as the application leaves,
    // and a coroutine left waiting for an event loop that has ended would never finish. Both
    // children are signalled before either is waited for, and share one grace period.
    if (state().isServerRunning && m_serverManager)
        addToTerminal(QStringLiteral("🛑 Stopping server..."));
    if (state().isMining)
        addToTerminal(QStringLiteral("🛑 Stopping mining..."));
    // The deadline starts before the children are signalled, so the whole grace period covers both
    // children, not each one in turn.
    const QDeadlineTimer deadline(m_options.processes.stopGrace);
    for (ProcessManager *manager : {m_serverManager.get(), m_tunnelManager.get()})
        if (manager)
            manager->leave();
    // After this, anything published is dropped, including output the children give while they are
    // ended below.
    Cubit::close();
    m_persistTimer.stop();
    m_persistPending = false;
    // endBy returns only once its child has ended or the shared deadline has passed.
    for (ProcessManager *manager : {m_serverManager.get(), m_tunnelManager.get()})
        if (manager)
            manager->endBy(deadline);
}

QString ProcessCubit::defaultServerFolder()
{
    // Checked against the current working directory, as the relative script path will be.
    const QString script = QStringLiteral("server/app.py");
    if (QFileInfo::exists(script))
        return QString();
    // Installed, the launcher's working directory is the home folder; the script is installed data.
    const QString installed =
        QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(ORVAN_DATA_FROM_BIN)));
    if (QFileInfo::exists(installed + u'/' + script))
        return installed;
    // Neither place holds the script: empty keeps the working directory, and the start reports the
    // failure.
    return QString();
}

QString ProcessCubit::_pythonProgram() const
{
    const QString python = QStringLiteral("python");
    const QString python3 = QStringLiteral("python3");
    // python3 is chosen only when "python" is absent and "python3" is found; if neither is found,
    // "python" is returned and the start failure is reported.
    if (QStandardPaths::findExecutable(python).isEmpty() && !QStandardPaths::findExecutable(python3).isEmpty())
        return python3;
    return python;
}

QString ProcessCubit::_stateFilePath() const
{
    if (!m_options.stateFilePath.isEmpty())
        return m_options.stateFilePath;
    const QString documents = documentsDirectory();
    // The exception is caught by the readers and writers of the file and becomes a failure line.
    if (documents.isEmpty())
        throw std::runtime_error("The documents directory is unavailable");
    return documents + QStringLiteral("/mining_state.json");
}

void ProcessCubit::_persistState()
{
    if (isClosed())
        return;
    m_persistPending = true;
    // A write is already scheduled and reads the state when it fires, so this change is included
    // in it.
    if (m_persistTimer.isActive())
        return;
    // At most one write is under way, and writes keep their distance under a flood of lines.
    qint64 wait = 0;
    // Example: interval 250 ms, last write 100 ms ago → wait 150 ms; before any write the elapsed
    // timer is invalid, so the wait is 0 and the write happens on the next event-loop pass.
    if (m_sinceLastWrite.isValid())
        wait = std::max<qint64>(0, m_options.persistInterval.count() - m_sinceLastWrite.elapsed());
    m_persistTimer.start(int(wait));
}

void ProcessCubit::_writeStateFile()
{
    if (!m_persistPending)
        return;
    m_persistPending = false;
    // The spacing clock restarts before the attempt, so failed writes are spaced like successful
    // ones.
    m_sinceLastWrite.start();
    // The quiet flag is consumed here: only the one write right after a failure line stays silent,
    // and the one after it reports again.
    const bool quiet = std::exchange(m_failureLineAdded, false);
    try {
        const QString path = _stateFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Written aside and renamed over the old file, so the file is always one whole document.
        QSaveFile file(path);
        // QSaveFile writes to a temporary file; the target is replaced only by commit(), so any
        // failure before it leaves the old file as it was.
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
        const QByteArray json = state().toStoredJson();
        if (file.write(json) != json.size() || !file.commit())
            throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
    } catch (const std::exception &e) {
        // The write that this line causes stays quiet, so a broken disk cannot feed itself.
        if (quiet)
            return;
        m_failureLineAdded = true;
        _reportFailure(QStringLiteral("Error persisting state: ") + errorText(e));
    }
}

void ProcessCubit::_loadPersistedState()
{
    try {
        const QString path = _stateFilePath();
        // A missing file is not an error; the default state stays.
        if (!QFileInfo::exists(path))
            return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
        // The stored state replaces the whole initial state before the balance timer or any write
        // has started.
        publish(ProcessState::fromStoredJson(file.readAll()));
    } catch (const std::exception &e) {
        // The failure line schedules a write of its own, which replaces the unreadable file with
        // the current state.
        _reportFailure(QStringLiteral("Error loading persisted state: ") + errorText(e));
    }
}

/*
 * Runs one child program at a time and turns its output into text callbacks. start() first awaits
 * the port clean-up, then builds a fresh QProcess and new decoders, and wires the process's
 * signals to the two readers and _finished. Delivery stays off until the child is known to run, so
 * bytes stay in QProcess's buffers and an early end is only recorded in m_exitPending. After
 * start() returns, a queued drain reads both streams and replays a pending exit, so onExit always
 * comes after the last output. stop() ends the child asynchronously, while leave() and endBy() end
 * it without the event loop.
 */
#include "mining/ProcessManager.h"

#include "platform/AppError.h"
#include "platform/Async.h"

#include <QPointer>
#include <QProcess>
#include <QStringDecoder>

#include <algorithm>

// Strict UTF-8 across reads: an incomplete sequence at the end of a read is carried over to the
// next one; malformed bytes set the error flag.
class StrictUtf8Decoder : public QStringDecoder {
public:
    // A byte-order mark is text like any other here.
    StrictUtf8Decoder() : QStringDecoder(QStringDecoder::Utf8, Flag::ConvertInitialBom) {}
    // A nonzero count means the bytes of a split character are held back; for example, the first
    // two bytes of a three-byte character at the end of one read.
    bool hasIncompleteSequence() const { return state.remainingChars != 0; }
};

ProcessManager::ProcessManager(TextCallback onOutput, TextCallback onError, ExitCallback onExit)
    : ProcessManager(std::move(onOutput), std::move(onError), std::move(onExit), Options{})
{
}

// An empty exit callback is replaced by a no-op, so _finished can call m_onExit without a check.
ProcessManager::ProcessManager(TextCallback onOutput, TextCallback onError, ExitCallback onExit,
                               Options options)
    : m_onOutput(std::move(onOutput)),
      m_onError(std::move(onError)),
      m_onExit(onExit ? std::move(onExit) : [] {}),
      m_options(options)
{
}

ProcessManager::~ProcessManager()
{
    if (!m_process)
        return;
    // Disconnecting first keeps a finished signal raised during the kill and wait from reaching
    // _finished on an object being destroyed.
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
    // It may be the sender of the signal whose handler is destroying us.
    m_process.release()->deleteLater();
}

QCoro::Task<void> ProcessManager::start(QString executable, QStringList arguments)
{
    // Each co_await can resume after the manager was deleted, so the pointer is checked after
    // every wait.
    QPointer<ProcessManager> self(this);
    // Made outside the co_await expression: GCC 12 mishandles temporaries in it.
    QCoro::Task<void> clearing = _terminateProcessesOnPort(m_options.portMethod, m_onOutput, m_onError);
    // Clean-up failures are reported through onError inside and never raised, so the start goes
    // ahead either way.
    co_await clearing;
    if (!self)
        throw AppError(QStringLiteral("The process manager has gone"));

    try {
        if (m_running)
            throw std::logic_error("A child is already running");
        // The old process is disconnected so its remaining signals cannot reach handlers that now
        // read the new process and decoders.
        if (m_process) {
            m_process->disconnect(this);
            m_process.release()->deleteLater();
        }
        m_process = std::make_unique<QProcess>();
        QProcess *process = m_process.get();
        // The child's standard input is the null device, so a child that reads it gets end of file
        // at once.
        process->setStandardInputFile(QProcess::nullDevice());
        if (!m_options.workingDirectory.isEmpty())
            process->setWorkingDirectory(m_options.workingDirectory);
        // Overrides are laid over the system environment; with an empty hash the child keeps
        // QProcess's default inherited environment.
        if (!m_options.environment.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            for (auto it = m_options.environment.cbegin(); it != m_options.environment.cend(); ++it)
                environment.insert(it.key(), it.value());
            process->setProcessEnvironment(environment);
        }
        // New decoders keep a partial sequence left by a previous child from being joined to the
        // new child's output.
        m_stdoutDecoder = std::make_unique<StrictUtf8Decoder>();
        m_stderrDecoder = std::make_unique<StrictUtf8Decoder>();
        m_delivering = false;
        m_exitPending = false;
        connect(process, &QProcess::readyReadStandardOutput, this, &ProcessManager::_readStandardOutput);
        connect(process, &QProcess::readyReadStandardError, this, &ProcessManager::_readStandardError);
        connect(process, &QProcess::finished, this, &ProcessManager::_finished);
        // Only read errors are reported here; a failure to start reaches the caller through
        // startChild's result below.
        connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::ReadError)
                m_onError(QStringLiteral("Process error: ") + m_process->errorString());
        });

        QPointer<QProcess> guard(process);
        const bool started = co_await startChild(*process, executable, arguments);
        if (!self || !guard)
            throw AppError(QStringLiteral("The process manager has gone"));
        if (!started)
            throw std::runtime_error(process->errorString().toStdString());
        // Set only on success, so a failed start leaves the manager idle.
        m_running = true;
    } catch (const std::exception &e) {
        if (self)
            m_onError(QStringLiteral("Failed to start process: ") + errorText(e));
        throw;
    }

    // Output that arrived before this point was kept in the pipe buffers; hand it over once the
    // caller has taken in the start.
    m_delivering = true;
    // Stdout is drained first, then stderr, then a recorded exit, and each step is guarded because
    // any callback may destroy the manager.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QPointer<ProcessManager> self(this);
            _readStandardOutput();
            if (self)
                _readStandardError();
            if (self && m_exitPending)
                _finished();
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> ProcessManager::stop()
{
    // While idle, nothing runs and the port is not cleared.
    if (!m_running || !m_process)
        co_return;
    QPointer<ProcessManager> self(this);
    QPointer<QProcess> process(m_process.get());
    try {
        process->terminate();
        // Our own handling of the end (onExit) runs before this wait returns.
        const bool ended = co_await finishedWithin(*process, m_options.stopGrace);
        if (!self)
            co_return;
        // If the process object is gone, there is nothing left to kill.
        if (!ended && process) {
            process->kill();
            co_await finishedWithin(*process, m_options.stopGrace);
            if (!self)
                co_return;
        }
        // This clean-up also ends whatever the child left holding the port.
        startDetached(_terminateProcessesOnPort(m_options.portMethod, m_onOutput, m_onError));
    } catch (const std::exception &e) {
        if (self)
            m_onError(QStringLiteral("Error stopping process: ") + errorText(e));
    }
    // Cleared even when stopping raised, provided the manager still exists.
    if (self)
        m_running = false;
}

// Does not wait and does not clear m_running; endBy() completes the shutdown.
void ProcessManager::leave()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->disconnect(this);
    m_delivering = false;
    m_process->terminate();
}

void ProcessManager::endBy(QDeadlineTimer deadline)
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->disconnect(this);
    m_delivering = false;
    // An expired deadline gives a wait of 0 ms, so the child is killed at once, and up to one more
    // second is spent waiting for it.
    if (!m_process->waitForFinished(int(std::max<qint64>(0, deadline.remainingTime())))) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
    m_running = false;
}

QCoro::Task<void> ProcessManager::_terminateProcessesOnPort(PortCleaner::Method method, TextCallback onOutput,
                                                            TextCallback onError)
{
    // Runs on its own after a stop, so it holds copies of the callbacks, never the manager.
    const QString port = QString::number(PortCleaner::kPort);
    // Named, and capturing by value: GCC 12 mishandles temporaries inside a co_await expression.
    const std::function<void(const QString &)> report = [onOutput, port](const QString &pid) {
        // Each reported PID becomes one line through onOutput.
        onOutput(QStringLiteral("🛑 Terminated process with PID: ") + pid + QStringLiteral(" on port ") + port);
    };
    try {
        co_await PortCleaner::endProcessesOnPort(method, report);
    } catch (const std::exception &e) {
        onError(QStringLiteral("⚠️ Failed to terminate processes on port ") + port + QStringLiteral(": ") +
                errorText(e));
    }
}

// While delivery is off, the bytes are left in QProcess's buffer, and the queued drain in start()
// reads them later.
void ProcessManager::_readStandardOutput()
{
    if (!m_delivering || !m_process)
        return;
    const QByteArray bytes = m_process->readAllStandardOutput();
    if (!bytes.isEmpty())
        _deliver(*m_stdoutDecoder, bytes, m_onOutput, QStringLiteral("standard output"));
}

void ProcessManager::_readStandardError()
{
    if (!m_delivering || !m_process)
        return;
    const QByteArray bytes = m_process->readAllStandardError();
    if (!bytes.isEmpty())
        _deliver(*m_stderrDecoder, bytes, m_onError, QStringLiteral("standard error"));
}

void ProcessManager::_deliver(StrictUtf8Decoder &decoder, const QByteArray &bytes, const TextCallback &to,
                              const QString &streamName)
{
    // The decoder keeps a split character across reads: a piece ending in the first byte of a
    // two-byte character yields text without it, and the next piece completes it.
    const QString text = decoder.decode(bytes);
    // The whole piece is dropped, including any valid text decoded before the bad bytes. The error
    // always goes to onError, whichever stream it came from.
    if (decoder.hasError()) {
        // The piece is dropped; reading goes on with the next one.
        decoder.resetState();
        m_onError(QStringLiteral("Process error: Invalid UTF-8 data in ") + streamName);
        return;
    }
    if (!text.isEmpty())
        to(text);
}

void ProcessManager::_finished()
{
    // An end that arrives before start() has finished is only recorded; the queued drain calls
    // this again once delivery is on.
    if (!m_delivering) {
        m_exitPending = true;
        return;
    }
    m_exitPending = false;
    QPointer<ProcessManager> self(this);
    // Remaining output is read before the exit is reported, so onExit is the last callback.
    _readStandardOutput();
    if (self)
        _readStandardError();
    if (self && m_stdoutDecoder->hasIncompleteSequence()) {
        m_stdoutDecoder->resetState();
        m_onError(QStringLiteral("Process error: Incomplete UTF-8 sequence at the end of standard output"));
    }
    if (self && m_stderrDecoder->hasIncompleteSequence()) {
        m_stderrDecoder->resetState();
        m_onError(QStringLiteral("Process error: Incomplete UTF-8 sequence at the end of standard error"));
    }
    if (!self)
        return;
    // onExit may destroy the manager, so m_running is cleared only if it still exists.
    m_onExit();
    if (self)
        m_running = false;
}

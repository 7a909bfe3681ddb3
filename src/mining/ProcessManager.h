#pragma once

#include "mining/PortCleaner.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class QProcess;
class StrictUtf8Decoder;

// Runs one long-lived child program for the mining controller: hands every piece of its standard
// output and standard error to callbacks as text, reports the end of its output, stops it with a
// grace period, and clears local TCP port 5000 around every start and stop.
class ProcessManager : public QObject {
public:
    using TextCallback = std::function<void(const QString &)>;
    using ExitCallback = std::function<void()>;

    struct Options {
        // How long a stopped child may take to end before it is killed.
        std::chrono::milliseconds stopGrace{std::chrono::seconds(5)};
        PortCleaner::Method portMethod = PortCleaner::defaultMethod();
        // The child's working directory; empty: the wallet's own.
        QString workingDirectory;
        // Set for the child on top of the wallet's own environment.
        QHash<QString, QString> environment;
    };

    // onOutput: standard-output pieces and the clean-up's lines; onError: standard-error pieces
    // and every failure text; onExit: the child's output has ended. Nothing is started.
    ProcessManager(TextCallback onOutput, TextCallback onError, ExitCallback onExit);
    ProcessManager(TextCallback onOutput, TextCallback onError, ExitCallback onExit, Options options);
    // A child still running is killed.
    ~ProcessManager() override;

    // Clears the port, then starts `executable` (looked up on PATH) directly with `arguments`, each
    // reaching the program unchanged as one argument. Completes once the child runs; its output is
    // delivered from then on. A start failure is reported through onError, then raised.
    QCoro::Task<void> start(QString executable, QStringList arguments);
    // Terminates the child, kills it after the grace period, then clears the port without waiting
    // for that. Never raises; does nothing while idle.
    QCoro::Task<void> stop();

    // For leaving without the event loop, two steps so that several children are signalled
    // before any is waited for: leave() asks the child to end and silences the callbacks;
    // endBy() waits for it until `deadline`, kills it then and waits for that. Both do nothing
    // while no child runs. The port is not cleared.
    void leave();
    void endBy(QDeadlineTimer deadline);

    // Whether a child was started and has been neither reported ended nor stopped.
    bool isRunning() const { return m_running; }

private:
    static QCoro::Task<void> _terminateProcessesOnPort(PortCleaner::Method method, TextCallback onOutput,
                                                       TextCallback onError);
    void _readStandardOutput();
    void _readStandardError();
    void _finished();
    void _deliver(StrictUtf8Decoder &decoder, const QByteArray &bytes, const TextCallback &to,
                  const QString &streamName);

    TextCallback m_onOutput;
    TextCallback m_onError;
    ExitCallback m_onExit;
    Options m_options;

    std::unique_ptr<QProcess> m_process;
    bool m_running = false;
    // Output is held back until start() has completed, so that the caller has taken in the start
    // before it hears of the child's output or end.
    bool m_delivering = false;
    bool m_exitPending = false;
    std::unique_ptr<StrictUtf8Decoder> m_stdoutDecoder;
    std::unique_ptr<StrictUtf8Decoder> m_stderrDecoder;
};

#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <stdexcept>

// One run of an outside tool, started directly with its argument list (no shell), to its end.
struct ToolRun {
    int exitCode = -1;
    bool crashed = false;
    QByteArray standardOutput;
};

// The tool could not be started at all (not found, not executable). Its text is the platform's.
class ToolStartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class QProcess;

// Starts `process` with `program` (looked up on PATH) and `arguments`, directly, no shell; true once
// it runs, false when it could not be started (see QProcess::errorString()).
QCoro::Task<bool> startChild(QProcess &process, const QString &program, const QStringList &arguments);

// Waits until `process` has finished, at most `limit`; true when it has. Handlers connected to
// QProcess::finished before the wait have run by the time it returns.
QCoro::Task<bool> finishedWithin(QProcess &process, std::chrono::milliseconds limit);

// Runs `program` (looked up on PATH) with `arguments`; standard input is empty, standard error is
// dropped. Raises ToolStartError when it cannot start, and a plain failure when it has not ended
// within `limit` (it is killed then), so a hung tool never holds its caller for ever.
QCoro::Task<ToolRun> runTool(QString program, QStringList arguments,
                             std::chrono::milliseconds limit = std::chrono::seconds(30));

// Ends the processes that hold a local TCP port: the node server's port 5000 is cleared around
// every start and stop of a mining child.
namespace PortCleaner {

inline constexpr int kPort = 5000;

enum class Method {
    Netstat, // "netstat -ano" and "taskkill /PID id /F" (Windows)
    ProcFs,  // /proc/net/tcp, /proc/net/tcp6 and /proc/<pid>/fd, ended with SIGKILL (Linux)
};

// Netstat on Windows, ProcFs elsewhere.
Method defaultMethod();

// The process ids of the rows of a "netstat -ano" table whose local address ends with ":<port>",
// in table order; an id is taken as text and repeats as often as its rows do.
QStringList pidsFromNetstat(const QString &table, int port = kPort);

// The socket inodes of the rows of /proc/net/tcp or /proc/net/tcp6 whose local port is `port`,
// in table order. Rows without a socket (inode 0, e.g. TIME_WAIT) are left out.
QList<quint64> socketInodesFromProcNet(const QString &table, int port = kPort);

// Forcibly ends every process that holds local TCP port `port`, one after the other; `ended` is
// told each process id right after its ending was attempted (whether or not it succeeded). Raises
// when the connection table cannot be read or an ending cannot be started; the remaining rows are
// dropped then. The application never ends itself.
QCoro::Task<void> endProcessesOnPort(Method method, std::function<void(const QString &pid)> ended,
                                     int port = kPort);

} // namespace PortCleaner

#include "mining/PortCleaner.h"

#include <QCoreApplication>
#include <QDir>
#include <QMultiHash>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <memory>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {
// Resumes `waiting` from the event loop, not from inside the signal that ended the wait. Posted to
// the application, not to the process: a process deleted later (its owner gone) would take the
// posted resume with it and leave the waiting frame suspended for ever.
void resumeFromLoop(std::coroutine_handle<> waiting)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}

// Resumes once the process has left the Starting state, whether it runs now or failed to start.
class StartSettled {
public:
    explicit StartSettled(QProcess &process) : m_process(process) {}
    bool await_ready() const noexcept { return m_process.state() != QProcess::Starting; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_connection = QObject::connect(&m_process, &QProcess::stateChanged, &m_process,
                                        [this, waiting](QProcess::ProcessState state) {
                                            if (state == QProcess::Starting)
                                                return;
                                            QObject::disconnect(m_connection);
                                            resumeFromLoop(waiting);
                                        });
    }
    void await_resume() const noexcept {}

private:
    QProcess &m_process;
    QMetaObject::Connection m_connection;
};
// Resumes once the process has finished or the time limit has passed. The wait's state is
// shared because the coroutine machinery copies the awaiter.
class FinishedWithin {
public:
    FinishedWithin(QProcess &process, std::chrono::milliseconds limit)
        : m_process(process), m_limit(limit), m_wait(std::make_shared<Wait>())
    {
    }
    bool await_ready() const noexcept { return m_process.state() == QProcess::NotRunning; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        // Resumed from the event loop, never from inside the signal of the process or of the timer
        // (which lives in the awaiting frame).
        Wait *wait = m_wait.get();
        wait->finished = QObject::connect(&m_process, &QProcess::finished, &wait->timer, [wait, waiting] {
            wait->timer.stop();
            QObject::disconnect(wait->finished);
            resumeFromLoop(waiting);
        });
        wait->timer.setSingleShot(true);
        QObject::connect(&wait->timer, &QTimer::timeout, &wait->timer, [wait, waiting] {
            QObject::disconnect(wait->finished);
            resumeFromLoop(waiting);
        });
        wait->timer.start(m_limit);
    }
    void await_resume() const noexcept {}

private:
    struct Wait {
        QTimer timer;
        QMetaObject::Connection finished;
    };
    QProcess &m_process;
    std::chrono::milliseconds m_limit;
    std::shared_ptr<Wait> m_wait;
};
} // namespace

QCoro::Task<bool> finishedWithin(QProcess &process, std::chrono::milliseconds limit)
{
    // The process may be deleted during the wait (its owner gone); a deleted process has ended.
    const QPointer<QProcess> alive(&process);
    FinishedWithin finished(process, limit);
    co_await finished;
    co_return !alive || alive->state() == QProcess::NotRunning;
}

QCoro::Task<bool> startChild(QProcess &process, const QString &program, const QStringList &arguments)
{
    const QPointer<QProcess> alive(&process);
    process.start(program, arguments, QIODevice::ReadOnly);
    StartSettled settled(process);
    co_await settled;
    co_return alive && alive->state() == QProcess::Running;
}

QCoro::Task<ToolRun> runTool(QString program, QStringList arguments, std::chrono::milliseconds limit)
{
    auto process = std::make_unique<QProcess>();
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    if (!co_await startChild(*process, program, arguments))
        throw ToolStartError(process->errorString().toStdString());
    if (!co_await finishedWithin(*process, limit)) {
        process->kill();
        process->waitForFinished(1000);
        throw std::runtime_error(QStringLiteral("%1 did not end within %2 s")
                                     .arg(program)
                                     .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count())
                                     .toStdString());
    }
    ToolRun run;
    run.crashed = process->exitStatus() == QProcess::CrashExit;
    run.exitCode = run.crashed ? -1 : process->exitCode();
    run.standardOutput = process->readAllStandardOutput();
    co_return run;
}

namespace PortCleaner {

Method defaultMethod()
{
#ifdef Q_OS_WIN
    return Method::Netstat;
#else
    return Method::ProcFs;
#endif
}

QStringList pidsFromNetstat(const QString &table, int port)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QString suffix = u':' + QString::number(port);
    QStringList pids;
    for (const QString &line : table.split(u'\n')) {
        const QStringList fields = line.trimmed().split(whitespace, Qt::SkipEmptyParts);
        if (fields.size() < 5 || !fields.at(1).endsWith(suffix))
            continue;
        pids.append(fields.at(4));
    }
    return pids;
}

QList<quint64> socketInodesFromProcNet(const QString &table, int port)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QList<quint64> inodes;
    for (const QString &line : table.split(u'\n')) {
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...
        const QStringList fields = line.trimmed().split(whitespace, Qt::SkipEmptyParts);
        if (fields.size() < 10)
            continue;
        const QString &local = fields.at(1);
        const qsizetype colon = local.lastIndexOf(u':');
        if (colon < 0)
            continue;
        bool portOk = false, inodeOk = false;
        const int localPort = local.mid(colon + 1).toInt(&portOk, 16);
        const quint64 inode = fields.at(9).toULongLong(&inodeOk);
        if (portOk && inodeOk && localPort == port && inode != 0)
            inodes.append(inode);
    }
    return inodes;
}

namespace {

QCoro::Task<void> endWithNetstat(std::function<void(const QString &)> ended, int port)
{
    // Every argument named: GCC 12 mishandles temporaries inside a co_await expression.
    const QString netstat = QStringLiteral("netstat");
    const QStringList netstatArguments{QStringLiteral("-ano")};
    const ToolRun table = co_await runTool(netstat, netstatArguments);
    const QString text = QStringDecoder(QStringDecoder::System).decode(table.standardOutput);
    for (const QString &pid : pidsFromNetstat(text, port)) {
        // Its outcome does not matter: a process that has already gone is just as well.
        const QString taskkill = QStringLiteral("taskkill");
        const QStringList taskkillArguments{QStringLiteral("/PID"), pid, QStringLiteral("/F")};
        co_await runTool(taskkill, taskkillArguments);
        ended(pid);
    }
}

QString readProcFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    return QString::fromLatin1(file.readAll());
}

// The socket inodes among the open descriptors of one process.
QList<quint64> socketsOf(const QString &pid)
{
    QList<quint64> sockets;
#ifdef Q_OS_UNIX
    const QByteArray dirPath = QStringLiteral("/proc/%1/fd").arg(pid).toLocal8Bit();
    DIR *dir = ::opendir(dirPath.constData());
    if (!dir)
        return sockets;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const QByteArray linkPath = dirPath + '/' + entry->d_name;
        char target[64];
        const ssize_t length = ::readlink(linkPath.constData(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        const QByteArray link(target, int(length));
        if (link.startsWith("socket:[") && link.endsWith(']'))
            sockets.append(link.mid(8, link.size() - 9).toULongLong());
    }
    ::closedir(dir);
#else
    Q_UNUSED(pid);
#endif
    return sockets;
}

// The ids of the processes that hold one of the sockets, in the order of the inodes; a process
// that holds several of them appears once per socket, as it would in the connection table.
QStringList holdersOf(const QList<quint64> &inodes)
{
    if (inodes.isEmpty())
        return {};
    const QString self = QString::number(QCoreApplication::applicationPid());
    QMultiHash<quint64, QString> holders;
    QDir proc(QStringLiteral("/proc"));
    const QStringList pids = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &pid : pids) {
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        // Processes of other users hide their descriptors; they cannot be ended from here anyway.
        for (const quint64 inode : socketsOf(pid))
            if (inodes.contains(inode) && !holders.contains(inode, pid))
                holders.insert(inode, pid);
    }
    QStringList ordered;
    for (const quint64 inode : inodes) {
        QStringList ofInode = holders.values(inode);
        std::sort(ofInode.begin(), ofInode.end(), [](const QString &a, const QString &b) {
            return a.toLongLong() < b.toLongLong();
        });
        ordered += ofInode;
    }
    return ordered;
}

QCoro::Task<void> endWithProcFs(std::function<void(const QString &)> ended, int port)
{
    QList<quint64> inodes = socketInodesFromProcNet(readProcFile(QStringLiteral("/proc/net/tcp")), port);
    // A system without IPv6 has no tcp6 table; that is no failure.
    if (QFile::exists(QStringLiteral("/proc/net/tcp6")))
        inodes += socketInodesFromProcNet(readProcFile(QStringLiteral("/proc/net/tcp6")), port);
    for (const QString &pid : holdersOf(inodes)) {
#ifdef Q_OS_UNIX
        ::kill(pid_t(pid.toLongLong()), SIGKILL);
#endif
        ended(pid);
    }
    co_return;
}

} // namespace

QCoro::Task<void> endProcessesOnPort(Method method, std::function<void(const QString &)> ended, int port)
{
    // The task is made outside the co_await expression (GCC 12 mishandles temporaries in it).
    QCoro::Task<void> ending =
        method == Method::Netstat ? endWithNetstat(std::move(ended), port) : endWithProcFs(std::move(ended), port);
    co_await ending;
}

} // namespace PortCleaner

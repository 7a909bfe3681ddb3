#pragma once

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>

#include <signal.h>

// Sets environment variables for the life of one test; the children it starts inherit them.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;
    ~ScopedEnv()
    {
        for (const auto &[name, old] : m_old) {
            if (old.isNull())
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), old);
        }
    }

    void set(const QByteArray &name, const QByteArray &value)
    {
        if (m_old.find(name) == m_old.end())
            m_old.emplace(name, qEnvironmentVariableIsSet(name.constData()) ? qgetenv(name.constData()) : QByteArray());
        qputenv(name.constData(), value);
    }

private:
    std::map<QByteArray, QByteArray> m_old;
};

// A PATH of its own for one test: copies of the stand-ins from tests/mining that it asks for, and a
// few basic tools, nothing else. So "python", "cloudflared", "netstat" and "taskkill" are ours, and a
// program left out is one that cannot be found.
class StandinBin {
public:
    explicit StandinBin(const QStringList &standins,
                        const QStringList &tools = {QStringLiteral("sh"), QStringLiteral("sleep"),
                                                    QStringLiteral("cat")})
    {
        for (const QString &tool : tools) {
            const QString found = QStandardPaths::findExecutable(tool);
            if (found.isEmpty() || !QFile::link(found, m_dir.filePath(tool)))
                qFatal("cannot provide %s", qPrintable(tool));
        }
        for (const QString &standin : standins)
            add(standin);
        m_env.set("PATH", QFile::encodeName(m_dir.path()));
    }

    // Adds the stand-in `source` (a file of tests/mining) under the name `as`.
    void add(const QString &source, const QString &as = {})
    {
        const QString target = m_dir.filePath(as.isEmpty() ? source : as);
        QFile::remove(target);
        if (!QFile::copy(QStringLiteral(ORVAN_MINING_STANDINS "/") + source, target))
            qFatal("cannot copy the stand-in %s", qPrintable(source));
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void remove(const QString &name) { QFile::remove(m_dir.filePath(name)); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    ScopedEnv m_env;
};

// The ids a stand-in wrote to its pid file, one a line.
inline QList<qint64> pidsIn(const QString &file)
{
    QFile f(file);
    QList<qint64> pids;
    if (!f.open(QIODevice::ReadOnly))
        return pids;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            pids.append(line.trimmed().toLongLong());
    return pids;
}

// Whether a process of that id still exists (a zombie counts until its parent reaps it).
inline bool processExists(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}

inline QString readText(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

inline void writeText(const QString &file, const QByteArray &content)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(file));
}

#pragma once

// Runs the real orvan-devnet for end-to-end tests: free loopback ports, its own data folder,
// stopped with SIGTERM when the object goes away. Link the CMake target
// orvan_devnet_testsupport to get this header and ORVAN_DEVNET_BIN.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace orvan::testing {

class DevnetProcess {
public:
    struct Options {
        QString binary;              // empty: defaultBinary()
        QString dataDir;             // empty: a temporary folder kept for this object's life
        QStringList extraArguments;  // e.g. {"--airdrop", "0"}
        int readyTimeoutMs = 60000;  // a bound for a failing start, not a measure
    };

    DevnetProcess() : DevnetProcess(Options{}) {}
    explicit DevnetProcess(Options options) : m_options(std::move(options)) {}
    DevnetProcess(const DevnetProcess &) = delete;
    DevnetProcess &operator=(const DevnetProcess &) = delete;
    ~DevnetProcess() { stop(); }

    // ORVAN_DEVNET_BIN as compiled in, else the environment variable of that name.
    static QString defaultBinary()
    {
#ifdef ORVAN_DEVNET_BIN
        return QStringLiteral(ORVAN_DEVNET_BIN);
#else
        return qEnvironmentVariable("ORVAN_DEVNET_BIN");
#endif
    }

    // Starts it and waits for every ready line. Can be called again after stop(): the data
    // folder stays, the ports change.
    bool start()
    {
        stop();
        m_nodeUrls.clear();
        m_keyUrl.clear();
        m_phraseUrl.clear();
        m_error.clear();

        const QString binary = m_options.binary.isEmpty() ? defaultBinary() : m_options.binary;
        if (binary.isEmpty())
            return fail(QStringLiteral("no orvan-devnet binary: set ORVAN_DEVNET_BIN"));
        if (m_options.dataDir.isEmpty() && !m_tempDir) {
            m_tempDir = std::make_unique<QTemporaryDir>();
            if (!m_tempDir->isValid())
                return fail(QStringLiteral("cannot make a temporary data folder"));
        }

        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
        // A test that dies must not leave its devnet behind holding the test's output open.
        m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
        QStringList args{QStringLiteral("--node-ports"), QStringLiteral("0,0"),
                         QStringLiteral("--key-port"),   QStringLiteral("0"),
                         QStringLiteral("--phrase-port"), QStringLiteral("0"),
                         QStringLiteral("--data-dir"),   dataDir()};
        args += m_options.extraArguments;
        m_process->start(binary, args);
        if (!m_process->waitForStarted(m_options.readyTimeoutMs))
            return fail(QStringLiteral("cannot start %1: %2").arg(binary, m_process->errorString()));

        QDeadlineTimer deadline(m_options.readyTimeoutMs);
        while (m_phraseUrl.isEmpty()) {
            while (m_process->canReadLine()) {
                const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
                const QString url = line.section(QLatin1Char(' '), -1);
                if (line.startsWith(QLatin1String("node ready: ")))
                    m_nodeUrls << url;
                else if (line.startsWith(QLatin1String("key service ready: ")))
                    m_keyUrl = url;
                else if (line.startsWith(QLatin1String("phrase service ready: ")))
                    m_phraseUrl = url; // printed last
            }
            if (!m_phraseUrl.isEmpty())
                break;
            if (m_process->state() != QProcess::Running)
                return fail(QStringLiteral("orvan-devnet exited (code %1) before it was ready")
                                .arg(m_process->exitCode()));
            if (deadline.hasExpired())
                return fail(QStringLiteral("orvan-devnet printed no ready lines in time"));
            m_process->waitForReadyRead(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 1000)));
        }
        if (m_nodeUrls.size() != 2 || m_keyUrl.isEmpty())
            return fail(QStringLiteral("unexpected ready lines from orvan-devnet"));
        return true;
    }

    // SIGTERM, then SIGKILL if it hangs. True when it exited by itself with code 0.
    bool stop()
    {
        if (!m_process || m_process->state() == QProcess::NotRunning)
            return m_process && m_process->exitStatus() == QProcess::NormalExit
                && m_process->exitCode() == 0;
        m_process->terminate();
        if (!m_process->waitForFinished(30000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
            return false;
        }
        return m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
    }

    // SIGKILL at once, as a crash would end it.
    void killNow()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(30000);
        }
    }

    bool isRunning() const { return m_process && m_process->state() == QProcess::Running; }
    QString errorString() const { return m_error; }
    QStringList nodeUrls() const { return m_nodeUrls; }
    QString nodeUrl(int i = 0) const { return m_nodeUrls.value(i); }
    QString keyServiceUrl() const { return m_keyUrl; }
    QString phraseServiceUrl() const { return m_phraseUrl; }
    QString dataDir() const { return m_options.dataDir.isEmpty() ? m_tempDir->path() : m_options.dataDir; }

private:
    bool fail(const QString &message)
    {
        m_error = message;
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
        return false;
    }

    Options m_options;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    std::unique_ptr<QProcess> m_process;
    QStringList m_nodeUrls;
    QString m_keyUrl;
    QString m_phraseUrl;
    QString m_error;
};

} // namespace orvan::testing

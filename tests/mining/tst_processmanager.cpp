/*
 * Drives a ProcessManager through real `sh` children and checks what it reports, as recorded by
 * Reports' output, error and exit callbacks. Each test builds a fresh manager with
 * Reports::manager, starts a shell script, and uses QTRY_ macros to wait for the recorded
 * callbacks. It then stops the child, leaves it, or lets it exit. init empties the temporary
 * directory and puts netstat and taskkill programs on the path, with log files named through
 * environment variables, so a test can tell whether port clean-up ran by whether those logs exist.
 */
#include "mining/ProcessManager.h"
#include "support/RunTask.h"
#include "support/Standins.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
// What one manager reported, in order.
struct Reports {
    // Each output callback appends one entry, so the list shows how the manager cut the stream
    // into pieces, not just the text.
    QStringList outputs;
    QStringList errors;
    // Counts exit callbacks. Tests expect 1 after a stop or a normal exit, and 0 after leave or a
    // failed start.
    int exits = 0;

    // The callbacks capture this, so the Reports must outlive the manager. Every test declares
    // `seen` before the manager, so the manager is destroyed first. The Netstat port method is
    // what makes the manager read the connection table that portIsClearedAroundStartAndStop
    // writes.
    std::unique_ptr<ProcessManager> manager(std::chrono::milliseconds grace = 5s)
    {
        return std::make_unique<ProcessManager>(
            [this](const QString &text) { outputs.append(text); },
            [this](const QString &text) { errors.append(text); }, [this] { ++exits; },
            ProcessManager::Options{.stopGrace = grace, .portMethod = PortCleaner::Method::Netstat});
    }
};

QStringList shell(const QString &script, const QStringList &arguments = {})
{
    // With -c, the word after the script becomes $0, so the extra arguments start at $1:
    // shell("echo $1", {"x"}) gives {"-c", "echo $1", "sh", "x"}.
    return QStringList{QStringLiteral("-c"), script, QStringLiteral("sh")} + arguments;
}

QCoro::Task<void> noteEnd(QCoro::Task<void> task, bool &ended)
{
    // `ended` is set only once the awaited task has fully finished, so the caller's flag must
    // outlive the task.
    co_await task;
    ended = true;
}

// One such line is expected per ended row of the connection table, with %1 filled by that row's
// PID.
const QString kTerminated = QStringLiteral("🛑 Terminated process with PID: %1 on port 5000");
} // namespace

// Every test runs with its own PATH: stand-in "netstat" and "taskkill" that only note their runs.
// A child that writes its pid to `pidFile`, runs `onTerminate` on SIGTERM and says "ready".
QStringList trappingChild(const QString &onTerminate, const QString &pidFile)
{
    // The shell's own PID goes to $1 before the trap is set. An empty onTerminate gives `trap ''
    // TERM`, which ignores SIGTERM. "ready" is printed after the trap, so waiting for it ensures
    // the trap is in place before any stop.
    return shell(QStringLiteral("echo $$ > \"$1\"; trap '%1' TERM; echo ready; while :; do sleep 0.05; done")
                     .arg(onTerminate),
                 {pidFile});
}

class ProcessManagerTest : public QObject {
    Q_OBJECT

private:
    // A single directory serves every test function of this object, so files left by one test
    // would otherwise be seen by the next.
    QTemporaryDir m_dir;
    std::unique_ptr<StandinBin> m_bin;
    std::unique_ptr<ScopedEnv> m_env;

    QString file(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void init()
    {
        // Clears leftovers such as an old gate or pid file; a gate left from an earlier test would
        // let a script's wait loop pass at once.
        for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(file(name));
        m_bin = std::make_unique<StandinBin>(QStringList{QStringLiteral("netstat"), QStringLiteral("taskkill")});
        m_env = std::make_unique<ScopedEnv>();
        // Points the program logs into the test directory, where each test checks and deletes
        // them.
        m_env->set("ORVAN_TEST_NETSTAT_LOG", QFile::encodeName(file("netstat.log")));
        m_env->set("ORVAN_TEST_TASKKILL_LOG", QFile::encodeName(file("taskkill.log")));
    }

    void cleanup()
    {
        // Released in reverse order of creation: the environment is restored before the program
        // directory goes.
        m_env.reset();
        m_bin.reset();
    }

    void severalLinesArriveAsOnePiece()
    {
        Reports seen;
        auto manager = seen.manager();
        // printf writes all three lines in one write, and the single expected entry shows the
        // manager passes a read on whole rather than splitting it by line.
        runTask(manager->start(QStringLiteral("sh"), shell(QStringLiteral("printf 'one\\ntwo\\nthree\\n'"))));
        QTRY_COMPARE(seen.exits, 1);
        QCOMPARE(seen.outputs, QStringList{QStringLiteral("one\ntwo\nthree\n")});
        QVERIFY(seen.errors.isEmpty());
        QVERIFY(!manager->isRunning());
    }

    void argumentsArriveUnchanged_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("spaces") << QStringLiteral("two  words ");
        QTest::newRow("quotes") << QStringLiteral("say \"hi\" and 'bye'");
        QTest::newRow("ampersand and pipe") << QStringLiteral("a & b | c && d");
        QTest::newRow("percent") << QStringLiteral("%PATH% 100%");
        QTest::newRow("dollar and backticks") << QStringLiteral("$HOME $(id) `id`");
        QTest::newRow("semicolon, redirection, glob") << QStringLiteral("x; rm -rf y > z < w *");
        QTest::newRow("line break") << QStringLiteral("first\nsecond");
        QTest::newRow("empty") << QString();
        QTest::newRow("non-ASCII") << QStringLiteral("grüße ✅");
    }

    void argumentsArriveUnchanged()
    {
        QFETCH(QString, argument);
        Reports seen;
        auto manager = seen.manager();
        // The script prints its argument count and $1 in brackets. "1<...>" shows the text came
        // through as exactly one unchanged argument; the empty row expects "1<>".
        runTask(manager->start(QStringLiteral("sh"), shell(QStringLiteral("printf '%s<%s>' \"$#\" \"$1\""), {argument})));
        QTRY_COMPARE(seen.exits, 1);
        // Joined because the printed text may arrive in more than one piece.
        QCOMPARE(seen.outputs.join(QString()), QStringLiteral("1<%1>").arg(argument));
    }

    void characterSplitAcrossReadsArrivesWhole()
    {
        Reports seen;
        auto manager = seen.manager();
        const QString gate = file("gate");
        // "a" and the first two bytes of "€", then the last byte and "b".
        runTask(manager->start(QStringLiteral("sh"),
                               shell(QStringLiteral("printf 'a\\342\\202'; while [ ! -e \"$1\" ]; do sleep 0.01; done; "
                                                    "printf '\\254b'"),
                                     {gate})));
        // Only "a" may arrive while the incomplete character waits; its held-back bytes must come
        // out with the rest once the gate file exists.
        QTRY_COMPARE(seen.outputs, QStringList{QStringLiteral("a")});
        writeText(gate, {});
        QTRY_COMPARE(seen.exits, 1);
        QCOMPARE(seen.outputs, (QStringList{QStringLiteral("a"), QStringLiteral("€b")}));
        QVERIFY(seen.errors.isEmpty());
    }

    void malformedBytesAreAStreamError_data()
    {
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<QString>("stream");
        QTest::newRow("standard output") << QString() << QStringLiteral("standard output");
        QTest::newRow("standard error") << QStringLiteral(">&2") << QStringLiteral("standard error");
    }

    // The piece is dropped, later pieces still arrive, and the child can still be stopped.
    void malformedBytesAreAStreamError()
    {
        QFETCH(QString, redirect);
        QFETCH(QString, stream);
        Reports seen;
        auto manager = seen.manager();
        const QString gate = file("gate");
        runTask(manager->start(
            QStringLiteral("sh"),
            shell(QStringLiteral("printf 'ok\\377\\n' %1; while [ ! -e \"$1\" ]; do sleep 0.01; done; "
                                 "printf 'after\\n' %1; while :; do sleep 0.05; done")
                      .arg(redirect),
                  {gate})));
        // The same message is expected for either stream, with only the stream's name changing.
        const QString error = QStringLiteral("Process error: Invalid UTF-8 data in ") + stream;
        QTRY_COMPARE(seen.errors, QStringList{error});
        writeText(gate, {});
        // An empty redirect leaves the script on standard output. Otherwise its text goes to
        // standard error and arrives through the error callback after the error message.
        if (redirect.isEmpty()) {
            QTRY_COMPARE(seen.outputs, QStringList{QStringLiteral("after\n")});
        } else {
            QTRY_COMPARE(seen.errors, (QStringList{error, QStringLiteral("after\n")}));
            QVERIFY(seen.outputs.isEmpty());
        }

        // The child is still looping, so a stream error alone does not count as the process
        // ending.
        QVERIFY(manager->isRunning());
        runTask(manager->stop());
        // Checked without QTRY: the exit is already reported by the time the stop's task
        // completes.
        QCOMPARE(seen.exits, 1);
        QVERIFY(!manager->isRunning());
    }

    void stopEndsTheChild_data()
    {
        QTest::addColumn<QString>("onTerminate");
        QTest::newRow("ends on terminate") << QStringLiteral("exit 0");
        // Only the kill after the grace period can end this one.
        QTest::newRow("ignores terminate") << QString();
    }

    void stopEndsTheChild()
    {
        QFETCH(QString, onTerminate);
        Reports seen;
        auto manager = seen.manager(100ms);
        const QString pidFile = file("pid");
        runTask(manager->start(QStringLiteral("sh"), trappingChild(onTerminate, pidFile)));
        QTRY_COMPARE(seen.outputs, QStringList{QStringLiteral("ready\n")});
        const QList<qint64> pids = pidsIn(pidFile);
        QCOMPARE(pids.size(), 1);

        runTask(manager->stop());
        // Checked at once, so the child must already be gone when stop finishes, even in the row
        // where only the kill after 100 ms ends it.
        QVERIFY(!processExists(pids.first()));
        QCOMPARE(seen.exits, 1);
        QVERIFY(!manager->isRunning());
        QVERIFY(seen.errors.isEmpty());
    }

    // Leaving needs no event loop: the child is gone when endBy() returns, whether it ends on
    // terminate or only by the kill after the deadline, and nothing more is reported.
    void leaveEndsTheChildBeforeReturning_data() { stopEndsTheChild_data(); }
    void leaveEndsTheChildBeforeReturning()
    {
        QFETCH(QString, onTerminate);
        Reports seen;
        auto manager = seen.manager();
        const QString pidFile = file("pid");
        runTask(manager->start(QStringLiteral("sh"), trappingChild(onTerminate, pidFile)));
        QTRY_COMPARE(seen.outputs, QStringList{QStringLiteral("ready\n")});
        const qint64 pid = pidsIn(pidFile).value(0);
        QVERIFY(pid > 0);
        // Deleted after start's clean-up, so a log appearing later would mean leave or endBy ran a
        // port clean-up.
        QFile::remove(file("netstat.log"));

        manager->leave();
        // The deadline is 100 ms although this manager's grace is 5 s, so the "ignores terminate"
        // row shows endBy kills by its own deadline.
        manager->endBy(QDeadlineTimer(100ms));
        QVERIFY(!processExists(pid));
        QVERIFY(!manager->isRunning());
        // Gives any queued reports time to arrive; exits must stay 0 because leave comes before
        // the child ends.
        QTest::qWait(100);
        QCOMPARE(seen.exits, 0);
        QCOMPARE(seen.outputs, QStringList{QStringLiteral("ready\n")});
        QVERIFY(seen.errors.isEmpty());
        QVERIFY(!QFile::exists(file("netstat.log")));
    }

    // The owner may go while its stop waits for the child; the stop must still come to its end,
    // or its frame would stay suspended for ever.
    void stopOutlivedByItsManagerEnds()
    {
        Reports seen;
        auto manager = seen.manager();
        runTask(manager->start(QStringLiteral("sh"),
                               shell(QStringLiteral("trap '' TERM; echo ready; while :; do sleep 0.05; done"))));
        QTRY_COMPARE(seen.outputs, QStringList{QStringLiteral("ready\n")});
        bool ended = false;
        // The stop is started but not awaited here. Because the child ignores SIGTERM, the stop is
        // still inside its 5 s grace when the manager is destroyed.
        QCoro::Task<void> watching = noteEnd(manager->stop(), ended);
        manager.reset();
        // The process goes as QtTest's end of a test function deletes it, before any queued call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(ended);
    }

    void stopWhileIdleDoesNothing()
    {
        Reports seen;
        auto fresh = seen.manager();
        // A manager that never started must finish stop without reporting anything.
        runTask(fresh->stop());

        auto ended = seen.manager();
        runTask(ended->start(QStringLiteral("sh"), shell(QStringLiteral("exit 0"))));
        QTRY_COMPARE(seen.exits, 1);
        // Removed after the exited child's start clean-up, so only a clean-up run by this stop
        // could bring the log back.
        QFile::remove(file("netstat.log"));
        runTask(ended->stop());

        // Give a clean-up that should not run the chance to show up.
        QTest::qWait(100);
        QVERIFY(!QFile::exists(file("netstat.log")));
        QVERIFY(seen.outputs.isEmpty());
        QVERIFY(seen.errors.isEmpty());
        QCOMPARE(seen.exits, 1);
    }

    void startFailureIsReportedThenRaised()
    {
        Reports seen;
        auto manager = seen.manager();
        QString raised;
        try {
            // runTask passes on the exception thrown by start, which lands in the catch below.
            runTask(manager->start(QStringLiteral("orvan-no-such-program"), {}));
        } catch (const std::exception &e) {
            raised = QString::fromUtf8(e.what());
        }
        QVERIFY(!raised.isEmpty());
        // The reported error carries the same text as the raised exception.
        QCOMPARE(seen.errors, QStringList{QStringLiteral("Failed to start process: ") + raised});
        QVERIFY(!manager->isRunning());
        QCOMPARE(seen.exits, 0);
    }

    // Around every start and every stop, whatever holds port 5000 is ended, each row once.
    void portIsClearedAroundStartAndStop()
    {
        // Three rows hold port 5000: PID 4242 twice and PID 77 once. The 5001 row must not match,
        // since only the port after the last colon counts.
        writeText(file("table"),
                  "\r\nActive Connections\r\n\r\n"
                  "  Proto  Local Address          Foreign Address        State           PID\r\n"
                  "  TCP    0.0.0.0:5000           0.0.0.0:0              LISTENING       4242\r\n"
                  "  TCP    0.0.0.0:5001           0.0.0.0:0              LISTENING       1111\r\n"
                  "  TCP    127.0.0.1:5000         127.0.0.1:53211        ESTABLISHED     4242\r\n"
                  "  TCP    [::]:5000              [::]:0                 LISTENING       77\r\n");
        m_env->set("ORVAN_TEST_NETSTAT_TABLE", QFile::encodeName(file("table")));
        Reports seen;
        auto manager = seen.manager();
        runTask(manager->start(QStringLiteral("sh"),
                               shell(QStringLiteral("echo started; while :; do sleep 0.05; done"))));
        // One ending per matching row in table order, so 4242 appears twice; repeated PIDs are not
        // merged.
        const QStringList cleared{kTerminated.arg(4242), kTerminated.arg(4242), kTerminated.arg(77)};
        QTRY_COMPARE(seen.outputs, cleared + QStringList{QStringLiteral("started\n")});
        // netstat runs once with -ano for the start.
        QCOMPARE(readText(file("netstat.log")), QStringLiteral("-ano\n"));
        QCOMPARE(readText(file("taskkill.log")), QStringLiteral("/PID 4242 /F\n/PID 4242 /F\n/PID 77 /F\n"));

        runTask(manager->stop());
        QTRY_COMPARE(seen.outputs, cleared + QStringList{QStringLiteral("started\n")} + cleared);
        // Six kills in all: three from the start's clean-up and three from the stop's.
        QCOMPARE(readText(file("taskkill.log")).count(u'\n'), 6);
        QVERIFY(seen.errors.isEmpty());
    }

    void unreadableConnectionTableStillStarts()
    {
        // Without netstat the table cannot be read; the child must still start, with only a
        // warning reported.
        m_bin->remove(QStringLiteral("netstat"));
        Reports seen;
        auto manager = seen.manager();
        runTask(manager->start(QStringLiteral("sh"), shell(QStringLiteral("echo started"))));
        QTRY_COMPARE(seen.exits, 1);
        QCOMPARE(seen.outputs, QStringList{QStringLiteral("started\n")});
        QCOMPARE(seen.errors.size(), 1);
        // The length check requires the message to carry more detail than the fixed prefix alone.
        QVERIFY2(seen.errors.first().startsWith(QStringLiteral("⚠️ Failed to terminate processes on port 5000: ")) &&
                     seen.errors.first().size() > 50,
                 qPrintable(seen.errors.first()));
        // No table means nothing to end, so taskkill must never run.
        QVERIFY(!QFile::exists(file("taskkill.log")));
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop that QTRY_ waits and
// deferred deletes need.
QTEST_GUILESS_MAIN(ProcessManagerTest)
#include "tst_processmanager.moc"

/*
 * Tests how PortCleaner finds and ends whatever holds a TCP port. Two parsers are fed fixed text:
 * netstat's connection table, from which process ids are picked, and /proc/net/tcp rows, from
 * which socket inodes are picked, both keyed on the local port alone. Then real children are used:
 * a python3 listener on a free port or on PortCleaner::kPort must be reported to the callback and
 * killed through the ProcFs route. The test process's own listening socket must be left alone.
 */
#include "mining/PortCleaner.h"
#include "support/RunTask.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {
// netstat's heading lines with CRLF endings, put before every row set so the parser has to pass
// over them; the empty-row case is this heading alone.
const char *kHeading = "\r\nActive Connections\r\n\r\n"
                       "  Proto  Local Address          Foreign Address        State           PID\r\n";

// A child that listens on a local TCP port until it is ended.
class Listener {
public:
    // Runs a python3 one-liner that binds host and port, over IPv6 when the host holds a colon,
    // prints a marker and sleeps, keeping the socket open for up to ten minutes.
    explicit Listener(quint16 port, const QString &host = QStringLiteral("127.0.0.1"))
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({QStringLiteral("-c"),
                                QStringLiteral("import socket, sys, time\n"
                                               "s = socket.socket(socket.AF_INET6 if ':' in sys.argv[1] else socket.AF_INET)\n"
                                               "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                                               "s.bind((sys.argv[1], int(sys.argv[2])))\n"
                                               "s.listen()\n"
                                               "print('listening', flush=True)\n"
                                               "time.sleep(600)\n"),
                                host, QString::number(port)});
        m_process.start();
    }
    ~Listener()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    // Blocks up to 10 s for the first output; false when the bind failed and the script died
    // before printing.
    bool listening() { return m_process.waitForReadyRead(10000) && m_process.readAll().startsWith("listening"); }
    QString pid() const { return QString::number(m_process.processId()); }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

// Port 0 lets the system pick an unused loopback port; the probe closes on return, so the port is
// free just before the listener takes it.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A port another program already holds cannot be listened on, which is how the test tells that it
// is in use.
bool portIsFree(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::Any, port);
}
} // namespace

class PortCleanerTest : public QObject {
    Q_OBJECT

private slots:
    void netstatRows_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QStringList>("pids");

        // Only TCP rows of five fields whose local port is exactly 5000 count, in any state; the
        // id is the last field.
        QTest::newRow("any IPv4 address") << "  TCP    0.0.0.0:5000           0.0.0.0:0              LISTENING       4242"
                                          << QStringList{"4242"};
        QTest::newRow("loopback") << "  TCP    127.0.0.1:5000         0.0.0.0:0              LISTENING       31"
                                  << QStringList{"31"};
        QTest::newRow("any IPv6 address") << "  TCP    [::]:5000              [::]:0                 LISTENING       77"
                                          << QStringList{"77"};
        QTest::newRow("only the foreign port is 5000")
            << "  TCP    127.0.0.1:53211        127.0.0.1:5000         ESTABLISHED     900" << QStringList{};
        // 50001 and 15000 hold 5000 as a prefix or suffix; matching the whole port keeps them out.
        QTest::newRow("port 50001") << "  TCP    0.0.0.0:50001          0.0.0.0:0              LISTENING       901"
                                    << QStringList{};
        QTest::newRow("port 15000") << "  TCP    0.0.0.0:15000          0.0.0.0:0              LISTENING       902"
                                    << QStringList{};
        // A row missing its state, and UDP rows, which never have one, are skipped.
        QTest::newRow("four fields") << "  TCP    0.0.0.0:5000           0.0.0.0:0              4242" << QStringList{};
        QTest::newRow("UDP row without state") << "  UDP    0.0.0.0:5000           *:*                    4243"
                                               << QStringList{};
        QTest::newRow("headings only") << QString() << QStringList{};
        QTest::newRow("the same id twice")
            << "  TCP    0.0.0.0:5000           0.0.0.0:0              LISTENING       4242\r\n"
               "  TCP    127.0.0.1:5000         127.0.0.1:53211        ESTABLISHED     4242"
            << QStringList{"4242", "4242"};
        QTest::newRow("an id that is no number is kept as text")
            << "  TCP    0.0.0.0:5000           0.0.0.0:0              LISTENING       [System]" << QStringList{"[System]"};
        // Other ports and blank lines are passed over; ids come in table order, the TIME_WAIT
        // row's 0 included.
        QTest::newRow("mixed, in table order")
            << "  TCP    0.0.0.0:135            0.0.0.0:0              LISTENING       1000\r\n"
               "  TCP    [::]:5000              [::]:0                 LISTENING       12\r\n"
               "\r\n"
               "  TCP    127.0.0.1:5000         127.0.0.1:6000         TIME_WAIT       0\r\n"
               "  TCP    0.0.0.0:5000           0.0.0.0:0              LISTENING       7"
            << QStringList{"12", "0", "7"};
    }

    void netstatRows()
    {
        QFETCH(QString, rows);
        QFETCH(QStringList, pids);
        QCOMPARE(PortCleaner::pidsFromNetstat(QString::fromLatin1(kHeading) + rows + QStringLiteral("\r\n")), pids);
    }

    void procNetRows_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QList<quint64>>("inodes");
        const QString heading = QStringLiteral(
            "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n");

        // Ports here are hexadecimal: 1388 is 5000 and C351 is 50001; state 0A is listening.
        QTest::newRow("listening IPv4")
            << heading + "   0: 00000000:1388 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 4711 1 0 100 0 0 10 0"
            << QList<quint64>{4711};
        QTest::newRow("listening IPv6")
            << heading + "   0: 00000000000000000000000000000000:1388 00000000000000000000000000000000:0000 0A 00000000:00000000 "
                         "00:00000000 00000000  1000        0 4712 1 0 100 0 0 10 0"
            << QList<quint64>{4712};
        QTest::newRow("only the remote port is 5000")
            << heading + "   1: 0100007F:D0C3 0100007F:1388 01 00000000:00000000 00:00000000 00000000  1000        0 4713 1 0 20 4 30 10 -1"
            << QList<quint64>{};
        QTest::newRow("port 50001")
            << heading + "   0: 00000000:C351 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 4714 1 0 100 0 0 10 0"
            << QList<quint64>{};
        // An inode of 0 means no socket is left to own the row, so it is dropped though its local
        // port matches.
        QTest::newRow("no socket any more")
            << heading + "   2: 0100007F:1388 0100007F:D0C3 06 00000000:00000000 03:00000F2F 00000000     0        0 0 3 0"
            << QList<quint64>{};
        // Both rows count, the established one too: as with netstat, the state does not filter.
        QTest::newRow("two rows")
            << heading + "   0: 00000000:1388 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 21 1 0 100 0 0 10 0\n"
                         "   1: 0100007F:1388 0100007F:D0C3 01 00000000:00000000 00:00000000 00000000  1000        0 22 1 0 20 4 30 10 -1\n"
            << QList<quint64>{21, 22};
    }

    void procNetRows()
    {
        QFETCH(QString, rows);
        QFETCH(QList<quint64>, inodes);
        QCOMPARE(PortCleaner::socketInodesFromProcNet(rows), inodes);
    }

    void listenerIsEnded_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("IPv4, a free port") << QStringLiteral("127.0.0.1") << int(freePort());
        QTest::newRow("IPv6, a free port") << QStringLiteral("::1") << int(freePort());
        QTest::newRow("IPv4, port 5000") << QStringLiteral("0.0.0.0") << PortCleaner::kPort;
    }

    void listenerIsEnded()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        // Someone else's server on this machine is not ours to end.
        if (!portIsFree(quint16(port)))
            QSKIP("the port is in use by another program");

        // Made only after the port is known free, so any id reported for it belongs to this child.
        Listener listener(quint16(port), host);
        // A listener that never prints on an IPv6 host is taken to mean no IPv6 here; for IPv4 the
        // state check below decides.
        if (!listener.listening() && host.contains(u':'))
            QSKIP("no IPv6 on this machine");
        QVERIFY(listener.process().state() == QProcess::Running);
        QStringList ended;
        // runTask waits for the coroutine to finish; the callback collects every id the cleaner
        // ends, for comparison with the child's own pid.
        runTask(PortCleaner::endProcessesOnPort(
            PortCleaner::Method::ProcFs, [&ended](const QString &pid) { ended.append(pid); }, port));
        QCOMPARE(ended, QStringList{listener.pid()});
        QVERIFY(listener.process().waitForFinished(10000));
        // CrashExit is what QProcess reports for a child ended by a signal, so the listener did
        // not leave on its own.
        QCOMPARE(listener.process().exitStatus(), QProcess::CrashExit);
    }

    void theApplicationNeverEndsItself()
    {
        QTcpServer own;
        QVERIFY(own.listen(QHostAddress::LocalHost, 0));
        QStringList ended;
        // The port of this process's own server: its id must not reach the callback, and the
        // server must stay up.
        runTask(PortCleaner::endProcessesOnPort(
            PortCleaner::Method::ProcFs, [&ended](const QString &pid) { ended.append(pid); }, own.serverPort()));
        QVERIFY(ended.isEmpty());
        QVERIFY(own.isListening());
    }
};

QTEST_GUILESS_MAIN(PortCleanerTest)
#include "tst_portcleaner.moc"

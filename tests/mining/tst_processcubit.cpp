#include "mining/ProcessCubit.h"
#include "platform/Async.h"
#include "platform/TerminationSignals.h"
#include "support/DiagCapture.h"
#include "support/RunTask.h"
#include "support/Standins.h"

#include <QtTest>

#include <algorithm>

using namespace std::chrono_literals;

// Registers ProcessState with the meta-type system so data rows can carry whole states and QFETCH
// can take them out.
Q_DECLARE_METATYPE(ProcessState)

namespace {
// A quick-tunnel URL in the shape the URL search accepts: one label before trycloudflare.com.
const QString kUrl = QStringLiteral("https://bright-sun-42.trycloudflare.com");
// The line the port clean-up reports after ending pid 4242, the id listPort5000As4242() lists on
// port 5000; it shows under the prefix of whichever program is starting or stopping.
const QString kCleared = QStringLiteral("🛑 Terminated process with PID: 4242 on port 5000");
// Second line of the report when the version check fails, after the not-installed line.
const QString kHint = QStringLiteral(
    "📝 To install Cloudflared:\n"
    "1. Windows: Download from https://github.com/cloudflare/cloudflared/releases\n"
    "2. Mac: brew install cloudflare/cloudflare/cloudflared\n"
    "3. Linux: curl -L https://github.com/cloudflare/cloudflared/releases/latest/download/cloudflared-linux-amd64"
    " -o cloudflared\n");

// Sorted copy, for lines whose order depends on which of two events is handled first.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Every state a holder announces, in order.
struct Announced {
    explicit Announced(ProcessCubit &cubit)
    {
        // The cubit is also the context object, so the connection ends with the cubit; each entry
        // is a copy of the state at that signal.
        QObject::connect(&cubit, &CubitBase::changed, &cubit, [this, &cubit] { states.push_back(cubit.state()); });
    }
    std::vector<ProcessState> states;
};
} // namespace

// Each test has its own PATH with stand-in "python", "cloudflared", "netstat" and "taskkill", and its
// own mining state file. The stand-in connection table lists nothing unless a test fills it.
class ProcessCubitTest : public QObject {
    Q_OBJECT

private:
    // A fresh folder per test holds the state file, the pids file, netstat tables and gates, so no
    // test sees another's files.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StandinBin> m_bin;
    std::unique_ptr<ScopedEnv> m_env;

    // A path inside this test's folder; the file need not exist yet.
    QString file(const QString &name) const { return m_dir->filePath(name); }
    QString stateFile() const { return file(QStringLiteral("mining_state.json")); }

    ProcessCubit::Options options(std::chrono::milliseconds balancePeriod = 1h) const
    {
        return ProcessCubit::Options{
            .balancePeriod = balancePeriod,
            .stateFilePath = stateFile(),
            .persistInterval = 0ms,
            .processes = {.stopGrace = 2s, .portMethod = PortCleaner::Method::Netstat},
        };
    }

    std::unique_ptr<ProcessCubit> makeCubit(std::chrono::milliseconds balancePeriod = 1h)
    {
        return std::make_unique<ProcessCubit>(options(balancePeriod));
    }

    void listPort5000As4242()
    {
        writeText(file("table"), "  TCP    0.0.0.0:5000           0.0.0.0:0              LISTENING       4242\r\n");
        m_env->set("ORVAN_TEST_NETSTAT_TABLE", QFile::encodeName(file("table")));
    }

    // Marks the tool installed and starts the tunnel; its URL comes on standard error.
    void startTunnel(ProcessCubit &cubit)
    {
        m_env->set("ORVAN_TEST_TUNNEL_STDERR", ("2024-01-01T00:00:00Z INF |  " + kUrl + "  |\n").toUtf8());
        // startMining refuses until a check has found the tool, so the check comes first.
        runTask(cubit.checkCloudflared());
        QVERIFY(cubit.state().isCloudflaredInstalled);
        runTask(cubit.startMining());
        QVERIFY(cubit.state().isMining);
        // The URL is read from the child's output after startMining returns, so it is awaited.
        QTRY_COMPARE(cubit.state().cloudflaredUrl, std::optional<QString>(kUrl));
    }

    static const QStringList &lines(const ProcessCubit &cubit) { return cubit.state().terminalOutput; }

    // Lines from index first on; an index past the end gives an empty list, which lets tests
    // compare what one step added.
    static QStringList linesFrom(const ProcessCubit &cubit, qsizetype first)
    {
        return cubit.state().terminalOutput.mid(first);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_bin = std::make_unique<StandinBin>(QStringList{QStringLiteral("python"), QStringLiteral("cloudflared"),
                                                         QStringLiteral("netstat"), QStringLiteral("taskkill")});
        m_env = std::make_unique<ScopedEnv>();
        m_env->set("ORVAN_TEST_PIDS", QFile::encodeName(file("pids")));
    }

    void cleanup()
    {
        m_env.reset();
        m_bin.reset();
        m_dir.reset();
    }

    // --- the state value ---

    // Each field alone makes a state new: an equal one is not announced.
    void eachFieldMakesADifferentState_data()
    {
        QTest::addColumn<ProcessState>("changed");
        // Each row changes exactly one field from the default, so the test below sees whether that
        // field takes part in equality.
        const ProcessState initial;
        QTest::newRow("isServerRunning") << initial.copyWith({.isServerRunning = true});
        QTest::newRow("isMining") << initial.copyWith({.isMining = true});
        QTest::newRow("cloudflaredUrl") << initial.copyWith({.cloudflaredUrl = kUrl});
        QTest::newRow("terminalOutput") << initial.copyWith({.terminalOutput = QStringList{QStringLiteral("one")}});
        QTest::newRow("isCloudflaredInstalled") << initial.copyWith({.isCloudflaredInstalled = true});
        QTest::newRow("miningStatus") << initial.copyWith({.miningStatus = QStringLiteral("Mining stopped")});
        QTest::newRow("currentBalance") << initial.copyWith({.currentBalance = 0.01});
    }

    void eachFieldMakesADifferentState()
    {
        QFETCH(ProcessState, changed);
        QVERIFY(changed != ProcessState{});
        // Left out means kept (so copyWith cannot remove the URL), whichever field is given.
        QCOMPARE(changed.copyWith({}), changed);
        // Setting one field to another value and back gives an equal state, so copyWith touches
        // only the fields it is given.
        QCOMPARE(changed.copyWith({.isMining = !changed.isMining}).copyWith({.isMining = changed.isMining}), changed);
    }

    void storedForm_data()
    {
        QTest::addColumn<ProcessState>("state");
        QTest::addColumn<QByteArray>("json");
        // Only four fields are stored, in this key order in every row; a whole-number balance is
        // written with .0.
        QTest::newRow("initial") << ProcessState{}
                                 << QByteArray("{\"terminalOutput\":[],\"cloudflaredUrl\":null,"
                                               "\"isCloudflaredInstalled\":false,\"currentBalance\":0.0}");
        // The balance is written with enough digits to read back the same double, here
        // 0.30000000000000004 for 0.1 + 0.2.
        QTest::newRow("running flags and status are not stored")
            << ProcessState{.isServerRunning = true, .isMining = true, .isCloudflaredInstalled = true,
                            .miningStatus = QStringLiteral("Mining in progress"), .currentBalance = 0.1 + 0.2}
            << QByteArray("{\"terminalOutput\":[],\"cloudflaredUrl\":null,"
                          "\"isCloudflaredInstalled\":true,\"currentBalance\":0.30000000000000004}");
        // Quote, backslash, newline and tab are escaped; non-ASCII text such as the emoji stays as
        // raw UTF-8 bytes.
        QTest::newRow("texts as they are, escaped as JSON requires")
            << ProcessState{.cloudflaredUrl = kUrl,
                            .terminalOutput = {QStringLiteral("✅ say \"hi\"\\ok\nnext\tline")},
                            .currentBalance = 2.0}
            << ("{\"terminalOutput\":[\"✅ say \\\"hi\\\"\\\\ok\\nnext\\tline\"],\"cloudflaredUrl\":\"" +
                kUrl.toUtf8() + "\",\"isCloudflaredInstalled\":false,\"currentBalance\":2.0}");
    }

    void storedForm()
    {
        QFETCH(ProcessState, state);
        QFETCH(QByteArray, json);
        QCOMPARE(state.toStoredJson(), json);
        // Reading back restores the stored fields; the running flags come back false and the
        // status as Not mining.
        const ProcessState back = ProcessState::fromStoredJson(json);
        QCOMPARE(back.terminalOutput, state.terminalOutput);
        QCOMPARE(back.cloudflaredUrl, state.cloudflaredUrl);
        QCOMPARE(back.currentBalance, state.currentBalance);
        QVERIFY(!back.isServerRunning && !back.isMining);
        QCOMPARE(back.miningStatus, QStringLiteral("Not mining"));
    }

    // --- the terminal and the file ---

    void terminalKeepsTheNewest1000Lines()
    {
        auto cubit = makeCubit();
        for (int i = 1; i <= 1001; ++i)
            cubit->addToTerminal(QStringLiteral("line %1").arg(i));
        QCOMPARE(lines(*cubit).size(), 1000);
        QCOMPARE(lines(*cubit).first(), QStringLiteral("line 2"));
        QCOMPARE(lines(*cubit).last(), QStringLiteral("line 1001"));
        // The file holds the trimmed log too, matching toStoredJson of the current state.
        QTRY_COMPARE(readText(stateFile()).toUtf8(), cubit->state().toStoredJson());
    }

    void fileFollowsEveryKindOfChange()
    {
        auto cubit = makeCubit();
        // Nothing is written until the first change.
        QVERIFY(!QFile::exists(stateFile()));

        // A text with a newline stays one entry of the log; JSON escapes the break inside it.
        cubit->addToTerminal(QStringLiteral("first\nline"));
        QTRY_COMPARE(readText(stateFile()),
                     QStringLiteral("{\"terminalOutput\":[\"first\\nline\"],\"cloudflaredUrl\":null,"
                                    "\"isCloudflaredInstalled\":false,\"currentBalance\":0.0}"));

        cubit->handleCloudflareUrl(kUrl);
        QTRY_COMPARE(readText(stateFile()).toUtf8(), cubit->state().toStoredJson());
        QVERIFY(readText(stateFile()).contains(kUrl));

        // Clearing the log drops the URL as well, and the file catches up with both.
        cubit->clearTerminal();
        QCOMPARE(cubit->state().terminalOutput, QStringList{});
        QCOMPARE(cubit->state().cloudflaredUrl, std::nullopt);
        QTRY_COMPARE(readText(stateFile()),
                     QStringLiteral("{\"terminalOutput\":[],\"cloudflaredUrl\":null,"
                                    "\"isCloudflaredInstalled\":false,\"currentBalance\":0.0}"));
    }

    void storedStateIsLoaded_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<double>("balance");

        // No file: every field takes its default and no error line is logged.
        QTest::newRow("no file") << QByteArray() << QStringList{} << QString() << false << 0.0;
        QTest::newRow("only a balance") << QByteArray("{\"currentBalance\":1.5}") << QStringList{} << QString()
                                        << false << 1.5;
        // Explicit nulls fall back to defaults just as missing keys do.
        QTest::newRow("nulls") << QByteArray("{\"terminalOutput\":null,\"cloudflaredUrl\":null,"
                                             "\"isCloudflaredInstalled\":null,\"currentBalance\":null}")
                               << QStringList{} << QString() << false << 0.0;
        QTest::newRow("everything") << ("{\"terminalOutput\":[\"a\\nb\",\"✅ c\"],\"cloudflaredUrl\":\"" + kUrl.toUtf8() +
                                        "\",\"isCloudflaredInstalled\":true,\"currentBalance\":0.07}")
                                    << QStringList{QStringLiteral("a\nb"), QStringLiteral("✅ c")} << kUrl << true
                                    << 0.07;
        // An integer in the file is read as a double, 3 becoming 3.0.
        QTest::newRow("a whole-number balance") << QByteArray("{\"currentBalance\":3}") << QStringList{}
                                                << QString() << false << 3.0;
    }

    void storedStateIsLoaded()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, lines);
        QFETCH(QString, url);
        QFETCH(bool, installed);
        QFETCH(double, balance);
        // An empty content means no file is written, so the cubit starts from nothing.
        if (!content.isEmpty())
            writeText(stateFile(), content);

        auto cubit = makeCubit();
        const ProcessState &state = cubit->state();
        QCOMPARE(state.terminalOutput, lines);
        QCOMPARE(state.cloudflaredUrl, url.isEmpty() ? std::nullopt : std::optional<QString>(url));
        QCOMPARE(state.isCloudflaredInstalled, installed);
        QCOMPARE(state.currentBalance, balance);
        // The running flags and the status start fresh in every row, since the file does not carry
        // them.
        QVERIFY(!state.isServerRunning);
        QVERIFY(!state.isMining);
        QCOMPARE(state.miningStatus, QStringLiteral("Not mining"));
    }

    void damagedFileIsReportedAndReplaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("unquoted"); // a piece of the file that the report must not repeat
        QTest::newRow("not JSON") << QByteArray("{\"terminalOutput\": [") << QString();
        // The content of the unfinished string must not reappear in the report.
        QTest::newRow("cut off inside a line") << QByteArray("{\"terminalOutput\":[\"key 5ec7e75ec7e7") << "5ec7e7";
        QTest::newRow("not an object") << QByteArray("[1, 2]") << QString();
        QTest::newRow("a line that is no text") << QByteArray("{\"terminalOutput\":[\"a\",1]}") << QString();
        QTest::newRow("lines that are no list") << QByteArray("{\"terminalOutput\":\"a\"}") << QString();
        QTest::newRow("a URL that is no text") << QByteArray("{\"cloudflaredUrl\":5}") << QString();
        QTest::newRow("an installed flag that is no boolean") << QByteArray("{\"isCloudflaredInstalled\":\"yes\"}")
                                                              << QString();
        QTest::newRow("a balance that is no number") << QByteArray("{\"currentBalance\":\"1.5\"}") << QString();
        // 1e999 parses past the range of a double, which counts as damage and must not be quoted.
        QTest::newRow("a balance beyond any double") << QByteArray("{\"currentBalance\":1e999}") << "1e999";
    }

    void damagedFileIsReportedAndReplaced()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, unquoted);
        writeText(stateFile(), content);
        DiagCapture diag;
        auto cubit = makeCubit();
        QCOMPARE(lines(*cubit).size(), 1);
        // The prefix is 31 characters long, so a longer line carries a non-empty reason after it.
        QVERIFY2(lines(*cubit).first().startsWith(QStringLiteral("Error loading persisted state: ")) &&
                     lines(*cubit).first().size() > 31,
                 qPrintable(lines(*cubit).first()));
        // The report goes to the diagnostic output as well, and neither quotes the file.
        QCOMPARE(diag.lines(), lines(*cubit));
        // An empty unquoted entry means the row checks nothing about quoting.
        QVERIFY(unquoted.isEmpty() || !lines(*cubit).first().contains(unquoted));
        QCOMPARE(cubit->state().currentBalance, 0.0);
        // The damaged file is overwritten with the state the cubit started with.
        QTRY_COMPARE(readText(stateFile()).toUtf8(), cubit->state().toStoredJson());
    }

    // A write that keeps failing reports once per change, never on its own account.
    void failingWritesStayBounded()
    {
        // A plain file where the state file's folder should be makes every write fail.
        writeText(file("blocker"), "a file where a folder should be");
        ProcessCubit::Options broken = options();
        broken.stateFilePath = file("blocker/mining_state.json");
        ProcessCubit cubit(broken);

        cubit.addToTerminal(QStringLiteral("x"));
        // x and then one persist error; the error line is itself a change, yet 100 ms later no
        // second error has followed.
        QTRY_COMPARE(lines(cubit).size(), 2);
        QVERIFY(lines(cubit).at(1).startsWith(QStringLiteral("Error persisting state: ")));
        QTest::qWait(100);
        QCOMPARE(lines(cubit).size(), 2);

        cubit.addToTerminal(QStringLiteral("y"));
        // y brings the count to four: x, error, y, error, one report for each real change.
        QTRY_COMPARE(lines(cubit).size(), 4);
        QTest::qWait(100);
        QCOMPARE(lines(cubit).size(), 4);
        QCOMPARE(lines(cubit).at(2), QStringLiteral("y"));
    }

    // --- the installation check ---

    void installationCheck_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("exitCode");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QStringList>("reported");
        const QStringList missing{QStringLiteral("❌ Cloudflared is not installed. Please install it first."), kHint};
        QTest::newRow("installed") << true << QByteArray("0") << true
                                   << QStringList{QStringLiteral("✅ Cloudflared is installed: "
                                                                 "cloudflared version 2024.1.0 (built 2024-01-01)\n")};
        QTest::newRow("another exit code") << true << QByteArray("1") << false << missing;
        // A missing program and a failing one report the same two lines.
        QTest::newRow("not on the PATH") << false << QByteArray("0") << false << missing;
    }

    void installationCheck()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, exitCode);
        QFETCH(bool, installed);
        QFETCH(QStringList, reported);
        if (!present)
            m_bin->remove(QStringLiteral("cloudflared"));
        m_env->set("ORVAN_TEST_VERSION_EXIT", exitCode);
        // The stored flag starts opposite to the expected result, so the check must overwrite it,
        // and the file must follow.
        writeText(stateFile(), "{\"isCloudflaredInstalled\":" + QByteArray(installed ? "false" : "true") + "}");
        auto cubit = makeCubit();

        runTask(cubit->checkCloudflared());
        QCOMPARE(lines(*cubit), QStringList{QStringLiteral("Checking Cloudflared installation...")} + reported);
        QCOMPARE(cubit->state().isCloudflaredInstalled, installed);
        QTRY_COMPARE(readText(stateFile()).toUtf8(), cubit->state().toStoredJson());
    }

    // --- the node server ---

    void serverStartsAndStops()
    {
        listPort5000As4242();
        auto cubit = makeCubit();
        // The URL with a space reaches the child as one argument, as the bracketed echo of its
        // arguments shows.
        runTask(cubit->startServer(QStringLiteral("http://127.0.0.1:8000/a b")));
        QVERIFY(cubit->state().isServerRunning);
        // The server's own output follows the start.
        QTRY_COMPARE(lines(*cubit),
                     (QStringList{QStringLiteral("🚀 Starting server..."), QStringLiteral("📤 Server: ") + kCleared,
                                  QStringLiteral("✅ Server started successfully"),
                                  QStringLiteral("📤 Server: python [./server/app.py] [--url] [http://127.0.0.1:8000/a b]\n")}));
        const QList<qint64> pids = pidsIn(file("pids"));
        QCOMPARE(pids.size(), 1);

        runTask(cubit->stopServer());
        QVERIFY(!cubit->state().isServerRunning);
        // The child is already gone when stopServer returns, not merely asked to end.
        QVERIFY(!processExists(pids.first()));
        // Four more lines: the stop notice, the child's end and the stop report in either order,
        // then the clean-up after the stop.
        QTRY_COMPARE(lines(*cubit).size(), 8);
        QCOMPARE(lines(*cubit).at(4), QStringLiteral("🛑 Stopping server..."));
        // The end of the output may be told before or after the stop completes.
        QCOMPARE(sorted(lines(*cubit).mid(5, 2)),
                 sorted({QStringLiteral("🔄 Server process ended"), QStringLiteral("✅ Server stopped successfully")}));
        QCOMPARE(lines(*cubit).at(7), QStringLiteral("📤 Server: ") + kCleared);
        QTRY_COMPARE(readText(stateFile()).toUtf8(), cubit->state().toStoredJson());
    }

    void interpreterIsPythonElsePython3_data()
    {
        QTest::addColumn<bool>("withPython");
        QTest::addColumn<QString>("used");
        QTest::newRow("python on the PATH") << true << QStringLiteral("python");
        QTest::newRow("only python3 on the PATH") << false << QStringLiteral("python3");
    }

    void interpreterIsPythonElsePython3()
    {
        QFETCH(bool, withPython);
        QFETCH(QString, used);
        m_bin->add(QStringLiteral("python"), QStringLiteral("python3"));
        // With python removed only python3 is left on the PATH; the first word of the echoed line
        // names the interpreter that ran.
        if (!withPython)
            m_bin->remove(QStringLiteral("python"));
        auto cubit = makeCubit();
        runTask(cubit->startServer(QStringLiteral("u")));
        // Three lines, because no table is listed and so no clean-up report appears.
        QTRY_COMPARE(lines(*cubit).size(), 3);
        QCOMPARE(lines(*cubit).last(), QStringLiteral("📤 Server: %1 [./server/app.py] [--url] [u]\n").arg(used));
    }

    void serverRunsFromTheFolderOfItsScript_data()
    {
        QTest::addColumn<bool>("folderGiven");
        QTest::newRow("the working directory holds server/app.py") << false;
        QTest::newRow("a folder of its own") << true;
    }
    void serverRunsFromTheFolderOfItsScript()
    {
        QFETCH(bool, folderGiven);
        // This python reads the script it is given, relative to where it was started.
        const QString python = m_bin->path() + QStringLiteral("/python");
        // A shell script that prints the file named by its first argument, so the server's output
        // is the content of the script it was pointed at.
        writeText(python, "#!/bin/sh\ncat \"$1\"\n");
        QFile::setPermissions(python, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QTemporaryDir work, installed;
        for (const QTemporaryDir *folder : {&work, &installed}) {
            QDir(folder->path()).mkdir(QStringLiteral("server"));
            writeText(folder->filePath(QStringLiteral("server/app.py")),
                      (folder == &work ? "script of the working directory\n" : "installed script\n"));
        }
        // Puts the working directory back on every exit from the test, failed checks included.
        const auto back = qScopeGuard([previous = QDir::currentPath()] { QDir::setCurrent(previous); });
        QVERIFY(QDir::setCurrent(work.path()));
        ProcessCubit::Options given = options();
        // Without a server folder, ./server/app.py is found from the current working directory;
        // with one, from that folder.
        if (folderGiven)
            given.serverFolder = installed.path();
        ProcessCubit cubit(given);

        runTask(cubit.startServer(QStringLiteral("u")));
        const QString expected = folderGiven ? QStringLiteral("installed script\n")
                                             : QStringLiteral("script of the working directory\n");
        // Waiting for the child's end makes sure all its output has been logged.
        QTRY_VERIFY(lines(cubit).contains(QStringLiteral("🔄 Server process ended")));
        QVERIFY2(lines(cubit).contains(QStringLiteral("📤 Server: ") + expected), qPrintable(lines(cubit).join(u'|')));
        // An empty default folder is what leaves the first row to the working directory.
        QCOMPARE(ProcessCubit::defaultServerFolder(), QString());
    }

    // The real server/app.py hands the node its upstream: the node the wallet names, else the first
    // of ORVAN_NODE_URLS, else none (the devnet's own default). The devnet here is a stand-in that
    // tells how it was called.
    void serverForwardsToTheWalletsFirstNode_data()
    {
        QTest::addColumn<QString>("walletFirst");
        QTest::addColumn<QByteArray>("environmentNodes");
        QTest::addColumn<QString>("upstream");
        QTest::newRow("the wallet's first node") << "http://127.0.0.1:47111" << QByteArray("http://127.0.0.1:47101")
                                                 << "http://127.0.0.1:47111";
        // Blanks around the first entry are trimmed and later entries ignored.
        QTest::newRow("none from the wallet: the environment's") << "" << QByteArray(" http://127.0.0.1:47102 ,x")
                                                                 << "http://127.0.0.1:47102";
        // Empty from both sources: no --upstream argument is passed at all.
        QTest::newRow("neither") << "" << QByteArray() << "";
    }
    void serverForwardsToTheWalletsFirstNode()
    {
        QFETCH(QString, walletFirst);
        QFETCH(QByteArray, environmentNodes);
        QFETCH(QString, upstream);
        // A real python3 runs the real script; /usr/bin is searched first, then the PATH.
        QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        if (python.isEmpty())
            python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        m_bin->remove(QStringLiteral("python"));
        // Linked in under the name python, so the cubit's interpreter lookup finds the real one.
        QVERIFY(QFile::link(python, m_bin->path() + QStringLiteral("/python")));
        m_bin->add(QStringLiteral("python"), QStringLiteral("orvan-devnet"));
        m_env->set("ORVAN_DEVNET_BIN", QFile::encodeName(m_bin->path() + QStringLiteral("/orvan-devnet")));
        m_env->set("ORVAN_ACCOUNTS_FILE", QFile::encodeName(file("accounts.json")));
        m_env->set("ORVAN_NODE_URLS", environmentNodes);
        ProcessCubit::Options given = options();
        given.serverFolder = QDir::cleanPath(QStringLiteral(ORVAN_MINING_STANDINS "/../../.."));
        // Plays the wallet's first node; an empty string means the wallet names none.
        given.upstream = [walletFirst] { return walletFirst; };
        ProcessCubit cubit(given);

        runTask(cubit.startServer(QStringLiteral("u")));
        const QString called = QStringLiteral("📤 Server: orvan-devnet [node] [--url] [u] [--accounts] [%1]%2\n")
                                   .arg(file("accounts.json"),
                                        upstream.isEmpty() ? QString() : QStringLiteral(" [--upstream] [%1]").arg(upstream));
        QTRY_VERIFY2(lines(cubit).contains(called), qPrintable(lines(cubit).join(u'|')));
        runTask(cubit.stopServer());
    }

    void serverThatCannotStart()
    {
        // With the interpreter removed, the child cannot be started.
        m_bin->remove(QStringLiteral("python"));
        auto cubit = makeCubit();
        runTask(cubit->startServer(QStringLiteral("u")));
        QCOMPARE(lines(*cubit).size(), 3);
        const QString prefix = QStringLiteral("⚠️ Server Error: Failed to start process: ");
        QVERIFY2(lines(*cubit).at(1).startsWith(prefix), qPrintable(lines(*cubit).at(1)));
        // The same error text must appear in both lines, and it must not be empty.
        const QString error = lines(*cubit).at(1).mid(prefix.size());
        QVERIFY(!error.isEmpty());
        QCOMPARE(lines(*cubit).at(2), QStringLiteral("❌ Error starting server: ") + error);
        QVERIFY(!cubit->state().isServerRunning);
    }

    void serverAskedTwiceAtOnceStartsOnce()
    {
        auto cubit = makeCubit();
        // Both starts run at once; the second arrives while the first is under way and must report
        // already running.
        startDetached(cubit->startServer(QStringLiteral("u")));
        startDetached(cubit->startServer(QStringLiteral("u")));
        QTRY_VERIFY(lines(*cubit).contains(QStringLiteral("⚠️ Server is already running")));
        QCOMPARE(lines(*cubit).count(QStringLiteral("🚀 Starting server...")), 1);
        QCOMPARE(lines(*cubit).count(QStringLiteral("✅ Server started successfully")), 1);
        // The stand-in notes its id before its first output.
        QTRY_VERIFY(lines(*cubit).contains(QStringLiteral("📤 Server: python [./server/app.py] [--url] [u]\n")));
        // One id in the file: only one child was ever started.
        QCOMPARE(pidsIn(file("pids")).size(), 1);

        startDetached(cubit->stopServer());
        startDetached(cubit->stopServer());
        QTRY_VERIFY(lines(*cubit).contains(QStringLiteral("⚠️ Server is not running")));
        QCOMPARE(lines(*cubit).count(QStringLiteral("✅ Server stopped successfully")), 1);
        // The stops add no children; the count is unchanged.
        QCOMPARE(pidsIn(file("pids")).size(), 1);
    }

    void serverThatEndsByItself()
    {
        m_env->set("ORVAN_TEST_SERVER_ENDS", "1");
        auto cubit = makeCubit();
        runTask(cubit->startServer(QStringLiteral("u")));
        QTRY_COMPARE(lines(*cubit).last(), QStringLiteral("🔄 Server process ended"));
        // An end nobody asked for clears the running flag, so a later stop finds nothing to stop.
        QVERIFY(!cubit->state().isServerRunning);
        runTask(cubit->stopServer());
        QCOMPARE(lines(*cubit).last(), QStringLiteral("⚠️ Server is not running"));
    }

    // --- the tunnel ---

    void miningStartsAndStops()
    {
        listPort5000As4242();
        m_env->set("ORVAN_TEST_TUNNEL_STDERR", ("2024-01-01T00:00:00Z INF |  " + kUrl + "  |\n").toUtf8());
        auto cubit = makeCubit();
        runTask(cubit->checkCloudflared());
        // Lines up to here belong to the check; the rest of the test counts from this mark.
        const qsizetype before = lines(*cubit).size();

        runTask(cubit->startMining());
        QVERIFY(cubit->state().isMining);
        QCOMPARE(cubit->state().miningStatus, QStringLiteral("Mining in progress"));
        // The URL comes on standard error; its line is still the error line.
        QTRY_COMPARE(linesFrom(*cubit, before),
                     (QStringList{QStringLiteral("🚀 Starting Cloudflared tunnel..."),
                                  QStringLiteral("📤 Cloudflared: ") + kCleared,
                                  QStringLiteral("✅ Mining started successfully"),
                                  QStringLiteral("📋 New Cloudflare URL detected: ") + kUrl,
                                  QStringLiteral("⚠️ Cloudflared Error: 2024-01-01T00:00:00Z INF |  ") + kUrl + "  |\n"}));
        // The detection line comes before the stderr line the URL was found in, and that line is
        // still logged as an error.
        QCOMPARE(cubit->state().cloudflaredUrl, std::optional<QString>(kUrl));
        QCOMPARE(pidsIn(file("pids")).size(), 1);

        runTask(cubit->stopMining());
        QVERIFY(!cubit->state().isMining);
        QCOMPARE(cubit->state().miningStatus, QStringLiteral("Mining stopped"));
        QCOMPARE(cubit->state().cloudflaredUrl, std::nullopt);
        QVERIFY(!processExists(pidsIn(file("pids")).first()));
        // Four lines after the five of the start: the stop notice, the end and the stop report in
        // either order, then the clean-up.
        QTRY_COMPARE(linesFrom(*cubit, before + 5).size(), 4);
        QCOMPARE(lines(*cubit).at(before + 5), QStringLiteral("🛑 Stopping mining..."));
        QCOMPARE(sorted(linesFrom(*cubit, before + 6).mid(0, 2)),
                 sorted({QStringLiteral("🔄 Cloudflared process ended"),
                         QStringLiteral("✅ Mining stopped successfully")}));
        QCOMPARE(lines(*cubit).last(), QStringLiteral("📤 Cloudflared: ") + kCleared);

        // The URL is new again once mining has stopped.
        cubit->handleCloudflareUrl(QStringLiteral("again: ") + kUrl);
        // The text in front of the URL does not keep the search from finding it.
        QCOMPARE(cubit->state().cloudflaredUrl, std::optional<QString>(kUrl));
        QCOMPARE(lines(*cubit).last(), QStringLiteral("📋 New Cloudflare URL detected: ") + kUrl);
    }

    void tunnelArgumentsAndPathHint()
    {
        m_env->set("ORVAN_TEST_TUNNEL_STDOUT", "tunnel args:");
        // An error line about failing to run the program leads to the PATH hint being logged.
        m_env->set("ORVAN_TEST_TUNNEL_STDERR", "failed to run C:\\bin\\cloudflared.exe: access denied\n");
        auto cubit = makeCubit();
        runTask(cubit->checkCloudflared());
        runTask(cubit->startMining());
        QTRY_VERIFY(lines(*cubit).contains(
            QStringLiteral("⚠️ Cloudflared Error: Please ensure Cloudflared is in your system PATH")));
        QTRY_VERIFY(lines(*cubit).contains(QStringLiteral("📤 Cloudflared: tunnel args:")));
    }

    // Both programs refuse a stop while not running and a second start while running, and start
    // one child.
    void guards_data()
    {
        QTest::addColumn<bool>("tunnel");
        QTest::addColumn<QString>("notRunning");
        QTest::addColumn<QString>("alreadyRunning");
        QTest::addColumn<QString>("starting");
        QTest::newRow("server") << false << QStringLiteral("⚠️ Server is not running")
                                << QStringLiteral("⚠️ Server is already running") << QStringLiteral("🚀 Starting server...");
        QTest::newRow("tunnel") << true << QStringLiteral("⚠️ Mining is not running")
                                << QStringLiteral("⚠️ Mining is already in progress")
                                << QStringLiteral("🚀 Starting Cloudflared tunnel...");
    }

    void guards()
    {
        QFETCH(bool, tunnel);
        QFETCH(QString, notRunning);
        QFETCH(QString, alreadyRunning);
        QFETCH(QString, starting);
        auto cubit = makeCubit();
        // Starts the row's program; the tunnel's first start goes through startTunnel, which runs
        // the installation check first.
        const auto start = [&] { runTask(tunnel ? cubit->startMining() : cubit->startServer(QStringLiteral("u"))); };

        // A stop on a fresh cubit, before anything else, so the log holds just the refusal.
        runTask(tunnel ? cubit->stopMining() : cubit->stopServer());
        QCOMPARE(lines(*cubit), QStringList{notRunning});

        if (tunnel)
            startTunnel(*cubit);
        else
            start();
        start();
        QCOMPARE(lines(*cubit).count(alreadyRunning), 1);
        QCOMPARE(lines(*cubit).count(starting), 1);
        // Retried because the child notes its id after it has started.
        QTRY_COMPARE(pidsIn(file("pids")).size(), 1);
    }

    void tunnelNeedsCloudflared()
    {
        auto cubit = makeCubit();
        runTask(cubit->startMining());
        // Not installed: the refusal is logged and no start is attempted.
        QCOMPARE(lines(*cubit).last(), QStringLiteral("⚠️ Please install Cloudflared first"));
        QVERIFY(!lines(*cubit).contains(QStringLiteral("🚀 Starting Cloudflared tunnel...")));

        // Not installed wins even while mining.
        startTunnel(*cubit);
        // The version check now fails, so the next check marks the tool missing while the first
        // tunnel still runs.
        m_env->set("ORVAN_TEST_VERSION_EXIT", "1");
        runTask(cubit->checkCloudflared());
        QVERIFY(cubit->state().isMining);
        runTask(cubit->startMining());
        // The install refusal is reported instead of the already-running one, and no second child
        // starts.
        QCOMPARE(lines(*cubit).last(), QStringLiteral("⚠️ Please install Cloudflared first"));
        QCOMPARE(pidsIn(file("pids")).size(), 1);
    }

    void tunnelThatEndsByItself()
    {
        m_env->set("ORVAN_TEST_TUNNEL_ENDS", "1");
        m_env->set("ORVAN_TEST_TUNNEL_STDERR", ("|  " + kUrl + "  |\n").toUtf8());
        auto cubit = makeCubit();
        runTask(cubit->checkCloudflared());
        runTask(cubit->startMining());
        QTRY_COMPARE(lines(*cubit).last(), QStringLiteral("🔄 Cloudflared process ended"));
        // The start is reported before the URL found in the child's output.
        QVERIFY(lines(*cubit).indexOf(QStringLiteral("✅ Mining started successfully")) <
                lines(*cubit).indexOf(QStringLiteral("📋 New Cloudflare URL detected: ") + kUrl));
        QVERIFY(!cubit->state().isMining);
        // An end on its own leaves the status at Mining in progress and keeps the URL; only
        // isMining is cleared, unlike with stopMining.
        QCOMPARE(cubit->state().miningStatus, QStringLiteral("Mining in progress"));
        QCOMPARE(cubit->state().cloudflaredUrl, std::optional<QString>(kUrl));
    }

    void urlIsFoundPieceByPiece()
    {
        const QString gate = file("gate");
        m_env->set("ORVAN_TEST_TUNNEL_STDOUT", "at https://first.trycloudflare.com and https://split-host");
        m_env->set("ORVAN_TEST_TUNNEL_GATE", QFile::encodeName(gate));
        m_env->set("ORVAN_TEST_TUNNEL_STDOUT_AFTER_GATE", ".trycloudflare.com\n");
        auto cubit = makeCubit();
        runTask(cubit->checkCloudflared());
        runTask(cubit->startMining());
        const QString first = QStringLiteral("📤 Cloudflared: at https://first.trycloudflare.com and https://split-host");
        // Each piece is searched as it arrives: the complete URL in the first is published, its
        // detection line logged just before the piece itself.
        QTRY_COMPARE(lines(*cubit).last(), first);
        QCOMPARE(lines(*cubit).at(lines(*cubit).size() - 2),
                 QStringLiteral("📋 New Cloudflare URL detected: https://first.trycloudflare.com"));

        // Creating the gate releases the rest of the split host.
        writeText(gate, {});
        QTRY_COMPARE(lines(*cubit).last(), QStringLiteral("📤 Cloudflared: .trycloudflare.com\n"));
        // The split host is never joined across pieces: no detection line comes between the two,
        // and the URL stays the first one.
        QCOMPARE(lines(*cubit).at(lines(*cubit).size() - 2), first);
        QCOMPARE(cubit->state().cloudflaredUrl, std::optional<QString>(QStringLiteral("https://first.trycloudflare.com")));
    }

    void urlSearch_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("published");

        // Scheme, colon, slashes and host may be spaced out and in any case; the published form is
        // lowercase with the spaces removed.
        QTest::newRow("capitals and spaces")
            << QString() << QStringLiteral("visit HTTPS : // Bright-Sun-42 . TryCloudflare . COM now")
            << QStringLiteral("https://bright-sun-42.trycloudflare.com");
        // The colon is optional, and the text is published as written.
        QTest::newRow("no colon") << QString() << QStringLiteral("http//abc.trycloudflare.com")
                                  << QStringLiteral("http//abc.trycloudflare.com");
        // The first address that differs from the current one is taken, even when the current one
        // comes first.
        QTest::newRow("first is current, second is new")
            << QStringLiteral("https://a.trycloudflare.com")
            << QStringLiteral("https://a.trycloudflare.com https://b.trycloudflare.com")
            << QStringLiteral("https://b.trycloudflare.com");
        QTest::newRow("two new: the first")
            << QString() << QStringLiteral("https://a.trycloudflare.com https://b.trycloudflare.com")
            << QStringLiteral("https://a.trycloudflare.com");
        QTest::newRow("only the current one") << QStringLiteral("https://a.trycloudflare.com")
                                              << QStringLiteral("|  https://a.trycloudflare.com  |") << QString();
        // The domain must end where the word ends; trycloudflare.community does not match.
        QTest::newRow("the word goes on") << QString() << QStringLiteral("https://a.trycloudflare.community")
                                          << QString();
        QTest::newRow("another domain") << QString() << QStringLiteral("https://a.example.com") << QString();
        // Exactly one label before trycloudflare.com: two labels do not match.
        QTest::newRow("a subdomain is no quick tunnel")
            << QString() << QStringLiteral("https://api.x.trycloudflare.com") << QString();
        // A dot ending the sentence is not taken into the host.
        QTest::newRow("a dot at the end of a sentence")
            << QString() << QStringLiteral("See https://abc.trycloudflare.com.")
            << QStringLiteral("https://abc.trycloudflare.com");
        // Caseless matching takes U+017F for "s"; \s takes U+180E, which is no QChar space.
        QTest::newRow("long s for s") << QString() << QStringLiteral("http\u017F://abc.trycloudflare.com")
                                      << QString();
        QTest::newRow("invisible separator kept")
            << QString() << QStringLiteral("https://abc\u180E.trycloudflare.com") << QString();
    }

    void urlSearch()
    {
        QFETCH(QString, current);
        QFETCH(QString, text);
        QFETCH(QString, published);
        auto cubit = makeCubit();
        if (!current.isEmpty())
            cubit->handleCloudflareUrl(current);
        QCOMPARE(cubit->state().cloudflaredUrl, current.isEmpty() ? std::nullopt : std::optional<QString>(current));
        // Lines from here on are what the search under test adds.
        const qsizetype before = lines(*cubit).size();

        cubit->handleCloudflareUrl(text);
        if (published.isEmpty()) {
            QCOMPARE(linesFrom(*cubit, before), QStringList{});
            QCOMPARE(cubit->state().cloudflaredUrl,
                     current.isEmpty() ? std::nullopt : std::optional<QString>(current));
        } else {
            QCOMPARE(linesFrom(*cubit, before),
                     QStringList{QStringLiteral("📋 New Cloudflare URL detected: ") + published});
            QCOMPARE(cubit->state().cloudflaredUrl, std::optional<QString>(published));
        }
    }

    // "Copy all" looks only at the newest URL of the log, and only while the tunnel runs.
    void copiedTerminalNeverBringsBackAnOlderUrl()
    {
        const QString older = QStringLiteral("https://older.trycloudflare.com");
        const QString newer = QStringLiteral("https://newer.trycloudflare.com");
        auto cubit = makeCubit();
        cubit->handleTerminalCopy(older);
        QCOMPARE(cubit->state().cloudflaredUrl, std::nullopt);

        startTunnel(*cubit);
        const qsizetype before = lines(*cubit).size();
        // The newest URL in the copy is the current one: no change and no log line, though an
        // older one is present.
        cubit->handleTerminalCopy(QStringList{older, kUrl}.join(u'\n'));
        QCOMPARE(cubit->state().cloudflaredUrl, std::optional<QString>(kUrl));
        QCOMPARE(lines(*cubit).size(), before);

        // A newer last URL is taken and announced like any new URL.
        cubit->handleTerminalCopy(QStringList{older, kUrl, newer}.join(u'\n'));
        QCOMPARE(cubit->state().cloudflaredUrl, std::optional<QString>(newer));
        QCOMPARE(lines(*cubit).last(), QStringLiteral("📋 New Cloudflare URL detected: ") + newer);
    }

    // --- the mining balance ---

    void balanceGrowsOnlyWhileMining()
    {
        // One tick per 20 ms; before mining, five periods pass with the balance at zero.
        auto cubit = makeCubit(20ms);
        Announced announced(*cubit);
        QTest::qWait(100);
        QCOMPARE(cubit->state().currentBalance, 0.0);

        startTunnel(*cubit);
        // At least three ticks of 0.01, retried until they have come.
        QTRY_VERIFY(cubit->state().currentBalance >= 0.03);
        runTask(cubit->stopMining());
        const double stopped = cubit->state().currentBalance;
        QTRY_COMPARE(readText(stateFile()).toUtf8(), cubit->state().toStoredJson());

        // Each step is one tick's 0.01 on top of the last.
        QList<double> steps;
        // Collapses repeats in the recorded states into the sequence of distinct balances.
        for (const ProcessState &state : announced.states)
            if (steps.isEmpty() || state.currentBalance != steps.last())
                steps.append(state.currentBalance);
        for (qsizetype i = 1; i < steps.size(); ++i)
            QVERIFY(steps.at(i) == steps.at(i - 1) + 0.01);
        QCOMPARE(steps.last(), stopped);

        QTest::qWait(100);
        // Five more periods with mining stopped leave the balance untouched.
        QCOMPARE(cubit->state().currentBalance, stopped);
    }

    // --- across restarts and at the end ---

    void restartKeepsTheLogAndNothingRuns()
    {
        QStringList shown;
        {
            auto cubit = makeCubit();
            runTask(cubit->startServer(QStringLiteral("u")));
            startTunnel(*cubit);
            QVERIFY(cubit->state().isServerRunning);
            shown = lines(*cubit);
            // Closed before the cubit goes out of scope, as the application leaves; the restarted
            // cubit reads what that left in the file.
            cubit->close();
        }
        auto restarted = makeCubit();
        const ProcessState &state = restarted->state();
        QVERIFY(!state.isServerRunning);
        QVERIFY(!state.isMining);
        QCOMPARE(state.miningStatus, QStringLiteral("Not mining"));
        // The URL and the installed flag survive; the running flags and the status are fresh.
        QCOMPARE(state.cloudflaredUrl, std::optional<QString>(kUrl));
        QVERIFY(state.isCloudflaredInstalled);
        QCOMPARE(state.terminalOutput, shown);
    }

    void closeStopsBothChildrenAndPublishesNothingMore()
    {
        auto cubit = makeCubit();
        runTask(cubit->startServer(QStringLiteral("u")));
        startTunnel(*cubit);
        QTRY_COMPARE(pidsIn(file("pids")).size(), 2);
        const QList<qint64> pids = pidsIn(file("pids"));
        // Recording starts only now, so it counts what close() announces.
        Announced announced(*cubit);

        cubit->close();
        QVERIFY(cubit->isClosed());
        QCOMPARE(lines(*cubit).mid(lines(*cubit).size() - 2),
                 (QStringList{QStringLiteral("🛑 Stopping server..."), QStringLiteral("🛑 Stopping mining...")}));
        // Gone when close() returns: as the application leaves, no event loop is left to finish a stop.
        QVERIFY(!processExists(pids.at(0)) && !processExists(pids.at(1)));
        QTest::qWait(100);
        // Two announcements, matching the two stop notices, and none after, so the running flags
        // are still shown true.
        QCOMPARE(announced.states.size(), size_t(2));
        QVERIFY(cubit->state().isServerRunning && cubit->state().isMining);
    }

    // A start still under way when the holder closes must not leave its child running.
    void startFinishingAfterCloseLeavesNoChild()
    {
        auto cubit = makeCubit();
        // close() runs while this start is still suspended.
        QCoro::Task<void> start = cubit->startServer(QStringLiteral("u")); // waits for the port clean-up
        cubit->close();
        // Resuming after close must end without a running server and without a live child.
        runTask(std::move(start));
        QVERIFY(!cubit->state().isServerRunning);
        QTest::qWait(200); // time for a surviving child to note its id
        for (const qint64 pid : pidsIn(file("pids")))
            QVERIFY(!processExists(pid));
    }

    // SIGTERM leaves by the road of a closed window: both children stop, and a change of the
    // last moment, still waiting for its coalesced write, reaches the file.
    void terminationSignalClosesLikeTheWindow()
    {
        auto cubit = makeCubit();
        runTask(cubit->startServer(QStringLiteral("u")));
        startTunnel(*cubit);
        QTRY_COMPARE(pidsIn(file("pids")).size(), 2);
        const QList<qint64> pids = pidsIn(file("pids"));
        bool signalled = false;
        // The handler runs later from the event loop, as the retried check on signalled shows, and
        // closes the cubit as a closed window would.
        handleTerminationSignals([&] {
            signalled = true;
            cubit->close();
        });
        // Adds lines whose write may still be pending when the signal comes.
        runTask(cubit->checkCloudflared());
        const QString last = lines(*cubit).last();

        ::raise(SIGTERM);
        QTRY_VERIFY(signalled);
        QTRY_VERIFY(!processExists(pids.at(0)) && !processExists(pids.at(1)));
        // The file's last log line is the one added just before the signal, so close() wrote out
        // the pending state.
        QCOMPARE(ProcessState::fromStoredJson(readText(stateFile()).toUtf8()).terminalOutput.last(), last);
    }
};

QTEST_GUILESS_MAIN(ProcessCubitTest)
#include "tst_processcubit.moc"

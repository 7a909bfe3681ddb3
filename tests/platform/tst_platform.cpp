#include "platform/AppError.h"
#include "platform/HttpClient.h"
#include "platform/Numbers.h"
#include "platform/PreferenceStore.h"
#include "platform/SingleInstance.h"
#include "support/FakeServer.h"
#include "support/RunTask.h"

#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QtTest>

#include <cmath>
#include <limits>

class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void shortestRoundTrip_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 5.0 << "5.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        QTest::newRow("fraction") << 12.5 << "12.5";
        QTest::newRow("hundred") << 100.0 << "100.0";
        QTest::newRow("sum of tenths") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("large") << 1e21 << "1e+21";
        QTest::newRow("below 1e21") << 123456789012345678.0 << "123456789012345680.0";
        QTest::newRow("tiny") << 1e-7 << "1e-7";
        QTest::newRow("tiny with a fraction") << -2.5e-8 << "-2.5e-8";
        QTest::newRow("smallest plain") << 1e-6 << "0.000001";
        QTest::newRow("three exponent digits") << 5e-324 << "5e-324";
        QTest::newRow("largest") << std::numeric_limits<double>::max() << "1.7976931348623157e+308";
        QTest::newRow("negative") << -8.5 << "-8.5";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "NaN";
        QTest::newRow("infinity") << -std::numeric_limits<double>::infinity() << "-Infinity";
    }
    void shortestRoundTrip()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatDouble(value), text);
        if (std::isfinite(value))
            QCOMPARE(text.toDouble(), value);
    }

    void fourDecimalsRounds()
    {
        QCOMPARE(fourDecimals(8.5), "8.5000");
        QCOMPARE(fourDecimals(0.1), "0.1000");
        QCOMPARE(fourDecimals(-3.14159), "-3.1416");
    }

    void amountGrammar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value"); // null when the text is no number
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("integer") << "5" << QVariant(5.0);
        QTest::newRow("padded exponent") << " 1e3 " << QVariant(1000.0);
        QTest::newRow("signs") << "-3" << QVariant(-3.0);
        QTest::newRow("plus") << "+.5" << QVariant(0.5);
        QTest::newRow("trailing point") << "1." << QVariant(1.0);
        QTest::newRow("exponent sign") << "2.5E-1" << QVariant(0.25);
        QTest::newRow("infinity") << "-Infinity" << QVariant(-inf);
        QTest::newRow("overflow") << "1e400" << QVariant(inf);
        QTest::newRow("underflow") << "1e-400" << QVariant(0.0);
        QTest::newRow("exponent below any integer") << "1e-99999999999999999999" << QVariant(0.0);
        QTest::newRow("exponent above any integer") << "0.001e99999999999999999999" << QVariant(inf);
        QTest::newRow("largest exponent") << "1e9223372036854775807" << QVariant(inf);
        QTest::newRow("word case") << "infinity" << QVariant();
        QTest::newRow("letters") << "abc" << QVariant();
        QTest::newRow("decimal comma") << "1,5" << QVariant();
        QTest::newRow("grouping") << "1 000" << QVariant();
        QTest::newRow("hexadecimal") << "0x10" << QVariant();
        QTest::newRow("lone point") << "." << QVariant();
        QTest::newRow("bare exponent") << "e5" << QVariant();
        QTest::newRow("empty") << "" << QVariant();
    }
    void amountGrammar()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, value);
        const std::optional<double> parsed = parseAmount(text);
        QCOMPARE(parsed.has_value(), value.isValid());
        if (parsed)
            QCOMPARE(*parsed, value.toDouble());
        QVERIFY(!parseAmount("NaN") || std::isnan(*parseAmount("NaN")));
    }

    void transportRules_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain http elsewhere") << "http://example.com/chain" << true;
        QTest::newRow("other scheme") << "ftp://127.0.0.1/chain" << true;
        QTest::newRow("no scheme") << "127.0.0.1:1/chain" << true;
        QTest::newRow("plain http to loopback") << "http://127.0.0.1:1/chain" << false;
        QTest::newRow("localhost") << "http://localhost:1/chain" << false;
    }
    void transportRules()
    {
        QFETCH(QString, url);
        QFETCH(bool, refused);
        HttpClient http({});
        try {
            runTask(http.get(url));
            QFAIL("no answer expected");
        } catch (const NetworkError &e) {
            QCOMPARE(QString::fromUtf8(e.what()).startsWith("Refused to connect"), refused);
        }
    }

    void bodyCapAndPadding()
    {
        FakeServer server;
        server.get("/big", 200, std::string(5000, 'x'));
        server.get("/small", 200, "{}");
        HttpClient http({.timeout = std::chrono::seconds(5), .maxBodyBytes = 4096});
        try {
            runTask(http.get(server.url() + "/big"));
            QFAIL("an oversized body must fail");
        } catch (const NetworkError &e) {
            QVERIFY(QString::fromUtf8(e.what()).contains("larger than 4096 bytes"));
        }
        const HttpResponse small = runTask(http.get(server.url() + "/small"));
        QCOMPARE(small.body, "{}");
        QVERIFY(small.body.capacity() >= small.body.size() + HttpClient::kSpareCapacity);
    }

    // A streamed body has a cap of its own and no overall deadline: a read that keeps moving is
    // never cut, however long it takes; the lowest rate still ends one that stops.
    void streamedBodies()
    {
        FakeServer server;
        const std::string body(1500, 'x');
        server.reply("GET", "/slow", {.status = 200, .body = body, .flaw = FakeServer::Flaw::trickle,
                                      .pace = std::chrono::milliseconds(1)});
        server.get("/big", 200, std::string(5000, 'x'));
        server.reply("GET", "/stall", {.status = 200, .body = body, .flaw = FakeServer::Flaw::stall});
        // A deadline shorter than the slow body takes; 100 bytes per second over 1 s at least.
        HttpClient http({.timeout = std::chrono::seconds(1), .deadline = std::chrono::milliseconds(500),
                         .lowSpeedBytes = 100, .maxStreamBytes = 4096});
        std::string got;
        const HttpClient::BodyStream stream{{}, [&got](const char *data, std::size_t size) { got.append(data, size); }};
        QCOMPARE(http.fetch(server.url() + "/slow", {}, nullptr, stream).status, 200);
        QCOMPARE(got, body);
        for (const char *path : {"/big", "/stall"}) {
            try {
                http.fetch(server.url() + path, {}, nullptr, stream);
                QFAIL(path);
            } catch (const NetworkError &e) {
                if (QByteArray(path) == "/big")
                    QVERIFY(QString::fromUtf8(e.what()).contains("larger than 4096 bytes"));
            }
        }
    }

    // A transfer that goes wrong after the status line fails the request, whatever the status
    // said: a cut or reset body, a node that stalls or trickles, a body past the deadline, the
    // client's or the request's own.
    void transferFailures_data()
    {
        using F = FakeServer::Flaw;
        QTest::addColumn<int>("flaw");
        QTest::addColumn<bool>("resets");
        QTest::addColumn<int>("pace");
        QTest::addColumn<int>("requestDeadline");
        QTest::newRow("fewer bytes than Content-Length") << int(F::cut) << false << 0 << 0;
        QTest::newRow("reset mid-body") << int(F::cut) << true << 0 << 0;
        QTest::newRow("stall mid-body") << int(F::stall) << false << 0 << 0;
        QTest::newRow("below the lowest rate") << int(F::trickle) << false << 400 << 0;
        QTest::newRow("fast enough, past the deadline") << int(F::trickle) << false << 5 << 0;
        // 2 s in all: within the client's deadline, past the request's.
        QTest::newRow("fast enough, past the request's deadline") << int(F::trickle) << false << 1 << 300;
    }
    void transferFailures()
    {
        QFETCH(int, flaw);
        QFETCH(bool, resets);
        QFETCH(int, pace);
        QFETCH(int, requestDeadline);
        FakeServer server(resets);
        server.reply("GET", "/chain", {.status = 200, .body = std::string(2000, 'x'), .flaw = FakeServer::Flaw(flaw),
                                       .pace = std::chrono::milliseconds(pace)});
        server.get("/ok", 200, "{}");
        // The deadline is 3 s; the lowest rate 100 bytes per second over a 1 s window.
        HttpClient http({.timeout = std::chrono::seconds(1), .deadline = std::chrono::seconds(3), .lowSpeedBytes = 100});
        try {
            const HttpResponse response =
                runTask(http.get(server.url() + "/chain", {}, std::chrono::milliseconds(requestDeadline)));
            QFAIL(qPrintable(QStringLiteral("answered %1 with %2 bytes").arg(response.status).arg(response.body.size())));
        } catch (const NetworkError &) {
        }
        QCOMPARE(runTask(http.get(server.url() + "/ok")).body, "{}");
    }

    void unchangedAnswers()
    {
        FakeServer server;
        server.reply("GET", "/chain", {.status = 200, .body = "[1]", .etag = "\"v1\""});
        HttpClient http({});
        const HttpResponse first = runTask(http.get(server.url() + "/chain"));
        QCOMPARE(first.status, 200);
        QCOMPARE(first.etag, "\"v1\"");
        const HttpResponse again = runTask(http.get(server.url() + "/chain", first.etag));
        QCOMPARE(again.status, 304);
        QVERIFY(again.body.isEmpty());
        QCOMPARE(server.requests().back().header("If-None-Match"), "\"v1\"");
        QVERIFY(!server.requests().front().hasHeader("If-None-Match"));
        // A redirect is an answer like any other: following one could leave this computer.
        server.reply("GET", "/moved", {.status = 301, .body = "{}"});
        QCOMPARE(runTask(http.get(server.url() + "/moved")).status, 301);
    }

    void oneInstancePerProfile()
    {
        QTemporaryDir profile, other;
        SingleInstance first(profile.path());
        QVERIFY(first.isFirst());
        QSignalSpy raised(&first, &SingleInstance::activationRequested);
        {
            const SingleInstance second(profile.path());
            QVERIFY(!second.isFirst());
        }
        QTRY_COMPARE(raised.count(), 1);
        QVERIFY(SingleInstance(other.path()).isFirst());
    }

    // A later start hands its link over; one that cannot travel as one line only raises.
    void laterStartHandsOverItsLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("received");
        const QString link = QStringLiteral("ovn:") + QString(64, u'a') + QStringLiteral("?amount=2.5&label=Caf%C3%A9");
        QTest::newRow("none") << QString() << QStringList();
        QTest::newRow("link") << link << QStringList{link};
        QTest::newRow("non-ASCII text") << QStringLiteral("OVN:b?label=Café") << QStringList{"OVN:b?label=Café"};
        const QString longest = QStringLiteral("ovn:") + QString(SingleInstance::kMaxLinkBytes - 4, u'c');
        QTest::newRow("at the bound") << longest << QStringList{longest};
        QTest::newRow("over the bound") << longest + u'c' << QStringList();
        QTest::newRow("a line break inside") << QStringLiteral("ovn:d\nopen ovn:e") << QStringList();
    }
    void laterStartHandsOverItsLink()
    {
        QFETCH(QString, link);
        QFETCH(QStringList, received);
        QTemporaryDir profile;
        SingleInstance first(profile.path());
        QSignalSpy raised(&first, &SingleInstance::activationRequested);
        QSignalSpy links(&first, &SingleInstance::linkReceived);
        QVERIFY(!SingleInstance(profile.path(), link).isFirst());
        QTRY_COMPARE(raised.count(), 1);
        QStringList got;
        for (const QList<QVariant> &signal : std::as_const(links))
            got << signal.first().toString();
        QCOMPARE(got, received);
    }

    // What the running wallet takes from its socket: whole lines it knows, none longer than the
    // bound. Rows that keep the connection end with a "raise" line the test waits for.
    void linesFromTheSocket_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<int>("raises");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("raise") << QByteArray() << QStringList() << 1 << false;
        QTest::newRow("two links in one write") << QByteArray("open ovn:x\nopen Ovn:y\n") << QStringList{"ovn:x", "Ovn:y"}
                                                << 3 << false;
        QTest::newRow("unknown lines") << QByteArray("hello\nopen http://x\nopen\nopenovn:x\nOPEN ovn:x\n\n\x01\xff\n")
                                       << QStringList() << 1 << false;
        QTest::newRow("a line at the bound") << "open ovn:" + QByteArray(SingleInstance::kMaxLinkBytes - 4, 'f') + '\n'
                                             << QStringList{"ovn:" + QString(SingleInstance::kMaxLinkBytes - 4, u'f')} << 2
                                             << false;
        QTest::newRow("a line over the bound") << "open ovn:" + QByteArray(SingleInstance::kMaxLinkBytes - 3, 'f') + '\n'
                                               << QStringList() << 0 << true;
        QTest::newRow("no line end for a megabyte") << QByteArray(1 << 20, 'g') << QStringList() << 0 << true;
    }
    void linesFromTheSocket()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QStringList, links);
        QFETCH(int, raises);
        QFETCH(bool, dropped);
        QTemporaryDir profile;
        SingleInstance first(profile.path());
        QSignalSpy raised(&first, &SingleInstance::activationRequested);
        QSignalSpy received(&first, &SingleInstance::linkReceived);
        QLocalSocket client;
        client.connectToServer(SingleInstance::serverName(profile.path()));
        QVERIFY(client.waitForConnected(1000));
        client.write(sent + "raise\n");
        if (dropped)
            QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
        else
            QTRY_COMPARE(raised.count(), raises);
        QCOMPARE(raised.count(), raises);
        QStringList got;
        for (const QList<QVariant> &signal : std::as_const(received))
            got << signal.first().toString();
        QCOMPARE(got, links);
        // The channel itself goes on.
        QVERIFY(!SingleInstance(profile.path()).isFirst());
        QTRY_COMPARE(raised.count(), raises + 1);
    }

    void linkArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("link");
        QTest::newRow("none") << QStringList{"orvan-wallet"} << "";
        QTest::newRow("the first of two") << QStringList{"orvan-wallet", "--verbose", "OVN:a", "ovn:b"} << "OVN:a";
        QTest::newRow("other schemes") << QStringList{"orvan-wallet", "bitcoin:a", "ovnx:b", " ovn:c", "https://x/ovn:d"}
                                       << "";
        QTest::newRow("the program's own name") << QStringList{"ovn:a"} << "";
        QTest::newRow("scheme alone") << QStringList{"orvan-wallet", "ovn:"} << "ovn:";
    }
    void linkArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, link);
        QCOMPARE(SingleInstance::paymentLink(arguments), link);
    }

    void lockOfACrashedRunIsTakenOver()
    {
        QTemporaryDir profile;
        QProcess gone;
        gone.start(QStringLiteral("sleep"), {QStringLiteral("0.05")});
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        QFile lock(profile.filePath(QStringLiteral("wallet.lock")));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(pid) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n' +
                   QSysInfo::machineHostName().toUtf8() + '\n');
        lock.close();
        QVERIFY(SingleInstance(profile.path()).isFirst());
    }

    void preferenceSyncRecovers()
    {
        // A folder that cannot be made (a file stands in its way) fails the write; once the way
        // is clear the next sync writes everything, the values held meanwhile included.
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("store"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        PreferenceStore store(blocker + QStringLiteral("/preferences.ini"));
        store.setBool(PrefKey::accountCreated, true);
        QVERIFY(!store.sync());
        QCOMPARE(store.boolean(PrefKey::accountCreated), std::optional<bool>(true));

        QVERIFY(QFile::remove(blocker));
        QVERIFY(QDir().mkpath(blocker));
        store.setString(PrefKey::publicKey, QStringLiteral("address"));
        QVERIFY(store.sync());
        PreferenceStore reread(blocker + QStringLiteral("/preferences.ini"));
        QCOMPARE(reread.boolean(PrefKey::accountCreated), std::optional<bool>(true));
        QCOMPARE(reread.string(PrefKey::publicKey), std::optional<QString>("address"));
    }
};

QTEST_GUILESS_MAIN(PlatformTest)
#include "tst_platform.moc"

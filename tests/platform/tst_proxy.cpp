#include "platform/AppError.h"
#include "platform/CredentialStore.h"
#include "platform/HttpClient.h"
#include "platform/PreferenceStore.h"
#include "platform/ProxySetting.h"
#include "support/FakeServer.h"
#include "support/RunTask.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

#include <memory>

namespace {

// microsocks binds its outgoing connections to this address, so the target tells a
// connection through the proxy from a direct one (127.0.0.1).
constexpr auto kProxiedFrom = "127.0.0.2";

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// A real SOCKS5 server, a child of the test.
struct Socks {
    QProcess process;
    int port = freePort();

    bool start(const QString &user = {}, const QString &password = {})
    {
        QStringList arguments{"-i", "127.0.0.1", "-p", QString::number(port), "-b", kProxiedFrom};
        if (!user.isEmpty())
            arguments << "-u" << user << "-P" << password;
        process.start(QStandardPaths::findExecutable("microsocks"), arguments);
        if (!process.waitForStarted())
            return false;
        for (int attempt = 0; attempt < 200; ++attempt) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(port));
            if (probe.waitForConnected(50))
                return true;
            QTest::qWait(10);
        }
        return false;
    }
    ~Socks()
    {
        process.kill();
        process.waitForFinished();
    }
};

const QByteArrayList kEnvironmentProxies{"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                         "ALL_PROXY",  "all_proxy",  "no_proxy",    "NO_PROXY"};

// The failure text, or empty after an answer.
QString request(HttpClient &http, const QString &url, int *status = nullptr)
{
    try {
        const HttpResponse response = runTask(http.get(url));
        if (status)
            *status = response.status;
        return {};
    } catch (const NetworkError &e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace

class ProxyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable("microsocks").isEmpty(), "microsocks is not installed (scripts/deps)");
    }

    void cleanup()
    {
        for (const QByteArray &name : kEnvironmentProxies)
            qunsetenv(name.constData());
    }

    // What reaches the target, and from where, for each state of the proxy.
    void routes_data()
    {
        QTest::addColumn<QString>("proxy");     // running, with user, down, elsewhere, none
        QTest::addColumn<QString>("user");      // what the client gives
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("failure");   // %1 stands for the proxy's port, %2 for the target
        QTest::addColumn<QString>("arrivedFrom"); // empty: the target saw nothing
        QTest::addColumn<bool>("environment");  // the proxy variables name a recording server

        QTest::newRow("through the proxy") << "running" << "" << "" << "" << kProxiedFrom << false;
        QTest::newRow("through the proxy, variables set") << "running" << "" << "" << "" << kProxiedFrom << true;
        QTest::newRow("user and password") << "with user" << "orvan" << "s3cret pass" << "" << kProxiedFrom << false;
        QTest::newRow("wrong password") << "with user" << "orvan" << "wrong" << "Proxy not reachable: 127.0.0.1:%1"
                                        << "" << false;
        QTest::newRow("proxy down") << "down" << "" << "" << "Proxy not reachable: 127.0.0.1:%1" << "" << false;
        QTest::newRow("proxy down, variables set") << "down" << "" << "" << "Proxy not reachable: 127.0.0.1:%1" << ""
                                                   << true;
        QTest::newRow("plain http to a proxy elsewhere")
            << "elsewhere" << "" << ""
            << "Refused to send %2/probe through the proxy 192.0.2.1:1080: plain http would leave this computer"
            << "" << false;
        QTest::newRow("no proxy, variables set") << "none" << "" << "" << "" << "127.0.0.1" << true;
    }
    void routes()
    {
        QFETCH(QString, proxy);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, failure);
        QFETCH(QString, arrivedFrom);
        QFETCH(bool, environment);

        FakeServer target;
        target.get("/probe", 200, "{}");
        FakeServer recorder; // stands for whatever proxy the environment names
        if (environment) {
            for (const QByteArray &name : kEnvironmentProxies)
                qputenv(name.constData(), name.contains("no_") || name.contains("NO_") ? QByteArray("*")
                                                                                      : recorder.url().toUtf8());
        }
        Socks socks;
        if (proxy == "running")
            QVERIFY(socks.start());
        else if (proxy == "with user")
            QVERIFY(socks.start("orvan", "s3cret pass"));

        HttpClient http({.timeout = std::chrono::seconds(5)});
        if (proxy == "elsewhere")
            http.setProxy({"192.0.2.1", 1080, {}, {}});
        else if (proxy != "none")
            http.setProxy({"127.0.0.1", socks.port, user, password});

        int status = 0;
        const QString outcome = request(http, target.url() + "/probe", &status);
        failure.replace("%1", QString::number(socks.port)).replace("%2", target.url());
        QCOMPARE(outcome, failure);
        if (failure.isEmpty())
            QCOMPARE(status, 200);
        const auto requests = target.requests();
        if (arrivedFrom.isEmpty()) {
            QVERIFY(requests.empty());
        } else {
            QCOMPARE(requests.size(), std::size_t(1));
            QCOMPARE(QString::fromStdString(requests.front().remoteAddress), arrivedFrom);
        }
        QVERIFY(recorder.requests().empty());
    }

    // The name goes to the proxy as it is; the proxy resolves it.
    void namesGoToTheProxy()
    {
        FakeServer target;
        target.get("/probe", 200, "{}");
        Socks socks;
        QVERIFY(socks.start());
        HttpClient http({});
        http.setProxy({"127.0.0.1", socks.port, {}, {}});
        const QString local = target.url().replace("127.0.0.1", "localhost");
        QCOMPARE(request(http, local + "/probe"), QString());
        QCOMPARE(QString::fromStdString(target.requests().at(0).remoteAddress), QString(kProxiedFrom));
        // A name only the proxy could look up fails at the proxy, not here.
        const QString unknown = request(http, "https://orvan-node.invalid/probe");
        QVERIFY2(!unknown.contains("resolve host"), qPrintable(unknown));
    }

    // Changed while transfers run on other threads, every transfer takes one whole setting.
    void changesAtRunTime()
    {
        FakeServer target;
        target.get("/probe", 200, "{}");
        Socks socks;
        QVERIFY(socks.start());
        HttpClient http({});
        const Proxy through{"127.0.0.1", socks.port, {}, {}};
        auto fetches = QtConcurrent::run([&http, url = target.url() + "/probe"] {
            int failures = 0;
            for (int i = 0; i < 40; ++i) {
                try {
                    http.fetch(url);
                } catch (const NetworkError &) {
                    ++failures;
                }
            }
            return failures;
        });
        for (int i = 0; i < 40; ++i)
            http.setProxy(i % 2 ? through : Proxy{});
        fetches.waitForFinished();
        QCOMPARE(fetches.result(), 0);

        http.setProxy(through);
        QCOMPARE(request(http, target.url() + "/probe"), QString());
        http.setProxy({});
        QCOMPARE(request(http, target.url() + "/probe"), QString());
        const auto requests = target.requests();
        QCOMPARE(QString::fromStdString(requests.at(requests.size() - 2).remoteAddress), QString(kProxiedFrom));
        QCOMPARE(QString::fromStdString(requests.back().remoteAddress), QString("127.0.0.1"));
    }

    void environmentValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address"); // empty: refused
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("reason");
        QTest::newRow("tor") << "socks5h://127.0.0.1:9050" << "127.0.0.1:9050" << "" << "";
        QTest::newRow("socks5 means socks5h") << "socks5://user:pass@proxy.example:1080" << "proxy.example:1080"
                                              << "user" << "";
        QTest::newRow("ipv6") << "socks5h://[::1]:9150" << "[::1]:9150" << "" << "";
        QTest::newRow("http proxy") << "http://127.0.0.1:8080" << "" << ""
                                    << "only SOCKS5 proxies are supported (socks5h://HOST:PORT), not \"http\"";
        QTest::newRow("no port") << "socks5h://127.0.0.1" << "" << ""
                                 << "the proxy address names no port (socks5h://HOST:PORT)";
        QTest::newRow("no scheme") << "127.0.0.1:9050" << "" << ""
                                   << "not a proxy address (expected socks5h://HOST:PORT)";
        QTest::newRow("path") << "socks5h://127.0.0.1:9050/x" << "" << ""
                              << "a proxy address has no path (socks5h://HOST:PORT)";
    }
    // A usable value is the proxy; any other makes every request fail, nothing goes direct.
    void environmentValue()
    {
        QFETCH(QString, text);
        QFETCH(QString, address);
        QFETCH(QString, user);
        QFETCH(QString, reason);

        QTemporaryDir home;
        PreferenceStore preferences(home.filePath("prefs.ini"));
        MemoryCredentialStore credentials;
        HttpClient http({});
        applyStartProxy(http, preferences, credentials, text);
        if (!address.isEmpty()) {
            QCOMPARE(http.proxy().address(), address);
            QCOMPARE(http.proxy().user, user);
            return;
        }
        FakeServer target;
        target.get("/probe", 200, "{}");
        QCOMPARE(request(http, target.url() + "/probe"), environmentProxyRefusal(reason));
        QVERIFY(target.requests().empty());
    }

    // The stored choice with a user name reads its password from the credential store, never
    // from the preferences file.
    void storedChoiceUsesTheKeptPassword()
    {
        FakeServer target;
        target.get("/probe", 200, "{}");
        Socks socks;
        QVERIFY(socks.start("orvan", "kept-in-keyring"));
        QTemporaryDir home;
        const QString file = home.filePath("prefs.ini");
        MemoryCredentialStore credentials;
        {
            PreferenceStore preferences(file);
            ProxyChoice{ProxyChoice::Kind::socks5, "127.0.0.1", socks.port, "orvan"}.store(preferences);
            runTask(credentials.write(PrefKey::proxyPassword, "kept-in-keyring"));
            QVERIFY(preferences.sync());
        }
        PreferenceStore preferences(file);
        HttpClient http({});
        applyStartProxy(http, preferences, credentials, {});
        QCOMPARE(request(http, target.url() + "/probe"), QString());
        QCOMPARE(QString::fromStdString(target.requests().at(0).remoteAddress), QString(kProxiedFrom));
        QFile stored(file);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(!stored.readAll().contains("kept-in-keyring"));
    }
};

QTEST_GUILESS_MAIN(ProxyTest)
#include "tst_proxy.moc"

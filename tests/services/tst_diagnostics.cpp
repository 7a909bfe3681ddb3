#include "platform/PreferenceStore.h"
#include "platform/ProxySetting.h"
#include "services/Diagnostics.h"
#include "services/PasswordRecord.h"
#include "services/Settings.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
// An address as the key service writes it: 64 lower-case hex digits.
const QString kAddress = QStringLiteral("abcdef") + QString(52, u'7') + QStringLiteral("fedcba");
} // namespace

// What the diagnostics report lets out: the shortening and redaction of any line, and the
// settings it names.
class DiagnosticsTest : public QObject {
    Q_OBJECT

private slots:
    void redacted_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("address") << "Reading the chain of " + kAddress
                                 << QString::fromUtf8("Reading the chain of abcdef…fedcba");
        QTest::newRow("address in a URL path") << "http://127.0.0.1:47101/balance/" + kAddress + "?x=1"
                                               << QString::fromUtf8("http://127.0.0.1:47101/balance/abcdef…fedcba?x=1");
        QTest::newRow("upper-case key, longer than an address")
            << "key " + kAddress.toUpper() + kAddress.toUpper() << QString::fromUtf8("key ABCDEF…FEDCBA");
        QTest::newRow("two addresses") << kAddress + " -> " + kAddress
                                       << QString::fromUtf8("abcdef…fedcba -> abcdef…fedcba");
        QTest::newRow("short hex kept") << "tip 42, status 0123456789abcdef0123" << "tip 42, status 0123456789abcdef0123";
        QTest::newRow("proxy credentials") << "Proxy socks5h://alice:s3cret@10.0.0.2:1080 refused"
                                           << "Proxy socks5h://10.0.0.2:1080 refused";
        QTest::newRow("an @ inside the password") << "socks5h://alice:p@ss@proxy.example:1080"
                                                  << "socks5h://proxy.example:1080";
        QTest::newRow("user without password") << "https://bob@node.example/chain" << "https://node.example/chain";
        QTest::newRow("node URL with credentials, path kept")
            << "GET http://u:pw@127.0.0.1:9/chain?after=3 failed" << "GET http://127.0.0.1:9/chain?after=3 failed";
        QTest::newRow("an @ after the host stays") << "https://node.example/a@b" << "https://node.example/a@b";
        QTest::newRow("recovery words in a row")
            << "words: cement limb spice pencil shoe, then" << "words: [words hidden], then";
        QTest::newRow("two list words kept") << "Error loading wallet: access denied" << "Error loading wallet: access denied";
        QTest::newRow("plain line kept") << "the legnth of chain is 12" << "the legnth of chain is 12";
    }

    void redacted()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(Diagnostics::redacted(line), expected);
        // Running it again changes nothing: the report may pass a line through twice.
        QCOMPARE(Diagnostics::redacted(expected), expected);
    }

    void shortened_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("address") << kAddress << QString::fromUtf8("abcdef…fedcba");
        QTest::newRow("thirteen characters kept") << "abcdefghijklm" << "abcdefghijklm";
        QTest::newRow("fourteen shortened") << "abcdefghijklmn" << QString::fromUtf8("abcdef…ijklmn");
        QTest::newRow("empty") << "" << "";
    }

    void shortened()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Diagnostics::shortened(text), expected);
    }

    // Every stored item with a value that must not get out; only the named settings appear,
    // the proxy's user and the password record not even in part.
    void settingsNameWhatMayAppear()
    {
        QTemporaryDir dir;
        PreferenceStore preferences(dir.filePath(QStringLiteral("preferences.ini")));
        const QString record = PasswordRecord::create(QStringLiteral("correct horse"));
        preferences.setBool(PrefKey::accountCreated, true);
        preferences.setString(PrefKey::publicKey, kAddress);
        preferences.setString(PrefKey::password, record);
        preferences.setString(PrefKey::privateKey, QStringLiteral("stray-private-key-value"));
        preferences.setString(PrefKey::passkey, QStringLiteral("stray passkey value"));
        preferences.setString(PrefKey::proxyPassword, QStringLiteral("stray-proxy-password"));
        preferences.setStringList(PrefKey::chosenNodes, {QStringLiteral("https://carol:nodepass@node.example")});
        ProxyChoice{ProxyChoice::Kind::socks5, QStringLiteral("10.0.0.2"), 1080, QStringLiteral("proxyuser")}.store(preferences);
        Settings settings;
        settings.proxyFromEnvironment = QStringLiteral("socks5h://envuser:envpass@10.0.0.3:1080");

        Diagnostics::Facts facts;
        facts.settings = Diagnostics::settings(preferences, settings);
        const QString text = Diagnostics::text(facts);
        for (const QString &secret : {record, record.right(20), QStringLiteral("stray"), QStringLiteral("proxyuser"),
                                      QStringLiteral("nodepass"), QStringLiteral("carol"), QStringLiteral("envuser"),
                                      QStringLiteral("envpass"), kAddress, kAddress.mid(6, 20)})
            QVERIFY2(!text.contains(secret), qPrintable(secret));
        QVERIFY(text.contains(QString::fromUtf8("account address: abcdef…fedcba\n")));
        QVERIFY(text.contains(QStringLiteral("local password: set\n")));
        QVERIFY(text.contains(QStringLiteral("proxy host: 10.0.0.2\n")));
        QVERIFY(text.contains(QStringLiteral("proxy user: set\n")));
        QVERIFY(text.contains(QStringLiteral("chosen nodes: https://node.example\n")));
    }
};

QTEST_GUILESS_MAIN(DiagnosticsTest)
#include "tst_diagnostics.moc"

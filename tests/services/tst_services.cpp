#include "services/KeyFile.h"
#include "services/PasswordRecord.h"
#include "services/Settings.h"
#include "support/Standins.h"

#include <QtTest>

// The local records of the services layer: the password record, the settings and where the key
// file lives.
class ServicesTest : public QObject {
    Q_OBJECT

private slots:
    void passwordRecord()
    {
        const QString password = QStringLiteral("Correct horse ✓");
        const QString record = PasswordRecord::create(password);
        QVERIFY(!record.contains(password));
        QVERIFY(record.startsWith("$argon2id$"));
        QVERIFY(PasswordRecord::verify(record, password));
        for (const QString &wrong : {QStringLiteral("correct horse ✓"), password + u' ', QString(), QStringLiteral("x")})
            QVERIFY2(!PasswordRecord::verify(record, wrong), qPrintable(wrong));
        QVERIFY(PasswordRecord::create(password) != record); // a fresh salt every time
        QVERIFY(!PasswordRecord::verify(QStringLiteral("not a record"), password));
        QVERIFY(!PasswordRecord::verify(QString(), QString()));
    }

    void environmentOverridesDefaults()
    {
        qputenv("ORVAN_NODE_URLS", " https://a.example/ , ,https://b.example");
        qputenv("ORVAN_KEY_SERVICE_URL", "https://keys.example/");
        const Settings settings = Settings::fromEnvironment();
        qunsetenv("ORVAN_NODE_URLS");
        qunsetenv("ORVAN_KEY_SERVICE_URL");
        QCOMPARE(settings.defaultNodeUrls, (QStringList{"https://a.example", "https://b.example"}));
        QCOMPARE(settings.keyServiceUrl, "https://keys.example");
        QCOMPARE(settings.phraseServiceUrl, Settings().phraseServiceUrl);
        QCOMPARE(Settings::fromEnvironment().defaultNodeUrls, Settings().defaultNodeUrls);
    }

    void keyFileBesideTheNodeScriptElseInTheDataFolder_data()
    {
        QTest::addColumn<bool>("sourceTree");
        QTest::newRow("source tree: the working directory's server folder") << true;
        QTest::newRow("installed: the data folder") << false;
    }
    void keyFileBesideTheNodeScriptElseInTheDataFolder()
    {
        QFETCH(bool, sourceTree);
        QTemporaryDir work, data;
        ScopedEnv env;
        env.set("XDG_DATA_HOME", QFile::encodeName(data.path()));
        const auto back = qScopeGuard([previous = QDir::currentPath()] { QDir::setCurrent(previous); });
        QVERIFY(QDir::setCurrent(work.path()));
        QDir(work.path()).mkdir(QStringLiteral("server"));
        if (sourceTree)
            writeText(work.filePath(QStringLiteral("server/app.py")), "");

        const QString path = KeyFile::preparedDefaultPath();
        const QString expected = sourceTree ? work.filePath(QStringLiteral("server/accounts.json"))
                                            : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                                  QStringLiteral("/server/accounts.json");
        QCOMPARE(path, expected);
        QCOMPARE(KeyFile::defaultPath(), expected);
        QVERIFY2(path.startsWith((sourceTree ? work : data).path() + u'/'), qPrintable(path));
        if (!sourceTree) {
            const QFile::Permissions folder = QFile::permissions(QFileInfo(path).absolutePath());
            QCOMPARE(folder & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther), QFile::Permissions());
        }
        KeyFile::store(path, QStringLiteral("address"), QStringLiteral("key"));
        QVERIFY(QFile::exists(path));
        // Nothing lands in the other place.
        if (sourceTree)
            QVERIFY(QDir(data.path()).isEmpty());
        else
            QVERIFY(!QFile::exists(work.filePath(QStringLiteral("server/accounts.json"))));
    }
};

QTEST_GUILESS_MAIN(ServicesTest)
#include "tst_services.moc"

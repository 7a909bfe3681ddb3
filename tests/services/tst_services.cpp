#include "services/PasswordRecord.h"
#include "services/Settings.h"

#include <QtTest>

// The local records of the services layer: the password record and the settings.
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
};

QTEST_GUILESS_MAIN(ServicesTest)
#include "tst_services.moc"

/*
 * Tests what Application does as it starts: which first screen it shows given the stored account
 * flag, that the stored node list is reset on every start, and that a failing platform service
 * yields one diagnostic line. Every test reads and writes preferences.ini in one temporary
 * directory, and init deletes that file before each test, so no run sees another's store.
 */
#include "gui/app/Application.h"
#include "gui/app/MyApp.h"
#include "gui/app/Navigator.h"
#include "platform/CredentialStore.h"
#include "platform/HttpClient.h"
#include "platform/PreferenceStore.h"
#include "support/DiagCapture.h"

#include <QtTest>

class StartUpTest : public QObject {
    Q_OBJECT

private:
    // One directory for the object's lifetime, shared by all tests.
    QTemporaryDir m_dir;
    QString storePath() const { return m_dir.filePath(QStringLiteral("preferences.ini")); }

private slots:
    // init runs before every test function and every data row, so each starts with no store file.
    void init() { QFile::remove(storePath()); }

    void firstScreen_data()
    {
        QTest::addColumn<QVariant>("accountCreated");
        QTest::addColumn<QString>("screen");
        QTest::newRow("empty store") << QVariant() << "OnboardingScreen";
        QTest::newRow("flag false") << QVariant(false) << "OnboardingScreen";
        // The credential store is always a fresh MemoryCredentialStore, so it holds no keys here.
        QTest::newRow("flag true, no keys") << QVariant(true) << "PasswordEntryScreen";
    }

    void firstScreen()
    {
        QFETCH(QVariant, accountCreated);
        QFETCH(QString, screen);
        PreferenceStore preferences(storePath());
        if (accountCreated.isValid())
            preferences.setBool(PrefKey::accountCreated, accountCreated.toBool());
        MemoryCredentialStore credentials;
        HttpClient http({});
        Settings settings;

        Application application({preferences, credentials, http, settings});
        // Exactly one screen is on the stack after construction, whichever it is.
        QCOMPARE(application.window().navigator().depth(), 1);
        QCOMPARE(application.window().navigator().top()->metaObject()->className(), screen);
        // Even a first start writes the default node list into the store.
        QCOMPARE(*preferences.stringList(PrefKey::nodes), settings.defaultNodeUrls);
    }

    // A list grown during a run never survives: a start goes back to the user's chosen list, else
    // to the defaults.
    void grownNodeListIsResetAtEveryStart_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::newRow("nothing chosen") << QStringList();
        QTest::newRow("chosen by the user") << QStringList{"https://mine.example", "http://127.0.0.1:9"};
    }

    void grownNodeListIsResetAtEveryStart()
    {
        QFETCH(QStringList, chosen);
        Settings settings;
        {
            PreferenceStore preferences(storePath());
            // Two foreign URLs plus the defaults in reverse order, so the grown list differs from
            // every expected one in both content and order.
            preferences.setStringList(PrefKey::nodes, {"https://p.example", "https://q.example",
                                                       settings.defaultNodeUrls[1], settings.defaultNodeUrls[0]});
            if (!chosen.isEmpty())
                preferences.setStringList(PrefKey::chosenNodes, chosen);
            // Writes the file before the store is destroyed at the end of the block, so the next
            // store reads these values.
            preferences.sync();
        }
        const QStringList expected = chosen.isEmpty() ? settings.defaultNodeUrls : chosen;
        PreferenceStore preferences(storePath()); // a new run reads the file afresh
        MemoryCredentialStore credentials;
        HttpClient http({});
        Application application({preferences, credentials, http, settings});
        QCOMPARE(*preferences.stringList(PrefKey::nodes), expected);
        preferences.sync();
        // A third store reading the file shows the reset was written to disk, not just kept in
        // memory.
        QCOMPARE(*PreferenceStore(storePath()).stringList(PrefKey::nodes), expected);
    }

    void failingPlatformServiceIsOneLine()
    {
        // The documents folder cannot be made under a home that is a file.
        QFile blocker(m_dir.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QByteArray home = qgetenv("HOME");
        // With HOME pointing at a plain file, no folder can be created under it; XDG_CONFIG_HOME
        // goes to the temporary directory instead.
        qputenv("HOME", blocker.fileName().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        DiagCapture diag;
        registerPlatformPlugins(PreferenceStore(storePath()));
        // HOME is restored before any check, so a failed comparison cannot leave it changed for
        // the remaining tests.
        qputenv("HOME", home);
        // The whole failure must come out as one line with the service's name at the start and the
        // general warning at the end.
        QCOMPARE(diag.lines().size(), 1);
        QVERIFY(diag.lines().first().startsWith("Failed to register plugin documents directory: "));
        QVERIFY(diag.lines().first().endsWith("The application may not function as expected."));
    }
};

QTEST_MAIN(StartUpTest)
#include "tst_startup.moc"

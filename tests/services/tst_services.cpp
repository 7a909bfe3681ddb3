/*
 * Tests four local services, each slot on its own: the password record's hashing and checking,
 * settings taken from environment variables, the default key file location, and the recovery word
 * list with its phrase checksum. The key file slot changes process-wide state, namely an
 * environment variable and the working directory. It restores both through ScopedEnv and a scope
 * guard, so later slots see the original state even when a check fails midway.
 */
#include "services/KeyFile.h"
#include "services/PasswordRecord.h"
#include "services/RecoveryPhrase.h"
#include "services/Settings.h"
#include "support/Standins.h"

#include <QtTest>

#include <algorithm>

// The local records of the services layer: the password record, the settings, where the key
// file lives, and the recovery word list.
class ServicesTest : public QObject {
    Q_OBJECT

private slots:
    void passwordRecord()
    {
        // A non-ASCII character checks that the whole text, not just its ASCII part, takes part in
        // the hash.
        const QString password = QStringLiteral("Correct horse ✓");
        const QString record = PasswordRecord::create(password);
        // The record must never contain the password in clear text.
        QVERIFY(!record.contains(password));
        QVERIFY(record.startsWith("$argon2id$"));
        QVERIFY(PasswordRecord::verify(record, password));
        // Near misses (a change of case, a trailing space, empty text and unrelated text) must all
        // fail.
        for (const QString &wrong : {QStringLiteral("correct horse ✓"), password + u' ', QString(), QStringLiteral("x")})
            QVERIFY2(!PasswordRecord::verify(record, wrong), qPrintable(wrong));
        QVERIFY(PasswordRecord::create(password) != record); // a fresh salt every time
        // Malformed records and an empty record with an empty password both simply give false.
        QVERIFY(!PasswordRecord::verify(QStringLiteral("not a record"), password));
        QVERIFY(!PasswordRecord::verify(QString(), QString()));
    }

    void environmentOverridesDefaults()
    {
        // The expected list shows the rules: entries are trimmed, empty entries between commas are
        // dropped, and trailing slashes are removed.
        qputenv("ORVAN_NODE_URLS", " https://a.example/ , ,https://b.example");
        qputenv("ORVAN_KEY_SERVICE_URL", "https://keys.example/");
        const Settings settings = Settings::fromEnvironment();
        // The variables are unset before any comparison, so a failing QCOMPARE cannot return early
        // and leave them set for later slots.
        qunsetenv("ORVAN_NODE_URLS");
        qunsetenv("ORVAN_KEY_SERVICE_URL");
        QCOMPARE(settings.defaultNodeUrls, (QStringList{"https://a.example", "https://b.example"}));
        QCOMPARE(settings.keyServiceUrl, "https://keys.example");
        // A variable that is not set keeps the built-in default.
        QCOMPARE(settings.phraseServiceUrl, Settings().phraseServiceUrl);
        // With both variables gone, reading the environment again gives exactly the defaults.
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
        // XDG_DATA_HOME moves the application data location into the temporary folder, so the
        // installed case never writes into the real data folder.
        env.set("XDG_DATA_HOME", QFile::encodeName(data.path()));
        // Restores the working directory whenever the slot returns, including after a failed
        // check.
        const auto back = qScopeGuard([previous = QDir::currentPath()] { QDir::setCurrent(previous); });
        QVERIFY(QDir::setCurrent(work.path()));
        QDir(work.path()).mkdir(QStringLiteral("server"));
        // Only server/app.py marks a source tree; the server folder is created in both rows, so it
        // alone is not enough.
        if (sourceTree)
            writeText(work.filePath(QStringLiteral("server/app.py")), "");

        // The folder whose permissions are checked below must exist once this call returns, and
        // defaultPath must agree with the path it gives.
        const QString path = KeyFile::preparedDefaultPath();
        const QString expected = sourceTree ? work.filePath(QStringLiteral("server/accounts.json"))
                                            : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                                  QStringLiteral("/server/accounts.json");
        QCOMPARE(path, expected);
        QCOMPARE(KeyFile::defaultPath(), expected);
        // Makes sure the path resolves inside the temporary folder of its own case.
        QVERIFY2(path.startsWith((sourceTree ? work : data).path() + u'/'), qPrintable(path));
        if (!sourceTree) {
            const QFile::Permissions folder = QFile::permissions(QFileInfo(path).absolutePath());
            // The created data folder must give group and others no read or search rights.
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
    void recoveryWordLookUps_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("isWord");
        QTest::addColumn<QStringList>("completions");
        QTest::newRow("first word") << "abandon" << true << QStringList{"abandon"};
        QTest::newRow("last word") << "zoo" << true << QStringList{"zoo"};
        QTest::newRow("a word that starts others") << "act" << true
                                                    << QStringList{"act", "action", "actor", "actress", "actual"};
        // Look-ups ignore case, so upper-case input gives the same lower-case completions.
        QTest::newRow("upper case") << "ACT" << true << QStringList{"act", "action", "actor", "actress", "actual"};
        // A prefix is not a word itself but completes to every word that starts with it.
        QTest::newRow("prefix of one word") << "aba" << false << QStringList{"abandon"};
        QTest::newRow("one letter too many") << "zoos" << false << QStringList{};
        QTest::newRow("not even a prefix") << "qx" << false << QStringList{};
        // A trailing space is not trimmed, so the text is neither a word nor a prefix.
        QTest::newRow("space inside") << "zoo " << false << QStringList{};
        QTest::newRow("empty") << "" << false << QStringList{};
    }
    void recoveryWordLookUps()
    {
        QFETCH(QString, typed);
        QFETCH(bool, isWord);
        QFETCH(QStringList, completions);
        const QStringList &list = RecoveryPhrase::wordList();
        QCOMPARE(list.size(), 2048);
        // 2048 words, in sorted order.
        QVERIFY(std::is_sorted(list.cbegin(), list.cend())); // the look-ups search it
        QCOMPARE(RecoveryPhrase::isWord(typed), isWord);
        QVERIFY2(RecoveryPhrase::completions(typed) == completions, "the completions differ");
    }

    // The first four are the BIP39 document's vectors for 256 bits of entropy (0x00, 0x7f,
    // 0x80 and 0xff repeated); the fifth came from the devnet's entropyToWords.
    void recoveryPhraseChecksum_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<bool>("valid");
        // Twenty-four words in total, the last one carrying the checksum.
        const QString zeros = QStringLiteral("abandon ").repeated(23) + QStringLiteral("art");
        const QString sevens = QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank year "
                                              "wave sausage worth useful legal winner thank year wave sausage worth title");
        const QString eights = QStringLiteral("letter advice cage absurd amount doctor acoustic avoid letter advice cage "
                                              "absurd amount doctor acoustic avoid letter advice cage absurd amount doctor "
                                              "acoustic bless");
        const QString ones = QStringLiteral("zoo ").repeated(23) + QStringLiteral("vote");
        const QString devnet = QStringLiteral("hunt stage goddess dance help taxi butter forum trophy paper liquid choice "
                                              "verify boy abuse hello gesture glove thing brass mechanic struggle train outdoor");
        QTest::newRow("entropy 00") << zeros << true;
        QTest::newRow("entropy 7f") << sevens << true;
        QTest::newRow("entropy 80") << eights << true;
        QTest::newRow("entropy ff") << ones << true;
        QTest::newRow("from the devnet") << devnet << true;
        // Phrase checking ignores case, just as the word look-ups do.
        QTest::newRow("upper case") << ones.toUpper() << true;
        // Replaces the first 12 characters, "legal winner", so every word stays valid while the
        // checksum breaks.
        QTest::newRow("first two swapped") << QString(sevens).replace(0, 12, QStringLiteral("winner legal")) << false;
        // Drops the final "art" and puts "abandon" in its place, which leaves only the checksum
        // wrong.
        QTest::newRow("checksum word changed") << zeros.left(zeros.size() - 3) + QStringLiteral("abandon") << false;
        // A single word outside the list fails the whole phrase.
        QTest::newRow("one word misspelt") << QString(devnet).replace(QStringLiteral("taxi"), QStringLiteral("taxy")) << false;
        // section keeps the words at positions 0 to 22, that is 23 words.
        QTest::newRow("23 words") << devnet.section(u' ', 0, 22) << false;
        QTest::newRow("25 words") << devnet + QStringLiteral(" zoo") << false;
        // A twelve-word vector is refused as well, so only 24-word phrases pass here.
        QTest::newRow("12-word vector") << QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow")
                                        << false;
    }
    void recoveryPhraseChecksum()
    {
        QFETCH(QString, phrase);
        QFETCH(bool, valid);
        // The phrase is split on single spaces, so a doubled space would produce an empty word.
        QCOMPARE(RecoveryPhrase::isValid(phrase.split(u' ')), valid);
    }
};

QTEST_GUILESS_MAIN(ServicesTest)
#include "tst_services.moc"

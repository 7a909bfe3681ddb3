/*
 * Tests for creating and restoring an account. They cover WalletClient's calls to fake key and
 * phrase servers, CreateWalletCubit's create, restore and phrase-check flows, KeyFile's writing
 * and removal of the local key file, the question asked when the keyring already holds another
 * account's key, the stored password, and PasskeyCubit's announcements. QTest runs init before and
 * cleanup after every test slot. init empties the shared temporary folder and starts a fresh
 * diagnostic capture. cleanup fails the test if any captured line holds a key, the password or a
 * recovery word.
 */
#include "accounts/CreateWalletCubit.h"
#include "accounts/PasskeyCubit.h"
#include "platform/AppError.h"
#include "services/KeyFile.h"
#include "services/PasswordRecord.h"
#include "services/WalletClient.h"
#include "support/DiagCapture.h"
#include "support/FakeServer.h"
#include "support/WalletFixture.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
// The private key the fake key service hands out for the new account. cleanup checks that it never
// appears in the captured output.
const QString kNewKey = QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90");
// The 24-word phrase for kNewKey. Tests use its first 12 words as a phrase that is too short, and
// add one more word to make one that is too long. Its first three words come back at places 8 to
// 10.
const QStringList kWords{"legal",  "winner", "thank",  "year",    "wave",   "sausage", "worth",  "useful",
                         "legal",  "winner", "thank",  "yellow",  "zoo",    "abandon", "quantum", "walnut",
                         "oxygen", "lizard", "pigeon", "tornado", "velvet", "giraffe", "cactus", "jaguar"};
// The password that passwordAndAccountFlag stores. It holds a space. Neither the output nor the
// preferences file may contain its text.
const QString kPassword = QStringLiteral("hunter2 secret");
// The key an earlier account left in the keyring, and its words.
const QString kHeldKey = QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0");
// The phrase that the fake phrase service pairs with kHeldKey in heldKeyIsReplacedOnlyWhenAsked.
const QStringList kHeldWords{"quarter", "quiz",    "vacuum",  "vague",   "valve",   "vanish",  "vapor",   "vault",
                             "viable",  "vibrant", "vicious", "village", "vintage", "violin",  "virus",   "vivid",
                             "whale",   "wheat",   "wheel",   "quote",   "vacant",  "vast",    "visa",    "vital"};

// The body of a create_account reply. With withCamelCase the key appears under both private_key
// and privateKey. Without it, the key appears only under private_key, so the body is
// {"private_key":"<key>","public_address":"new-address"}. A creation given that body fails before
// any phrase request is made.
std::string accountAnswer(bool withCamelCase = true)
{
    return R"({"private_key":")" + kNewKey.toStdString() + (withCamelCase ? R"(","privateKey":")" + kNewKey.toStdString() : "") +
           R"(","public_address":"new-address"})";
}

// Builds a JSON array of quoted words without escaping them, so each word must hold no quote or
// backslash. Example: {"a","b"} gives ["a","b"]. Only the first word sees out as just "[", with
// size 1, so only it gets no leading comma.
std::string wordsJson(const QStringList &words)
{
    std::string out = "[";
    for (const QString &word : words)
        out += (out.size() > 1 ? ",\"" : "\"") + word.toStdString() + "\"";
    return out + "]";
}

// Records the name of every state the controller announces.
void statesOf(CreateWalletCubit &cubit, QStringList &into)
{
    // section(u'.', 1) keeps everything after the first dot, so names compare without their
    // prefix. The connection's context is the cubit itself, and `into` is captured by reference,
    // so the list must outlive every announcement.
    QObject::connect(&cubit, &CubitBase::changed, &cubit, [&] { into.append(stateName(cubit.state()).section(u'.', 1)); });
}
} // namespace

// Each private slot is one test. A slot named X_data supplies the rows that X runs once each.
class AccountsTest : public QObject {
    Q_OBJECT

private:
    // One temporary folder serves the whole run. Because init empties it, a key file written by
    // one test is never seen by the next.
    QTemporaryDir m_dir;
    // Recreated in init, so counts such as linesStartingWith cover only the current test.
    std::unique_ptr<DiagCapture> m_diag;
    // init creates the server folder, so writes to this path succeed unless a test removes that
    // folder.
    QString keyFile() const { return m_dir.filePath(QStringLiteral("server/accounts.json")); }
    // Gives an empty array when the file cannot be opened, so a missing file compares equal to an
    // empty one.
    QByteArray keyFileContent() const
    {
        QFile file(keyFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        // Removing and then recreating the folder leaves only an empty server folder, whatever the
        // previous test wrote.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.filePath(QStringLiteral("server")));
        m_diag = std::make_unique<DiagCapture>();
    }
    void cleanup()
    {
        // Each recovery word is looked for with a space before it, as it would appear inside a
        // longer line.
        for (const QString &line : m_diag->lines()) {
            QVERIFY2(!line.contains(kNewKey) && !line.contains(kHeldKey) && !line.contains(kPassword),
                     "a secret reached the output");
            for (const QString &word : kWords + kHeldWords)
                QVERIFY2(!line.contains(u' ' + word), "a recovery word reached the output");
        }
        m_diag.reset();
    }

    // Each row names the call to make, the status and body every route serves, and the expected
    // failure. The create rows show that a 201 fails even with a valid body. They also show that
    // 204 fails, and that a 200 whose body is not an object fails with FormatException.
    void clientFailures_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("failure"); // a prefix, or "" for success
        QTest::newRow("create 201") << "create" << 201 << QString::fromStdString(accountAnswer()) << "Exception: Failed to create account";
        QTest::newRow("create 204") << "create" << 204 << "" << "Exception: Failed to create account";
        QTest::newRow("create not an object") << "create" << 200 << "[1]" << "FormatException";
        // The client accepts 12 words. The length is rejected later, by CreateWalletCubit (see
        // newAccountFailsAndStoresNothing_data).
        QTest::newRow("12 words") << "mnemonic" << 200 << R"({"mnemonic":)" + QString::fromStdString(wordsJson(kWords.mid(0, 12))) + "}" << "";
        QTest::newRow("number among words") << "mnemonic" << 200 << R"({"mnemonic":["a",7]})" << "[json.exception.type_error";
        QTest::newRow("words null") << "mnemonic" << 200 << R"({"mnemonic":null})" << "[json.exception.type_error";
        QTest::newRow("words one text") << "mnemonic" << 200 << R"({"mnemonic":"legal winner"})" << "[json.exception.type_error";
        QTest::newRow("words an object") << "mnemonic" << 200 << R"({"mnemonic":{"1":"legal"}})" << "[json.exception.type_error";
        QTest::newRow("mnemonic 500") << "mnemonic" << 500 << "" << "Exception: Failed to convert private key to mnemonic";
        // A restore failure is wrapped: "Failed to convert mnemonic to private key: " is followed
        // by the inner failure's text, here the server error with its status.
        QTest::newRow("restore 400") << "restore" << 400 << R"({"error":"checksum"})"
                                     << "Exception: Failed to convert mnemonic to private key: Exception: Server error: 400";
        QTest::newRow("restore without public_key") << "restore" << 200 << R"({"private_key":"k"})"
                                                    << "Exception: Failed to convert mnemonic to private key: ";
        QTest::newRow("restore not JSON") << "restore" << 200 << "<html>" << "Exception: Failed to convert mnemonic to private key: FormatException";
    }
    void clientFailures()
    {
        QFETCH(QString, operation);
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, failure);
        // Every route of both servers answers with the row's status and body, so only the
        // operation that is called decides what is tested.
        FakeServer keys, phrases;
        keys.get("/create_account", status, body.toStdString());
        phrases.post("/private_key_to_mnemonic", status, body.toStdString());
        phrases.post("/mnemonic_to_private_key", status, body.toStdString());
        HttpClient http({});
        WalletClient client(http, keys.url(), phrases.url());
        const QString text = operation == "create"     ? failureOf(client.createAccount())
                             : operation == "mnemonic" ? failureOf(client.convertToMnemonic(kNewKey))
                                                       : failureOf(client.convertToPrivateKey(kWords));
        // An empty expected failure means the call must succeed. Otherwise the failure text must
        // start with the expected prefix, and the actual text is shown on a mismatch.
        QVERIFY2(failure.isEmpty() ? text.isEmpty() : text.startsWith(failure), qPrintable(text));
        // The flag stays unset for every row, including a failed create and a mnemonic call that
        // succeeds.
        QVERIFY(!client.hasCreatedAccount());
    }

    void clientSendsWordsUnchangedAndCreatesOnce()
    {
        FakeServer keys, phrases;
        keys.get("/create_account", 200, accountAnswer());
        phrases.post("/mnemonic_to_private_key", 200, R"({"private_key":"k","public_key":"p"})");
        phrases.post("/private_key_to_mnemonic", 200, R"({"mnemonic":)" + wordsJson(kWords.mid(0, 12)) + "}");
        HttpClient http({});
        WalletClient client(http, keys.url(), phrases.url());

        QCOMPARE(runTask(client.convertToMnemonic(kNewKey)).size(), 12);
        // Words with a capital letter, a leading space and a trailing newline. The body check
        // below shows they are sent exactly as given.
        const RestoredKeys restored = runTask(client.convertToPrivateKey({" Legal", "winner\n"}));
        QCOMPARE(restored.privateKey, "k");
        QCOMPARE(restored.publicKey, "p");
        QCOMPARE(phrases.requests().back().body, R"({"mnemonic":[" Legal","winner\n"]})");
        QCOMPARE(phrases.requests().back().header("Content-Type"), "application/json");

        // The first create reads public_address from the reply. The second create fails without a
        // request, so the server counts only one GET.
        QCOMPARE(QString::fromStdString(runTask(client.createAccount())["public_address"].get<std::string>()), "new-address");
        QCOMPARE(failureOf(client.createAccount()), "Exception: Account already created");
        QCOMPARE(keys.count("GET", "/create_account"), 1);
        // The GET carries no body and no Content-Type, while the phrase POSTs are sent as
        // application/json.
        QVERIFY(!keys.requests().front().hasHeader("Content-Type"));
    }

    void newAccountWithPhrase()
    {
        FakeServer keys, phrases;
        keys.get("/create_account", 200, accountAnswer());
        phrases.post("/private_key_to_mnemonic", 200, R"({"mnemonic":)" + wordsJson(kWords) + "}");
        WalletFixture wallet;
        // Clearing the keyring key means no held-key question interrupts the flow.
        runTask(wallet.credentials.remove(PrefKey::privateKey)); // no earlier account's key in the keyring
        wallet.settings.keyServiceUrl = keys.url();
        wallet.settings.phraseServiceUrl = phrases.url();
        CreateWalletCubit cubit(wallet.preferences, wallet.credentials, wallet.http, wallet.settings, keyFile());
        QStringList states;
        statesOf(cubit, states);

        runTask(cubit.generateAndStorePasskey());
        // The two announcements of a successful creation: loading, then phraseKeyCreated.
        QCOMPARE(states, (QStringList{"loading", "phraseKeyCreated"}));
        QCOMPARE(runTask(wallet.credentials.readList(PrefKey::passkey)), std::optional<QStringList>(kWords));
        QCOMPARE(runTask(wallet.credentials.read(PrefKey::privateKey)), std::optional<QString>(kNewKey));
        QCOMPARE(*wallet.preferences.string(PrefKey::publicKey), "new-address");
        QCOMPARE(phrases.requests().front().body, R"({"private_key":")" + kNewKey.toStdString() + R"("})");
        // The key file is compact JSON: an array of entries holding publicKey first, then
        // privateKey.
        QCOMPARE(keyFileContent(), R"([{"publicKey":"new-address","privateKey":")" + kNewKey.toUtf8() + R"("}])");
        // The key file must be readable and writable by its owner, and must carry no read, write
        // or execute bit for group or others.
        const QFile::Permissions permissions = QFile::permissions(keyFile());
        QVERIFY(permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(permissions & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                QFileDevice::WriteOther | QFileDevice::ExeOther | QFileDevice::ExeGroup),
                 QFile::Permissions());

        // The typed phrase is checked exactly.
        states.clear();
        // Three checks in a row. The exact phrase succeeds. The same phrase with its first word in
        // capitals fails, and so does one with a trailing space on the fourth word. Each check
        // announces loading before its result.
        runTask(cubit.verifyRecoveryPhrase(kWords));
        QStringList shouted = kWords;
        shouted[0] = shouted[0].toUpper();
        runTask(cubit.verifyRecoveryPhrase(shouted));
        QStringList spaced = kWords;
        spaced[3] += u' ';
        runTask(cubit.verifyRecoveryPhrase(spaced));
        QCOMPARE(states, (QStringList{"loading", "success", "loading", "failure", "loading", "failure"}));
    }

    // Rows where creation must fail after the key service answers. phraseRequests tells whether
    // the phrase service is asked at all.
    void newAccountFailsAndStoresNothing_data()
    {
        QTest::addColumn<bool>("camelCaseKey");
        QTest::addColumn<QString>("phraseAnswer");
        QTest::addColumn<int>("phraseRequests");
        const QString all = R"({"mnemonic":)" + QString::fromStdString(wordsJson(kWords)) + "}";
        // Without the camelCase key the key reply is refused, so no phrase request is made.
        QTest::newRow("private key only under private_key") << false << all << 0;
        QTest::newRow("words null") << true << R"({"mnemonic":null})" << 1;
        QTest::newRow("words one text") << true << R"({"mnemonic":"legal"})" << 1;
        // Both a 12-word and a 25-word phrase fail, each after one phrase request.
        QTest::newRow("12 words") << true << R"({"mnemonic":)" + QString::fromStdString(wordsJson(kWords.mid(0, 12))) + "}" << 1;
        QTest::newRow("25 words") << true << R"({"mnemonic":)" + QString::fromStdString(wordsJson(kWords + QStringList{"zoo"})) + "}" << 1;
    }
    void newAccountFailsAndStoresNothing()
    {
        QFETCH(bool, camelCaseKey);
        QFETCH(QString, phraseAnswer);
        QFETCH(int, phraseRequests);
        FakeServer keys, phrases;
        keys.get("/create_account", 200, accountAnswer(camelCaseKey));
        phrases.post("/private_key_to_mnemonic", 200, phraseAnswer.toStdString());
        WalletFixture wallet;
        wallet.settings.keyServiceUrl = keys.url();
        wallet.settings.phraseServiceUrl = phrases.url();
        // Starting with no public key and no keyring key lets the checks below see that nothing
        // was stored.
        wallet.preferences.remove(PrefKey::publicKey);
        runTask(wallet.credentials.remove(PrefKey::privateKey));
        CreateWalletCubit cubit(wallet.preferences, wallet.credentials, wallet.http, wallet.settings, keyFile());
        QStringList states;
        statesOf(cubit, states);
        runTask(cubit.generateAndStorePasskey());
        QCOMPARE(states, (QStringList{"loading", "failure"}));
        QCOMPARE(int(phrases.requests().size()), phraseRequests);
        // A failed creation stores no phrase, private key, public key or key file, and logs
        // exactly one "Error generating passkey" line.
        QCOMPARE(runTask(wallet.credentials.readList(PrefKey::passkey)), std::nullopt);
        QCOMPARE(runTask(wallet.credentials.read(PrefKey::privateKey)), std::nullopt);
        QVERIFY(!wallet.preferences.contains(PrefKey::publicKey));
        QVERIFY(!QFile::exists(keyFile()));
        QCOMPARE(m_diag->linesStartingWith("Error generating passkey: ").size(), 1);
    }

    // The preferences cannot reach the disk (a file stands where their folder should be).
    void unsavedPreferencesFail_data()
    {
        // The operation to run and the one diagnostic line it must log.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("line");
        QTest::newRow("password") << "createWallet" << "the issue is Exception: The password could not be stored";
        QTest::newRow("new account") << "generateAndStorePasskey"
                                     << "Error generating passkey: Exception: The public key could not be stored";
        QTest::newRow("restore") << "validatedPasskey"
                                 << "Error validating passkey: Exception: The public key could not be stored";
    }
    void unsavedPreferencesFail()
    {
        QFETCH(QString, operation);
        QFETCH(QString, line);
        FakeServer keys, phrases;
        keys.get("/create_account", 200, accountAnswer());
        phrases.post("/private_key_to_mnemonic", 200, R"({"mnemonic":)" + wordsJson(kWords) + "}");
        phrases.post("/mnemonic_to_private_key", 200, R"({"private_key":")" + kNewKey.toStdString() + R"(","public_key":"restored-address"})");
        WalletFixture wallet;
        runTask(wallet.credentials.remove(PrefKey::privateKey)); // no earlier account's key in the keyring
        wallet.settings.keyServiceUrl = keys.url();
        wallet.settings.phraseServiceUrl = phrases.url();
        // An empty file named "store" takes the place of the preferences folder, so the
        // PreferenceStore below cannot write its file.
        const QString blocker = m_dir.filePath(QStringLiteral("store"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        PreferenceStore preferences(blocker + QStringLiteral("/preferences.ini"));
        CreateWalletCubit cubit(preferences, wallet.credentials, wallet.http, wallet.settings, keyFile());
        QStringList states;
        statesOf(cubit, states);

        // Whichever flow runs, the store failure must end in loading, then failure.
        if (operation == "createWallet")
            runTask(cubit.createWallet(kPassword));
        else if (operation == "generateAndStorePasskey")
            runTask(cubit.generateAndStorePasskey());
        else
            runTask(cubit.validatedPasskey(kWords));
        QCOMPARE(states, (QStringList{"loading", "failure"}));
        QCOMPARE(m_diag->linesStartingWith(line).size(), 1);
        // The local node is not told of an account whose address is not kept.
        QVERIFY(!QFile::exists(keyFile()));
    }

    // before is the file content written first, or a marker: "none" writes nothing, and "nofolder"
    // removes the server folder. An empty after means the store must fail and leave the file as it
    // was.
    void keyFileCases_data()
    {
        QTest::addColumn<QByteArray>("before"); // "none": no file; "nofolder": no server folder
        QTest::addColumn<QByteArray>("after");  // empty: the store fails and the file is unchanged
        QTest::addColumn<QString>("line");
        const QByteArray mine = R"({"publicKey":"new-address","privateKey":"K"})";
        QTest::newRow("no file yet") << QByteArray("none") << "[" + mine + "]" << "New account added for public key: new-address";
        QTest::newRow("empty array") << QByteArray("[]") << "[" + mine + "]" << "New account added for public key: new-address";
        // The entry with the same public key is replaced where it stands. The entries around it
        // keep their order, and the old entry's extra field is dropped.
        QTest::newRow("same key replaced in place")
            << QByteArray(R"([{"publicKey":"a","privateKey":"x"},{"publicKey":"new-address","privateKey":"old","extra":1},{"publicKey":"b","privateKey":"y"}])")
            << R"([{"publicKey":"a","privateKey":"x"},)" + mine + R"(,{"publicKey":"b","privateKey":"y"}])"
            << "Existing account updated for public key: new-address";
        QTest::newRow("object instead of array") << QByteArray(R"({"publicKey":"a"})") << QByteArray() << "Error storing keys locally: ";
        QTest::newRow("element not an object") << QByteArray(R"([1])") << QByteArray() << "Error storing keys locally: ";
        // Truncated JSON holding the word SECRETPART. The test checks that this text never reaches
        // the diagnostics.
        QTest::newRow("not JSON") << QByteArray("[{\"publicKey\":\"a\",\"privateKey\":\"SECRETPART") << QByteArray() << "Error storing keys locally: ";
        QTest::newRow("folder missing") << QByteArray("nofolder") << QByteArray() << "Error storing keys locally: ";
    }
    void keyFileCases()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QString, line);
        // Sets the file up as the row's before describes.
        if (before == "nofolder") {
            QDir(m_dir.filePath("server")).removeRecursively();
        } else if (before != "none") {
            QFile file(keyFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        bool failed = false;
        try {
            KeyFile::store(keyFile(), "new-address", "K");
        } catch (const std::exception &) {
            failed = true;
        }
        QCOMPARE(failed, after.isEmpty());
        // On failure the file is unchanged: still absent when there was none, otherwise byte for
        // byte the before content.
        QCOMPARE(keyFileContent(), after.isEmpty() ? (before == "none" || before == "nofolder" ? QByteArray() : before) : after);
        QCOMPARE(m_diag->linesStartingWith(line).size(), 1);
        QVERIFY(!m_diag->lines().join(u'\n').contains("SECRETPART"));
    }

    // Logout's removal: only this account's entries go, the rest stays in order, compact and
    // owner-only; a file that does not decode is left as it was.
    void keyFileRemoveCases_data()
    {
        // "none" in before means no file. An after of "none" means the removal succeeds and no
        // file appears.
        QTest::addColumn<QByteArray>("before"); // "none": no file
        QTest::addColumn<QByteArray>("after");  // empty: the removal fails and the file is unchanged
        const QByteArray mine = R"({"publicKey":"new-address","privateKey":"K"})";
        const QByteArray a = R"({"publicKey":"a","privateKey":"x"})";
        const QByteArray b = R"({"publicKey":"b","privateKey":"y"})";
        QTest::newRow("no file") << QByteArray("none") << QByteArray("none");
        QTest::newRow("the only account") << "[" + mine + "]" << QByteArray("[]");
        QTest::newRow("between two others") << "[" + a + "," + mine + "," + b + "]" << "[" + a + "," + b + "]";
        // Every entry of this account goes, not only the first one.
        QTest::newRow("twice") << "[" + mine + "," + a + "," + mine + "]" << "[" + a + "]";
        // A file that was rewritten comes out compact, without its hand-made spacing.
        QTest::newRow("spaced out by hand") << "[\n  " + a + ",\n  " + mine + "\n]\n" << "[" + a + "]";
        // When nothing matches, the file is left byte for byte, spacing included.
        QTest::newRow("not there: untouched") << "[ " + a + " ]" << "[ " + a + " ]";
        QTest::newRow("object instead of array") << QByteArray(mine) << QByteArray();
        QTest::newRow("element not an object") << "[" + mine + ",1]" << QByteArray();
        QTest::newRow("not JSON") << QByteArray("[{\"publicKey\":\"new-address\",\"privateKey\":\"SECRETPART") << QByteArray();
    }
    void keyFileRemoveCases()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        if (before != "none") {
            QFile file(keyFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        bool failed = false;
        try {
            KeyFile::remove(keyFile(), "new-address");
        } catch (const std::exception &) {
            failed = true;
        }
        QCOMPARE(failed, after.isEmpty());
        // Removing from a file that does not exist succeeds and creates no file.
        if (after == "none") {
            QVERIFY(!QFile::exists(keyFile()));
            return;
        }
        QCOMPARE(keyFileContent(), failed ? before : after);
        // Permissions are checked only when the removal rewrote the file. After the current-user
        // bits are masked out, the owner's read and write must be all that remains.
        if (!failed && after != before)
            // Owner-only: read and write for its owner, nothing for anyone else.
        QCOMPARE(QFile::permissions(keyFile()) & ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        // Only a failed removal logs its one line, and it must not echo the file's content.
        QCOMPARE(m_diag->linesStartingWith("Error removing keys locally: ").size(), failed ? 1 : 0);
        QVERIFY(!m_diag->lines().join(u'\n').contains("SECRETPART"));
    }

    void restore()
    {
        FakeServer phrases;
        // The reply is delayed by 100 ms, so that the two restores below overlap.
        phrases.reply("POST", "/mnemonic_to_private_key",
                      {200, R"({"private_key":")" + kNewKey.toStdString() + R"(","public_key":"restored-address"})", 100ms});
        WalletFixture wallet;
        runTask(wallet.credentials.remove(PrefKey::privateKey)); // no earlier account's key in the keyring
        wallet.settings.phraseServiceUrl = phrases.url();
        // Without the server folder the key file cannot be written. The restore still succeeds,
        // and each attempt logs one "Error storing keys locally" line, two in all.
        QDir(m_dir.filePath("server")).removeRecursively(); // the key file cannot be written
        CreateWalletCubit cubit(wallet.preferences, wallet.credentials, wallet.http, wallet.settings, keyFile());
        QStringList states;
        statesOf(cubit, states);

        // Two restores at once: the second "loading" equals the first and is not announced.
        bool first = false;
        // QCoro::connect runs the lambda when the first restore finishes. runTask drives the
        // second restore, and QTRY_VERIFY waits for the first.
        QCoro::connect(cubit.validatedPasskey(kWords), this, [&] { first = true; });
        runTask(cubit.validatedPasskey(kWords));
        QTRY_VERIFY(first);
        // Two restores give only one loading and one phraseKeyCreated, because an equal state is
        // not announced again.
        QCOMPARE(states, (QStringList{"loading", "phraseKeyCreated"}));
        QCOMPARE(*wallet.preferences.string(PrefKey::publicKey), "restored-address");
        QCOMPARE(runTask(wallet.credentials.readList(PrefKey::passkey)), std::optional<QStringList>(kWords));
        QCOMPARE(m_diag->linesStartingWith("Error storing keys locally: ").size(), 2);

        // A later answer for the same route replaces the earlier one, so this restore meets a 400.
        phrases.post("/mnemonic_to_private_key", 400, "{}");
        runTask(cubit.validatedPasskey(kWords));
        // Only the states announced after the two restores are compared.
        QCOMPARE(states.mid(2), (QStringList{"loading", "failure"}));
        QCOMPARE(m_diag->linesStartingWith("Error validating passkey: Exception: Failed to convert mnemonic to private key: ").size(), 1);
    }

    // The preferences are lost, the keyring is not: a new or restored account asks before it
    // takes the place of another account's key.
    void heldKeyIsReplacedOnlyWhenAsked_data()
    {
        // restore picks the flow. heldKey is what the keyring holds beforehand, and heldAddress is
        // what the phrase service reports for it. "(refused)" makes that lookup answer 400, which
        // leaves the address unknown.
        QTest::addColumn<bool>("restore");
        QTest::addColumn<QString>("heldKey");
        QTest::addColumn<QString>("heldAddress"); // what the phrase service tells for it
        QTest::addColumn<QString>("answer");      // to the question, if one comes
        QTest::addColumn<QString>("asked");       // the address the question names
        for (const bool restore : {false, true}) {
            const char *flow = restore ? "restore" : "create";
            // Rows that ask no question: an empty keyring, the same key, and a different key whose
            // address is the new one. Only a different address, or one that cannot be found out,
            // leads to a question.
            QTest::addRow("%s, no key", flow) << restore << QString() << QString() << QString() << QString();
            QTest::addRow("%s, same key", flow) << restore << kNewKey << QString() << QString() << QString();
            QTest::addRow("%s, other key of the same address", flow)
                << restore << kHeldKey << "new-address" << QString() << QString();
            QTest::addRow("%s, other address, replace", flow)
                << restore << kHeldKey << "held-address" << "replace" << "held-address";
            QTest::addRow("%s, other address, cancel", flow)
                << restore << kHeldKey << "held-address" << "cancel" << "held-address";
            QTest::addRow("%s, address unknown, cancel", flow)
                << restore << kHeldKey << "(refused)" << "cancel" << QString();
        }
    }
    void heldKeyIsReplacedOnlyWhenAsked()
    {
        QFETCH(bool, restore);
        QFETCH(QString, heldKey);
        QFETCH(QString, heldAddress);
        QFETCH(QString, answer);
        QFETCH(QString, asked);
        FakeServer keys, phrases;
        keys.get("/create_account", 200, accountAnswer());
        // replyToBody picks the answer by the request body, so each key and each phrase gets its
        // own reply.
        const auto keyBody = [](const QString &key) { return "{\"private_key\":\"" + key.toStdString() + "\"}"; };
        const auto wordsBody = [](const QStringList &words) { return R"({"mnemonic":)" + wordsJson(words) + "}"; };
        phrases.replyToBody("POST", "/private_key_to_mnemonic", keyBody(kNewKey), {200, wordsBody(kWords)});
        phrases.replyToBody("POST", "/private_key_to_mnemonic", keyBody(kHeldKey), {200, wordsBody(kHeldWords)});
        phrases.replyToBody("POST", "/mnemonic_to_private_key", wordsBody(kWords),
                            {200, R"({"private_key":")" + kNewKey.toStdString() + R"(","public_key":"new-address"})"});
        phrases.replyToBody("POST", "/mnemonic_to_private_key", wordsBody(kHeldWords),
                            heldAddress == "(refused)"
                                ? FakeServer::Reply{400, "{}"}
                                : FakeServer::Reply{200, R"({"private_key":")" + kHeldKey.toStdString() +
                                                             R"(","public_key":")" + heldAddress.toStdString() + R"("})"});
        WalletFixture wallet;
        wallet.settings.keyServiceUrl = keys.url();
        wallet.settings.phraseServiceUrl = phrases.url();
        wallet.preferences.remove(PrefKey::publicKey);
        runTask(wallet.credentials.remove(PrefKey::privateKey));
        // In the same-key row the keyring holds kWords, matching kNewKey.
        const QStringList heldWords = heldKey == kNewKey ? kWords : kHeldWords;
        if (!heldKey.isEmpty()) {
            runTask(wallet.credentials.write(PrefKey::privateKey, heldKey));
            runTask(wallet.credentials.writeList(PrefKey::passkey, heldWords));
        }
        CreateWalletCubit cubit(wallet.preferences, wallet.credentials, wallet.http, wallet.settings, keyFile());
        QStringList states;
        statesOf(cubit, states);

        runTask(restore ? cubit.validatedPasskey(kWords) : cubit.generateAndStorePasskey());
        // An empty answer means no question is expected, and the flow ends as in a plain creation
        // or restore.
        if (answer.isEmpty()) {
            QCOMPARE(states, (QStringList{"loading", "phraseKeyCreated"}));
        } else {
            // The question state is keyHeld, and heldAddress names the address the phrase service
            // gave. The address is empty when the lookup was refused.
            QCOMPARE(states, (QStringList{"loading", "keyHeld"}));
            QCOMPARE(cubit.heldAddress(), asked);
            // Asking stored nothing.
            QCOMPARE(runTask(wallet.credentials.read(PrefKey::privateKey)), std::optional<QString>(heldKey));
            QVERIFY(!wallet.preferences.contains(PrefKey::publicKey));
            QVERIFY(!QFile::exists(keyFile()));
            if (answer == "replace")
                runTask(cubit.replaceHeldKey());
            else
                cubit.keepHeldKey();
            // Replacing runs the flow to phraseKeyCreated. Keeping returns to the initial state,
            // and both clear heldAddress.
            QCOMPARE(states.mid(2), answer == "replace" ? (QStringList{"loading", "phraseKeyCreated"})
                                                        : QStringList{"initial"});
            QVERIFY(cubit.heldAddress().isEmpty());
        }

        // The new key wins both when no question is asked and when the answer is replace.
        const bool replaced = answer != "cancel";
        QCOMPARE(runTask(wallet.credentials.read(PrefKey::privateKey)), std::optional<QString>(replaced ? kNewKey : heldKey));
        QCOMPARE(runTask(wallet.credentials.readList(PrefKey::passkey)),
                 std::optional<QStringList>(replaced ? kWords : kHeldWords));
        QCOMPARE(wallet.preferences.string(PrefKey::publicKey), replaced ? std::optional<QString>("new-address") : std::nullopt);
        QCOMPARE(QFile::exists(keyFile()), replaced);
        // The second answer to one question finds nothing waiting.
        runTask(cubit.replaceHeldKey());
        // After the second answer the keyring holds the same key as before it.
        QCOMPARE(runTask(wallet.credentials.read(PrefKey::privateKey)), std::optional<QString>(replaced ? kNewKey : heldKey));
    }

    void passwordAndAccountFlag()
    {
        WalletFixture wallet;
        CreateWalletCubit cubit(wallet.preferences, wallet.credentials, wallet.http, wallet.settings, keyFile());
        QStringList states;
        statesOf(cubit, states);
        // createWallet and createAccount each announce loading, then success. createAccount is not
        // awaited here.
        runTask(cubit.createWallet(kPassword));
        cubit.createAccount();
        QCOMPARE(states, (QStringList{"loading", "success", "loading", "success"}));
        // The stored value is checked through PasswordRecord::verify, and the written preferences
        // file must not hold the password's text.
        QVERIFY(PasswordRecord::verify(*wallet.preferences.string(PrefKey::password), kPassword));
        QCOMPARE(wallet.preferences.boolean(PrefKey::accountCreated), std::optional<bool>(true));
        wallet.preferences.sync();
        QFile stored(wallet.dir.filePath("preferences.ini"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(!stored.readAll().contains(kPassword.toUtf8()));
    }

    // Every read is announced, including one that finds the same list again: three reads, three
    // announcements. With nothing stored the state is an empty list.
    void passkeyReadsAreEachAnnounced()
    {
        MemoryCredentialStore credentials;
        PasskeyCubit cubit(credentials);
        int announced = 0;
        connect(&cubit, &CubitBase::changed, this, [&] { ++announced; });
        runTask(cubit.readPasskey());
        QCOMPARE(cubit.state(), QStringList());
        runTask(credentials.writeList(PrefKey::passkey, kWords));
        runTask(cubit.readPasskey());
        runTask(cubit.readPasskey());
        QCOMPARE(cubit.state(), kWords);
        QCOMPARE(announced, 3);
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(AccountsTest)
#include "tst_accounts.moc"

// The real orvan-devnet over HTTP: key and phrase services, node rules, persistence.

#include "DevnetProcess.h"
#include "Ledger.h"
#include "Services.h"
#include "TestHttp.h"
#include "Transaction.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <thread>
#include <filesystem>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QUrl>
#include <QtTest>

using namespace orvan::testing;
using orvan::devnet::formatReal;
using orvan::devnet::KeyPair;
using Json = nlohmann::json;

namespace {

// Exercises a real orvan-devnet process over HTTP: its key service, its phrase service and its two
// nodes. Most tests share the one devnet started in initTestCase, whose chain grows as tests
// create accounts, send transfers and mine, so checks read the current length and tip instead of
// assuming fixed values. blockTexts cuts the exact served bytes of each block out of a /chain
// body; tests hash those bytes with sha256Hex to build tail queries and to check previous_hash
// links. Tests that need a private data directory, an exact node list or a failed start run their
// own devnet. Account holds what /create_account returned, with both fields empty when the call
// failed.
struct Account {
    std::string privateKey;
    std::string address;
};

// The bytes of each element of a /chain body's "chain" array, cut at nesting depth zero.
std::vector<std::string> blockTexts(const std::string &body)
{
    // Scanning starts after the first '[' in the body, which must open the "chain" array. That
    // holds for /chain and for tail bodies, where "chain" is the first array.
    std::vector<std::string> out;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    std::size_t start = 0;
    // If there is no '[', npos + 1 wraps to 0, so the i > 0 test stops the loop and the result is
    // empty.
    for (std::size_t i = body.find('[') + 1; i > 0 && i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // Depth is counted inside the array. For [{"a":[1]},{"b":"]"}], it gives {"a":[1]} and
            // {"b":"]"}: the ']' inside the string is skipped by the string state, and the inner
            // [1] only moves depth from 1 to 2 and back.
            if (depth++ == 0)
                start = i;
        } else if (c == '}' || c == ']') {
            // A closer at depth 0 is the chain array's own ']', so nothing after it is scanned.
            if (depth == 0)
                break;
            if (--depth == 0)
                out.push_back(body.substr(start, i + 1 - start));
        }
    }
    return out;
}

// Turns a JSON array of strings into a QStringList; a non-string element makes get throw.
QStringList words(const Json &array)
{
    QStringList out;
    for (const auto &w : array)
        out << QString::fromStdString(w.get<std::string>());
    return out;
}

} // namespace

class TestDevnetServices : public QObject {
    Q_OBJECT

    DevnetProcess m_devnet;

    // A failed or malformed reply gives an Account with empty strings, and value() gives "" for a
    // missing key. Callers therefore check address.empty() rather than failing inside this helper.
    Account createAccount()
    {
        const HttpReply reply = httpGet(m_devnet.keyServiceUrl(), "/create_account");
        if (reply.status != 200 || !reply.json.is_object())
            return {};
        return {reply.json.value("private_key", ""), reply.json.value("public_address", "")};
    }

    // Raw bytes, unparsed, so the two nodes' chains can be compared byte for byte.
    std::string chainText(int node = 0) { return httpGet(m_devnet.nodeUrl(node), "/chain").text; }

private slots:
    void initTestCase() { QVERIFY2(m_devnet.start(), qPrintable(m_devnet.errorString())); }

    // The reply repeats the key under two names, and the address derived from the key's seed must
    // equal public_address. The newest block's first transaction must be the 100.0 airdrop, sent
    // by an ordinary address rather than the coinbase sender.
    void createAccountIsFundedByAirdrop()
    {
        const HttpReply reply = httpGet(m_devnet.keyServiceUrl(), "/create_account");
        QCOMPARE(reply.status, 200);
        const std::string key = reply.json.value("private_key", "");
        const std::string address = reply.json.value("public_address", "");
        QVERIFY(orvan::devnet::isHex(key, 64, true));
        QVERIFY(reply.json.value("privateKey", "") == key); // QCOMPARE would print the key
        QCOMPARE(KeyPair::fromSeedHex(key)->addressHex(), address);

        const HttpReply chain = httpGet(m_devnet.nodeUrl(0), "/chain");
        QCOMPARE(chain.status, 200);
        QCOMPARE(chain.json["length"].get<std::size_t>(), chain.json["chain"].size());
        // back() is the newest block, the one the /create_account call above just added.
        const Json &tx = chain.json["chain"].back()["transactions"][0]["transaction"];
        QCOMPARE(tx["recipient"].get<std::string>(), address);
        QVERIFY(tx["amount"].is_number_float());
        QCOMPARE(tx["amount"].get<double>(), 100.0);
        QVERIFY(orvan::devnet::isAddress(tx["sender"].get<std::string>()));
        QVERIFY(tx["sender"].get<std::string>() != orvan::devnet::kCoinbaseSender);
        // Every amount on the wire is written as a real.
        QVERIFY(!QString::fromStdString(chain.text)
                     .contains(QRegularExpression("\"amount\":-?\\d+[,}]")));
        // Node 1 must serve exactly the bytes node 0 served.
        QCOMPARE(chainText(1), chain.text);
    }

    void mnemonicVectors_data()
    {
        // Each row pairs 64 hex characters of entropy with the 24-word phrase for it.
        QTest::addColumn<QString>("entropy");
        QTest::addColumn<QString>("phrase");
        // Published BIP39 English vectors with 256-bit entropy.
        QTest::newRow("zeros") << QString(64, '0') << QString("abandon ").repeated(23) + "art";
        QTest::newRow("7f") << QString("7f").repeated(32)
                            << "legal winner thank year wave sausage worth useful legal winner "
                               "thank year wave sausage worth useful legal winner thank year wave "
                               "sausage worth title";
        QTest::newRow("80") << QString("80").repeated(32)
                            << "letter advice cage absurd amount doctor acoustic avoid letter "
                               "advice cage absurd amount doctor acoustic avoid letter advice cage "
                               "absurd amount doctor acoustic bless";
        QTest::newRow("ff") << QString(64, 'f') << QString("zoo ").repeated(23) + "vote";
        QTest::newRow("68a7") << "68a79eaca2324873eacc50cb9c6eca8cc68ea5d936f98787c60c7ebc74e6ce7c"
                              << "hamster diagram private dutch cause delay private meat slide "
                                 "toddler razor book happy fancy gospel tennis maple dilemma loan "
                                 "word shrug inflict delay length";
        QTest::newRow("9f6a") << "9f6a2878b2520799a44ef18bc7df394e7061a224d2c33cd015b157d746869863"
                              << "panda eyebrow bullet gorilla call smoke muffin taste mesh discover "
                                 "soft ostrich alcohol speed nation flash devote level hobby quick "
                                 "inner drive ghost inside";
        QTest::newRow("066d") << "066dca1a2bb7e8a1db2832148ce9933eea0f3ac9548d793112d9a95c9407efad"
                              << "all hour make first leader extend hole alien behind guard gospel "
                                 "lava path output census museum junior mass reopen famous sing "
                                 "advance salt reform";
        QTest::newRow("f585") << "f585c11aec520db57dd353c69554b21a89b20fb0650966fa0a9d6f74fd989d8f"
                              << "void come effort suffer camp survey warrior heavy shoot primary "
                                 "clutch crush open amazing screen patrol group space point ten "
                                 "exist slush involve unfold";
    }

    // Checks both directions: the entropy must give the phrase word for word, and the phrase sent
    // as a JSON array of words must give back the same lower-case hex.
    void mnemonicVectors()
    {
        QFETCH(QString, entropy);
        QFETCH(QString, phrase);
        const HttpReply toWords = httpPost(m_devnet.phraseServiceUrl(), "/private_key_to_mnemonic",
                                           Json{{"private_key", entropy.toStdString()}}.dump());
        QCOMPARE(toWords.status, 200);
        QCOMPARE(words(toWords.json["mnemonic"]).join(' '), phrase);

        Json list = Json::array();
        for (const auto &w : phrase.split(' '))
            list.push_back(w.toStdString());
        const HttpReply toKey = httpPost(m_devnet.phraseServiceUrl(), "/mnemonic_to_private_key",
                                         Json{{"mnemonic", list}}.dump());
        QCOMPARE(toKey.status, 200);
        QCOMPARE(QString::fromStdString(toKey.json.value("private_key", "")), entropy);
    }

    // With a random key, the phrase must have 24 words and must bring back both the key and the
    // account's address as public_key.
    void phraseRoundTripKeepsTheAddress()
    {
        const Account account = createAccount();
        QVERIFY(!account.address.empty());
        const HttpReply toWords = httpPost(m_devnet.phraseServiceUrl(), "/private_key_to_mnemonic",
                                           Json{{"private_key", account.privateKey}}.dump());
        QCOMPARE(toWords.status, 200);
        QCOMPARE(toWords.json["mnemonic"].size(), std::size_t(24));
        const HttpReply toKey = httpPost(m_devnet.phraseServiceUrl(), "/mnemonic_to_private_key",
                                         Json{{"mnemonic", toWords.json["mnemonic"]}}.dump());
        QCOMPARE(toKey.status, 200);
        // The key is compared with QVERIFY so that a failure does not print it.
        QVERIFY(toKey.json.value("private_key", "") == account.privateKey);
        QCOMPARE(toKey.json.value("public_key", ""), account.address);
    }

    void badRequests_data()
    {
        QTest::addColumn<bool>("phraseService");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        // 23 "abandon", entries; each row appends one last word to make 24. All 24 as "abandon"
        // fails the checksum, chopped(1) drops the trailing comma to leave 23 words, and "artt" or
        // "Art" are not list words.
        const QString zeros = QString("\"abandon\",").repeated(23);
        const QString key(64, 'a');
        const QString to(64, 'b');
        const QString sign = "/sign_transaction";
        const QString toKey = "/mnemonic_to_private_key";
        const QString toWords = "/private_key_to_mnemonic";
        QTest::newRow("word not in list") << true << toKey << "{\"mnemonic\":[" + zeros + "\"artt\"]}";
        QTest::newRow("upper-case word") << true << toKey << "{\"mnemonic\":[" + zeros + "\"Art\"]}";
        QTest::newRow("bad checksum") << true << toKey << "{\"mnemonic\":[" + zeros + "\"abandon\"]}";
        QTest::newRow("23 words") << true << toKey << "{\"mnemonic\":[" + zeros.chopped(1) + "]}";
        QTest::newRow("phrase as text") << true << toKey << "{\"mnemonic\":\"abandon art\"}";
        QTest::newRow("non-hex key to words") << true << toWords << "{\"private_key\":\"" + QString(64, 'g') + "\"}";
        QTest::newRow("short key to words") << true << toWords << "{\"private_key\":\"" + key.left(62) + "\"}";
        // Rows marked false go to the key service's /sign_transaction; the rest go to the phrase
        // service.
        QTest::newRow("not json") << false << sign << "private_key=" + key;
        QTest::newRow("not an object") << false << sign << "[1,2]";
        QTest::newRow("no key") << false << sign << "{\"recipient\":\"" + to + "\",\"amount\":1.0}";
        QTest::newRow("non-hex key") << false << sign << "{\"private_key\":\"" + QString(64, 'z') + "\",\"recipient\":\"" + to + "\",\"amount\":1.0}";
        QTest::newRow("short recipient") << false << sign << "{\"private_key\":\"" + key + "\",\"recipient\":\"abc\",\"amount\":1.0}";
        QTest::newRow("zero amount") << false << sign << "{\"private_key\":\"" + key + "\",\"recipient\":\"" + to + "\",\"amount\":0.0}";
        QTest::newRow("negative amount") << false << sign << "{\"private_key\":\"" + key + "\",\"recipient\":\"" + to + "\",\"amount\":-3.0}";
        QTest::newRow("infinite amount") << false << sign << "{\"private_key\":\"" + key + "\",\"recipient\":\"" + to + "\",\"amount\":1e999}";
        QTest::newRow("amount as text") << false << sign << "{\"private_key\":\"" + key + "\",\"recipient\":\"" + to + "\",\"amount\":\"5\"}";
        // 5e-324 is a positive double, but it lies below the 1e-8 smallest amount.
        QTest::newRow("amount below 1e-8") << false << sign << "{\"private_key\":\"" + key + "\",\"recipient\":\"" + to + "\",\"amount\":5e-324}";
        // 60000 unclosed brackets test parse depth on the whole body; the last row nests 40 levels
        // inside a member.
        QTest::newRow("deeply nested body") << false << sign << QString("[").repeated(60000);
        QTest::newRow("deeply nested member") << true << toKey << "{\"mnemonic\":" + QString("[").repeated(40) + QString("]").repeated(40) + "}";
    }

    // Every row must be refused with 400 and a JSON object whose "error" is a string.
    void badRequests()
    {
        QFETCH(bool, phraseService);
        QFETCH(QString, path);
        QFETCH(QString, body);
        const HttpReply reply =
            httpPost(phraseService ? m_devnet.phraseServiceUrl() : m_devnet.keyServiceUrl(),
                     path.toStdString(), body.toStdString());
        QCOMPARE(reply.status, 400);
        QVERIFY(reply.json.is_object() && reply.json["error"].is_string());
    }

    // The amount is sent as the integer 7 and must come back as a float.
    void signedTransferIsMinedOnBothNodes()
    {
        const Account from = createAccount();
        const Account to = createAccount();
        const HttpReply signedTx = httpPost(
            m_devnet.keyServiceUrl(), "/sign_transaction",
            Json{{"private_key", from.privateKey}, {"recipient", to.address}, {"amount", 7}}.dump());
        QCOMPARE(signedTx.status, 200);
        QVERIFY(signedTx.json["amount"].is_number_float());
        QVERIFY(signedTx.json["timestamp"].is_number_float());
        QCOMPARE(signedTx.json["sender"].get<std::string>(), from.address);

        // The chain is read from node 0 right after node 1's 201, so the transfer must already be
        // mined in a block on node 0 by then.
        const HttpReply accepted = httpPost(m_devnet.nodeUrl(1), "/transactions/new", signedTx.text);
        QCOMPARE(accepted.status, 201);
        const HttpReply chain = httpGet(m_devnet.nodeUrl(0), "/chain");
        QCOMPARE(chain.json["chain"].back()["transactions"][0]["transaction"]["transaction_id"],
                 signedTx.json["transaction_id"]);
        QCOMPARE(chainText(1), chain.text);
    }

    void chainEtagFollowsTheChain_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("airdrop") << "airdrop";
        QTest::newRow("signed transfer") << "transfer";
        QTest::newRow("mined block") << "mine";
    }

    // Each kind of change adds exactly one block. The old tag must then give a full 200 on either
    // node, and the new tag must give 304.
    void chainEtagFollowsTheChain()
    {
        QFETCH(QString, change);
        const Account from = createAccount();
        const Account to = createAccount();
        QVERIFY(!from.address.empty() && !to.address.empty());

        const HttpReply first = httpGet(m_devnet.nodeUrl(0), "/chain");
        QCOMPARE(first.status, 200);
        const std::string tag = first.header("ETag");
        // Strong and quoted: "<etagc>*", no W/.
        QVERIFY2(QRegularExpression("^\"[!#-~]+\"$").match(QString::fromStdString(tag)).hasMatch(),
                 tag.c_str());
        QCOMPARE(first.header("Content-Type"), std::string("application/json"));
        QCOMPARE(httpGet(m_devnet.nodeUrl(1), "/chain").header("ETag"), tag);

        const HttpReply same = httpGet(m_devnet.nodeUrl(1), "/chain", {{"If-None-Match", tag}});
        QCOMPARE(same.status, 304);
        QVERIFY(same.text.empty());
        QCOMPARE(same.header("ETag"), tag);

        if (change == "airdrop") {
            QVERIFY(!createAccount().address.empty());
        } else if (change == "transfer") {
            const auto tx = orvan::devnet::signTransaction(*KeyPair::fromSeedHex(from.privateKey),
                                                           to.address, 1.5);
            QCOMPARE(httpPost(m_devnet.nodeUrl(1), "/transactions/new",
                              orvan::devnet::toJson(tx).dump())
                         .status,
                     201);
        } else {
            const HttpReply job = httpGet(m_devnet.nodeUrl(0), "/mine");
            QCOMPARE(job.status, 200);
            const std::string previous = job.json.value("previous_hash", "");
            // The block is mined at difficulty 1, states difficulty 1, asks for reward 1.0 and
            // pays to.address; the job comes from node 0 and the block is sent to node 1.
            const auto proof = orvan::devnet::solveProof(previous, 1);
            const Json block{{"previous_hash", previous}, {"proof", *proof}, {"difficulty", 1},
                             {"reward", 1.0}, {"rewards", {to.address}}};
            QCOMPARE(httpPost(m_devnet.nodeUrl(1), "/mine", block.dump()).status, 201);
        }

        const HttpReply changed = httpGet(m_devnet.nodeUrl(0), "/chain", {{"If-None-Match", tag}});
        QCOMPARE(changed.status, 200);
        QCOMPARE(changed.json["length"].get<std::size_t>(),
                 first.json["length"].get<std::size_t>() + 1);
        QCOMPARE(changed.text, chainText(1)); // the same bytes as an unconditional GET
        const std::string newTag = changed.header("ETag");
        QVERIFY(!newTag.empty() && newTag != tag);
        QCOMPARE(httpGet(m_devnet.nodeUrl(1), "/chain", {{"If-None-Match", newTag}}).status, 304);
    }

    void ifNoneMatchForms_data()
    {
        // One entry per If-None-Match line; @tag@ is the current tag, @TAG@ the same upper-cased,
        // @opaque@ the tag without its quotes.
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<int>("status");
        QTest::newRow("current tag") << QStringList{"@tag@"} << 304;
        QTest::newRow("weak form matches") << QStringList{"W/@tag@"} << 304;
        QTest::newRow("last of a list") << QStringList{"\"a\", W/\"b\", @tag@"} << 304;
        QTest::newRow("empty list elements") << QStringList{" , \"a\" ,, @tag@ ,"} << 304;
        QTest::newRow("second field line") << QStringList{"\"a\"", "@tag@"} << 304;
        // A bare "*" matches any current tag, but in the "star in a list" row the same "*" does
        // not.
        QTest::newRow("star") << QStringList{"*"} << 304;
        QTest::newRow("other tag") << QStringList{"\"a\""} << 200;
        QTest::newRow("upper-cased tag") << QStringList{"@TAG@"} << 200;
        QTest::newRow("unquoted tag") << QStringList{"@opaque@"} << 200;
        // A comma inside a quoted tag does not split it, so that field holds one tag that differs
        // from the current one.
        QTest::newRow("comma inside another tag") << QStringList{"\"a,@opaque@\""} << 200;
        QTest::newRow("tag with a suffix") << QStringList{"\"@opaque@x\""} << 200;
        // Two tags without a comma between them are not a valid list, so even the current tag at
        // its start does not match.
        QTest::newRow("malformed list") << QStringList{"@tag@ \"a\""} << 200;
        QTest::newRow("star in a list") << QStringList{"\"a\", *"} << 200;
        QTest::newRow("empty field") << QStringList{""} << 200;
    }

    // Each entry becomes a separate If-None-Match header line, because httplib::Headers allows
    // repeats. The reply must always carry the current tag, with an empty body on 304 and the full
    // chain otherwise.
    void ifNoneMatchForms()
    {
        QFETCH(QStringList, fields);
        QFETCH(int, status);
        const HttpReply plain = httpGet(m_devnet.nodeUrl(0), "/chain");
        const QString tag = QString::fromStdString(plain.header("ETag"));
        QVERIFY(tag.size() > 2);

        httplib::Headers headers;
        for (QString field : fields) {
            field.replace("@tag@", tag)
                .replace("@TAG@", tag.toUpper())
                .replace("@opaque@", tag.mid(1, tag.size() - 2));
            headers.emplace("If-None-Match", field.toStdString());
        }
        const HttpReply reply = httpGet(m_devnet.nodeUrl(1), "/chain", headers);
        QCOMPARE(reply.status, status);
        QCOMPARE(QString::fromStdString(reply.header("ETag")), tag);
        QCOMPARE(reply.text, status == 304 ? std::string() : plain.text);
    }

    void chainTail_data()
    {
        // after: a number, "length" (the client's) or "length+2"; hash: "own" (of the client's
        // block n), "earlier" (of the one before it), "last" (of the client's last) or the text.
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("hash");
        QTest::addColumn<int>("newBlocks"); // made after the client read the chain
        QTest::addColumn<int>("status");
        QTest::newRow("unchanged chain") << "length" << "own" << 0 << 200;
        QTest::newRow("one new block") << "length" << "own" << 1 << 200;
        QTest::newRow("three new blocks") << "length" << "own" << 3 << 200;
        QTest::newRow("from the first block") << "1" << "own" << 1 << 200;
        QTest::newRow("hash of the block before") << "length" << "earlier" << 1 << 409;
        // A hash that names no block gives 409, and so does an after of 19 digits, which fits in
        // 64 bits. The 20-digit after in the malformed rows is refused with 400 instead.
        QTest::newRow("hash of no block") << "length" << QString(64, 'a') << 0 << 409;
        QTest::newRow("client's chain is longer") << "length+2" << "last" << 0 << 409;
        QTest::newRow("far beyond the chain") << "9999999999999999999" << "last" << 0 << 409;
    }

    void chainTail()
    {
        QFETCH(QString, after);
        QFETCH(QString, hash);
        QFETCH(int, newBlocks);
        QFETCH(int, status);
        // held is the client's copy, read before any new blocks are made.
        const std::vector<std::string> held = blockTexts(chainText());
        QVERIFY(held.size() >= 2);
        std::string n = after.toStdString();
        if (after == "length")
            n = std::to_string(held.size());
        else if (after == "length+2")
            n = std::to_string(held.size() + 2);
        // Block n counts from 1, so the "own" hash is held[n - 1]. With 5 held blocks, after=5
        // hashes held[4], and "earlier" hashes held[3].
        const std::size_t known = std::stoull(n);
        std::string h = hash.toStdString();
        // The "last" rows hash held.back() and never index held by the huge or too-long n, so no
        // index falls outside held.
        if (hash == "own")
            h = orvan::devnet::sha256Hex(held[known - 1]);
        else if (hash == "earlier")
            h = orvan::devnet::sha256Hex(held[known - 2]);
        else if (hash == "last")
            h = orvan::devnet::sha256Hex(held.back());
        // Each account made here is one airdrop, so one new block.
        for (int i = 0; i < newBlocks; ++i)
            QVERIFY(!createAccount().address.empty());

        const HttpReply whole = httpGet(m_devnet.nodeUrl(0), "/chain");
        // If-None-Match plays no part in a tail request, even naming the current tag.
        const HttpReply tail = httpGet(m_devnet.nodeUrl(1), "/chain?after=" + n + "&hash=" + h,
                                       {{"If-None-Match", whole.header("ETag")}});
        QCOMPARE(tail.status, status);
        if (status != 200) {
            // The error repeats n exactly as it was sent.
            QCOMPARE(tail.json.value("error", ""), "block " + n + " with that hash is not on this chain");
            return;
        }
        // Exactly the whole body's blocks after the n-th, byte for byte.
        const std::vector<std::string> blocks = blockTexts(whole.text);
        // Exactly newBlocks more blocks than held shows that no other block was added in between.
        QCOMPARE(blocks.size(), held.size() + static_cast<std::size_t>(newBlocks));
        // The expected body is built by hand, which fixes the key order and spacing. With 5 held
        // blocks and 1 new one, it is {"from":5,"chain":[<block 6>],"length":6}, and an unchanged
        // chain gives "chain":[].
        std::string expected = "{\"from\":" + n + ",\"chain\":[";
        for (std::size_t i = known; i < blocks.size(); ++i)
            expected += (i > known ? "," : "") + blocks[i];
        expected += "],\"length\":" + std::to_string(blocks.size()) + "}";
        QCOMPARE(tail.text, expected);
        QCOMPARE(tail.header("ETag"), whole.header("ETag"));
        QCOMPARE(tail.header("Content-Type"), std::string("application/json"));
    }

    void chainTailRefusesMalformedParameters_data()
    {
        QTest::addColumn<QString>("query"); // @h@: the first block's hash, @H@ upper-cased
        QTest::addColumn<int>("status");
        QTest::newRow("well-formed") << "after=1&hash=@h@" << 200;
        QTest::newRow("after without hash") << "after=1" << 400;
        QTest::newRow("hash without after") << "hash=@h@" << 400;
        QTest::newRow("after empty") << "after=&hash=@h@" << 400;
        QTest::newRow("after without =") << "after&hash=@h@" << 400;
        QTest::newRow("after zero") << "after=0&hash=@h@" << 400;
        QTest::newRow("after negative") << "after=-1&hash=@h@" << 400;
        QTest::newRow("after with a sign") << "after=+1&hash=@h@" << 400;
        QTest::newRow("after real") << "after=1.0&hash=@h@" << 400;
        QTest::newRow("after hex") << "after=0x1&hash=@h@" << 400;
        // %31 is the percent-encoding of '1', yet it is refused, so after must be written as plain
        // digits.
        QTest::newRow("after percent-encoded") << "after=%31&hash=@h@" << 400;
        // 10000000000000000000 fits in 64 bits but has 20 digits, and it is still refused.
        QTest::newRow("after of 20 digits") << "after=10000000000000000000&hash=@h@" << 400;
        QTest::newRow("after absurdly long") << "after=" + QString(5000, '1') + "&hash=@h@" << 400;
        QTest::newRow("after twice") << "after=1&after=1&hash=@h@" << 400;
        QTest::newRow("hash twice") << "after=1&hash=@h@&hash=@h@" << 400;
        QTest::newRow("hash upper-case") << "after=1&hash=@H@" << 400;
        QTest::newRow("hash short") << "after=1&hash=" + QString(63, 'a') << 400;
        QTest::newRow("hash long") << "after=1&hash=@h@0" << 400;
        QTest::newRow("hash not hex") << "after=1&hash=" + QString(64, 'g') << 400;
        QTest::newRow("hash empty") << "after=1&hash=" << 400;
    }

    void chainTailRefusesMalformedParameters()
    {
        QFETCH(QString, query);
        QFETCH(int, status);
        // The hash of the first served block; after=1 with this hash is the well-formed query.
        const QString first = QString::fromStdString(orvan::devnet::sha256Hex(blockTexts(chainText()).at(0)));
        query.replace("@h@", first).replace("@H@", first.toUpper());
        const HttpReply reply = httpGet(m_devnet.nodeUrl(0), "/chain?" + query.toStdString());
        QCOMPARE(reply.status, status);
        QVERIFY(reply.json.is_object());
        // Every reply is a JSON object, and only refusals contain "error".
        QCOMPARE(reply.json.contains("error"), status != 200);
    }

    void otherQueriesGetTheWholeChain()
    {
        const HttpReply plain = httpGet(m_devnet.nodeUrl(0), "/chain");
        // Queries without both after and hash, including an empty one and names that only begin
        // with them, must get the whole chain and its tag.
        for (const std::string target : {"/chain?", "/chain?full=1", "/chain?afterwards=1&hashes=2"}) {
            const HttpReply reply = httpGet(m_devnet.nodeUrl(1), target);
            QCOMPARE(reply.status, 200);
            QCOMPARE(reply.text, plain.text);
            QCOMPARE(reply.header("ETag"), plain.header("ETag"));
        }
    }

    // The tip must be exactly {"length":N,"hash":"<hash of the last block's bytes>"}, with the
    // same ETag as /chain, on both nodes.
    void chainTip()
    {
        QVERIFY(!createAccount().address.empty());
        const HttpReply whole = httpGet(m_devnet.nodeUrl(0), "/chain");
        const std::vector<std::string> blocks = blockTexts(whole.text);
        QCOMPARE(blocks.size(), whole.json["length"].get<std::size_t>());
        // The served bytes are what is hashed: every block names the hash of the one before.
        for (std::size_t i = 1; i < blocks.size(); ++i)
            QCOMPARE(Json::parse(blocks[i])["previous_hash"].get<std::string>(),
                     orvan::devnet::sha256Hex(blocks[i - 1]));
        for (int node : {0, 1}) {
            const HttpReply tip = httpGet(m_devnet.nodeUrl(node), "/chain/tip");
            QCOMPARE(tip.status, 200);
            QCOMPARE(tip.text, "{\"length\":" + std::to_string(blocks.size()) + ",\"hash\":\""
                                   + orvan::devnet::sha256Hex(blocks.back()) + "\"}");
            QCOMPARE(tip.header("ETag"), whole.header("ETag"));
        }
    }

    void registeredNodeIsListedOnceItAnswers()
    {
        // A fresh devnet, so its node list starts with just its own two nodes.
        DevnetProcess devnet;
        QVERIFY2(devnet.start(), qPrintable(devnet.errorString()));
        // A node that answers with the devnet's tip, as node mode does; and one that is gone.
        httplib::Server live;
        const QString upstream = devnet.nodeUrl(0);
        live.Get("/chain/tip", [upstream](const httplib::Request &, httplib::Response &res) {
            res.set_content(httpGet(upstream, "/chain/tip").text, "application/json");
        });
        const int port = live.bind_to_any_port("127.0.0.1");
        QVERIFY(port > 0);
        // listen_after_bind blocks, so it runs on its own thread; live.stop() below ends it before
        // join.
        std::thread serving([&live] { live.listen_after_bind(); });
        const std::string liveUrl = "http://127.0.0.1:" + std::to_string(port);
        // The test treats port 1 on loopback as a node that no longer answers.
        const std::string deadUrl = "http://127.0.0.1:1";

        const Json own = httpGet(devnet.nodeUrl(0), "/nodes").json["nodes"];
        QCOMPARE(own.size(), std::size_t(2));
        const HttpReply reply = httpPost(devnet.nodeUrl(0), "/nodes/register",
                                         Json{{"nodes", {deadUrl, liveUrl}}}.dump());
        // 202 with the list unchanged; the URLs are checked later, not during the request.
        QCOMPARE(reply.status, 202);
        QCOMPARE(reply.json["nodes"], own); // not before the check
        Json expected = own;
        expected.push_back(liveUrl);
        // Waits up to 60 s until node 1 lists the live URL after the devnet's own nodes, with the
        // dead URL absent.
        QTRY_VERIFY_WITH_TIMEOUT(httpGet(devnet.nodeUrl(1), "/nodes").json["nodes"] == expected, 60000);
        // Listed now: announcing it again is a plain success.
        QCOMPARE(httpPost(devnet.nodeUrl(0), "/nodes/register", Json{{"node", liveUrl}}.dump()).status, 201);
        live.stop();
        serving.join();
    }

    void nodeRules_data()
    {
        // amountText goes into the body as written, while signedAmount is what was signed. In the
        // "amount changed after signing" row, 2.5 is sent over a signature made for 1.5.
        QTest::addColumn<QString>("amountText"); // as written in the body
        QTest::addColumn<double>("signedAmount");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("status");
        QTest::newRow("good") << "1.5" << 1.5 << "" << 201;
        // 100.0 is the whole airdrop, and 100.5 in the overspend row is just over it.
        QTest::newRow("whole balance") << "100.0" << 100.0 << "" << 201;
        QTest::newRow("bad signature") << "1.5" << 1.5 << "signature" << 400;
        QTest::newRow("amount changed after signing") << "2.5" << 1.5 << "" << 400;
        QTest::newRow("replayed id") << "1.5" << 1.5 << "replay" << 400;
        QTest::newRow("zero amount") << "0.0" << 0.0 << "" << 400;
        QTest::newRow("negative amount") << "-1.0" << -1.0 << "" << 400;
        QTest::newRow("NaN amount (JSON null)") << "null" << qQNaN() << "" << 400;
        QTest::newRow("infinite amount") << "1e999" << qInf() << "" << 400;
        QTest::newRow("overspend") << "100.5" << 100.5 << "" << 400;
        // 5 is a valid value, but it is refused because it is written as an integer.
        QTest::newRow("integer-written amount") << "5" << 5.0 << "" << 400;
        QTest::newRow("reward sender") << "1.0" << 1.0 << "coinbase" << 400;
        // 1e-08 is accepted while 9.99e-09 is refused, so 1e-8 is the smallest amount allowed.
        QTest::newRow("smallest amount") << "1e-08" << 1e-8 << "" << 201;
        QTest::newRow("below the smallest amount") << "9.99e-09" << 9.99e-9 << "" << 400;
        QTest::newRow("denormal amount") << "5e-324" << 5e-324 << "" << 400;
        // Signed for that time: a day either way of the node's clock at most.
        QTest::newRow("timestamp 1e13") << "1.5" << 1.5 << "time 1e13" << 400;
        QTest::newRow("two days ago") << "1.5" << 1.5 << "time -172800" << 400;
        QTest::newRow("in two days") << "1.5" << 1.5 << "time +172800" << 400;
        QTest::newRow("an hour ago") << "1.5" << 1.5 << "time -3600" << 201;
    }

    void nodeRules()
    {
        QFETCH(QString, amountText);
        QFETCH(double, signedAmount);
        QFETCH(QString, change);
        QFETCH(int, status);

        const Account from = createAccount(); // 100.0 from the airdrop
        const Account to = createAccount();
        QVERIFY(!from.address.empty() && !to.address.empty());
        // The sender holds exactly the 100.0 airdrop, paid to a new recipient.
        auto tx = orvan::devnet::signTransaction(*KeyPair::fromSeedHex(from.privateKey), to.address,
                                                 signedAmount);
        if (change == "signature")
            tx.signature[10] = tx.signature[10] == '0' ? '1' : '0';
        if (change == "coinbase")
            tx.sender = orvan::devnet::kCoinbaseSender;
        const bool timeChanged = change.startsWith("time ");
        if (timeChanged) {
            // "+s"/"-s" from now, else absolute; signed again, so only the time can be refused.
            const QString time = change.mid(5);
            // "+172800" does not start with a digit, so it means now plus two days. "1e13" does,
            // so it is used as an absolute time of 1e13 seconds.
            tx.timestamp = time.toDouble() + (time.front().isDigit() ? 0.0 : orvan::devnet::nowSeconds());
            tx.signature = KeyPair::fromSeedHex(from.privateKey)->signHex(orvan::devnet::canonicalEncoding(tx));
        }
        // Written by hand around the amount so that it reaches the node exactly as in the row.
        nlohmann::ordered_json object = orvan::devnet::toJson(tx);
        // ordered_json keeps toJson's key order. The placeholder, 8 characters plus 2 quotes, so
        // 10 bytes, is then replaced by the row's text exactly as written.
        object["amount"] = "@amount@";
        std::string body = object.dump();
        body.replace(body.find("\"@amount@\""), 10, amountText.toStdString());
        // The replay row sends the same body once first and expects 201; the send below must then
        // be refused.
        if (change == "replay")
            QCOMPARE(httpPost(m_devnet.nodeUrl(0), "/transactions/new", body).status, 201);

        const std::string before = chainText();
        const HttpReply reply = httpPost(m_devnet.nodeUrl(0), "/transactions/new", body);
        QCOMPARE(reply.status, status);
        QVERIFY(reply.json.is_object());
        const std::string after = chainText();
        // Acceptance adds exactly one block with the transfer first; refusal leaves the chain
        // bytes unchanged.
        if (status == 201) {
            const Json chain = Json::parse(after);
            QCOMPARE(chain["chain"].back()["transactions"][0]["transaction"]["transaction_id"]
                         .get<std::string>(),
                     tx.transactionId);
            QCOMPARE(chain["length"].get<std::size_t>(), Json::parse(before)["length"].get<std::size_t>() + 1);
        } else {
            QVERIFY(reply.json["error"].is_string());
            if (timeChanged)
                QVERIFY2(reply.json["error"].get<std::string>().find("timestamp") != std::string::npos,
                         reply.text.c_str());
            QVERIFY(after == before);
        }
    }

    // Raw requests on one socket: the status line of the answer, or empty.
    static std::string rawStatusLine(int port, const std::string &request)
    {
        // Uses a plain socket so the test can send framing a client library would not produce. The
        // 30 s receive timeout bounds a server that never answers. MSG_NOSIGNAL stops a closed
        // connection from raising SIGPIPE.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval timeout{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        std::string answer;
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
            && ::send(fd, request.data(), request.size(), MSG_NOSIGNAL)
                == static_cast<ssize_t>(request.size())) {
            char buf[512];
            // A single read of up to 512 bytes, enough to hold the status line.
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n > 0)
                answer.assign(buf, static_cast<std::size_t>(n));
        }
        ::close(fd);
        // With no answer this is empty; with no CRLF, the whole answer is returned.
        return answer.substr(0, answer.find("\r\n"));
    }

    void requestFraming_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("statusLine");
        const QString head = "POST /transactions/new HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
        // Bytes after the headers do not make up for a missing Content-Length, so a POST without
        // it gets 411.
        QTest::newRow("POST without Content-Length") << head + "\r\n{}" << "HTTP/1.1 411 Length Required";
        QTest::newRow("POST with no body at all") << head + "\r\n" << "HTTP/1.1 411 Length Required";
        // With a proper length, "{}" reaches the transaction rules and fails there with 400, as
        // the chunked form does.
        QTest::newRow("POST with Content-Length") << head + "Content-Length: 2\r\n\r\n{}" << "HTTP/1.1 400 Bad Request";
        QTest::newRow("chunked POST") << head + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n" << "HTTP/1.1 400 Bad Request";
        QTest::newRow("GET without Content-Length") << "GET /nodes HTTP/1.1\r\nHost: x\r\n\r\n" << "HTTP/1.1 200 OK";
    }

    void requestFraming()
    {
        QFETCH(QString, request);
        QFETCH(QString, statusLine);
        const int port = QUrl(m_devnet.nodeUrl(0)).port();
        QCOMPARE(QString::fromStdString(rawStatusLine(port, request.toStdString())), statusLine);
    }

    void nestingDepth_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("refusedAsNested");
        // 32 levels pass the depth check (the reply is still 400 for another reason), while 33 are
        // refused as too deeply nested.
        QTest::newRow("depth 32") << 32 << false;
        QTest::newRow("depth 33") << 33 << true;
        QTest::newRow("depth 1000") << 1000 << true;
        QTest::newRow("a body's worth of brackets") << -1 << true;
    }

    void nestingDepth()
    {
        QFETCH(int, depth);
        QFETCH(bool, refusedAsNested);
        // An object at the top, arrays (with a bracket-laden string) below it.
        std::string body;
        if (depth < 0) {
            // The body stays just under kMaxBodyBytes, so it is refused for its nesting rather
            // than for its size.
            body.assign(orvan::devnet::kMaxBodyBytes - 16, '[');
        } else {
            // The top object plus depth - 1 arrays makes depth levels; for 32, that is 1 + 31. The
            // "[[[{" inside the string must not count.
            body = "{\"nodes\":" + std::string(static_cast<std::size_t>(depth - 1), '[') + "\"[[[{\""
                + std::string(static_cast<std::size_t>(depth - 1), ']') + "}";
        }
        const HttpReply reply = httpPost(m_devnet.nodeUrl(0), "/nodes/register", body);
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.json.value("error", "") == "the body is nested too deeply", refusedAsNested);
        // The node must still answer after each refusal.
        QCOMPARE(httpGet(m_devnet.nodeUrl(0), "/nodes").status, 200);
    }

    void mining_data()
    {
        QTest::addColumn<int>("addresses");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("status");
        QTest::newRow("one address") << 1 << "" << 201;
        // The node accepts a miner's reward of 1e6 or difficulty of 0, and the bare row omits both
        // fields. The checks below show the node pays its own reward either way.
        QTest::newRow("caller asks 1e6") << 1 << "reward" << 201;
        QTest::newRow("caller asks difficulty 0") << 3 << "difficulty" << 201;
        QTest::newRow("no reward or difficulty sent") << 2 << "bare" << 201;
        QTest::newRow("the most addresses") << 100 << "" << 201;
        // 100 reward addresses are accepted and 101 are refused. With 1000 addresses, the body
        // passes the size limit and gets 413 before its contents are read.
        QTest::newRow("too many addresses") << 101 << "" << 400;
        QTest::newRow("1000 addresses and 1e6") << 1000 << "reward" << 413; // past the body limit
        QTest::newRow("no address") << 0 << "" << 400;
        QTest::newRow("proof below the node's difficulty") << 1 << "weak proof" << 400;
    }

    void mining()
    {
        QFETCH(int, addresses);
        QFETCH(QString, extra);
        QFETCH(int, status);
        // The job comes from node 0 and the block is sent to node 1.
        const HttpReply job = httpGet(m_devnet.nodeUrl(0), "/mine");
        QCOMPARE(job.status, 200);
        const std::string previous = job.json.value("previous_hash", "");
        const int difficulty = job.json.value("difficulty", 0);
        QVERIFY(difficulty >= 1);
        std::uint64_t proof = *orvan::devnet::solveProof(previous, difficulty);
        if (extra == "weak proof")
            while (orvan::devnet::proofValid(previous, proof, difficulty))
                ++proof;
        Json rewards = Json::array();
        for (int i = 0; i < addresses; ++i)
            rewards.push_back(orvan::devnet::KeyPair::generate().addressHex());
        Json block{{"previous_hash", previous}, {"proof", proof}, {"rewards", rewards}};
        if (extra != "bare") {
            block["difficulty"] = extra == "difficulty" ? 0 : difficulty;
            block["reward"] = extra == "reward" ? 1e6 : 1.0;
        }
        const std::string before = chainText();
        const HttpReply reply = httpPost(m_devnet.nodeUrl(1), "/mine", block.dump());
        QCOMPARE(reply.status, status);
        const Json chain = Json::parse(chainText());
        if (status != 201) {
            // On refusal, the parsed-and-dumped chain must equal the one before.
            QCOMPARE(chain.dump(), Json::parse(before).dump());
            return;
        }
        // The node's reward, split over the addresses, whatever the miner asked for.
        double total = 0;
        const Json &txs = chain["chain"].back()["transactions"];
        QCOMPARE(txs.size(), static_cast<std::size_t>(addresses));
        for (const auto &entry : txs)
            total += entry["transaction"]["amount"].get<double>();
        // The amounts paid to all the addresses must add up to the job's block_reward, within
        // 1e-9. The reply's reward is the first address's share.
        QVERIFY(std::abs(total - job.json.value("block_reward", 0.0)) < 1e-9);
        QCOMPARE(reply.json.value("reward", 0.0), txs[0]["transaction"]["amount"].get<double>());
    }

    void blocksRenderShortest()
    {
        // Every block's bytes are what re-rendering its parsed values gives back.
        QVERIFY(!createAccount().address.empty());
        // Each block is rebuilt from its parsed values, and renderBlock must reproduce bytes found
        // in the served chain.
        const Json chain = Json::parse(chainText());
        const std::string text = chainText();
        for (const auto &item : chain["chain"]) {
            orvan::devnet::Block block;
            block.index = item["index"].get<std::uint64_t>();
            block.timestamp = item["timestamp"].get<double>();
            block.previousHash = item["previous_hash"].get<std::string>();
            block.proof = item["proof"].get<std::uint64_t>();
            for (const auto &entry : item["transactions"])
                block.transactions.push_back(*orvan::devnet::parseTransaction(entry["transaction"], true).tx);
            QVERIFY(text.find(orvan::devnet::renderBlock(block)) != std::string::npos);
        }
    }

    // Uses a private data directory. After a stop, faucet.key must have no group or other
    // permissions, chain.jsonl must exist, and no .tmp file may remain.
    void chainSurvivesRestart()
    {
        QTemporaryDir dir;
        DevnetProcess devnet({{}, dir.path(), {}, 60000});
        QVERIFY2(devnet.start(), qPrintable(devnet.errorString()));
        const HttpReply account = httpGet(devnet.keyServiceUrl(), "/create_account");
        QCOMPARE(account.status, 200);
        const HttpReply beforeReply = httpGet(devnet.nodeUrl(0), "/chain");
        const std::string before = beforeReply.text;
        const std::string beforeTag = beforeReply.header("ETag");
        QVERIFY(!beforeTag.empty());
        QVERIFY(devnet.stop());

        namespace fs = std::filesystem;
        const fs::perms keyPerms = fs::status(dir.filePath("faucet.key").toStdString()).permissions();
        QVERIFY((keyPerms & (fs::perms::group_all | fs::perms::others_all)) == fs::perms::none);
        QVERIFY(QFileInfo::exists(dir.filePath("chain.jsonl")));
        QVERIFY(!QFileInfo::exists(dir.filePath("chain.jsonl.tmp")));

        QVERIFY2(devnet.start(), qPrintable(devnet.errorString()));
        const HttpReply after = httpGet(devnet.nodeUrl(1), "/chain");
        // Node 1 after the restart must serve node 0's bytes from before it.
        QCOMPARE(after.text, before);
        // The tag comes from the chain alone, so a client's copy stays valid across restarts.
        QCOMPARE(after.header("ETag"), beforeTag);
        // The faucet still pays after the restart.
        const HttpReply next = httpGet(devnet.keyServiceUrl(), "/create_account");
        QCOMPARE(next.status, 200);
        QVERIFY(devnet.stop());
    }

    // A faucet.key left empty or damaged (a crash before it was renamed into place, a stray
    // edit) stops the start with the file, the folder and what to do; done so, it starts.
    void damagedFaucetKey_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("withChain");
        QTest::newRow("empty, no chain") << QByteArray() << false;
        QTest::newRow("cut short, no chain") << QByteArray("0123abcd") << false;
        QTest::newRow("empty beside a chain") << QByteArray() << true;
    }

    void damagedFaucetKey()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, withChain);
        QTemporaryDir dir;
        // The first start creates faucet.key and chain.jsonl; the key is then overwritten with the
        // row's content.
        if (withChain) {
            DevnetProcess first({{}, dir.path(), {}, 60000});
            QVERIFY2(first.start(), qPrintable(first.errorString()));
            QVERIFY(first.stop());
        }
        QFile key(dir.filePath("faucet.key"));
        QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
        key.write(content);
        key.close();

        QProcess devnet;
        // The binary is run directly so that the test can read the failed start's exit code and
        // stderr.
        devnet.start(DevnetProcess::defaultBinary(),
                     {"--node-ports", "0,0", "--key-port", "0", "--phrase-port", "0", "--data-dir", dir.path()});
        QVERIFY(devnet.waitForFinished(60000));
        QCOMPARE(devnet.exitCode(), 1);
        const QString error = QString::fromUtf8(devnet.readAllStandardError());
        const QString expected = "faucet.key in " + dir.path() + " is empty or damaged; "
            + (withChain ? "move it and chain.jsonl away to start a new chain"
                         : "move it away to create a new faucet key");
        // The message must name the directory and give the step that matches whether chain.jsonl
        // is present.
        QVERIFY2(error.contains(expected), qPrintable(error));

        // Doing what the message says, moving the files aside, must let the next start succeed and
        // leave no faucet.key.tmp behind.
        QVERIFY(QFile::rename(dir.filePath("faucet.key"), dir.filePath("faucet.key.old")));
        if (withChain)
            QVERIFY(QFile::rename(dir.filePath("chain.jsonl"), dir.filePath("chain.jsonl.old")));
        DevnetProcess again({{}, dir.path(), {}, 60000});
        QVERIFY2(again.start(), qPrintable(again.errorString()));
        QCOMPARE(httpGet(again.keyServiceUrl(), "/create_account").status, 200);
        QVERIFY(!QFileInfo::exists(dir.filePath("faucet.key.tmp")));
        QVERIFY(again.stop());
    }
};

QTEST_GUILESS_MAIN(TestDevnetServices)
#include "tst_devnet_services.moc"

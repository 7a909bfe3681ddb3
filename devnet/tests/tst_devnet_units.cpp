// The devnet's pure parts: number layout, signed bytes, command line, accounts file, chain file.

#include "Ledger.h"
#include "NodeMode.h"
#include "Options.h"
#include "Services.h"
#include "Transaction.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvan::devnet;

// Each test X pairs with X_data: Qt Test runs X once for every row that X_data adds, and QFETCH
// reads that row's columns by name. Helper functions sit under private: so that Qt Test does not
// run them as tests.
class TestDevnetUnits : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a double with the exact text that renderBlock is expected to write for it.
    // Whole numbers keep a trailing ".0" (100 is written "100.0"), and exponents take a sign and
    // at least two digits (1e-8 is written "1e-08").
    void blockNumbersRoundTrip_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("timestamp") << 1797431110.691064 << "1797431110.691064";
        QTest::newRow("other timestamp") << 1700000000.123456 << "1700000000.123456";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("third") << 1.0 / 3 << "0.3333333333333333";
        QTest::newRow("whole") << 100.0 << "100.0";
        QTest::newRow("smallest amount") << 1e-8 << "1e-08";
        QTest::newRow("large") << 1e16 << "1e+16";
    }

    // The row's value goes into the block timestamp, the coinbase amount and the coinbase
    // timestamp, so every number field of the rendered block carries it. Each field is then looked
    // for in the text with its trailing comma, which proves the digits end where expected.
    void blockNumbersRoundTrip()
    {
        QFETCH(double, value);
        QFETCH(QString, written);
        orvan::devnet::Block block;
        block.index = 7;
        block.timestamp = value;
        block.previousHash = std::string(64, 'a');
        block.transactions.push_back(orvan::devnet::coinbaseTransaction(std::string(64, 'b'), value));
        // coinbaseTransaction sets its own timestamp, so that timestamp is overwritten here to
        // make the transaction's "timestamp" field carry the row's value as well.
        block.transactions.back().timestamp = value;
        const std::string text = orvan::devnet::renderBlock(block);
        QVERIFY(text.find("\"timestamp\":" + written.toStdString() + ",") != std::string::npos);
        QVERIFY(text.find("\"amount\":" + written.toStdString() + ",") != std::string::npos);
        // Parsed back and rendered again: the same bytes, so the same hash.
        const auto json = nlohmann::json::parse(text);
        // Only the parsed fields are swapped into a copy of the block. If a double lost a bit on
        // the way through the text, the second render would differ, and so would the block's hash.
        orvan::devnet::Block again = block;
        again.timestamp = json["timestamp"].get<double>();
        again.transactions[0] = *orvan::devnet::parseTransaction(json["transactions"][0]["transaction"], true).tx;
        QCOMPARE(orvan::devnet::renderBlock(again), text);
    }

    // Rows give a text, a depth limit and whether nestingWithin should accept the text. Brackets
    // inside a JSON string do not count, and an escaped quote does not end the string. Depth falls
    // again on each closing bracket, so "[[]][[]]" never goes past 2. One hundred unclosed "["
    // pass a limit of 32 whether or not they are ever closed.
    void nestingScan_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("within");
        QTest::newRow("flat object") << "{\"a\":1}" << 1 << true;
        QTest::newRow("two levels, limit one") << "{\"a\":[1]}" << 1 << false;
        QTest::newRow("brackets inside a string") << "{\"a\":\"[[[[{{{{\"}" << 1 << true;
        QTest::newRow("escaped quote in a string") << "{\"a\":\"\\\"[[[\"}" << 1 << true;
        QTest::newRow("closing then opening") << "[[]][[]]" << 2 << true;
        QTest::newRow("unbalanced deep") << QString("[").repeated(100) << 32 << false;
    }

    void nestingScan()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(bool, within);
        QCOMPARE(orvan::devnet::nestingWithin(text.toStdString(), limit), within);
    }

    // Plain notation holds from 0.0001 up to 1e15, which is written "1000000000000000.0". Past
    // that range the form switches to an exponent: 1e16 becomes "1e+16" and 0.00001 becomes
    // "1e-05". The digits are the shortest that read back to the same double, so 0.1+0.2 is
    // written "0.30000000000000004". The extremes (the largest double and the smallest denormal)
    // are covered too.
    void formatReal_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Python's repr gives the same text for each.
        QTest::newRow("integral") << 5.0 << "5.0";
        QTest::newRow("shortest round trip") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("negative") << -2.5 << "-2.5";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("largest plain") << 1e15 << "1000000000000000.0";
        QTest::newRow("first exponent") << 1e16 << "1e+16";
        QTest::newRow("large") << 1e21 << "1e+21";
        QTest::newRow("smallest plain") << 0.0001 << "0.0001";
        QTest::newRow("small") << 0.00001 << "1e-05";
        QTest::newRow("small fraction") << 1.5e-7 << "1.5e-07";
        QTest::newRow("timestamp") << 1797403674.696359 << "1797403674.696359";
        QTest::newRow("max") << 1.7976931348623157e308 << "1.7976931348623157e+308";
        QTest::newRow("denormal") << 5e-324 << "5e-324";
    }

    void formatReal()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(orvan::devnet::formatReal(value)), text);
    }

    // fromSeedHex gives a value that tests false when the seed is refused, so it is checked before
    // being dereferenced. Signing is deterministic, so exact string comparison of the address and
    // the signature is valid.
    void ed25519MatchesPublishedVector()
    {
        // RFC 8032, section 7.1, test 1 (empty message).
        const auto key = KeyPair::fromSeedHex(
            "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
        QVERIFY(key);
        QCOMPARE(key->addressHex(),
                 std::string("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"));
        QCOMPARE(key->signHex(""),
                 std::string("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"));
    }

    // The canonical encoding lists sender, recipient, amount, timestamp and transaction_id in that
    // fixed order, and leaves the signature out, which is why it can be signed and then stored in
    // the same struct. Changing each of the other four signed members in turn must break the
    // signature. This shows that every one of them is covered by the signed bytes.
    void canonicalEncodingCoversEverySignedMember()
    {
        const auto key = *KeyPair::fromSeedHex(std::string(64, '1'));
        Transaction tx{key.addressHex(), std::string(64, 'b'), 12.5, 1700000000.25,
                       "id-1", {}};
        QCOMPARE(canonicalEncoding(tx),
                 "{\"sender\":\"" + key.addressHex() + "\",\"recipient\":\"" + std::string(64, 'b')
                     + "\",\"amount\":12.5,\"timestamp\":1700000000.25,\"transaction_id\":\"id-1\"}");
        tx.signature = key.signHex(canonicalEncoding(tx));
        QVERIFY(signatureValid(tx));

        auto changed = tx;
        changed.amount = 12.6;
        QVERIFY(!signatureValid(changed));
        changed = tx;
        changed.recipient = std::string(64, 'c');
        QVERIFY(!signatureValid(changed));
        changed = tx;
        changed.timestamp += 1;
        QVERIFY(!signatureValid(changed));
        changed = tx;
        changed.transactionId = "id-2";
        QVERIFY(!signatureValid(changed));
    }

    // Flags take a value either as the next argument or after "=". Port 5000 is refused for every
    // devnet port, yet a node started with only a URL is accepted. A key port repeating an already
    // chosen port is refused. Rate limits are "count,total" pairs that must both be present and
    // not negative, and they are refused in node mode. Server limits are accepted in node mode,
    // but zero connections and a body budget below one body are refused. Node mode needs an http
    // or https URL, a difficulty above 0 and a nonzero mining interval.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("defaults") << QStringList{} << true;
        QTest::newRow("free ports") << QStringList{"--node-ports", "0,0", "--key-port=0"} << true;
        QTest::newRow("5000 as node port") << QStringList{"--node-ports", "47101,5000"} << false;
        QTest::newRow("5000 as key port") << QStringList{"--key-port", "5000"} << false;
        QTest::newRow("5000 as phrase port") << QStringList{"--phrase-port", "5000"} << false;
        QTest::newRow("port twice") << QStringList{"--key-port", "47101"} << false;
        QTest::newRow("negative airdrop") << QStringList{"--airdrop", "-1"} << false;
        QTest::newRow("nan airdrop") << QStringList{"--airdrop", "nan"} << false;
        QTest::newRow("unknown flag") << QStringList{"--verbose", "1"} << false;
        QTest::newRow("node flag outside node mode") << QStringList{"--url", "http://x"} << false;
        QTest::newRow("node on 5000") << QStringList{"node", "--url", "https://a.example"} << true;
        QTest::newRow("node without url") << QStringList{"node", "--port", "0"} << false;
        QTest::newRow("node with ftp url") << QStringList{"node", "--url", "ftp://a"} << false;
        QTest::newRow("node difficulty 0")
            << QStringList{"node", "--url", "http://a", "--difficulty", "0"} << false;
        QTest::newRow("node zero interval")
            << QStringList{"node", "--url", "http://a", "--mining-interval", "0"} << false;
        QTest::newRow("rate limits") << QStringList{"--mine-limit", "10,0", "--account-limit=0,0",
                                                    "--register-limit", "5,20"} << true;
        QTest::newRow("rate limit without total") << QStringList{"--mine-limit", "10"} << false;
        QTest::newRow("negative rate limit") << QStringList{"--account-limit", "-1,5"} << false;
        QTest::newRow("rate limit in node mode")
            << QStringList{"node", "--url", "http://a", "--mine-limit", "1,1"} << false;
        QTest::newRow("server limits in node mode")
            << QStringList{"node", "--url", "http://a", "--max-connections", "64",
                           "--connections-per-address", "8", "--body-budget", "1048576"} << true;
        QTest::newRow("no connections") << QStringList{"--max-connections", "0"} << false;
        QTest::newRow("budget below one body") << QStringList{"--body-budget", "1000"} << false;
    }

    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, accepted);
        std::vector<std::string> list;
        for (const auto &arg : args)
            list.push_back(arg.toStdString());
        // Acceptance means only that the error text is empty; the parsed values are not checked
        // here.
        const CommandLine cl = parseCommandLine(list);
        QCOMPARE(cl.error.empty(), accepted);
    }

    // A null content means no file is written at all. The note must be non-empty whenever
    // something was missing, malformed or dropped. Keys in upper case come back in lower case.
    // Repeated addresses, keys that are not 64 hex digits and entries that are not objects are all
    // dropped, and the note says so.
    void rewardAccounts_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<bool>("noted");
        const QString a(64, QLatin1Char('a'));
        const QString b(64, QLatin1Char('b'));
        const QByteArray secret(64, '7');
        QTest::newRow("missing") << QByteArray() << QStringList{} << true;
        QTest::newRow("not json") << QByteArray("[{\"publicKey\":") << QStringList{} << true;
        QTest::newRow("object") << QByteArray("{}") << QStringList{} << true;
        QTest::newRow("two accounts")
            << QByteArray("[{\"publicKey\":\"" + a.toLatin1() + "\",\"privateKey\":\"" + secret
                          + "\"},{\"publicKey\":\"" + b.toUpper().toLatin1() + "\"}]")
            << QStringList{a, b} << false;
        QTest::newRow("repeat and junk")
            << QByteArray("[{\"publicKey\":\"" + a.toLatin1() + "\"},{\"publicKey\":\""
                          + a.toLatin1() + "\"},{\"publicKey\":\"xyz\"},7]")
            << QStringList{a} << true;
    }

    void rewardAccounts()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, addresses);
        QFETCH(bool, noted);
        QTemporaryDir dir;
        const QString path = dir.filePath("accounts.json");
        // An empty but non-null array would still create an empty file; only a null one leaves the
        // path missing.
        if (!content.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const RewardAccounts read = readRewardAccounts(path.toStdString());
        QStringList got;
        for (const auto &address : read.addresses)
            got << QString::fromStdString(address);
        QCOMPARE(got, addresses);
        QCOMPARE(!read.note.empty(), noted);
        // The private key's digits must never appear in the note, for every row, including rows
        // where the note is empty.
        QVERIFY(read.note.find(std::string(64, '7')) == std::string::npos);
    }

    // The ledger is opened with the faucet's address and its starting amount, and an accepted
    // submit answers 201. After a reload the chain text is identical and the balances replay: 1000
    // - 10.5 = 989.5 for the faucet. An edited amount must make open() throw instead of loading a
    // chain whose bytes no longer match what was recorded.
    void chainFileSurvivesReloadAndRefusesTampering()
    {
        QTemporaryDir dir;
        const std::filesystem::path file = dir.filePath("chain.json").toStdString();
        const KeyPair faucet = KeyPair::generate();
        const std::string recipient = KeyPair::generate().addressHex();
        std::string text;
        {
            Ledger ledger(file);
            ledger.open(faucet.addressHex(), 1000.0);
            QCOMPARE(ledger.submit(signTransaction(faucet, recipient, 10.5)).status, 201);
            text = ledger.chainText();
        }
        {
            Ledger reloaded(file);
            reloaded.open(faucet.addressHex(), 1000.0);
            QCOMPARE(reloaded.chainText(), text);
            QCOMPARE(reloaded.balance(recipient), 10.5);
            QCOMPARE(reloaded.balance(faucet.addressHex()), 989.5);
        }
        QFile edit(QString::fromStdString(file.string()));
        QVERIFY(edit.open(QIODevice::ReadWrite));
        QByteArray content = edit.readAll();
        QVERIFY(content.contains("\"amount\":10.5"));
        // "10.5" and "11.5" have the same length, so writing from offset 0 replaces the file's
        // bytes exactly and leaves no stale tail without any truncation.
        content.replace("\"amount\":10.5", "\"amount\":11.5");
        edit.seek(0);
        edit.write(content);
        edit.close();
        Ledger tampered(file);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, tampered.open(faucet.addressHex(), 1000.0));
    }

    // Three submits on top of the genesis block give 4 blocks. A torn last line is dropped on
    // reopen, leaving 3. A file in the older whole-document form, which is the chainText output,
    // still yields all 4 blocks.
    void chainFileIsAppendOnly_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("blocksAfterReopen");
        QTest::newRow("untouched") << "" << 4;
        QTest::newRow("torn last append") << "torn" << 3;
        QTest::newRow("older whole-document file") << "document" << 4;
    }

    void chainFileIsAppendOnly()
    {
        QFETCH(QString, damage);
        QFETCH(int, blocksAfterReopen);
        QTemporaryDir dir;
        const std::filesystem::path file = dir.filePath("chain.jsonl").toStdString();
        const KeyPair faucet = KeyPair::generate();
        std::string text;
        {
            Ledger ledger(file);
            ledger.open(faucet.addressHex(), 1000.0);
            for (int i = 0; i < 3; ++i) {
                // Reading the file before and after each submit shows that a block is only
                // appended: the old bytes stay a prefix and exactly one newline is added.
                const auto before = readAll(file);
                QCOMPARE(ledger.submit(signTransaction(faucet, KeyPair::generate().addressHex(), 1.5)).status, 201);
                const auto after = readAll(file);
                // Earlier bytes stay as they were; one line is added.
                QCOMPARE(after.left(before.size()), before);
                QCOMPARE(after.count('\n'), before.count('\n') + 1);
            }
            text = ledger.chainText();
        }
        QByteArray content = readAll(file);
        // Cutting 40 bytes removes the last line's newline and part of its block, so that line no
        // longer parses.
        if (damage == "torn") {
            content.chop(40); // the last append cut short: no newline at its end
            writeAll(file, content);
        } else if (damage == "document") {
            writeAll(file, QByteArray::fromStdString(text));
        }
        Ledger reopened(file);
        reopened.open(faucet.addressHex(), 1000.0);
        QCOMPARE(reopened.length(), static_cast<std::size_t>(blocksAfterReopen));
        // After a torn line the chain is one block shorter, so its text cannot match the saved
        // one.
        if (damage != "torn")
            QCOMPARE(reopened.chainText(), text);
        // The file is whole lines again and takes the next block.
        QVERIFY(readAll(file).endsWith('\n'));
        QCOMPARE(reopened.submit(signTransaction(faucet, KeyPair::generate().addressHex(), 1.0)).status, 201);
        // A third open checks that the repaired or converted file, plus the new block, reads back
        // to the same chain.
        Ledger again(file);
        again.open(faucet.addressHex(), 1000.0);
        QCOMPARE(again.chainText(), reopened.chainText());
    }

    void tailOfALegacyChainFile()
    {
        // An older writer's genesis block: nlohmann's digits (1e+15) where renderBlock writes
        // Python's (1000000000000000.0). Its successor's link holds those bytes.
        const KeyPair faucet = KeyPair::generate();
        // The genesis block is built by hand so that its coinbase amount, 1e15, is written
        // differently by nlohmann's dump and by renderBlock.
        Block genesis;
        genesis.index = 1;
        genesis.timestamp = 1700000000.5;
        genesis.previousHash = std::string(64, '0');
        genesis.transactions.push_back(coinbaseTransaction(faucet.addressHex(), 1e15));
        const std::string legacy = toJson(genesis).dump();
        QVERIFY(legacy != renderBlock(genesis));
        Block second;
        second.index = 2;
        second.timestamp = 1700000001.5;
        second.previousHash = sha256Hex(legacy);
        const std::string secondText = renderBlock(second);
        QTemporaryDir dir;
        const std::filesystem::path file = dir.filePath("chain.jsonl").toStdString();
        writeAll(file, QByteArray::fromStdString(R"({"chain":[)" + legacy + "," + secondText
                                                 + R"(],"length":2})"));

        Ledger ledger(file);
        ledger.open(faucet.addressHex(), 1e15);
        // Served as hashed: the legacy bytes, which the client hashes and names.
        QCOMPARE(ledger.chainText(), R"({"chain":[)" + legacy + "," + secondText + R"(],"length":2})");
        // chainAfter(n, hash) answers only when hash is the hash of block n's stored bytes. Its
        // text holds the blocks after n, with "from" set to n and "length" to the whole chain's
        // length. Block 0, a block past the tip and the hash of a re-rendered genesis are all
        // refused. Asking from the tip gives an empty chain.
        QCOMPARE(ledger.chainAfter(1, sha256Hex(legacy))->text,
                 R"({"from":1,"chain":[)" + secondText + R"(],"length":2})");
        QVERIFY(!ledger.chainAfter(1, sha256Hex(renderBlock(genesis))));
        QVERIFY(!ledger.chainAfter(0, sha256Hex(legacy)));
        QVERIFY(!ledger.chainAfter(3, sha256Hex(secondText)));
        QCOMPARE(ledger.chainAfter(2, sha256Hex(secondText))->text,
                 std::string(R"({"from":2,"chain":[],"length":2})"));
        QCOMPARE(ledger.tip().hash, sha256Hex(secondText));

        QCOMPARE(ledger.submit(signTransaction(faucet, KeyPair::generate().addressHex(), 1.5)).status, 201);
        const std::string whole = ledger.chainText();
        // Block 3 is the first block written by this ledger, so its text runs from its opening
        // brace to the end of the whole chain text.
        const std::size_t third = whole.find(R"({"index":3,)");
        const auto tail = ledger.chainAfter(2, sha256Hex(secondText));
        QVERIFY(third != std::string::npos && tail);
        QCOMPARE(tail->text, R"({"from":2,"chain":[)" + whole.substr(third));
        QCOMPARE(tail->etag, ledger.chainEtag());
        const Ledger::Tip tip = ledger.tip();
        QCOMPARE(tip.length, std::size_t(3));
        // The length passed to substr stops at the array's closing bracket, so the slice is block
        // 3's bytes exactly as served. The tip's hash must be the hash of those bytes.
        QCOMPARE(tip.hash, sha256Hex(whole.substr(third, whole.rfind(R"(],"length")") - third)));
        QCOMPARE(tip.etag, ledger.chainEtag());
    }

private:
    // A file that cannot be opened reads as an empty array, which the comparisons then treat as
    // empty content.
    static QByteArray readAll(const std::filesystem::path &file)
    {
        QFile f(QString::fromStdString(file.string()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The file is truncated before writing, so shorter content replaces it fully. If it cannot be
    // opened, nothing is written.
    static void writeAll(const std::filesystem::path &file, const QByteArray &content)
    {
        QFile f(QString::fromStdString(file.string()));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(content);
    }
};

// The test runs under QCoreApplication. The .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDevnetUnits)
#include "tst_devnet_units.moc"

/*
 * Checks the whole-body chain scanner. parse() reads a JSON answer whose "chain" array holds
 * blocks and returns how many blocks there are; collect() then walks the parsed blocks and
 * returns, in chain order, the transactions in which the given address is sender or recipient.
 * Data-driven rows render each found transaction as one line of text and compare the lines with
 * the expected list. Other rows expect a FormatError, either from parse() (syntax and the root's
 * shape) or from collect() (the rules on blocks and transactions). One scanner is also reused:
 * each parse() replaces the chain before it, and collect() may run any number of times in between.
 */
#include "chain/ChainScanner.h"
#include "platform/AppError.h"

#include <QtTest>

#include <stdexcept>

namespace {

// Bodies are written with ' for " to keep the tables readable.
QByteArray json(const char *text)
{
    // Every single quote becomes a double quote, including those inside texts, so a body built
    // this way can never hold a literal ' character.
    return QByteArray(text).replace('\'', '"');
}

// A whole answer around the given blocks, with room for the parser to read past the end.
QByteArray chain(const char *blocks)
{
    // The blocks text goes between "[" and "]}" unchanged, so chain("") gives an empty chain
    // array, which parses as 0 blocks.
    QByteArray body = json(R"({'length':1,'chain':[)") + json(blocks) + "]}";
    // reserve() grows only the capacity and leaves size() as it is, so the bytes being compared
    // stay the same while kPadding spare bytes follow the end; bodyWithoutSpareRoom covers bodies
    // that lack this room.
    body.reserve(body.size() + ChainScanner::kPadding);
    return body;
}

// "id sender>recipient amount milliseconds|unknown sent|received"
QString describe(const Transaction &t)
{
    // QString::number(amount) uses the default 'g' format with 6 significant digits, so 1e2 prints
    // as 100 and 1.0 as 1. The time prints in milliseconds since the epoch, so a timestamp of 3
    // seconds prints as 3000.
    return QStringLiteral("%1 %2>%3 %4 %5 %6")
        .arg(t.transactionId(), t.sender(), t.recipient(), QString::number(t.amount()),
             t.hasTime() ? QString::number(t.timestamp().toMSecsSinceEpoch()) : QStringLiteral("unknown"),
             t.isSent() ? QStringLiteral("sent") : QStringLiteral("received"));
}

QStringList scan(ChainScanner &scanner, const QByteArray &body, const QString &own)
{
    // The block count parse() returns is dropped here; callers that check it compare it before
    // calling scan(). A FormatError from parse() propagates out of this helper.
    scanner.parse(body);
    QStringList out;
    const QList<Transaction> found = scanner.collect(own);
    for (const Transaction &t : found) {
        // A broken rule is added as an extra line rather than asserted, so the caller's list
        // comparison fails and shows the line. The rule: a known time comes with a valid date, and
        // an unknown time with an invalid one.
        if (t.hasTime() != t.timestamp().isValid())
            out << QStringLiteral("time known but no date, or the other way");
        if (t.hasTime() && t.timestamp().timeSpec() != Qt::LocalTime)
            out << QStringLiteral("not local time");
        out << describe(t);
    }
    return out;
}

}  // namespace

class TestChainScanner : public QObject {
    Q_OBJECT

private slots:
    void collects_data();
    void collects();
    void blockPlaces_data();
    void blockPlaces();
    void rejects_data();
    void rejects();
    void oneScannerServesSeveralScans();
    void bodyWithoutSpareRoom_data();
    void bodyWithoutSpareRoom();
};

void TestChainScanner::collects_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("own");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<QStringList>("expected");

    const QString me = QStringLiteral("me");

    // Addresses match only exactly. 'mee', 'Me' and 'me ' (with a trailing space) all differ from
    // 'me', so none of the three transactions is collected, although the block still counts.
    QTest::newRow("own address never occurs")
        << chain("{'transactions':[{'transaction':{'sender':'ann','recipient':'bob','amount':1.5,'timestamp':1,'transaction_id':'a'}},"
                 "{'transaction':{'sender':'mee','recipient':'m','amount':1.5,'timestamp':1,'transaction_id':'b'}},"
                 "{'transaction':{'sender':'Me','recipient':'me ','amount':1.5,'timestamp':1,'transaction_id':'c'}}]}")
        << me << 1 << QStringList{};
    // A block with no transactions member, or with a null one, counts as a block but yields
    // nothing.
    QTest::newRow("block without transactions")
        << chain("{'index':1,'proof':7}") << me << 1 << QStringList{};
    QTest::newRow("block with null transactions")
        << chain("{'index':1,'transactions':null}") << me << 1 << QStringList{};
    QTest::newRow("empty chain") << chain("") << me << 0 << QStringList{};
    // An element whose fields sit directly in it, not under 'transaction', is skipped even though
    // its sender is the own address.
    QTest::newRow("element without transaction")
        << chain("{'transactions':[{'sender':'me','recipient':'ann','amount':1.5,'timestamp':1,'transaction_id':'a'}]}")
        << me << 1 << QStringList{};
    QTest::newRow("null transaction")
        << chain("{'transactions':[{'transaction':null,'note':'me'}]}") << me << 1 << QStringList{};
    // Elements that lack either address are skipped without error, even when the sender is the own
    // one or the recipient is not text. Compare the rejects rows, where a present sender next to a
    // non-text recipient fails.
    QTest::newRow("transaction lacking recipient or sender")
        << chain("{'transactions':[{'transaction':{'sender':'me','amount':1,'timestamp':1,'transaction_id':'a'}},"
                 "{'transaction':{'recipient':5,'amount':1,'timestamp':1,'transaction_id':'b'}}]}")
        << me << 1 << QStringList{};
    // Transactions that do not involve the own address are not checked: the integer amount and the
    // text timestamp of the first element pass. The own element b turns its timestamp of 3 seconds
    // into 3000 ms.
    QTest::newRow("integer amount on a foreign element")
        << chain("{'transactions':[{'transaction':{'sender':'ann','recipient':'bob','amount':5,'timestamp':'x'}},"
                 "{'transaction':{'sender':'ann','recipient':'me','amount':2.5,'timestamp':3,'transaction_id':'b'}}]}")
        << me << 1 << QStringList{"b ann>me 2.5 3000 received"};
    // Timestamps are seconds and may be fractional, and the milliseconds are truncated toward
    // zero. 0.0125 s is 12.5 ms and is kept as 12; -0.0125 s gives -12, not -13.
    QTest::newRow("fractional timestamp truncated")
        << chain("{'transactions':[{'transaction':{'sender':'ann','recipient':'me','amount':1.0,'timestamp':0.0125,'transaction_id':'a'}},"
                 "{'transaction':{'sender':'ann','recipient':'me','amount':1.0,'timestamp':-0.0125,'transaction_id':'b'}}]}")
        << me << 1 << QStringList{"a ann>me 1 12 received", "b ann>me 1 -12 received"};
    // Anyone can pay an address: a time no date can hold must not make its chain unreadable.
    QTest::newRow("timestamps no date can hold, received and sent")
        << chain("{'transactions':[{'transaction':{'sender':'ann','recipient':'me','amount':2.5,'timestamp':1e13,'transaction_id':'a'}},"
                 "{'transaction':{'sender':'me','recipient':'ann','amount':1.5,'timestamp':-1e300,'transaction_id':'b'}},"
                 "{'transaction':{'sender':'ann','recipient':'me','amount':4.0,'timestamp':18446744073709551615,'transaction_id':'c'}},"
                 "{'transaction':{'sender':'me','recipient':'me','amount':0.5,'timestamp':-9223372036854775808,'transaction_id':'d'}},"
                 "{'transaction':{'sender':'ann','recipient':'me','amount':3.0,'timestamp':1.7976931348623157e308,'transaction_id':'e'}}]}")
        << me << 1
        << QStringList{"a ann>me 2.5 unknown received", "b me>ann 1.5 unknown sent", "c ann>me 4 unknown received",
                       "d me>me 0.5 unknown sent", "e ann>me 3 unknown received"};
    // Pins the boundary. ±8640000000000 seconds keep their time (±8640000000000000 ms), while one
    // second more, or a thousandth of a second below the negative bound, leaves the time unknown.
    QTest::newRow("timestamps at the edge of the range")
        << chain("{'transactions':[{'transaction':{'sender':'ann','recipient':'me','amount':1.0,'timestamp':8640000000000,'transaction_id':'a'}},"
                 "{'transaction':{'sender':'ann','recipient':'me','amount':1.0,'timestamp':8640000000001,'transaction_id':'b'}},"
                 "{'transaction':{'sender':'ann','recipient':'me','amount':1.0,'timestamp':-8.64e12,'transaction_id':'c'}},"
                 "{'transaction':{'sender':'ann','recipient':'me','amount':1.0,'timestamp':-8640000000000.001,'transaction_id':'d'}}]}")
        << me << 1
        << QStringList{"a ann>me 1 8640000000000000 received", "b ann>me 1 unknown received",
                       "c ann>me 1 -8640000000000000 received", "d ann>me 1 unknown received"};
    // 1e2 is a real number, so it is accepted as an amount and prints as 100.
    QTest::newRow("whole seconds")
        << chain("{'transactions':[{'transaction':{'sender':'me','recipient':'ann','amount':1e2,'timestamp':1700000000,'transaction_id':'a'}}]}")
        << me << 1 << QStringList{"a me>ann 100 1700000000000 sent"};
    // A transaction from the own address to itself is listed once and counts as sent, not
    // received.
    QTest::newRow("self-send listed once")
        << chain("{'transactions':[{'transaction':{'sender':'me','recipient':'me','amount':0.5,'timestamp':2,'transaction_id':'a'}}]}")
        << me << 1 << QStringList{"a me>me 0.5 2000 sent"};
    // Member order inside a transaction does not matter, and neither do extra members such as
    // 'signature_ok' or 'previous_hash'. The foreign transaction x is dropped and the empty block
    // 2 adds nothing, so the results keep the chain's order across blocks 1 and 3.
    QTest::newRow("order kept across blocks")
        << chain("{'index':1,'transactions':[{'transaction':{'sender':'me','recipient':'ann','amount':1.5,'timestamp':1,'transaction_id':'a'},'signature_ok':true},"
                 "{'transaction':{'sender':'bob','recipient':'ann','amount':9.0,'timestamp':1,'transaction_id':'x'}},"
                 "{'transaction':{'transaction_id':'b','timestamp':2,'amount':2.5,'recipient':'me','sender':'ann'}}]},"
                 "{'index':2,'transactions':[]},"
                 "{'index':3,'previous_hash':'00','transactions':[{'transaction':{'sender':'bob','recipient':'me','amount':3.5,'timestamp':3,'transaction_id':'c'}},"
                 "{'transaction':{'sender':'me','recipient':'bob','amount':4.5,'timestamp':4,'transaction_id':'d'}}]}")
        << me << 3
        << QStringList{"a me>ann 1.5 1000 sent", "b ann>me 2.5 2000 received",
                       "c bob>me 3.5 3000 received", "d me>bob 4.5 4000 sent"};
    QTest::newRow("escaped and non-ASCII addresses compared as text")
        << chain("{'transactions':[{'transaction':{'sender':'zo\\u00eb','recipient':'ann','amount':1.5,'timestamp':1,'transaction_id':'a'}},"
                 "{'transaction':{'sender':'zoe','recipient':'zo\xc3\xab ','amount':1.5,'timestamp':1,'transaction_id':'b'}},"
                 "{'transaction':{'sender':'ann','recipient':'zo\xc3\xab','amount':1.5,'timestamp':1,'transaction_id':'c'}}]}")
        << QString::fromUtf8("zo\xc3\xab") << 1
        << QStringList{QString::fromUtf8("a zo\xc3\xab>ann 1.5 1000 sent"),
                       QString::fromUtf8("c ann>zo\xc3\xab 1.5 1000 received")};
}

void TestChainScanner::collects()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, own);
    QFETCH(int, blocks);
    QFETCH(QStringList, expected);

    ChainScanner scanner;
    // parse() returns std::size_t, so the int column is converted for the comparison. scan() then
    // parses the same body a second time on the same scanner.
    QCOMPARE(scanner.parse(body), std::size_t(blocks));
    QCOMPARE(scan(scanner, body, own), expected);
}

void TestChainScanner::blockPlaces_data()
{
    QTest::addColumn<quint64>("firstBlock");
    QTest::addColumn<QList<quint64>>("places");

    // block() is the block's place in the chain counted from 1, plus firstBlock. a is in the first
    // block, b and c share the third, the empty fourth block adds nothing and d is in the fifth;
    // with firstBlock 40 every place moves up by 40.
    QTest::newRow("a whole chain") << quint64(0) << QList<quint64>{1, 3, 3, 5};
    QTest::newRow("a tail after 40 blocks") << quint64(40) << QList<quint64>{41, 43, 43, 45};
}

void TestChainScanner::blockPlaces()
{
    QFETCH(quint64, firstBlock);
    QFETCH(QList<quint64>, places);

    // The foreign transaction x gives the second block no place. c's timestamp of 1e20 leaves its
    // time unknown, but c is still collected in the third block.
    const QByteArray body = chain(
        "{'transactions':[{'transaction':{'sender':'me','recipient':'ann','amount':1.5,'timestamp':1,'transaction_id':'a'}}]},"
        "{'transactions':[{'transaction':{'sender':'bob','recipient':'ann','amount':1.5,'timestamp':1,'transaction_id':'x'}}]},"
        "{'transactions':[{'transaction':{'sender':'ann','recipient':'me','amount':1.5,'timestamp':1,'transaction_id':'b'}},"
        "{'transaction':{'sender':'me','recipient':'me','amount':1.5,'timestamp':1e20,'transaction_id':'c'}}]},"
        "{},"
        "{'transactions':[{'transaction':{'sender':'bob','recipient':'me','amount':1.5,'timestamp':1,'transaction_id':'d'}}]}");
    ChainScanner scanner;
    QCOMPARE(scanner.parse(body), std::size_t(5));
    QList<quint64> got;
    for (const Transaction &t : scanner.collect(QStringLiteral("me"), firstBlock))
        got << t.block();
    QCOMPARE(got, places);
}

void TestChainScanner::rejects_data()
{
    QTest::addColumn<QByteArray>("body");
    // True when parse() must throw; false when parse() succeeds and only collect() throws.
    QTest::addColumn<bool>("atParse");

    // A valid own element, so that only the broken part can be the reason.
    const char *own = "{'transaction':{'sender':'me','recipient':'ann','amount':1.5,'timestamp':1,'transaction_id':'a'}}";
    const auto block = [own](const char *extra) {
        return chain(QByteArray("{'transactions':[").append(own).append(",").append(extra).append("]}"));
    };

    // parse() checks the syntax of the whole body, including blocks and members it otherwise
    // ignores ("fals", "012"). It accepts only one document, and it requires an object root
    // holding a chain array.
    QTest::newRow("empty body") << QByteArray() << true;
    QTest::newRow("trailing garbage") << chain("]} x") << true;
    QTest::newRow("second document") << json("{'chain':[]} {'chain':[]}") << true;
    QTest::newRow("broken literal deep in a foreign block")
        << chain("{'transactions':[]},{'index':2,'meta':{'votes':[true,fals]}}") << true;
    QTest::newRow("invalid number in an ignored member")
        << chain("{'transactions':[],'proof':012}") << true;
    QTest::newRow("no chain") << json("{'blocks':[]}") << true;
    QTest::newRow("chain not an array") << json("{'chain':{}}") << true;
    QTest::newRow("root an array") << json("[{'chain':[]}]") << true;

    // From here on each body is well-formed and parse() succeeds. collect() enforces the shapes:
    // every block is an object, transactions is an array, each element is an object, and
    // transaction is an object with text addresses.
    QTest::newRow("block not an object") << chain("[]") << false;
    QTest::newRow("transactions not an array") << chain("{'transactions':{}}") << false;
    QTest::newRow("element not an object") << block("[]") << false;
    QTest::newRow("transaction a text") << block("{'transaction':'me'}") << false;
    QTest::newRow("non-text sender")
        << block("{'transaction':{'sender':7,'recipient':'me','amount':1.5,'timestamp':1,'transaction_id':'b'}}") << false;
    QTest::newRow("non-text recipient on a foreign element")
        << block("{'transaction':{'sender':'ann','recipient':null}}") << false;
    // An own element needs a real amount, a numeric timestamp and a text id, while foreign ones
    // skip these checks (see collects_data), so these rows make the own address the recipient.
    QTest::newRow("integer amount on an own element")
        << block("{'transaction':{'sender':'ann','recipient':'me','amount':5,'timestamp':1,'transaction_id':'b'}}") << false;
    QTest::newRow("text amount")
        << block("{'transaction':{'sender':'ann','recipient':'me','amount':'5.0','timestamp':1,'transaction_id':'b'}}") << false;
    QTest::newRow("missing timestamp on an own element")
        << block("{'transaction':{'sender':'ann','recipient':'me','amount':5.0,'transaction_id':'b'}}") << false;
    QTest::newRow("text timestamp")
        << block("{'transaction':{'sender':'ann','recipient':'me','amount':5.0,'timestamp':'1','transaction_id':'b'}}") << false;
    QTest::newRow("null timestamp")
        << block("{'transaction':{'sender':'ann','recipient':'me','amount':5.0,'timestamp':null,'transaction_id':'b'}}") << false;
    QTest::newRow("numeric transaction id")
        << block("{'transaction':{'sender':'ann','recipient':'me','amount':5.0,'timestamp':1,'transaction_id':2}}") << false;
}

void TestChainScanner::rejects()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, atParse);

    // A fresh scanner per row, so nothing from an earlier body can affect the outcome.
    ChainScanner scanner;
    if (atParse) {
        QVERIFY_THROWS_EXCEPTION(FormatError, scanner.parse(body));
    } else {
        scanner.parse(body);
        QVERIFY_THROWS_EXCEPTION(FormatError, scanner.collect(QStringLiteral("me")));
    }
}

void TestChainScanner::oneScannerServesSeveralScans()
{
    const QByteArray larger = chain(
        "{'transactions':[{'transaction':{'sender':'me','recipient':'ann','amount':1.5,'timestamp':1,'transaction_id':'a'}},"
        "{'transaction':{'sender':'bob','recipient':'me','amount':2.5,'timestamp':2,'transaction_id':'b'}}]},"
        "{'transactions':[{'transaction':{'sender':'ann','recipient':'bob','amount':9.5,'timestamp':9,'transaction_id':'z'}}]}");
    const QByteArray smaller = chain(
        "{'transactions':[{'transaction':{'sender':'ann','recipient':'me','amount':3.5,'timestamp':3,'transaction_id':'c'}}]}");
    const QStringList fromLarger{"a me>ann 1.5 1000 sent", "b bob>me 2.5 2000 received"};
    const QStringList fromSmaller{"c ann>me 3.5 3000 received"};

    ChainScanner scanner;
    QCOMPARE(scan(scanner, larger, QStringLiteral("me")), fromLarger);
    // collect() can run again on the parsed chain with another address: 'bob' is the sender of b
    // and the recipient of z, which gives 2.
    QCOMPARE(scanner.collect(QStringLiteral("bob")).size(), 2);  // the parsed chain stays readable
    // Parsing the smaller body replaces the larger chain, so nothing from the larger body's blocks
    // appears in this result.
    QCOMPARE(scan(scanner, smaller, QStringLiteral("me")), fromSmaller);

    // A failed parse leaves nothing stale to walk, and the next scan is whole again.
    QVERIFY_THROWS_EXCEPTION(FormatError, scanner.parse(json("{'chain':[tru]}")));
    // After a failed parse, collect() refuses with std::logic_error instead of walking the
    // previous chain or a partial one.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, scanner.collect(QStringLiteral("me")));
    // A later successful parse brings the scanner back to normal use.
    QCOMPARE(scan(scanner, larger, QStringLiteral("me")), fromLarger);
}

void TestChainScanner::bodyWithoutSpareRoom_data()
{
    QTest::addColumn<QByteArray>("body");

    const QByteArray text = json(
        "{'chain':[{'transactions':[{'transaction':{'sender':'ann','recipient':'me','amount':1.5,'timestamp':1,'transaction_id':'a'}}]}]}");
    // Static, so that the bytes outlive this _data function: the row holds only a pointer into
    // them, and the test function reads it later.
    static QByteArray storage;  // fromRawData does not own its bytes
    storage = text;

    QByteArray squeezed = text;
    // squeeze() drops the unused capacity, so the body ends exactly where its allocation ends.
    squeezed.squeeze();
    // Room freed at the front counts in capacity() but is not room after the end.
    QByteArray frontRoom = QByteArray(200, ' ') + text;
    frontRoom.squeeze();
    frontRoom.remove(0, 200);

    QTest::newRow("raw data") << QByteArray::fromRawData(storage.constData(), storage.size());
    QTest::newRow("squeezed") << squeezed;
    QTest::newRow("room only in front") << frontRoom;
}

void TestChainScanner::bodyWithoutSpareRoom()
{
    QFETCH(QByteArray, body);

    ChainScanner scanner;
    // All three bodies must give the same line as a body that has padding after it.
    QCOMPARE(scan(scanner, body, QStringLiteral("me")), QStringList{"a ann>me 1.5 1000 received"});
}

QTEST_GUILESS_MAIN(TestChainScanner)
#include "tst_chainscanner.moc"

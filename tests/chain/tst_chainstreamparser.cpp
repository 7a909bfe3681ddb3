/*
 * Checks the streaming chain parser against the whole-body ChainScanner. Each body is fed to
 * ChainStreamParser in pieces cut at many places, and finish() must give the same block count,
 * transactions, rule error or FormatError text that parse() and collect() give for the whole body.
 * Other tests cover what only the stream reports (the "from" member, the first previous hash, the
 * last block's bytes, recent block hashes and progress counters) and its size caps. operator new
 * is replaced, so a ceiling set by MemoryCeiling makes large allocations fail; this shows that
 * feed() does not throw and that finish() reports running out of memory.
 */
#include "chain/ChainScanner.h"
#include "chain/ChainStreamParser.h"
#include "platform/AppError.h"

#include <QCryptographicHash>
#include <QtTest>

#include <simdjson.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

// Allocations through operator new larger than this fail, as when memory runs out; the parser's
// own buffers and simdjson's come this way.
static std::atomic<std::size_t> allocationCeiling{std::numeric_limits<std::size_t>::max()};

// Requests at or below the ceiling go to malloc. A zero-byte request asks for one byte, because
// operator new must return a non-null pointer while malloc(0) may return null, which would be
// taken here as failure.
void *operator new(std::size_t size)
{
    // The ceiling is atomic because the parse also allocates on a worker thread; a relaxed load is
    // enough, since the ceiling guards no other data.
    if (size <= allocationCeiling.load(std::memory_order_relaxed)) {
        if (void *p = std::malloc(size ? size : 1))
            return p;
    }
    throw std::bad_alloc();
}

// Every form, so that no allocation pairs with another allocator's release (simdjson asks for
// nothrow arrays).
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    // The nothrow form goes through the throwing one, so both obey the same ceiling; bad_alloc
    // becomes the null result that nothrow callers test for.
    try {
        return operator new(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

// The array forms share the same ceiling through the single-object form.
void *operator new[](std::size_t size)
{
    return operator new(size);
}

void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept
{
    return operator new(size, tag);
}

// Every delete form frees with free() to match the malloc above; the sized and nothrow forms
// ignore their extra argument.
void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void *p, const std::nothrow_t &) noexcept
{
    std::free(p);
}

void operator delete[](void *p) noexcept
{
    std::free(p);
}

void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void *p, const std::nothrow_t &) noexcept
{
    std::free(p);
}

namespace {

// Sets the ceiling for its own lifetime.
struct MemoryCeiling {
    // The ceiling is one global value, not per thread, so while a MemoryCeiling lives it limits
    // every operator new in the process, the test framework's included.
    explicit MemoryCeiling(std::size_t bytes) { allocationCeiling = bytes; }
    // The destructor restores the maximum rather than the previous value, so ceilings do not nest.
    ~MemoryCeiling() { allocationCeiling = std::numeric_limits<std::size_t>::max(); }
    MemoryCeiling(const MemoryCeiling &) = delete;
    // No copies, so no second destructor can lift the ceiling early.
    MemoryCeiling &operator=(const MemoryCeiling &) = delete;
};

// Bodies are written with ' for " to keep the tables readable.
QByteArray json(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

QByteArray chain(const char *blocks)
{
    // Unlike the scanner test's chain(), no spare capacity is reserved after the end.
    return json(R"({'length':1,'chain':[)") + json(blocks) + "]}";
}

QByteArray nested(int levels, const char *inner = "")
{
    // levels arrays are nested around inner: nested(2) gives "[[]]" and nested(2, "1") gives
    // "[[1]]".
    return QByteArray(levels, '[') + inner + QByteArray(levels, ']');
}

// The own address for every stream and every reference scan in this file.
const QString kOwn = QStringLiteral("me");

QString describe(const Transaction &t)
{
    // Amounts print with 17 significant digits, so any two different doubles print differently.
    // The time prints as msSinceEpoch rather than through a date, and the block number follows as
    // #n.
    return QStringLiteral("%1 %2>%3 %4 %5 %6 #%7")
        .arg(t.transactionId(), t.sender(), t.recipient(), QString::number(t.amount(), 'g', 17),
             t.hasTime() ? QString::number(t.msSinceEpoch()) : QStringLiteral("unknown"),
             t.isSent() ? QStringLiteral("sent") : QStringLiteral("received"))
        .arg(t.block());
}

QString describe(std::size_t blocks, const QList<Transaction> &found)
{
    // The block count comes first, so rows without own transactions still compare their count.
    QStringList out{QStringLiteral("blocks %1").arg(blocks)};
    for (const Transaction &t : found)
        out << describe(t);
    return out.join(QLatin1String("; "));
}

// What the whole-body scan makes of a body, plus the "from" member that only the stream reads.
QString expected(const QByteArray &body, quint64 firstBlock = 0)
{
    ChainScanner scanner;
    std::size_t blocks = 0;
    try {
        // A FormatError from parse() ends the reference here, with the same "error: " prefix that
        // outcome() puts before the stream's error.
        blocks = scanner.parse(body);
    } catch (const FormatError &e) {
        return QStringLiteral("error: ") + e.what();
    }
    simdjson::dom::parser parser;
    simdjson::dom::element from;
    // The scanner ignores "from", so simdjson reads it here: when it is present and not an
    // unsigned 64-bit integer, the stream must fail with this message. at_key takes the first of
    // duplicate keys, so the first "from" decides. The check runs after the syntax check and
    // before the rules, so a bad "from" wins over a broken rule.
    if (parser.parse(body.constData(), std::size_t(body.size())).at_key("from").get(from) == simdjson::SUCCESS
        && from.get_uint64().error())
        return QStringLiteral("error: FormatException: \"from\" is not a block count");
    try {
        // A rule error from collect() becomes "blocks N; rule: …", using the count from parse().
        // This is the same text outcome() builds from the stream's ruleError.
        return describe(blocks, scanner.collect(kOwn, firstBlock));
    } catch (const FormatError &e) {
        return QStringLiteral("blocks %1; rule: %2").arg(blocks).arg(e.what());
    }
}

QString outcome(ChainStreamParser &parser)
{
    try {
        // finish() throws FormatError for syntax, shape, cap and memory failures, but returns a
        // broken rule in ruleError next to the block count.
        const ChainStreamResult r = parser.finish();
        if (r.ruleError) {
            // A rule error must come with no transactions at all, not even those found before the
            // broken element.
            if (!r.transactions.isEmpty())
                return QStringLiteral("transactions beside a rule error");
            return QStringLiteral("blocks %1; rule: %2").arg(r.blocks).arg(QString::fromStdString(*r.ruleError));
        }
        return describe(r.blocks, r.transactions);
    } catch (const FormatError &e) {
        return QStringLiteral("error: ") + e.what();
    }
}

// Each piece in a buffer of its own, exactly as long as the piece.
void feed(ChainStreamParser &parser, const QByteArray &body, const QList<qsizetype> &cuts)
{
    // Cuts are absolute offsets in ascending order. The body's size closes the list, so the last
    // piece runs to the end; a cut at 0 or at the end feeds an empty piece, which the parser must
    // accept.
    qsizetype from = 0;
    for (qsizetype cut : cuts + QList<qsizetype>{body.size()}) {
        const QByteArray piece = body.mid(from, cut - from);
        // The copy is destroyed at the end of each iteration, so the parser must not keep any
        // pointer into a piece after feed() returns.
        std::string copy(piece.constData(), std::size_t(piece.size()));
        parser.feed(copy.data(), copy.size());
        from = cut;
    }
}

QString streamed(const QByteArray &body, const QList<qsizetype> &cuts, quint64 firstBlock = 0,
                 ChainStreamLimits limits = {})
{
    ChainStreamParser parser(kOwn, firstBlock, limits);
    feed(parser, body, cuts);
    // bytesFed() must equal the sum of all piece sizes, empty pieces included.
    if (parser.bytesFed() != std::size_t(body.size()))
        return QStringLiteral("bytesFed wrong");
    return outcome(parser);
}

QList<qsizetype> everyByte(const QByteArray &body)
{
    // Cuts at 1 to size-1 put each byte in a piece of its own. An empty or one-byte body gets no
    // cuts and is fed as a single piece.
    QList<qsizetype> cuts;
    for (qsizetype at = 1; at < body.size(); ++at)
        cuts << at;
    return cuts;
}

ChainStreamResult streamedResult(const QByteArray &body, qsizetype pieceSize)
{
    // Fixed-size pieces, the last one shorter. An empty body feeds nothing before finish(), and
    // exceptions from finish() propagate to the caller.
    ChainStreamParser parser(kOwn);
    for (qsizetype at = 0; at < body.size(); at += pieceSize) {
        const std::string piece = body.mid(at, pieceSize).toStdString();
        parser.feed(piece.data(), piece.size());
    }
    return parser.finish();
}

}  // namespace

class TestChainStreamParser : public QObject {
    Q_OBJECT

private slots:
    void sameAsWholeBodyScan_data();
    void sameAsWholeBodyScan();
    void everyTruncation_data();
    void everyTruncation();
    void tailFields_data();
    void tailFields();
    void progressCounts();
    void blockPlaces_data();
    void blockPlaces();
    void caps_data();
    void caps();
    void capsHoldNothingMore();
    void outOfMemory_data();
    void outOfMemory();
    void recentHashes_data();
    void recentHashes();
};

void TestChainStreamParser::sameAsWholeBodyScan_data()
{
    QTest::addColumn<QByteArray>("body");

    // Every block() row puts a valid own element before the broken one, so a rule error must also
    // drop a transaction that was already found.
    const char *own = "{'transaction':{'sender':'me','recipient':'ann','amount':1.5,'timestamp':1,'transaction_id':'a'}}";
    const auto block = [own](const char *extra) {
        return chain(QByteArray("{'transactions':[").append(own).append(",").append(extra).append("]}"));
    };

    // Valid chains.
    QTest::newRow("empty chain") << chain("");
    // Mixes own, foreign and self transactions with blocks whose transactions are empty, null or
    // missing, and with elements whose transaction is null or absent. The 2.0125 s and -3 s
    // timestamps check truncation in the stream as well.
    QTest::newRow("own, foreign and self")
        << chain("{'index':1,'previous_hash':'00','transactions':[{'transaction':{'sender':'me','recipient':'ann','amount':1.5,'timestamp':1,'transaction_id':'a'}},"
                 "{'transaction':{'sender':'bob','recipient':'ann','amount':9.0,'timestamp':1,'transaction_id':'x'}},"
                 "{'transaction':{'transaction_id':'b','timestamp':2.0125,'amount':2.5e0,'recipient':'me','sender':'ann'}}]},"
                 "{'index':2,'transactions':[]},{'index':3,'transactions':null},{'index':4},"
                 "{'transactions':[{'transaction':null},{'note':'me'},{'transaction':{'sender':'me','recipient':'me','amount':0.5,'timestamp':-3,'transaction_id':'c'}}]}");
    QTest::newRow("foreign integer amount, lacking recipient")
        << chain("{'transactions':[{'transaction':{'sender':'ann','recipient':'bob','amount':5,'timestamp':'x'}},"
                 "{'transaction':{'sender':'me','amount':1}},"
                 "{'transaction':{'sender':'ann','recipient':'me','amount':2.5,'timestamp':3,'transaction_id':'b'}}]}");
    QTest::newRow("escapes and non-ASCII")
        << chain("{'transactions':[{'transaction':{'sender':'m\\u0065','recipient':'zo\xc3\xab \\' \\\\','amount':1.5,'timestamp':1,'transaction_id':'\xf0\x9f\x98\x80'}}]}");
    QTest::newRow("escaped chain key") << json("{'ch\\u0061in':[{'transactions':[") + json(own) + "]}]}";
    QTest::newRow("spaces everywhere")
        << json(" \t\r\n{ 'length' : 1 , 'chain' : [ { 'transactions' : [ ") + json(own) + json(" ] } , { } ] } \n");
    QTest::newRow("other members of all kinds")
        << json("{'a':[1,[2,{}],{'b':null}],'s':'x','n':-0.5e-3,'t':true,'f':false,'z':null,'o':{'k':[]},'e':[],'eo':{},'chain':[{}]}");
    // These rows hold the stream to simdjson's reading of "from", whichever way each goes: -0, the
    // largest unsigned 64-bit value, negatives, reals, texts and containers.
    QTest::newRow("from") << json("{'from':3,'chain':[{}]}");
    QTest::newRow("from zero written -0") << json("{'from':-0,'chain':[]}");
    QTest::newRow("from largest") << json("{'from':18446744073709551615,'chain':[]}");
    QTest::newRow("from negative") << json("{'from':-1,'chain':[]}");
    QTest::newRow("from real") << json("{'from':1.0,'chain':[]}");
    QTest::newRow("from text") << json("{'from':'3','chain':[]}");
    QTest::newRow("from null") << json("{'chain':[],'from':null}");
    QTest::newRow("from array") << json("{'from':[1],'chain':[]}");
    QTest::newRow("from object") << json("{'from':{},'chain':[]}");
    QTest::newRow("from twice, first counts") << json("{'from':2,'from':'x','chain':[]}");
    QTest::newRow("from twice, first bad") << json("{'from':'x','from':2,'chain':[]}");
    QTest::newRow("bad from and broken rule") << json("{'from':'x','chain':[5]}");
    // With a duplicate key the first chain decides, but a later duplicate must still be valid JSON
    // ("second broken").
    QTest::newRow("chain twice, first counts") << json("{'chain':[{'transactions':[") + json(own) + json("]}],'chain':[5,[]]}");
    QTest::newRow("chain twice, first not an array") << json("{'chain':5,'chain':[]}");
    QTest::newRow("chain twice, second broken") << json("{'chain':[],'chain':[{'a':tru}]}");
    // The second block, [], breaks the first rule, yet all six elements still count as blocks.
    QTest::newRow("block elements of every kind") << chain("{},[],5,'x',true,null");
    // A time no date can hold is kept as unknown, whichever reader reads the block.
    QTest::newRow("timestamps no date can hold")
        << chain("{'transactions':[{'transaction':{'sender':'ann','recipient':'me','amount':5.0,'timestamp':1e13,'transaction_id':'b'}},"
                 "{'transaction':{'sender':'me','recipient':'ann','amount':1.5,'timestamp':-1e300,'transaction_id':'c'}}]},"
                 "{'transactions':[{'transaction':{'sender':'ann','recipient':'me','amount':2.5,'timestamp':18446744073709551615,'transaction_id':'d'}},"
                 "{'transaction':{'sender':'me','recipient':'me','amount':0.5,'timestamp':-9223372036854775808,'transaction_id':'e'}}]},"
                 "{'transactions':[{'transaction':{'sender':'ann','recipient':'me','amount':1.25,'timestamp':8640000000001,'transaction_id':'f'}},"
                 "{'transaction':{'sender':'me','recipient':'bob','amount':0.25,'timestamp':-8640000000000.5,'transaction_id':'g'}},"
                 "{'transaction':{'sender':'ann','recipient':'me','amount':0.75,'timestamp':8640000000000,'transaction_id':'h'}}]}");

    // Blocks at the edges of the shape the quick reader takes, and just past them (it leaves
    // those to simdjson): each row has blocks of that shape around the odd ones, so that the odd
    // ones are read both with plenty of bytes after them and cut short.
#define PAD "0123456789abcdef0123456789abcdef"  // keeps a number 32 bytes from its block's end
    // Puts the odd blocks between a plain block that holds a received transaction with a
    // fractional timestamp and a closing block with a 32-character previous hash. Every row
    // therefore also produces transaction p.
    const auto after = [](const char *blocks) {
        return chain(QByteArray("{'previous_hash':'00','transactions':[{'transaction':{'sender':'ann','recipient':'me',"
                                "'amount':0.25,'timestamp':1700000000.5,'transaction_id':'p'}}]},")
                         .append(blocks)
                         .append(",{'index':99,'previous_hash':'0123456789abcdef0123456789abcdef'}"));
    };
    // Integers of 18 digits and a number with 10 integer and 9 fraction digits, plus forms of
    // negative zero; the next row takes each of these one digit further.
    QTest::newRow("plain: numbers at the digit limits")
        << after("{'a':[123456789012345678,-123456789012345678,1234567890.123456789,-0,-0.0,0.5],'z':'" PAD "'}");
    QTest::newRow("plain: numbers past the digit limits")
        << after("{'a':1234567890123456789,'z':'" PAD "'},{'b':-1234567890123456789,'z':'" PAD "'},"
                 "{'c':12345678901.123456789,'z':'" PAD "'},{'d':9223372036854775808,'z':'" PAD "'},"
                 "{'e':-123456789012345678901234567890,'z':'" PAD "'}");
    QTest::newRow("plain: exponents") << after("{'a':1E5,'z':'" PAD "'},{'b':1e-2},{'c':-2.5E+3}");
    // Malformed numbers such as a bare minus, a leading zero, a point with no digits after it and
    // a digit glued to a word must fail with the whole-body scan's message.
    QTest::newRow("plain: bare minus") << after("{'a':-,'z':'" PAD "'}");
    QTest::newRow("plain: leading zero") << after("{'a':00,'z':'" PAD "'}");
    QTest::newRow("plain: point without digits") << after("{'a':1.,'z':'" PAD "'}");
    QTest::newRow("plain: number glued to a word") << after("{'a':1true,'z':'" PAD "'}");
    QTest::newRow("plain: words") << after("{'a':[true,false,null]},{'transactions':null}");
    QTest::newRow("plain: word glued") << after("{'a':nullx}");
    // A sample of printable ASCII bytes and DEL; none of them is a control character in JSON, so
    // the text is valid.
    QTest::newRow("plain: DEL and every printable byte")
        << after("{'a':'\x7f !#$%&()*+,-./0123456789:;<=>?@AZ[]^_`az{|}~'}");
    // The recipient holds an escaped quote, which must not end the text early.
    QTest::newRow("plain: escaped quote in an own sender")
        << after("{'transactions':[{'transaction':{'sender':'m\u0065','recipient':'x\\'y','amount':1.0,'timestamp':2,'transaction_id':'q'}}]}");
    // The first of duplicate keys counts. Null transactions and a null transaction are skipped; r
    // keeps sender 'me', recipient 'bob' and amount 2.5; t keeps sender 'bob' and recipient 'ann',
    // so it is foreign and dropped; u keeps recipient 'me' and is received.
    QTest::newRow("plain: keys twice, the first counts")
        << after("{'transactions':null,'transactions':[5]},"
                 "{'transactions':[{'transaction':null,'transaction':5},"
                 "{'transaction':{'sender':'me','sender':7,'recipient':'bob','recipient':null,'amount':2.5,'timestamp':3,'transaction_id':'r','amount':1}}]},"
                 "{'transactions':[{'transaction':{'sender':'bob','sender':'me','recipient':'ann','recipient':'me','amount':1.5,'timestamp':1,'transaction_id':'t'}},"
                 "{'transaction':{'sender':'ann','recipient':'me','recipient':'bob','amount':1.5,'timestamp':1,'transaction_id':'u'}}]}");
    // A sender of 7 with no recipient, and a recipient of [] with no sender, are skipped without a
    // rule error, as the whole-body scan does.
    QTest::newRow("plain: non-text sender, no recipient")
        << after("{'transactions':[{'transaction':{'sender':7}},{'transaction':{'recipient':[]}}]}");
    // The second own element has the integer amount 2, so the block breaks a rule and the valid
    // first element must not be reported.
    QTest::newRow("plain: own with a broken rule after a good own")
        << after("{'transactions':[" + QByteArray(own) + ",{'transaction':{'sender':'me','recipient':'bob','amount':2,'timestamp':3,'transaction_id':'r'}}]}");
    QTest::newRow("plain: entry not an object") << after("{'transactions':[" + QByteArray(own) + ",7]}");
    QTest::newRow("plain: transaction an array") << after("{'transactions':[{'transaction':[]}]}");
    QTest::newRow("plain: transactions an object") << after("{'transactions':{}}");
    QTest::newRow("plain: nested members") << after("{'m':{'a':[[],{},[{'b':[1,{'c':null}]}]]},'transactions':[" + QByteArray(own) + "]}");
    QTest::newRow("plain: deeply nested member")
        << after("{'m':" + nested(40, "1") + ",'transactions':[" + QByteArray(own) + "]}");
    QTest::newRow("plain: spaces everywhere")
        << after(" { 'transactions' :\n[ {\t'transaction' : { 'sender' : 'me' ,\r'recipient':'x' , 'amount' : 3.5 , 'timestamp' : 4 , 'transaction_id' : 's' } } ] } ");
    // Texts of 64 characters are taken by their closing quote when nothing else stops the scan.
#define HASH "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
    // 'a' holds 64 characters, 'b' 65 and 'c' 63. The own transaction's sender and id are 64 each,
    // and the 64-character 'z' keeps them away from the block's end.
    QTest::newRow("plain: texts of 63, 64 and 65 characters")
        << after("{'a':'" HASH "','b':'" HASH "x','c':'0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde','transactions':[{'transaction':{'sender':'" HASH "',"
                 "'recipient':'me','amount':1.25,'timestamp':5,'transaction_id':'" HASH "'}}],'z':'" PAD PAD "'}");
    // Each of these breaks a 64-byte text at its 41st byte: a bad escape or a control byte must
    // fail as in the whole-body scan, while a two-byte UTF-8 character is ordinary text.
    QTest::newRow("plain: 64 characters with a bad escape inside")
        << after("{'a':'0123456789abcdef0123456789abcdef01234567\\q0123456789abcdef012345','z':'" PAD PAD "'}");
    QTest::newRow("plain: 64 characters with a control character inside")
        << after("{'a':'0123456789abcdef0123456789abcdef01234567" "\x01" "0123456789abcdef0123456','z':'" PAD PAD "'}");
    QTest::newRow("plain: 64 characters with non-ASCII inside")
        << after("{'a':'0123456789abcdef0123456789abcdef01234567" "\xc3\xa9" "0123456789abcdef012345','z':'" PAD PAD "'}");
#undef HASH
    // Plain syntax errors inside a block: a control byte in a text, a missing comma or colon, and
    // a trailing comma.
    QTest::newRow("plain: control character in a text") << after("{'a':'\x01'}");
    QTest::newRow("plain: missing comma") << after("{'a':1 'b':2}");
    QTest::newRow("plain: missing colon") << after("{'a' 1}");
    QTest::newRow("plain: trailing comma") << after("{'a':[1,]}");
#undef PAD

    // Broken rules.
    QTest::newRow("block not an object") << chain("{},[]");
    QTest::newRow("scalar block") << chain("'me'");
    QTest::newRow("transactions not an array") << chain("{'transactions':{}}");
    QTest::newRow("element not an object") << block("[]");
    QTest::newRow("transaction a text") << block("{'transaction':'me'}");
    QTest::newRow("non-text sender") << block("{'transaction':{'sender':7,'recipient':'me'}}");
    QTest::newRow("non-text recipient on a foreign element") << block("{'transaction':{'sender':'ann','recipient':null}}");
    QTest::newRow("integer amount") << block("{'transaction':{'sender':'ann','recipient':'me','amount':5,'timestamp':1,'transaction_id':'b'}}");
    QTest::newRow("text amount") << block("{'transaction':{'sender':'ann','recipient':'me','amount':'5.0','timestamp':1,'transaction_id':'b'}}");
    QTest::newRow("missing amount") << block("{'transaction':{'sender':'ann','recipient':'me','timestamp':1,'transaction_id':'b'}}");
    QTest::newRow("missing timestamp") << block("{'transaction':{'sender':'ann','recipient':'me','amount':5.0,'transaction_id':'b'}}");
    QTest::newRow("text timestamp") << block("{'transaction':{'sender':'ann','recipient':'me','amount':5.0,'timestamp':'1','transaction_id':'b'}}");
    QTest::newRow("null timestamp") << block("{'transaction':{'sender':'ann','recipient':'me','amount':5.0,'timestamp':null,'transaction_id':'b'}}");
    QTest::newRow("missing id") << block("{'transaction':{'sender':'ann','recipient':'me','amount':5.0,'timestamp':1}}");
    QTest::newRow("numeric id") << block("{'transaction':{'sender':'ann','recipient':'me','amount':5.0,'timestamp':1,'transaction_id':2}}");
    // Only the first rule error is reported: block 5 breaks a rule before the third block's
    // transactions do.
    QTest::newRow("two rule errors, the first counts") << chain("{},5,{'transactions':7}");
    // A rule error does not hide a later syntax error; the answer is the FormatError.
    QTest::newRow("rule error then syntax error") << chain("5,{'a':tru}");

    // Not JSON, or not the expected shape.
    QTest::newRow("empty body") << QByteArray();
    QTest::newRow("only spaces") << QByteArray(" \n\t ");
    QTest::newRow("root empty object") << json("{}");
    QTest::newRow("root array") << json("[{'chain':[]},1,'x',[]]");
    QTest::newRow("root empty array") << json("[]");
    QTest::newRow("root number") << json("12");
    QTest::newRow("root number and space") << json(" -1.5e3 ");
    QTest::newRow("root text") << json("'chain'");
    QTest::newRow("root true") << json("true");
    QTest::newRow("root bad word") << json("tru");
    QTest::newRow("root two numbers") << json("1 2");
    QTest::newRow("root bad number then more") << json("01 x");
    QTest::newRow("no chain") << json("{'length':1}");
    QTest::newRow("chain an object") << json("{'chain':{}}");
    QTest::newRow("chain null") << json("{'chain':null}");
    QTest::newRow("chain a number") << json("{'chain':5}");
    // Anything but whitespace after the root must fail, a NUL byte included. So must a byte-order
    // mark before it.
    QTest::newRow("trailing garbage") << chain("") + " x";
    QTest::newRow("trailing brace") << chain("") + "}";
    QTest::newRow("trailing bracket") << chain("") + "]";
    QTest::newRow("trailing comma") << chain("") + ",";
    QTest::newRow("second document") << json("{'chain':[]} {'chain':[]}");
    QTest::newRow("trailing string") << chain("") + json(" 'x'");
    QTest::newRow("trailing NUL") << chain("") + QByteArray(1, '\0');
    QTest::newRow("byte order mark") << "\xef\xbb\xbf" + chain("");
    QTest::newRow("comma after last member") << json("{'chain':[],}");
    QTest::newRow("comma first in object") << json("{,'chain':[]}");
    QTest::newRow("missing colon") << json("{'chain' []}");
    QTest::newRow("double colon") << json("{'chain'::[]}");
    QTest::newRow("missing comma between members") << json("{'a':1 'chain':[]}");
    QTest::newRow("key not a string") << json("{chain:[]}");
    QTest::newRow("number key") << json("{1:[],'chain':[]}");
    QTest::newRow("comma alone in chain") << chain(",");
    QTest::newRow("comma after last block") << chain("{},");
    QTest::newRow("two commas") << chain("{},,{}");
    QTest::newRow("blocks without comma") << chain("{}{}");
    QTest::newRow("blocks with space only") << chain("{} {}");
    QTest::newRow("colon in chain") << chain("{}:{}");
    QTest::newRow("closing brace in chain") << chain("}");
    QTest::newRow("unclosed chain") << json("{'chain':[{}}");
    QTest::newRow("unclosed root") << json("{'chain':[]");
    QTest::newRow("mismatch inside a block") << chain("{'a':[1}]}");
    QTest::newRow("mismatch closing a block") << chain("{'a':1]");
    QTest::newRow("mismatch after a bad word") << chain("{'a':tru]");
    QTest::newRow("array block closed by brace") << chain("[1}");
    QTest::newRow("bad word in a block") << chain("{'transactions':[]},{'meta':{'votes':[true,fals]}}");
    QTest::newRow("bad word then trailing garbage") << chain("{'a':tru}") + " x";
    QTest::newRow("bad word in a member") << json("{'ok':nul,'chain':[]}");
    QTest::newRow("word glued to a string") << json("{'a':true'x','chain':[]}");
    QTest::newRow("number glued to a string") << chain("1'a'");
    QTest::newRow("string glued to a word") << chain("'a'x");
    QTest::newRow("strings glued") << chain("'a''b'");
    QTest::newRow("key glued to a word") << json("{'chain'x:[]}");
    QTest::newRow("NUL after a number") << json("{'chain':[1") + QByteArray(1, '\0') + "]}";
    QTest::newRow("backslash in chain") << chain("\\");
    QTest::newRow("escaped quote outside strings") << chain("1\\'");
    QTest::newRow("escaped quote opening a block") << chain("\\'{}");
    QTest::newRow("leading zero in a member") << json("{'proof':012,'chain':[]}");
    QTest::newRow("bare minus") << chain("-");
    QTest::newRow("number with a trailing point") << chain("{'a':1.}");
    QTest::newRow("number with an empty exponent") << json("{'chain':[],'n':1e}");
    // Members outside the chain are validated in full too, so an unreadable number there fails the
    // whole body.
    QTest::newRow("number too large") << json("{'length':123456789012345678901234567890,'chain':[]}");
    QTest::newRow("integer above 64 bits") << chain("{'a':18446744073709551616}");
    QTest::newRow("real overflowing") << chain("{'a':1e400}");
    QTest::newRow("bad escape in a key") << json("{'ch\\xain':[]}");
    QTest::newRow("bad escape in a block") << chain("{'a':'\\q'}");
    QTest::newRow("lone surrogate escape") << chain("{'a':'\\ud800'}");
    QTest::newRow("lone low surrogate escape") << json("{'k':'\\udc00','chain':[]}");
    QTest::newRow("short unicode escape") << chain("'\\u12'");
    QTest::newRow("invalid UTF-8 in a block") << chain("{'a':'\xff'}");
    QTest::newRow("invalid UTF-8 in a key") << json("{'\xc3':1,'chain':[]}");
    QTest::newRow("overlong UTF-8") << chain("'\xc0\xaf'");
    QTest::newRow("UTF-8 surrogate") << chain("{'a':'\xed\xa0\x80'}");
    QTest::newRow("UTF-8 above the last code point") << chain("'\xf4\x90\x80\x80'");
    QTest::newRow("UTF-8 cut at the end") << chain("") + "\xe2\x82";
    QTest::newRow("UTF-8 lead before a brace") << json("{'chain':[\xe2{}]}");
    // When a body holds both a UTF-8 error and another error, the stream must report whichever one
    // the whole-body scan reports, in whatever order they occur.
    QTest::newRow("UTF-8 error after a structural one") << chain("tru,'\xff'");
    QTest::newRow("UTF-8 error after trailing garbage") << chain("") + " x \xff";
    QTest::newRow("control character in a block string") << chain("{'a':'\x01'}");
    QTest::newRow("control character in a key") << json("{'\x1f':1,'chain':[]}");
    QTest::newRow("control character after bad UTF-8") << chain("'\xff','\t'");
    QTest::newRow("escaped control character") << chain("'\\\x01'");
    QTest::newRow("unclosed string at the end") << chain("") + json(" '");
    QTest::newRow("unclosed string in a block") << json("{'chain':[{'a':'abc");
    QTest::newRow("unclosed string after a control character") << chain("'\x01'") + json("'");
    QTest::newRow("cut inside a block") << json("{'chain':[{'a':{}");
    QTest::newRow("cut inside a block after a bad word") << json("{'chain':[{'a':tru,'b':{}");
    QTest::newRow("cut inside a block after bad UTF-8") << json("{'chain':[{'a':'\xff','b':{}");
    // simdjson refuses a container opened at depth 1024 (an empty one does not count).
    QTest::newRow("deepest allowed block") << chain(nested(1022));
    // Each depth case (block, object member, member array and root array) sits at the deepest
    // level accepted and one past it; the enclosing root and chain count toward the depth.
    QTest::newRow("block one level too deep") << chain(nested(1023));
    QTest::newRow("block far too deep") << chain(nested(5000));
    QTest::newRow("too deep then bad UTF-8") << chain(nested(5000) + "'\xff'");
    QTest::newRow("deepest object member") << json("{'m':{'a':") + nested(1022) + json("},'chain':[]}");
    QTest::newRow("object member too deep") << json("{'m':{'a':") + nested(1023) + json("},'chain':[]}");
    QTest::newRow("deepest member array") << json("{'m':") + nested(1023) + json(",'chain':[]}");
    QTest::newRow("member array too deep") << json("{'m':") + nested(1024) + json(",'chain':[]}");
    QTest::newRow("root array deepest") << nested(1024);
    QTest::newRow("root array too deep") << nested(1025);
    // The body ends after 3000 open brackets, inside the first block.
    QTest::newRow("cut deep inside a block") << json("{'chain':[") + QByteArray(3000, '[');
}

void TestChainStreamParser::sameAsWholeBodyScan()
{
    QFETCH(QByteArray, body);
    // The reference is computed once for firstBlock 0; firstBlock 1000 gets its own reference,
    // because every rendered #place differs.
    const QString want = expected(body);
    QCOMPARE(streamed(body, {}), want);
    QCOMPARE(streamed(body, {}, 1000), expected(body, 1000));
    // Bodies over 1200 bytes are the deep rows. Trying every cut would feed each of them thousands
    // of times, so they get four single cuts and pieces of 7 bytes.
    if (body.size() > 1200) {  // the deep ones: a few cuts and larger pieces are enough
        for (qsizetype cut : {qsizetype(1), body.size() / 3, body.size() / 2, body.size() - 1})
            QCOMPARE(streamed(body, {cut}), want);
        QList<qsizetype> cuts;
        for (qsizetype at = 7; at < body.size(); at += 7)
            cuts << at;
        QCOMPARE(streamed(body, cuts), want);
        return;
    }
    // Cuts run from 0 to size inclusive, so an empty first or last piece is tried too; QFAIL names
    // the cut that disagrees.
    for (qsizetype cut = 0; cut <= body.size(); ++cut) {
        const QString got = streamed(body, {cut});
        if (got != want)
            QFAIL(qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(got)));
    }
    QCOMPARE(streamed(body, everyByte(body)), want);
}

// Every prefix of a valid chain: each is what a cut connection leaves behind.
void TestChainStreamParser::everyTruncation_data()
{
    QTest::addColumn<QByteArray>("body");
    // The full body ends in a rule error, since the second block's first element is an array.
    // Every shorter prefix is unfinished JSON, so each must give the same FormatError text as the
    // whole-body scan.
    const QByteArray whole = json(
        "{'length':2,'from':1,'chain':[{'previous_hash':'0a','transactions':[{'transaction':{'sender':'me','recipient':'b\\u00e9','amount':1.5,"
        "'timestamp':1.25,'transaction_id':'a'}},{'transaction':null}]} , {'transactions':[[],{'transaction':{'sender':'x','recipient':'y'}}]}],'n':[1e5,true]}");
    // Starts at size 0, the empty body.
    for (qsizetype size = 0; size <= whole.size(); ++size)
        QTest::addRow("%lld bytes", qlonglong(size)) << whole.left(size);
}

void TestChainStreamParser::everyTruncation()
{
    QFETCH(QByteArray, body);
    const QString want = expected(body);
    // Whole, in two halves, and byte by byte: all three must match the reference.
    QCOMPARE(streamed(body, {}), want);
    QCOMPARE(streamed(body, {body.size() / 2}), want);
    QCOMPARE(streamed(body, everyByte(body)), want);
}

void TestChainStreamParser::tailFields_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QVariant>("from");
    QTest::addColumn<QByteArray>("firstPreviousHash");
    QTest::addColumn<QByteArray>("lastBlock");

    QTest::newRow("whole chain")
        << json("{'chain':[ {'previous_hash':'1','index':1} ,\n{'previous_hash':'ab\\u0063','index':2}\n ]}")
        << QVariant() << QByteArray("1") << json("{'previous_hash':'ab\\u0063','index':2}");
    QTest::newRow("tail from 40")
        << json("{'from':40,'chain':[{'index':41,'previous_hash':'h\\u0040'},{'index':42,'transactions':[]}],'length':42}")
        << QVariant(40ULL) << QByteArray("h@") << json("{'index':42,'transactions':[]}");
    QTest::newRow("first previous hash not a text")
        << json("{'from':0,'chain':[{'previous_hash':7}]}") << QVariant(0ULL) << QByteArray()
        << json("{'previous_hash':7}");
    QTest::newRow("empty tail") << json("{'from':9,'chain':[]}") << QVariant(9ULL) << QByteArray() << QByteArray();
    QTest::newRow("scalar last element") << json("{'chain':[{},'x' ]}") << QVariant() << QByteArray() << json("'x'");
}

void TestChainStreamParser::tailFields()
{
    QFETCH(QByteArray, body);
    QFETCH(QVariant, from);
    QFETCH(QByteArray, firstPreviousHash);
    QFETCH(QByteArray, lastBlock);

    // Whole (the last block parsed in place), in small pieces (held across pieces), byte by byte.
    const QByteArray padded = body + QByteArray(100, ' ');
    for (qsizetype piece : {padded.size(), qsizetype(5), qsizetype(1)}) {
        const ChainStreamResult r = streamedResult(padded, piece);
        QCOMPARE(r.from.has_value(), from.isValid());
        if (from.isValid())
            QCOMPARE(*r.from, from.toULongLong());
        QCOMPARE(r.firstPreviousHash, firstPreviousHash);
        QCOMPARE(r.lastBlock, lastBlock);
    }
}

void TestChainStreamParser::progressCounts()
{
    const QByteArray body = chain("{},{},{'transactions':[]}");
    // The comma before the third block, so the first piece ends just after the second block's
    // closing brace.
    const std::size_t cut = std::size_t(body.indexOf(json(",{'transactions'")));
    ChainStreamParser parser(kOwn);
    parser.feed(body.constData(), cut);
    // A block counts as soon as its closing brace arrives, before the following comma is seen.
    QCOMPARE(parser.blocksSoFar(), std::size_t(2));
    QCOMPARE(parser.bytesFed(), cut);
    parser.feed(body.constData() + cut, std::size_t(body.size()) - cut);
    QCOMPARE(parser.finish().blocks, std::size_t(3));
}

void TestChainStreamParser::blockPlaces_data()
{
    QTest::addColumn<quint64>("firstBlock");
    QTest::addColumn<QList<quint64>>("places");

    QTest::newRow("a whole chain") << quint64(0) << QList<quint64>{1, 3, 3, 5};
    QTest::newRow("a tail after 40 blocks") << quint64(40) << QList<quint64>{41, 43, 43, 45};
}

void TestChainStreamParser::blockPlaces()
{
    QFETCH(quint64, firstBlock);
    QFETCH(QList<quint64>, places);

    // Plain blocks, one the quick reader leaves to simdjson (an escape) and an empty one.
    const QByteArray body = chain(
        "{'transactions':[{'transaction':{'sender':'me','recipient':'ann','amount':1.5,'timestamp':1,'transaction_id':'a'}}]},"
        "{'transactions':[{'transaction':{'sender':'bob','recipient':'ann','amount':1.5,'timestamp':1,'transaction_id':'x'}}]},"
        "{'transactions':[{'transaction':{'sender':'ann','recipient':'me','amount':1.5,'timestamp':1,'transaction_id':'b'}},"
        "{'transaction':{'sender':'me','recipient':'me','amount':1.5,'timestamp':1e20,'transaction_id':'c\\u0041'}}]},"
        "{},"
        "{'transactions':[{'transaction':{'sender':'bob','recipient':'me','amount':1.5,'timestamp':1,'transaction_id':'d'}}]}");
    // Whole, in 9-byte pieces and byte by byte, the places must be the same. c, whose 1e20
    // timestamp leaves its time unknown, is still placed in the third block.
    for (qsizetype piece : {body.size(), qsizetype(9), qsizetype(1)}) {
        ChainStreamParser parser(kOwn, firstBlock);
        for (qsizetype at = 0; at < body.size(); at += piece) {
            const std::string bytes = body.mid(at, piece).toStdString();
            parser.feed(bytes.data(), bytes.size());
        }
        QList<quint64> got;
        for (const Transaction &t : parser.finish().transactions)
            got << t.block();
        QCOMPARE(got, places);
    }
}

// Small caps, so that the rows stay short: an empty expectation means the whole-body scan's.
void TestChainStreamParser::caps_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome");

    // The messages carry the caps: 64 bytes for a block or a container value, 16 for a single
    // scalar or key.
    const QString blockTooLarge = QStringLiteral("error: FormatException: a block is larger than 64 bytes");
    const QString valueTooLarge = QStringLiteral("error: FormatException: a value is larger than 64 bytes");
    const QString valueTooLong = QStringLiteral("error: FormatException: a value is longer than 16 bytes");
    const auto text = [](int length) { return QByteArray(length, 'x'); };
    // {'transactions':[],'p':'…'} of exactly `size` bytes
    const auto block = [&](int size) { return json("{'transactions':[],'p':'") + text(size - 26) + json("'}"); };
    const auto chainOf = [](const QByteArray &blocks) { return json("{'length':1,'chain':[") + blocks + "]}"; };

    // The cap covers a block's bytes from its opening to its closing brace: 64 passes and 65
    // fails. A rule error before the large block does not stop the cap's error, but a syntax error
    // before it is reported instead.
    QTest::newRow("block at the cap") << chainOf(block(64)) << QString();
    QTest::newRow("block a byte past the cap") << chainOf(block(65)) << blockTooLarge;
    QTest::newRow("block past the cap after a rule error") << chainOf("5," + block(65)) << blockTooLarge;
    QTest::newRow("block past the cap after a syntax error") << chainOf("tru," + block(65)) << QString();
    // Invalid UTF-8 after the large block or inside it past the cap, a control byte before the
    // cap, a body ending inside a string, and an unclosed root all give the whole-body answer
    // rather than the cap's. A body ending inside the large block's array still gets the cap
    // error.
    QTest::newRow("block past the cap, bad UTF-8 after it") << chainOf(block(100) + json(",'\xff'")) << QString();
    QTest::newRow("block past the cap, bad UTF-8 in it past the cap")
        << chainOf(json("{'p':'") + text(80) + "\xff" + json("'}")) << QString();
    QTest::newRow("block past the cap, control character before the cap")
        << chainOf(json("{'p':'\x01") + text(80) + json("'}")) << QString();
    QTest::newRow("block past the cap, body ends in a string") << json("{'chain':[{'p':'") + text(80) << QString();
    QTest::newRow("block past the cap, body ends in it") << json("{'chain':[{'p':[") + QByteArray("1,").repeated(40) + "1}" << blockTooLarge;
    QTest::newRow("block past the cap, root not closed") << json("{'chain':[") + block(65) + "]" << QString();
    // A block nested 2000 deep fails on the cap rather than on depth.
    QTest::newRow("block past the cap far too deep") << chainOf(nested(2000)) << blockTooLarge;
    // Containers outside the chain (a member object, an array in a member array, an element of a
    // root array) are held to the 64-byte cap with the "value is larger" message.
    QTest::newRow("member object past the cap") << json("{'m':{'p':'") + text(70) + json("'},'chain':[]}") << valueTooLarge;
    QTest::newRow("array in a member array past the cap") << json("{'m':[[") + text(70).replace('x', '1') + json("]],'chain':[]}") << valueTooLarge;
    QTest::newRow("element of a root array past the cap") << json("[{'p':'") + text(70) + json("'}]") << valueTooLarge;
    // Scalars and keys outside blocks have the 16-byte cap, quotes included: 14 x's plus two
    // quotes make 16 bytes, 15 make 17. The 17-digit "from" has a leading zero, yet the cap's
    // error is the one reported.
    QTest::newRow("text block at the value cap") << chainOf(json("'") + text(14) + json("'")) << QString();
    QTest::newRow("text block past the value cap") << chainOf(json("'") + text(15) + json("'")) << valueTooLong;
    QTest::newRow("number block past the value cap") << chainOf("12345678901234567") << valueTooLong;
    QTest::newRow("key past the value cap") << json("{'") + text(15) + json("':1,'chain':[]}") << valueTooLong;
    QTest::newRow("member text past the value cap") << json("{'s':'") + text(15) + json("','chain':[]}") << valueTooLong;
    QTest::newRow("from past the value cap") << json("{'from':00000000000000007,'chain':[]}") << valueTooLong;
    QTest::newRow("root text past the value cap") << json("'") + text(15) + json("'") << valueTooLong;
    // As with blocks, bad UTF-8 after the value or a string left open gives the whole-body answer.
    QTest::newRow("value past the cap, bad UTF-8 after it") << json("{'s':'") + text(15) + json("','\xff':1,'chain':[]}") << QString();
    QTest::newRow("value past the cap, string left open") << json("{'s':'") + text(30) << QString();
    // A 40-character text inside a 48-byte block counts only toward the block's 64-byte cap, not
    // the 16-byte value cap.
    QTest::newRow("long text inside a block counts towards the block") << chainOf(json("{'p':'") + text(40) + json("'}")) << QString();
}

void TestChainStreamParser::caps()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);

    // With the caps far away both readers agree; with small ones the row tells.
    const QString whole = expected(body);
    // With the default limits every row must agree with the whole-body scan.
    QCOMPARE(streamed(body, {}), whole);
    const QString want = outcome.isEmpty() ? whole : outcome;
    // The block cap comes first and the value cap second, as the messages above show.
    const ChainStreamLimits small{64, 16};
    QCOMPARE(streamed(body, {}, 0, small), want);
    QCOMPARE(streamed(body, everyByte(body), 0, small), want);
    // Every two-piece split must also give the row's outcome under the small caps.
    for (qsizetype cut = 1; cut < body.size(); ++cut) {
        const QString got = streamed(body, {cut}, 0, small);
        if (got != want)
            QFAIL(qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(got)));
    }
}

// Past a cap nothing more is held: with allocations of more than 64 KiB failing, a body with a
// block of 8 MiB reads to the cap's failure, not out of memory.
void TestChainStreamParser::capsHoldNothingMore()
{
    // An 8 MiB text fills the first block, and an empty second block follows.
    const QByteArray body = json("{'chain':[{'p':'") + QByteArray(8 << 20, 'x') + json("'},{}]}");
    const ChainStreamLimits small{4096, 1024};
    const auto read = [&](ChainStreamLimits limits, qsizetype piece) {
        ChainStreamParser parser(kOwn, 0, limits);
        // The ceiling is set after the parser is built, so its setup is not limited. It lasts
        // until outcome() returns, so finish() runs under it too.
        const MemoryCeiling ceiling(64 << 10);
        for (qsizetype at = 0; at < body.size(); at += piece)
            parser.feed(body.constData() + at, std::size_t(std::min(piece, body.size() - at)));
        return outcome(parser);
    };
    // Whole and in 16 KiB pieces, the cap's error must come before any allocation big enough to
    // hold the block.
    for (qsizetype piece : {body.size(), qsizetype(16 << 10)})
        QCOMPARE(read(small, piece), QStringLiteral("error: FormatException: a block is larger than 4096 bytes"));
    // The fixture sees a parser that holds the block.
    QCOMPARE(read({}, 16 << 10), QStringLiteral("error: FormatException: out of memory reading the chain"));
}

void TestChainStreamParser::outOfMemory_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qsizetype>("piece");
    QTest::addColumn<bool>("whileFeeding");  // else only in finish()

    // A 2 MiB block follows an empty one.
    const QByteArray large = json("{'chain':[{},{'transactions':[],'p':'") + QByteArray(2 << 20, 'x') + json("'}]}");
    // The first three rows run out of memory while feeding, in 64 KiB pieces or in one piece. The
    // last has a block of about 600 KB that never closes, so its allocation happens only in
    // finish(), under the 64 KiB ceiling set below.
    QTest::newRow("a block held across pieces") << large << qsizetype(64 << 10) << true;
    QTest::newRow("a block in one piece") << large << large.size() << true;
    QTest::newRow("a block the quick reader leaves") << QByteArray(large).replace("\"p\"", "\"\\u0070\"") << large.size() << true;
    QTest::newRow("the body ends inside a block")
        << json("{'chain':[{'p':[") + QByteArray("1,").repeated(300000) + "1" << qsizetype(64 << 10) << false;
}

// The parse runs on a worker thread: an allocation that fails there is the answer's failure,
// never an exception out of feed().
void TestChainStreamParser::outOfMemory()
{
    QFETCH(QByteArray, body);
    QFETCH(qsizetype, piece);
    QFETCH(bool, whileFeeding);

    ChainStreamParser parser(kOwn);
    {
        // A 1 MiB ceiling while feeding the rows whose 2 MiB block cannot fit; the last row has
        // none. The block scope lifts it before the comparisons below.
        const MemoryCeiling ceiling(whileFeeding ? 1 << 20 : std::numeric_limits<std::size_t>::max());
        try {
            // catch (...) makes any exception from feed(), not only bad_alloc, fail the test.
            for (qsizetype at = 0; at < body.size(); at += piece)
                parser.feed(body.constData() + at, std::size_t(std::min(piece, body.size() - at)));
        } catch (...) {
            QFAIL("feed() threw");
        }
    }
    // Bytes keep being counted after a failed allocation.
    QCOMPARE(parser.bytesFed(), std::size_t(body.size()));
    // A failure recorded while feeding must surface from finish(); for the last row, finish()'s
    // own allocation fails under this ceiling.
    const MemoryCeiling ceiling(64 << 10);
    QCOMPARE(outcome(parser), QStringLiteral("error: FormatException: out of memory reading the chain"));
}

void TestChainStreamParser::recentHashes_data()
{
    QTest::addColumn<QList<QByteArray>>("blocks");
    QTest::addColumn<std::size_t>("budget");  // bytes kept for the hashes

    // The default budget, taken from a default-built ChainStreamLimits.
    const std::size_t kDefault = ChainStreamLimits{}.recentBlockBytes;
    QList<QByteArray> few{json("{'index':1,'previous_hash':'00','transactions':[]}"), json("{}"), json("{ 'a' : [ 1 , 2 ] }")};
    QList<QByteArray> many;
    // 45 blocks that cycle through five shapes: own transactions, escaped texts, filler of 300 +
    // 40·i letters (380 bytes for i = 2, 1980 for i = 42), nested members, and spaced-out tokens.
    for (int i = 0; i < 45; ++i) {
        switch (i % 5) {
        case 0: many << json("{'index':%1,'transactions':[{'transaction':{'sender':'me','recipient':'a','amount':1.5,'timestamp':1,'transaction_id':'t'}}]}").replace("%1", QByteArray::number(i)); break;
        case 1: many << json("{'escaped':'\\u00e9%1'}").replace("%1", QByteArray::number(i)); break;
        case 2: many << json("{'p':'") + QByteArray(300 + i * 40, 'a' + char(i % 26)) + json("'}"); break;
        case 3: many << json("{'m':[{},[%1],{'n':null}]}").replace("%1", QByteArray::number(i)); break;
        default: many << json("{ 'index' : %1 }").replace("%1", QByteArray::number(i)); break;
        }
    }
    QTest::newRow("fewer than 32 blocks") << few << kDefault;
    QTest::newRow("exactly 32 blocks") << many.mid(0, 32) << kDefault;
    QTest::newRow("more than 32 blocks") << many << kDefault;
    // A budget of 1024 bytes is less than the recent blocks take together (block 42's filler alone
    // is 1980 bytes), yet the hashes must be identical.
    QTest::newRow("more than 32 blocks, hashed early") << many << std::size_t(1024);
    // Scalar and array elements are hashed from their raw bytes just like objects.
    QTest::newRow("scalar and array elements") << QList<QByteArray>{json("'x'"), "[1]", "5", json("{}")} << kDefault;
}

void TestChainStreamParser::recentHashes()
{
    QFETCH(QList<QByteArray>, blocks);
    QFETCH(std::size_t, budget);

    // Spaces between the blocks are no block's bytes.
    QByteArray body = json("{'from':7,'chain':[ ");
    for (qsizetype i = 0; i < blocks.size(); ++i)
        body += (i ? " ,\n" : "") + blocks[i];
    body += json("\n],'length':9}");
    std::vector<QByteArray> want;
    // SHA-256 in lowercase hex over the exact bytes of at most the last 32 blocks, oldest first.
    for (qsizetype i = std::max<qsizetype>(0, blocks.size() - 32); i < blocks.size(); ++i)
        want.push_back(QCryptographicHash::hash(blocks[i], QCryptographicHash::Sha256).toHex());

    ChainStreamLimits limits;
    limits.recentBlockBytes = budget;
    const auto check = [&](const QList<qsizetype> &cuts) {
        ChainStreamParser parser(kOwn, 0, limits);
        feed(parser, body, cuts);
        const ChainStreamResult r = parser.finish();
        // lastBlock must equal the last block's raw bytes, without the surrounding whitespace.
        return r.recentHashes == want && r.lastBlock == blocks.last();
    };
    // Whole, byte by byte, in pieces of 7, 100 and 1000 bytes, and at every single cut: hashes
    // must not depend on where pieces end.
    QVERIFY(check({}));
    QVERIFY(check(everyByte(body)));
    for (qsizetype piece : {7, 100, 1000}) {
        QList<qsizetype> cuts;
        for (qsizetype at = piece; at < body.size(); at += piece)
            cuts << at;
        QVERIFY2(check(cuts), qPrintable(QStringLiteral("pieces of %1").arg(piece)));
    }
    for (qsizetype cut = 1; cut < body.size(); ++cut)
        QVERIFY2(check({cut}), qPrintable(QStringLiteral("cut at %1").arg(cut)));
}

QTEST_GUILESS_MAIN(TestChainStreamParser)
#include "tst_chainstreamparser.moc"

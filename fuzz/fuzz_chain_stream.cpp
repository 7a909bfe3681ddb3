// A node's "/chain" answer read piece by piece, against the whole-body scan of the same bytes.
// Input: one byte that seeds the piece sizes, the tail offset, the small caps and the hash
// budget, then the body. The own address is "me".
#include "FuzzSupport.h"

#include "chain/ChainScanner.h"
#include "chain/ChainStreamParser.h"
#include "platform/AppError.h"

#include <QCryptographicHash>

#include <simdjson.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const QString kOwn = QStringLiteral("me");

QString describe(std::size_t blocks, const QList<Transaction> &found)
{
    QString out = QString::number(blocks);
    for (const Transaction &t : found)
        out += QStringLiteral("|%1>%2 %3 %4 %5 %6 #%7")
                   .arg(t.sender(), t.recipient(), QString::number(t.amount(), 'g', 17),
                        QString::number(t.msSinceEpoch()), t.transactionId(),
                        t.isSent() ? QStringLiteral("s") : QStringLiteral("r"))
                   .arg(t.block());
    return out;
}

QString wholeBody(ChainScanner &scanner, const QByteArray &body, quint64 firstBlock)
{
    std::size_t blocks = 0;
    try {
        blocks = scanner.parse(body);
    } catch (const FormatError &e) {
        return QStringLiteral("error ") + e.what();
    }
    static simdjson::dom::parser parser;
    simdjson::dom::element from;
    if (parser.parse(body.constData(), std::size_t(body.size())).at_key("from").get(from) == simdjson::SUCCESS
        && from.get_uint64().error())
        return QStringLiteral("error FormatException: \"from\" is not a block count");
    try {
        return describe(blocks, scanner.collect(kOwn, firstBlock));
    } catch (const FormatError &e) {
        return QStringLiteral("rule %1 ").arg(blocks) + e.what();
    }
}

struct Read {
    QString outcome;
    std::vector<QByteArray> recentHashes;
};

Read finish(ChainStreamParser &stream)
{
    Read read;
    try {
        const ChainStreamResult r = stream.finish();
        if (r.ruleError) {
            fuzzCheck(r.transactions.isEmpty(), "no transactions beside a rule error");
            read.outcome = QStringLiteral("rule %1 ").arg(r.blocks) + QString::fromStdString(*r.ruleError);
        } else {
            read.outcome = describe(r.blocks, r.transactions);
        }
        fuzzCheck(r.recentHashes.size() == std::min<std::size_t>(r.blocks, 32), "a hash for each of the last 32 blocks");
        if (r.blocks) {
            fuzzCheck(!r.lastBlock.isEmpty(), "a chain with blocks has a last block");
            fuzzCheck(r.recentHashes.back() == QCryptographicHash::hash(r.lastBlock, QCryptographicHash::Sha256).toHex(),
                      "the last hash is the last block's");
        }
        read.recentHashes = r.recentHashes;
    } catch (const FormatError &e) {
        read.outcome = QStringLiteral("error ") + e.what();
    }
    return read;
}

bool isCapFailure(const QString &outcome)
{
    return outcome.startsWith(QLatin1String("error FormatException: a block is larger than"))
           || outcome.startsWith(QLatin1String("error FormatException: a value is larger than"))
           || outcome.startsWith(QLatin1String("error FormatException: a value is longer than"));
}

// The failures simdjson finds before any structural one; a cap passed never hides them.
bool isFirstStageFailure(const QString &outcome)
{
    for (const simdjson::error_code e : {simdjson::UNCLOSED_STRING, simdjson::UNESCAPED_CHARS, simdjson::EMPTY,
                                         simdjson::UTF8_ERROR})
        if (outcome == QStringLiteral("error FormatException: ") + QString::fromUtf8(simdjson::error_message(e)))
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static ChainScanner scanner;
    if (size == 0)
        return 0;
    std::uint64_t seed = data[0] * 0x9E3779B97F4A7C15ULL + size;
    const QByteArray body = fuzzBytes(data + 1, size - 1);
    const quint64 firstBlock = data[0] % 3 == 0 ? 0 : seed >> 40;
    // Caps small enough for the fuzzer's bodies to pass them.
    const ChainStreamLimits small{2 + (seed >> 8) % 300, 1 + (seed >> 20) % 40};
    // A budget that makes the last blocks be hashed early now and then.
    ChainStreamLimits early;
    early.recentBlockBytes = (seed >> 30) % 2048;

    ChainStreamParser stream(kOwn, firstBlock);
    ChainStreamParser capped(kOwn, firstBlock, small);
    ChainStreamParser whole(kOwn, firstBlock, early);
    std::size_t at = 0;
    while (at < std::size_t(body.size())) {
        // Mostly small pieces, now and then a large one, so that elements both span pieces and
        // lie inside one with room after them.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::size_t r = std::size_t(seed >> 33);
        const std::size_t piece = std::min<std::size_t>(std::size_t(body.size()) - at,
                                                        r % 4 == 0 ? 1 + r % 4096 : 1 + r % 17);
        // Exactly sized, so the sanitizer sees any read past the piece.
        const std::vector<char> copy(body.constData() + at, body.constData() + at + piece);
        stream.feed(copy.data(), copy.size());
        capped.feed(copy.data(), copy.size());
        at += piece;
    }
    {
        const std::vector<char> copy(body.constData(), body.constData() + body.size());
        whole.feed(copy.data(), copy.size());
    }
    fuzzCheck(stream.bytesFed() == std::size_t(body.size()), "every byte counted");
    const Read streamed = finish(stream);

    // The default caps are far above what the fuzzer makes.
    QByteArray padded = body;
    padded.reserve(padded.size() + ChainScanner::kPadding);
    const QString scanned = wholeBody(scanner, padded, firstBlock);
    if (streamed.outcome != scanned) {
        std::fprintf(stderr, "stream: %s\nwhole:  %s\n", qPrintable(streamed.outcome.left(300)), qPrintable(scanned.left(300)));
        fuzzCheck(false, "the stream reads the body as the whole-body scan does");
    }

    // The last blocks' bytes as served, whether read in pieces or in one, hashed early or at the end.
    const Read inOne = finish(whole);
    fuzzCheck(inOne.outcome == streamed.outcome, "one piece reads as many do");
    fuzzCheck(inOne.recentHashes == streamed.recentHashes, "the same hashes however read");

    // Small caps change the outcome only to a cap's failure, and never hide a first-stage one.
    const Read cappedRead = finish(capped);
    if (cappedRead.outcome != streamed.outcome) {
        std::fprintf(stderr, "capped: %s\nstream: %s\n", qPrintable(cappedRead.outcome.left(300)),
                     qPrintable(streamed.outcome.left(300)));
        fuzzCheck(isCapFailure(cappedRead.outcome), "a cap changes the outcome only to its own failure");
        fuzzCheck(!isFirstStageFailure(streamed.outcome), "a cap never hides a first-stage failure");
        fuzzCheck(std::size_t(body.size()) > std::min(small.maxBlockBytes, small.maxValueBytes), "a cap passed");
    }
    return 0;
}

// A node's "/chain" answer read piece by piece, against the whole-body scan of the same bytes.
// Input: one byte that seeds the piece sizes, then the body. The own address is "me".
#include "FuzzSupport.h"

#include "chain/ChainScanner.h"
#include "chain/ChainStreamParser.h"
#include "platform/AppError.h"

#include <simdjson.h>

#include <string>
#include <vector>

namespace {

const QString kOwn = QStringLiteral("me");

QString describe(std::size_t blocks, const QList<Transaction> &found)
{
    QString out = QString::number(blocks);
    for (const Transaction &t : found)
        out += QStringLiteral("|%1>%2 %3 %4 %5 %6")
                   .arg(t.sender(), t.recipient(), QString::number(t.amount(), 'g', 17),
                        QString::number(t.msSinceEpoch()), t.transactionId(),
                        t.isSent() ? QStringLiteral("s") : QStringLiteral("r"));
    return out;
}

QString wholeBody(ChainScanner &scanner, const QByteArray &body)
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
        return describe(blocks, scanner.collect(kOwn));
    } catch (const FormatError &e) {
        return QStringLiteral("rule %1 ").arg(blocks) + e.what();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static ChainScanner scanner;
    if (size == 0)
        return 0;
    std::uint64_t seed = data[0] * 0x9E3779B97F4A7C15ULL + size;
    const QByteArray body = fuzzBytes(data + 1, size - 1);

    ChainStreamParser stream(kOwn);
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
        at += piece;
    }
    fuzzCheck(stream.bytesFed() == std::size_t(body.size()), "every byte counted");

    QString streamed;
    try {
        const ChainStreamResult r = stream.finish();
        if (r.ruleError) {
            fuzzCheck(r.transactions.isEmpty(), "no transactions beside a rule error");
            streamed = QStringLiteral("rule %1 ").arg(r.blocks) + QString::fromStdString(*r.ruleError);
        } else {
            streamed = describe(r.blocks, r.transactions);
        }
        if (r.blocks)
            fuzzCheck(!r.lastBlock.isEmpty(), "a chain with blocks has a last block");
    } catch (const FormatError &e) {
        streamed = QStringLiteral("error ") + e.what();
    }

    QByteArray padded = body;
    padded.reserve(padded.size() + ChainScanner::kPadding);
    const QString whole = wholeBody(scanner, padded);
    if (streamed != whole) {
        std::fprintf(stderr, "stream: %s\nwhole:  %s\n", qPrintable(streamed.left(300)), qPrintable(whole.left(300)));
        fuzzCheck(false, "the stream reads the body as the whole-body scan does");
    }
    return 0;
}

// A node's "/chain" answer. Input: the own address, a newline, then the body.
#include "FuzzSupport.h"

#include "chain/ChainScanner.h"
#include "platform/AppError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // One scanner for the whole run, as the application keeps one: state left by a failed scan
    // must not leak into the next.
    static ChainScanner scanner;
    const QByteArray input = fuzzBytes(data, size);
    const qsizetype newline = input.indexOf('\n');
    const QString own = QString::fromUtf8(input.left(newline < 0 ? 0 : newline));
    QByteArray body = input.mid(newline + 1);
    // Even sizes are parsed in place (spare room after the body), odd ones take the copying path.
    if (size % 2 == 0)
        body.reserve(body.size() + ChainScanner::kPadding);
    try {
        const std::size_t blocks = scanner.parse(body);
        body.fill('\0'); // the scan must not read the body after parse()
        const quint64 firstBlock = size % 3 == 0 ? 0 : quint64(size) * 977;
        const QList<Transaction> own_transactions = scanner.collect(own, firstBlock);
        quint64 previous = firstBlock + 1;
        for (const Transaction &tx : own_transactions) {
            fuzzCheck(tx.sender() == own || tx.recipient() == own, "a collected transaction is the own address's");
            fuzzCheck(tx.isSent() == (tx.sender() == own), "sent means the own address is the sender");
            fuzzCheck(tx.block() >= previous && tx.block() <= firstBlock + blocks, "blocks in order, within the chain");
            previous = tx.block();
            fuzzCheck(tx.hasTime() == tx.timestamp().isValid(), "a known time makes a date");
        }
    } catch (const FormatError &) {
    }
    return 0;
}

// The kept chain state as a start reads it, for the account "own".
#include "FuzzSupport.h"

#include "platform/AppError.h"
#include "services/ChainState.h"

namespace {
QString describe(const ChainState &state)
{
    QString text = state.address + QString::number(state.tip.length) + QString::fromLatin1(state.tip.hash);
    for (const Transaction &t : state.transactions)
        text += t.sender() + t.recipient() + QString::number(t.amount(), 'g', 17) +
                QString::number(t.msSinceEpoch()) + t.transactionId() + (t.isSent() ? u'>' : u'<');
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString own = QStringLiteral("own");
    try {
        const ChainState state = ChainStateFile::fromJson(fuzzBytes(data, size), own);
        fuzzCheck(state.address == own && state.tip.length > 0 && !state.tip.hash.isEmpty(), "a usable tip");
        for (const Transaction &t : state.transactions)
            fuzzCheck(t.sender() == own || t.recipient() == own, "only the account's own transactions");
        // What was read is written back and reads as the same state.
        fuzzCheck(describe(ChainStateFile::fromJson(ChainStateFile::toJson(state), own)) == describe(state),
                  "the file form round-trips");
    } catch (const FormatError &) {
    }
    return 0;
}

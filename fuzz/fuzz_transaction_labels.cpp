// The transaction labels file as a start reads it.
#include "FuzzSupport.h"

#include "platform/AppError.h"
#include "services/TransactionLabels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        const TransactionLabels::Accounts accounts = TransactionLabels::fromJson(fuzzBytes(data, size));
        for (const auto &labels : accounts) {
            fuzzCheck(!labels.isEmpty(), "an account without labels is dropped");
            for (const QString &label : labels)
                fuzzCheck(!label.isEmpty() && TransactionLabels::cleaned(label) == label,
                          "every label read is one line of at most 200");
        }
        // What was read is written back and reads as the same labels.
        fuzzCheck(TransactionLabels::fromJson(TransactionLabels::toJson(accounts)) == accounts,
                  "the file form round-trips");
    } catch (const FormatError &) {
    }
    return 0;
}

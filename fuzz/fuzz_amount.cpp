// The send form's amount field.
#include "FuzzSupport.h"

#include "platform/Numbers.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(fuzzBytes(data, size));
    const std::optional<double> amount = parseAmount(text);
    if (!amount || std::isnan(*amount))
        return 0;
    // A decimal reads as the C library reads it: the nearest double, infinity when too large,
    // zero only when too small for any double (strtod never sees a comma here: the fuzzer runs in
    // the C locale).
    const QString trimmed = text.trimmed();
    if (!trimmed.contains(u'I')) {
        const QByteArray ascii = trimmed.toLatin1();
        fuzzCheck(*amount == std::strtod(ascii.constData(), nullptr), "a decimal reads as strtod reads it");
    }
    // The shortest form the application writes reads back as the same value.
    const std::optional<double> again = parseAmount(formatDouble(*amount));
    fuzzCheck(again && *again == *amount && std::signbit(*again) == std::signbit(*amount),
              "formatDouble reads back through parseAmount");
    return 0;
}

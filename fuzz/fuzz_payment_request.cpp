// Payment links as they come from the clipboard, a QR code or the desktop.
#include "FuzzSupport.h"

#include "services/Address.h"
#include "services/PaymentRequest.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString link = QString::fromUtf8(fuzzBytes(data, size));
    const auto parsed = PaymentRequest::parse(link);
    if (const auto *refusal = std::get_if<PaymentRefusal>(&parsed)) {
        fuzzCheck(refusal->text().startsWith(QLatin1String("This payment link ")), "a refusal says what is wrong");
        return 0;
    }
    const PaymentRequest &request = std::get<PaymentRequest>(parsed);
    fuzzCheck(isAddress(request.address), "the address has the one form");
    fuzzCheck(PaymentRequest::cleanText(request.label) == request.label &&
                  PaymentRequest::cleanText(request.message) == request.message,
              "texts reach the screen cleaned");
    if (request.amount)
        fuzzCheck(std::isfinite(request.amount->value) && request.amount->value > 0 &&
                      std::holds_alternative<PaymentAmount>(PaymentAmount::read(request.amount->text)),
                  "an amount is a plain decimal above zero");
    // What was read is written and reads as the same request; percent-encoding may lengthen the
    // texts past the limit, which is then the one refusal.
    const QString written = request.toLink();
    const auto again = PaymentRequest::parse(written);
    if (written.size() > PaymentRequest::kMaxLinkLength) {
        const auto *refusal = std::get_if<PaymentRefusal>(&again);
        fuzzCheck(refusal && refusal->kind == PaymentRefusal::Kind::tooLong, "only the length refuses a written link");
        return 0;
    }
    const auto *reread = std::get_if<PaymentRequest>(&again);
    fuzzCheck(reread && *reread == request, "parse, toLink and parse again give the same request");
    fuzzCheck(reread->toLink() == written, "the written link is stable");
    return 0;
}

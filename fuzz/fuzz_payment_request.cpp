// Payment links as they come from the clipboard, a QR code or the desktop.
#include "FuzzSupport.h"

#include "platform/Diag.h"
#include "services/Address.h"
#include "services/PaymentRequest.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString link = QString::fromUtf8(fuzzBytes(data, size));
    const auto parsed = PaymentRequest::parse(link);
    if (const auto *refusal = std::get_if<PaymentRefusal>(&parsed)) {
        // The screen repeats the parameter a refusal names: one of ours, or a "req-" name from
        // outside, escaped and cut short.
        using Kind = PaymentRefusal::Kind;
        const QString &named = refusal->parameter;
        if (refusal->kind == Kind::unknownRequirement)
            // At most 40 characters and an ellipsis.
            fuzzCheck(named.startsWith(QLatin1String("req-"), Qt::CaseInsensitive) && named.size() <= 41 &&
                          escapeControls(named) == named,
                      "an unknown requirement is named safely");
        else if (refusal->kind == Kind::repeated || refusal->kind == Kind::badAmount ||
                 (refusal->kind == Kind::badEncoding && !named.isEmpty()))
            fuzzCheck(named == QLatin1String("amount") || named == QLatin1String("label") || named == QLatin1String("message"),
                      "a refusal names one of the link's parameters");
        else
            fuzzCheck(named.isEmpty(), "a refusal about the whole link names no parameter");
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

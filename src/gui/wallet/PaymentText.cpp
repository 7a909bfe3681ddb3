/*
 * Maps the refusal kinds and amount problems of a payment link to translated sentences. For a bad
 * amount, refusal adds amountProblem's clause after a colon, as in "This payment link has an
 * invalid amount: it has a sign".
 */
#include "gui/wallet/PaymentText.h"

QString PaymentText::amountProblem(AmountProblem problem)
{
    switch (problem) {
    case AmountProblem::empty: return tr("it is empty");
    case AmountProblem::sign: return tr("it has a sign");
    case AmountProblem::exponent: return tr("it has an exponent");
    case AmountProblem::grouping: return tr("it has digit grouping");
    case AmountProblem::decimalComma: return tr("it has a decimal comma");
    case AmountProblem::tooManyDecimals: return tr("it has more than %1 decimals").arg(PaymentRequest::kMaxDecimals);
    case AmountProblem::zero: return tr("it is zero");
    case AmountProblem::tooLarge: return tr("it is too large to be exact");
    // notDecimal, and any value outside the enumerators, gets the generic sentence after the
    // switch.
    case AmountProblem::notDecimal: break;
    }
    return tr("it is not a plain decimal like 12.5");
}

QString PaymentText::refusal(const PaymentRefusal &refusal)
{
    using Kind = PaymentRefusal::Kind;
    switch (refusal.kind) {
    case Kind::tooLong: return tr("This payment link is longer than %1 characters").arg(PaymentRequest::kMaxLinkLength);
    case Kind::notOvn: return tr("This payment link is not an OVN link");
    case Kind::noAddress: return tr("This payment link has no address");
    case Kind::badAddress: return tr("This payment link has an address of the wrong form");
    case Kind::badAmount: return tr("This payment link has an invalid amount: %1").arg(amountProblem(refusal.amount));
    case Kind::badEncoding:
        // An empty parameter gives the sentence about the link's text as a whole; otherwise the
        // named parameter goes into the sentence.
        return refusal.parameter.isEmpty() ? tr("This payment link is not valid text")
                                           : tr("This payment link has a badly encoded %1").arg(refusal.parameter);
    case Kind::repeated: return tr("This payment link names %1 more than once").arg(refusal.parameter);
    // unknownRequirement uses the sentence after the switch, which names the parameter.
    case Kind::unknownRequirement: break;
    }
    return tr("This payment link needs a feature this wallet does not have (%1)").arg(refusal.parameter);
}

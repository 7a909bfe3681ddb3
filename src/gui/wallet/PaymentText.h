#pragma once

#include "services/PaymentRequest.h"

#include <QCoreApplication>
#include <QString>

// What is wrong with a payment link or an amount, in the user's language.
class PaymentText {
    Q_DECLARE_TR_FUNCTIONS(PaymentText)
public:
    // "it has an exponent": the tail of a sentence about the amount.
    static QString amountProblem(AmountProblem problem);
    // "This payment link …".
    static QString refusal(const PaymentRefusal &refusal);
};

#pragma once

#include <QString>

#include <optional>
#include <variant>

// What an amount in a payment link (or the Receive screen's field) can get wrong.
enum class AmountProblem { empty, sign, exponent, grouping, decimalComma, tooManyDecimals, zero, tooLarge, notDecimal };

// An amount as a payment link carries it: a plain decimal above zero with at most 8 decimals
// (one hundred-millionth is the coin's smallest step) that a double holds exactly as written.
struct PaymentAmount {
    QString text; // the shortest plain decimal of `value` ("1.50" reads as "1.5")
    double value = 0;
    bool operator==(const PaymentAmount &) const = default;

    static std::variant<PaymentAmount, AmountProblem> read(const QString &text);
};

// Why a text is not a payment link we can fill a form from.
struct PaymentRefusal {
    enum class Kind { tooLong, notOvn, noAddress, badAddress, badAmount, badEncoding, repeated, unknownRequirement };
    Kind kind;
    // The parameter concerned (badEncoding, repeated, unknownRequirement, escaped and cut short
    // for the last: it comes from outside).
    QString parameter;
    AmountProblem amount = AmountProblem::notDecimal; // badAmount only
    bool operator==(const PaymentRefusal &) const = default;
};

// `ovn:<address>?amount=<decimal>&label=<text>&message=<text>`: who to pay, how much and why.
struct PaymentRequest {
    static constexpr qsizetype kMaxLinkLength = 2048;
    static constexpr int kMaxDecimals = 8;

    QString address;
    std::optional<PaymentAmount> amount;
    QString label;
    QString message;
    bool operator==(const PaymentRequest &) const = default;

    // Reads a link from outside (pasted, scanned, handed over). The texts come back as one line
    // (cleanText).
    static std::variant<PaymentRequest, PaymentRefusal> parse(const QString &link);
    // The link: everything outside the unreserved characters of the texts percent-encoded as
    // UTF-8, empty parts left out, the amount as its plain decimal.
    QString toLink() const;

    // `text` safe to show beside an address: `oneLine` (a run of controls one space, the
    // bidirectional controls gone, the ends trimmed).
    static QString cleanText(const QString &text);
};

/*
 * Builds the exact bytes a transaction is signed over, signs and verifies them, and vets submitted
 * transaction objects. formatReal rearranges the shortest round-trip digits of a double into a
 * fixed text form, and canonicalEncoding places the five signed fields around it in a fixed order.
 * signTransaction and signatureValid both work on those bytes, so they must stay identical on both
 * sides. parseTransaction checks only shape and ranges; signatures and the clock are checked
 * separately by signatureValid and timestampRefusal.
 */
#include "Transaction.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace orvan::devnet {

std::string formatReal(double value)
{
    char buf[64];
    // Scientific notation with no precision gives the shortest digits that read back as the same
    // double, e.g. 12.5 gives "1.25e+01"; the rest of the function only rearranges these digits.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string text(buf, res.ptr);
    if (!std::isfinite(value))
        return text; // callers refuse these before they get here

    std::string sign;
    if (text.front() == '-') {
        sign = "-";
        text.erase(0, 1);
    }
    const auto e = text.find('e');
    // For "1.25e+01" the exponent is 1, and dropping the dot leaves the digits "125".
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string digits = text.substr(0, e);
    if (digits.size() > 1)
        digits.erase(1, 1); // the '.'

    std::string out = sign;
    // Exponents -4 through 15 use plain notation; anything outside uses the exponent form.
    if (exponent >= -4 && exponent < 16) {
        if (exponent >= 0) {
            const std::size_t intLength = static_cast<std::size_t>(exponent) + 1;
            // Integral values are padded with zeros and given ".0": 100 arrives as digits "1" with
            // exponent 2, so intLength is 3 and the result is "100.0".
            if (digits.size() <= intLength) {
                out += digits + std::string(intLength - digits.size(), '0') + ".0";
            } else {
                // The digits are split at the decimal point: "125" with intLength 2 gives "12.5".
                out += digits.substr(0, intLength) + "." + digits.substr(intLength);
            }
        } else {
            // Small values get leading zeros: 0.00125 arrives as "1.25e-03", which gives two zeros
            // and then "0.00125".
            out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        const int magnitude = std::abs(exponent);
        out += exponent < 0 ? "e-" : "e+";
        // The exponent always has at least two digits: 1e-8 becomes "1e-08".
        if (magnitude < 10)
            out += '0';
        out += std::to_string(magnitude);
    }
    return out;
}

std::string canonicalEncoding(const Transaction &tx)
{
    std::string out;
    out.reserve(256);
    // The field order and the lack of escaping are part of the signed bytes; changing either
    // breaks every existing signature.
    out += R"({"sender":")" + tx.sender;
    out += R"(","recipient":")" + tx.recipient;
    out += R"(","amount":)" + formatReal(tx.amount);
    out += R"(,"timestamp":)" + formatReal(tx.timestamp);
    out += R"(,"transaction_id":")" + tx.transactionId + R"("})";
    return out;
}

double nowSeconds()
{
    using namespace std::chrono;
    // Whole microseconds, so timestamps never carry finer precision than that.
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<double>(micros) / 1e6;
}

Transaction signTransaction(const KeyPair &key, const std::string &recipient, double amount)
{
    // The id and timestamp are set before signing because both are part of the signed bytes.
    Transaction tx{key.addressHex(), recipient, amount, nowSeconds(), randomHex(32), {}};
    tx.signature = key.signHex(canonicalEncoding(tx));
    return tx;
}

Transaction coinbaseTransaction(const std::string &recipient, double amount)
{
    // Left unsigned: parseTransaction accepts a coinbase only when its signature is empty.
    return {kCoinbaseSender, recipient, amount, nowSeconds(), randomHex(32), {}};
}

nlohmann::ordered_json toJson(const Transaction &tx)
{
    nlohmann::ordered_json out;
    out["sender"] = tx.sender;
    out["recipient"] = tx.recipient;
    out["amount"] = tx.amount;
    out["timestamp"] = tx.timestamp;
    out["transaction_id"] = tx.transactionId;
    out["signature"] = tx.signature;
    return out;
}

bool isAddress(std::string_view text)
{
    return isHex(text, 64, true);
}

bool isTransactionId(std::string_view text)
{
    if (text.empty() || text.size() > 128)
        return false;
    for (char c : text) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

ParsedTransaction parseTransaction(const nlohmann::json &value, bool allowCoinbase)
{
    if (!value.is_object())
        return {std::nullopt, "the transaction must be a JSON object"};
    auto stringMember = [&](const char *name) -> const std::string * {
        const auto it = value.find(name);
        // Null both when the member is missing and when it is not a string, so one test refuses
        // either case.
        return it != value.end() && it->is_string() ? &it->get_ref<const std::string &>() : nullptr;
    };

    const std::string *sender = stringMember("sender");
    if (!sender || !isAddress(*sender))
        return {std::nullopt, "sender must be 64 lower-case hex characters"};
    const std::string *recipient = stringMember("recipient");
    if (!recipient || !isAddress(*recipient))
        return {std::nullopt, "recipient must be 64 lower-case hex characters"};

    const auto amount = value.find("amount");
    if (amount == value.end() || !amount->is_number())
        return {std::nullopt, "amount must be a number"};
    if (!amount->is_number_float())
        return {std::nullopt, "amount must be written as a real number (e.g. 5.0)"};
    const double amountValue = amount->get<double>();
    if (!std::isfinite(amountValue) || amountValue <= 0)
        return {std::nullopt, "amount must be a finite number greater than zero"};
    // Stored chains may hold older dust; new transfers may not.
    if (!allowCoinbase && amountValue < kMinAmount)
        return {std::nullopt, "amount must be at least 1e-08"};

    const auto timestamp = value.find("timestamp");
    if (timestamp == value.end() || !timestamp->is_number())
        return {std::nullopt, "timestamp must be a number"};
    // A timestamp may be written as an integer or a real; both are read as a double.
    const double timestampValue = timestamp->get<double>();
    if (!std::isfinite(timestampValue) || timestampValue < 0)
        return {std::nullopt, "timestamp must be a finite number of seconds"};

    const std::string *id = stringMember("transaction_id");
    if (!id || !isTransactionId(*id))
        return {std::nullopt, "transaction_id must be 1 to 128 characters of [0-9A-Za-z_-]"};

    const std::string *signature = stringMember("signature");
    const bool coinbase = *sender == kCoinbaseSender;
    if (coinbase && !allowCoinbase)
        return {std::nullopt, "reward transactions cannot be submitted"};
    // A missing signature is refused even for a coinbase; for a coinbase, only an empty string
    // passes.
    if (!signature || (coinbase ? !signature->empty() : !isHex(*signature, 128, false)))
        return {std::nullopt, "signature must be 128 hex characters"};

    Transaction tx{*sender, *recipient, amountValue, timestampValue, *id, *signature};
    // The signature is stored in lower case whatever case it was sent in.
    for (char &c : tx.signature)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return {std::move(tx), {}};
}

std::string timestampRefusal(double timestamp, double now)
{
    // The bound is inclusive: a timestamp exactly kMaxClockSkew seconds away passes, and one a
    // moment further is refused.
    if (std::abs(timestamp - now) <= kMaxClockSkew)
        return {};
    return "timestamp must be within " + std::to_string(static_cast<long long>(kMaxClockSkew))
        + " seconds of the node's clock (now " + formatReal(now) + ")";
}

bool signatureValid(const Transaction &tx)
{
    // The message is rebuilt from the fields, so a change to any of the five signed fields yields
    // different bytes than the ones that were signed.
    return verifySignature(tx.sender, tx.signature, canonicalEncoding(tx));
}

} // namespace orvan::devnet

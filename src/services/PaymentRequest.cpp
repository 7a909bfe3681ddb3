/*
 * Reads and writes "ovn:" payment links. parse checks the link's length, encoding, scheme and
 * address, then walks the query pairs; it percent-decodes each known value and hands the amount to
 * PaymentAmount::read, which sorts a bad amount into one named AmountProblem. toLink goes the
 * other way and percent-encodes the texts as UTF-8. An amount survives the round trip unchanged
 * because read accepts only decimals that exactDecimal writes back the same.
 */
#include "services/PaymentRequest.h"

#include "platform/Diag.h"
#include "platform/Numbers.h"
#include "platform/OneLine.h"
#include "services/Address.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>
#include <utility>

namespace {
// The scheme and the three parameter names match in any case when a link is read; toLink and the
// refusals always write them in this lower case.
const QString kScheme = QStringLiteral("ovn");
const QString kAmount = QStringLiteral("amount");
const QString kLabel = QStringLiteral("label");
const QString kMessage = QStringLiteral("message");
// A parameter name from outside is shown in the refusal; a long one is cut here.
constexpr qsizetype kShownNameLength = 40;

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Percent escapes as UTF-8 bytes, other characters as they stand (people and some generators
// write them unencoded); '+' stays a plus. Empty on a broken escape or invalid UTF-8.
std::optional<QString> percentDecode(QStringView text)
{
    // Bytes between escapes are gathered in runs and decoded once at the end, so the escapes of
    // one multi-byte character join up first: "caf%C3%A9" gives "caf", 0xC3 and 0xA9, which decode
    // to "café", while a lone "%C3" fails the UTF-8 check.
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] != u'%') {
            ++i;
            continue;
        }
        bytes += text.sliced(runStart, i - runStart).toUtf8();
        // A '%' needs two more characters after it: for "%4" at the end, i + 2 equals the size, so
        // the text is refused.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += char(high * 16 + low);
        i += 3;
        runStart = i;
    }
    bytes += text.sliced(runStart).toUtf8();
    // Stateless decoding treats an incomplete sequence at the end as an error instead of holding
    // it back for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

QString percentEncode(const QString &text)
{
    static const char kHex[] = "0123456789ABCDEF";
    QString out;
    const QByteArray bytes = text.toUtf8();
    out.reserve(bytes.size());
    // Each UTF-8 byte outside the unreserved set becomes an upper-case escape: a space gives "%20"
    // and "é" gives "%C3%A9".
    for (const char c : bytes) {
        if (isUnreserved(c)) {
            out += QLatin1Char(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[byte >> 4]);
            out += QLatin1Char(kHex[byte & 15]);
        }
    }
    return out;
}

// "007.50" -> "7.5": the form exactDecimal writes for the same value.
QString normalDecimal(const QString &text)
{
    // Text without a dot yields an empty fraction, and the whole part keeps at least one digit, so
    // "000" becomes "0" and "0.000" also becomes "0".
    QString whole = text.section(u'.', 0, 0), fraction = text.section(u'.', 1);
    while (whole.size() > 1 && whole.front() == u'0')
        whole.remove(0, 1);
    while (!fraction.isEmpty() && fraction.back() == u'0')
        fraction.chop(1);
    return fraction.isEmpty() ? whole : whole + u'.' + fraction;
}

PaymentRefusal refusal(PaymentRefusal::Kind kind, const QString &parameter = {})
{
    return {kind, parameter};
}
} // namespace

std::variant<PaymentAmount, AmountProblem> PaymentAmount::read(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral(R"(^[0-9]+(?:\.([0-9]+))?$)"));
    static const QRegularExpression exponent(QStringLiteral(R"(^[0-9]*\.?[0-9]*[eE][+-]?[0-9]*$)"));
    static const QRegularExpression grouped(
        QStringLiteral("^[0-9]{1,3}(?:([,' _\\x{00A0}\\x{202F}])[0-9]{3})(?:\\1[0-9]{3})*(?:\\.[0-9]+)?$"));
    static const QRegularExpression comma(QStringLiteral(R"(^[0-9]+,[0-9]+$)"));
    // Only text that fails the plain pattern is sorted any further, and the tests below run in a
    // fixed order, so each refusal names exactly one reason.
    if (text.isEmpty())
        return AmountProblem::empty;
    if (text.front() == u'+' || text.front() == u'-')
        return AmountProblem::sign;
    const QRegularExpressionMatch match = plain.match(text);
    if (!match.hasMatch()) {
        // The exponent pattern also matches a bare "e" or ".", so the text must hold a digit
        // before it counts as an exponent; "1e5" and ".5E-3" end up here.
        if (exponent.match(text).hasMatch() && text.contains(QRegularExpression(QStringLiteral("[0-9]"))))
            return AmountProblem::exponent;
        // The backreference makes every group use the same separator: "1,000,000" and "12 345.6"
        // count as grouping, but "1,000 000" does not and falls through to notDecimal.
        if (grouped.match(text).hasMatch())
            return AmountProblem::grouping;
        // Reached only when grouping failed, so "1,5" is a decimal comma, while "1,500" was
        // already taken as grouping.
        if (comma.match(text).hasMatch())
            return AmountProblem::decimalComma;
        return AmountProblem::notDecimal;
    }
    // Capture 1 holds the digits after the dot: "0.123456789" has nine and is refused, while
    // "0.12345678" passes.
    if (match.capturedLength(1) > PaymentRequest::kMaxDecimals)
        return AmountProblem::tooManyDecimals;
    const std::optional<double> value = parseAmount(text);
    // A value that parseAmount cannot produce, or one beyond the range of a double, counts as too
    // large.
    if (!value || !std::isfinite(*value))
        return AmountProblem::tooLarge;
    if (*value == 0)
        return AmountProblem::zero;
    // The payer sends a double: one that does not hold the decimal as written would send another amount.
    const QString exact = exactDecimal(*value);
    // Comparing against normalDecimal lets extra zeros through, so "007.50" and "7.5" agree. A
    // decimal with more significant digits than a double keeps rounds to a different text and is
    // refused as too large.
    if (exact != normalDecimal(text))
        return AmountProblem::tooLarge;
    return PaymentAmount{exact, *value};
}

QString PaymentRequest::cleanText(const QString &text)
{
    return oneLine(text);
}

std::variant<PaymentRequest, PaymentRefusal> PaymentRequest::parse(const QString &link)
{
    using Kind = PaymentRefusal::Kind;
    // The limit applies before trimming, so surrounding whitespace counts toward it.
    if (link.size() > kMaxLinkLength)
        return refusal(Kind::tooLong);
    const QString trimmed = link.trimmed();
    // Lone surrogates are refused as bad encoding before anything else is read.
    if (!QStringView(trimmed).isValidUtf16())
        return refusal(Kind::badEncoding);
    const qsizetype colon = trimmed.indexOf(u':');
    // A link with no ':' or with any other scheme is refused; "OVN:" is accepted.
    if (colon < 0 || trimmed.first(colon).compare(kScheme, Qt::CaseInsensitive) != 0)
        return refusal(Kind::notOvn);
    QStringView rest = QStringView(trimmed).sliced(colon + 1);
    // "ovn://<address>" is how some generators write it; it means the same.
    if (rest.startsWith(u"//"))
        rest = rest.sliced(2);
    const qsizetype question = rest.indexOf(u'?');
    // The address runs up to the first '?', so "ovn:<address>" with no '?' leaves an empty query
    // and no parameters.
    const QStringView address = question < 0 ? rest : rest.first(question);
    if (address.isEmpty())
        return refusal(Kind::noAddress);
    if (!isAddress(address))
        return refusal(Kind::badAddress);

    PaymentRequest request;
    request.address = address.toString();
    bool seenAmount = false, seenLabel = false, seenMessage = false;
    const QStringView query = question < 0 ? QStringView() : rest.sliced(question + 1);
    // Empty pairs, as in "a&&b" or after a trailing '&', are skipped. A pair without '=' has an
    // empty value, which for amount is refused as empty.
    for (const QStringView pair : query.tokenize(u'&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf(u'=');
        const QStringView name = equals < 0 ? pair : pair.first(equals);
        const QStringView value = equals < 0 ? QStringView() : pair.sliced(equals + 1);
        // Names compare as the scheme does, so an upper-cased "AMOUNT" is not silently dropped.
        const std::pair<const QString *, bool *> params[] = {{&kAmount, &seenAmount}, {&kLabel, &seenLabel},
                                                             {&kMessage, &seenMessage}};
        bool *seen = nullptr;
        QString known;
        for (const auto &[candidate, flag] : params)
            if (name.compare(*candidate, Qt::CaseInsensitive) == 0) {
                // `known` takes the lower-case spelling from the list, so a refusal for "Label"
                // names "label".
                known = *candidate;
                seen = flag;
            }
        if (!seen) {
            // An unknown "req-" parameter changes what the payment means; any other may be ignored.
            if (name.startsWith(u"req-", Qt::CaseInsensitive)) {
                // The name is escaped before its length is checked, so the cut counts the escaped
                // form.
                QString shown = escapeControls(name.toString());
                if (shown.size() > kShownNameLength) {
                    // Never between the two halves of a character beyond the first plane.
                    const qsizetype cut = shown.at(kShownNameLength - 1).isHighSurrogate() ? kShownNameLength - 1
                                                                                           : kShownNameLength;
                    // Example: with a high surrogate at index 39 the cut falls at 39, so the whole
                    // pair lies past the cut and 39 units plus '…' are shown.
                    shown = shown.first(cut) + QChar(0x2026);
                }
                return refusal(Kind::unknownRequirement, shown);
            }
            // Any other unknown parameter is passed over with no effect on the request.
            continue;
        }
        // A second use of a name is refused even when its case differs, because every spelling
        // shares one flag.
        if (*seen)
            return refusal(Kind::repeated, known);
        *seen = true;
        const std::optional<QString> decoded = percentDecode(value);
        if (!decoded)
            return refusal(Kind::badEncoding, known);
        // The flag pointer that matched tells which of the three parameters this pair is.
        if (seen == &seenAmount) {
            const auto amount = PaymentAmount::read(*decoded);
            if (const auto *problem = std::get_if<AmountProblem>(&amount))
                return PaymentRefusal{Kind::badAmount, known, *problem};
            request.amount = std::get<PaymentAmount>(amount);
        } else {
            (seen == &seenLabel ? request.label : request.message) = cleanText(*decoded);
        }
    }
    return request;
}

QString PaymentRequest::toLink() const
{
    // The address goes in as parsed, unencoded and without "//"; parse reads both forms back
    // alike.
    QString link = kScheme + u':' + address;
    QChar separator = u'?';
    const auto add = [&](const QString &name, const QString &value) {
        link += separator + name + u'=' + value;
        separator = u'&';
    };
    // Example: amount 1.5 and label "Tea shop" give "ovn:<address>?amount=1.5&label=Tea%20shop".
    // The separator turns to '&' after the first part, and a request holding only an address is
    // just "ovn:<address>".
    if (amount)
        add(kAmount, exactDecimal(amount->value));
    if (!label.isEmpty())
        add(kLabel, percentEncode(label));
    if (!message.isEmpty())
        add(kMessage, percentEncode(message));
    return link;
}

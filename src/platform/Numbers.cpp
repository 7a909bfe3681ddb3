#include "platform/Numbers.h"

#include <algorithm>
#include <charconv>
#include <QRegularExpression>

#include <cmath>
#include <limits>

QString formatDouble(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");

    char buffer[64];
    const double magnitude = std::fabs(value);
    // Plain decimals in the everyday range, exponents for the very large and very small.
    const bool plain = magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e21);
    const auto format = plain ? std::chars_format::fixed : std::chars_format::scientific;
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    if (plain) {
        if (!text.contains(u'.'))
            text += QStringLiteral(".0");
        return text;
    }
    // to_chars writes at least two exponent digits (1e-07); the shortest form has none padded.
    const qsizetype digits = text.indexOf(u'e') + 2;
    while (text.size() - digits > 1 && text[digits] == u'0')
        text.remove(digits, 1);
    return text;
}

QString exactDecimal(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NaN") : value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The longest plain form of a double (the smallest subnormal) has 326 characters.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

QString fourDecimals(double value)
{
    return QString::number(value, 'f', 4);
}

std::optional<double> parseAmount(const QString &text)
{
    static const QRegularExpression grammar(
        QStringLiteral(R"(^([+-]?)(?:((?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)|(Infinity)|(NaN))$)"));
    const QRegularExpressionMatch match = grammar.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const bool negative = match.captured(1) == QLatin1String("-");
    if (!match.captured(3).isEmpty())
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (!match.captured(4).isEmpty())
        return std::numeric_limits<double>::quiet_NaN();
    const QByteArray digits = match.captured(2).toLatin1();
    double value = 0.0;
    // from_chars ignores the C locale, whose decimal point may be a comma.
    const auto result = std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: too large reads as infinity, too small as zero.
        const QString mantissa = match.captured(2).section(QRegularExpression(QStringLiteral("[eE]")), 0, 0);
        const QString exponentText = match.captured(2).section(QRegularExpression(QStringLiteral("[eE]")), 1);
        // Only the exponent's sign and size matter; bounding it keeps the sum below from overflowing
        // and keeps an exponent beyond any integer (1e-99999999999999999999) on its side of zero.
        constexpr qlonglong kFar = qlonglong(1) << 40;
        bool exponentFits = false;
        qlonglong exponent = exponentText.toLongLong(&exponentFits);
        if (!exponentFits)
            exponent = exponentText.startsWith(u'-') ? -kFar : kFar;
        exponent = std::clamp(exponent, -kFar, kFar);
        const QString whole = mantissa.section(u'.', 0, 0);
        qsizetype firstDigit = 0;
        while (firstDigit < whole.size() && whole[firstDigit] == u'0')
            ++firstDigit;
        const bool large = whole.size() - firstDigit + exponent > 0;
        value = large ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

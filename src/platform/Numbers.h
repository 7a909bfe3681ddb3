#pragma once

#include <QString>

#include <optional>

// Shortest text that reads back as the same double, always with a fraction or an exponent
// (5 -> "5.0", 0.1 + 0.2 -> "0.30000000000000004", 1e21 -> "1e+21", 1e-7 -> "1e-7"). Used in JSON
// bodies, logs and on screen.
QString formatDouble(double value);

// Every digit of an amount as a plain decimal, never an exponent: the shortest such text that
// reads back as the same double (12.5 -> "12.5", 12.0 -> "12", 1e-8 -> "0.00000001").
QString exactDecimal(double value);

// Four decimals for amounts on screen ("12.5000").
QString fourDecimals(double value);

// Reads an amount as typed: after white space at both ends, an optional sign and either a
// decimal mantissa with an optional exponent, or the words Infinity or NaN. No grouping,
// no decimal comma, no hexadecimal.
std::optional<double> parseAmount(const QString &text);

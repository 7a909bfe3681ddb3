#pragma once

#include <QString>

// Shortest text that reads back as the same double, always with a fraction or an exponent
// (5 -> "5.0", 0.1 + 0.2 -> "0.30000000000000004", 1e21 -> "1e+21"). Used in JSON bodies and logs.
QString formatDouble(double value);

// Four decimals for amounts on screen ("12.5000").
QString fourDecimals(double value);

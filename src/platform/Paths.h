#pragma once

#include <QString>

// The user's documents directory as the platform reports it, without a trailing separator;
// empty when the platform has none.
QString documentsDirectory();

#pragma once

#include <QByteArray>
#include <QString>

// The user's documents directory as the platform reports it, without a trailing separator;
// empty when the platform has none.
QString documentsDirectory();

// Writes `bytes` as the whole of the file at `path` (its folder made if missing), atomically and
// readable by its owner alone. Empty on success, else why it failed.
QString writeOwnerOnly(const QString &path, const QByteArray &bytes);

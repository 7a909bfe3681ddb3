#pragma once

#include <QByteArray>
#include <QString>

// The user's documents directory as the platform reports it, without a trailing separator;
// empty when the platform has none.
QString documentsDirectory();

// Writes `bytes` as the whole of the file at `path` (its folder made if missing), atomically and
// readable by its owner alone. Empty on success, else why it failed.
QString writeOwnerOnly(const QString &path, const QByteArray &bytes);

// Removes the file at `path`; false when one is there and could not be removed. An empty path
// names no file.
bool removeFile(const QString &path);

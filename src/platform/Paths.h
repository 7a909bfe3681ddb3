#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The user's documents directory as the platform reports it, without a trailing separator;
// empty when the platform has none.
QString documentsDirectory();

// Writes `bytes` as the whole of the file at `path` (its folder made if missing), atomically and
// readable by its owner alone. Empty on success, else why it failed.
QString writeOwnerOnly(const QString &path, const QByteArray &bytes);

// The whole of a file this program keeps (labels, contacts): none for an empty path or a missing
// file; throws FormatError with the system's reason when one is there and cannot be read.
std::optional<QByteArray> readKeptFile(const QString &path);

// Makes the folder at `path` with any missing parents, each one it makes readable by its owner
// alone (0700, whatever the umask), and narrows the folder itself to its owner if it is wider.
// False when it is not there afterwards.
bool makeOwnerOnlyFolder(const QString &path);

// Takes group and other permissions off the file or folder at `path` if it has any; true when
// it is missing or owner-only afterwards.
bool narrowToOwner(const QString &path);

// Removes the file at `path`; false when one is there and could not be removed. An empty path
// names no file.
bool removeFile(const QString &path);

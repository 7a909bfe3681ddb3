#pragma once

#include <QString>

// The local node server's account list, "server/accounts.json": a compact JSON array of
// {"publicKey", "privateKey"} objects. It holds private keys, so it is readable by its owner only.
namespace KeyFile {
// Under the working directory when that holds the node's start script (server/app.py, a run from
// the source tree); else under the user's data folder (an installed run).
QString defaultPath();
// defaultPath(), with its folder made owner-only when it is missing; for the wallet's start.
QString preparedDefaultPath();
// Adds the account, or replaces the entry with the same public key in place. The old content
// must decode completely before the new one replaces it in one atomic write. Throws on failure.
void store(const QString &path, const QString &publicKey, const QString &privateKey);
// Takes out every entry with that public key, the others staying as they were, in the same
// atomic, owner-only write. A missing file, or one without the account, is left alone. Throws
// on failure, with the file unchanged.
void remove(const QString &path, const QString &publicKey);
} // namespace KeyFile

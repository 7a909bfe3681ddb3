#pragma once

#include <QString>

// The local node server's account list, "server/accounts.json" under the working directory:
// a compact JSON array of {"publicKey", "privateKey"} objects. It holds private keys, so it is
// readable by its owner only.
namespace KeyFile {
QString defaultPath();
// Adds the account, or replaces the entry with the same public key in place. The old content
// must decode completely before the new one replaces it in one atomic write. Throws on failure.
void store(const QString &path, const QString &publicKey, const QString &privateKey);
} // namespace KeyFile

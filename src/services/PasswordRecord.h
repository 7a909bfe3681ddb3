#pragma once

#include <QString>

// The stored form of the local unlock password: an Argon2id record (libsodium's
// crypto_pwhash_str) that carries its own fresh random salt and cost settings.
namespace PasswordRecord {
// A new password needs this many UTF-16 code units; nothing else is asked of it.
inline constexpr int kMinimumLength = 6;
// Whether `password` may become the unlock password.
inline bool isAcceptable(const QString &password) { return password.size() >= kMinimumLength; }

// Throws when the system cannot allocate the memory the hash needs.
QString create(const QString &password);
// True when `password`, exactly as typed, matches the record.
bool verify(const QString &record, const QString &password);
} // namespace PasswordRecord

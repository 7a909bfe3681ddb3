#pragma once

#include <QCoroTask>
#include <QStringList>

class CredentialStore;

// The BIP39 English word list, compiled in, and the checks a typed recovery phrase can pass
// before it goes anywhere. Words compare case-insensitively; nothing here keeps or logs them.
namespace RecoveryPhrase {
// The length of a phrase: 256 bits of key and 8 checksum bits in 11-bit words.
inline constexpr int kWords = 24;

// All 2048 words, lower-case, in the list's (alphabetical) order.
const QStringList &wordList();
bool isWord(const QString &word);
// The list words that start with `prefix`, in list order; none for an empty prefix.
QStringList completions(const QString &prefix);
// True for 24 list words whose last 8 bits are the first byte of the SHA-256 of the other 256.
bool isValid(const QStringList &words);

// The account's stored words (the credential store's "passkey"), for every screen that shows or
// checks them; empty when none are stored. Throws when the store cannot be read.
QCoro::Task<QStringList> readStored(CredentialStore &credentials);
} // namespace RecoveryPhrase

/*
 * Checks recovery phrases against a fixed word list. Words are found by binary search in a list
 * built once from kBip39English, and completions come from the same sorted order. isValid rebuilds
 * the 264 bits of a 24-word phrase to test its checksum byte, and readStored loads the saved
 * phrase from the credential store.
 */
#include "services/RecoveryPhrase.h"

#include "platform/CredentialStore.h"
#include "services/RecoveryWordList.h"

#include <sodium.h>

#include <algorithm>
#include <array>

namespace {
// The position of a lower-case word in the list, or -1.
int indexOf(const QString &lowered)
{
    const QStringList &words = RecoveryPhrase::wordList();
    // Binary search works only while the list stays in ascending order; lookups lower-case the
    // word first, so only lower-case list entries can ever match.
    const auto found = std::lower_bound(words.cbegin(), words.cend(), lowered);
    return found != words.cend() && *found == lowered ? int(found - words.cbegin()) : -1;
}
} // namespace

const QStringList &RecoveryPhrase::wordList()
{
    static const QStringList words = [] {
        QStringList list;
        list.reserve(int(orvan::services::kBip39English.size()));
        for (std::string_view word : orvan::services::kBip39English)
            list.append(QString::fromLatin1(word.data(), qsizetype(word.size())));
        return list;
    }();
    return words;
}

bool RecoveryPhrase::isWord(const QString &word)
{
    return indexOf(word.toLower()) >= 0;
}

QStringList RecoveryPhrase::completions(const QString &prefix)
{
    if (prefix.isEmpty())
        return {};
    const QString lowered = prefix.toLower();
    const QStringList &words = wordList();
    QStringList found;
    // Words sharing a prefix sit side by side in the sorted list, so the scan starts at the first
    // word not below the prefix and stops at the first word that does not begin with it.
    for (auto it = std::lower_bound(words.cbegin(), words.cend(), lowered); it != words.cend() && it->startsWith(lowered); ++it)
        found.append(*it);
    return found;
}

bool RecoveryPhrase::isValid(const QStringList &words)
{
    if (words.size() != kWords)
        return false;
    // 24 × 11 = 264 bits: the key's 32 bytes, then the checksum byte. Both are wiped after use,
    // since the key bytes are the account's private key.
    std::array<unsigned char, 33> bits{};
    std::array<unsigned char, crypto_hash_sha256_BYTES> hash{};
    bool listWords = true;
    for (int i = 0; i < kWords && listWords; ++i) {
        const int value = indexOf(words[i].toLower());
        listWords = value >= 0;
        for (int b = 0; listWords && b < 11; ++b) {
            const int bit = i * 11 + b;
            // Each index fills 11 bits, highest bit first, starting at bit i × 11: the third word
            // (i = 2) fills bits 22 to 32, which span bytes 2 to 4.
            if (value >> (10 - b) & 1)
                bits[size_t(bit / 8)] |= static_cast<unsigned char>(0x80 >> bit % 8);
        }
    }
    bool valid = false;
    if (listWords && sodium_init() >= 0) {
        crypto_hash_sha256(hash.data(), bits.data(), 32);
        // Only the first byte of the digest is compared, matching the eight checksum bits held in
        // byte 32. A word outside the list, or a failed libsodium start, leaves the phrase
        // invalid.
        valid = hash[0] == bits[32];
    }
    sodium_memzero(bits.data(), bits.size());
    sodium_memzero(hash.data(), hash.size());
    return valid;
}

QCoro::Task<QStringList> RecoveryPhrase::readStored(CredentialStore &credentials)
{
    const std::optional<QStringList> words = co_await credentials.readList(PrefKey::passkey);
    // When nothing is stored, the result is an empty list.
    co_return words.value_or(QStringList{});
}

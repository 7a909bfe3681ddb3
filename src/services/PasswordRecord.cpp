/*
 * Turns an unlock password into a libsodium Argon2id record, and checks a typed password against
 * one. Both paths start libsodium first and hash only a UTF-8 copy of the password, which is wiped
 * when it leaves scope.
 */
#include "services/PasswordRecord.h"

#include <sodium.h>

#include <stdexcept>

namespace {
void ensureSodium()
{
    // sodium_init returns 1 when libsodium is already started, so only a negative result is a
    // failure and calling it again costs nothing.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

// A UTF-8 copy of the password that is wiped when it goes out of scope.
struct SecretBytes {
    explicit SecretBytes(const QString &text) : bytes(text.toUtf8()) {}
    ~SecretBytes() { sodium_memzero(bytes.data(), size_t(bytes.size())); }
    QByteArray bytes;
};
} // namespace

QString PasswordRecord::create(const QString &password)
{
    ensureSodium();
    const SecretBytes secret(password);
    char record[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(record, secret.bytes.constData(), size_t(secret.bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("Not enough memory to protect the password");
    return QString::fromLatin1(record);
}

bool PasswordRecord::verify(const QString &record, const QString &password)
{
    ensureSodium();
    const QByteArray stored = record.toLatin1();
    // The verifier reads a NUL-terminated string that must fit in crypto_pwhash_STRBYTES, so an
    // empty or overlong record is refused here and can match no password.
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    const SecretBytes secret(password);
    return crypto_pwhash_str_verify(stored.constData(), secret.bytes.constData(),
                                    size_t(secret.bytes.size())) == 0;
}

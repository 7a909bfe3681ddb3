#pragma once

#include "platform/PreferenceStore.h"

#include <QCoroTask>
#include <QMap>

#include <optional>

// The protected store for the secrets: "privateKey" (a text) and "passkey" (a list of words,
// kept as JSON text). Failures other than a missing entry are raised.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(PrefKey key) = 0;
    virtual QCoro::Task<void> write(PrefKey key, QString value) = 0;
    // Removing an entry that does not exist is not a failure.
    virtual QCoro::Task<void> remove(PrefKey key) = 0;

    QCoro::Task<std::optional<QStringList>> readList(PrefKey key);
    QCoro::Task<void> writeList(PrefKey key, QStringList value);
};

// The platform's store: Secret Service, Credential Manager or Keychain, through QtKeychain.
class KeychainCredentialStore final : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("OrvanWallet"));

    QCoro::Task<std::optional<QString>> read(PrefKey key) override;
    QCoro::Task<void> write(PrefKey key, QString value) override;
    QCoro::Task<void> remove(PrefKey key) override;

private:
    QString m_service;
};

// For unit tests that are about something else.
class MemoryCredentialStore final : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(PrefKey key) override;
    QCoro::Task<void> write(PrefKey key, QString value) override;
    QCoro::Task<void> remove(PrefKey key) override;

private:
    QMap<PrefKey, QString> m_values;
};

#pragma once

#include "accounts/CreateWalletState.h"
#include "services/LocalPassword.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

class CredentialStore;
class HttpClient;
class PreferenceStore;
class WalletClient;
struct Settings;

// Creates, restores and confirms the local account. Every operation publishes loading, then
// its outcome; none fails towards its caller.
class CreateWalletCubit : public Cubit<CreateWalletState> {
    Q_OBJECT
public:
    // The length of the phrase of a new account.
    static constexpr int kPhraseWords = 24;

    CreateWalletCubit(PreferenceStore &preferences, CredentialStore &credentials, HttpClient &http,
                      const Settings &settings, QString keyFilePath, QObject *parent = nullptr);

    // A new account and its recovery phrase: both stored, and the key file updated. When the
    // keyring holds another account's key, nothing is stored and the state is keyHeld.
    QCoro::Task<void> generateAndStorePasskey();
    // Whether the typed words are exactly the stored phrase.
    QCoro::Task<void> verifyRecoveryPhrase(QStringList words);
    // Restores the account of a phrase the user typed; asks first as generateAndStorePasskey does.
    QCoro::Task<void> validatedPasskey(QStringList words);
    // The answer to keyHeld: store the waiting account over the held key, or drop it and leave
    // the keyring as it is (back to initial).
    QCoro::Task<void> replaceHeldKey();
    void keepHeldKey();
    // The address of the key the keyring holds, while keyHeld; empty when it could not be told.
    const QString &heldAddress() const { return m_heldAddress; }
    // Stores the password record of an already checked password (hashed once, off this thread).
    QCoro::Task<void> createWallet(QString password);
    // Marks the account as set up on this computer: a preference written at once, nothing to
    // wait for.
    void createAccount();

    // The local node's key file, written at once (a small file).
    void _storeKeysLocally(const QString &publicKey, const QString &privateKey);

private:
    // An account about to be stored: from the key service (create) or the phrase (restore).
    struct NewAccount {
        QString privateKey;
        QString publicKey;
        QStringList words;
        bool restored = false;
    };

    WalletClient newClient() const;
    // Stores the account unless the keyring holds another account's key; then it waits.
    QCoro::Task<void> storeUnlessHeld(NewAccount account);
    QCoro::Task<void> store(NewAccount account);
    // The address of the held key: std::nullopt when none is held, empty when it cannot be told.
    QCoro::Task<std::optional<QString>> heldKeyAddress(QString newPrivateKey, QString newPublicKey);

    PreferenceStore &m_preferences;
    LocalPassword m_password;
    CredentialStore &m_credentials;
    HttpClient &m_http;
    QString m_keyServiceUrl;
    QString m_phraseServiceUrl;
    QString m_keyFilePath;
    std::optional<NewAccount> m_waiting;
    QString m_heldAddress;
};

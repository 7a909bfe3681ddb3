#pragma once

#include "accounts/CreateWalletState.h"

#include <QCoroTask>
#include <QStringList>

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

    // A new account and its recovery phrase: both stored, and the key file updated.
    QCoro::Task<void> generateAndStorePasskey();
    // Whether the typed words are exactly the stored phrase.
    QCoro::Task<void> verifyRecoveryPhrase(QStringList words);
    // Restores the account of a phrase the user typed.
    QCoro::Task<void> validatedPasskey(QStringList words);
    // Stores the password record of an already checked password.
    QCoro::Task<void> createWallet(QString password);
    // Marks the account as set up on this computer.
    QCoro::Task<void> createAccount();

    QCoro::Task<void> _storeKeysLocally(QString publicKey, QString privateKey);

private:
    WalletClient newClient() const;

    PreferenceStore &m_preferences;
    CredentialStore &m_credentials;
    HttpClient &m_http;
    QString m_keyServiceUrl;
    QString m_phraseServiceUrl;
    QString m_keyFilePath;
};

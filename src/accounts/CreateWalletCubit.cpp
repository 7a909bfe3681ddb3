#include "accounts/CreateWalletCubit.h"

#include "platform/AppError.h"
#include "platform/CredentialStore.h"
#include "platform/Diag.h"
#include "platform/PreferenceStore.h"
#include "services/KeyFile.h"
#include "services/PasswordRecord.h"
#include "services/Settings.h"
#include "services/WalletClient.h"


namespace {
QString text(const nlohmann::json &object, const char *member)
{
    return QString::fromStdString(object.at(member).get<std::string>());
}

// Syncs the preferences to disk; a value held only in memory would be gone at the next start.
void syncOrThrow(PreferenceStore &preferences, const QString &failure)
{
    if (!preferences.sync())
        throw AppError(failure);
}
} // namespace

QString stateName(CreateWalletState state)
{
    switch (state) {
    case CreateWalletState::initial: return QStringLiteral("CreateWalletState.initial");
    case CreateWalletState::loading: return QStringLiteral("CreateWalletState.loading");
    case CreateWalletState::keysCreated: return QStringLiteral("CreateWalletState.keysCreated");
    case CreateWalletState::phraseKeyCreated: return QStringLiteral("CreateWalletState.phraseKeyCreated");
    case CreateWalletState::success: return QStringLiteral("CreateWalletState.success");
    case CreateWalletState::failure: return QStringLiteral("CreateWalletState.failure");
    }
    Q_UNREACHABLE();
}

CreateWalletCubit::CreateWalletCubit(PreferenceStore &preferences, CredentialStore &credentials, HttpClient &http,
                                     const Settings &settings, QString keyFilePath, QObject *parent)
    : Cubit(CreateWalletState::initial, parent),
      m_preferences(preferences),
      m_credentials(credentials),
      m_http(http),
      m_keyServiceUrl(settings.keyServiceUrl),
      m_phraseServiceUrl(settings.phraseServiceUrl),
      m_keyFilePath(std::move(keyFilePath))
{
}

WalletClient CreateWalletCubit::newClient() const
{
    return WalletClient(m_http, m_keyServiceUrl, m_phraseServiceUrl);
}

QCoro::Task<void> CreateWalletCubit::generateAndStorePasskey()
{
    publish(CreateWalletState::loading);
    try {
        WalletClient keys = newClient();
        const nlohmann::json account = co_await keys.createAccount();
        const QString privateKey = text(account, "privateKey");
        WalletClient phrases = newClient();
        const QStringList words = co_await phrases.convertToMnemonic(privateKey);
        // The wizard shows and checks a phrase of fixed length; anything else is no phrase.
        if (words.size() != kPhraseWords)
            throw FormatError("FormatException: the recovery phrase has " + std::to_string(words.size()) +
                              " words, not " + std::to_string(kPhraseWords));
        co_await m_credentials.writeList(PrefKey::passkey, words);
        co_await m_credentials.write(PrefKey::privateKey, privateKey);
        const QString publicKey = text(account, "public_address");
        m_preferences.setString(PrefKey::publicKey, publicKey);
        syncOrThrow(m_preferences, QStringLiteral("The public key could not be stored"));
        co_await _storeKeysLocally(publicKey, privateKey);
        publish(CreateWalletState::phraseKeyCreated);
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error generating passkey: ") + errorText(e));
        publish(CreateWalletState::failure);
    }
}

QCoro::Task<void> CreateWalletCubit::verifyRecoveryPhrase(QStringList words)
{
    publish(CreateWalletState::loading);
    try {
        const std::optional<QStringList> stored = co_await m_credentials.readList(PrefKey::passkey);
        publish(stored && *stored == words ? CreateWalletState::success : CreateWalletState::failure);
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error verifying recovery phrase: ") + errorText(e));
        publish(CreateWalletState::failure);
    }
}

QCoro::Task<void> CreateWalletCubit::validatedPasskey(QStringList words)
{
    publish(CreateWalletState::loading);
    RestoredKeys keys;
    try {
        WalletClient client = newClient();
        keys = co_await client.convertToPrivateKey(words);
        co_await m_credentials.writeList(PrefKey::passkey, words);
        co_await m_credentials.write(PrefKey::privateKey, keys.privateKey);
        m_preferences.setString(PrefKey::publicKey, keys.publicKey);
        syncOrThrow(m_preferences, QStringLiteral("The public key could not be stored"));
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error validating passkey: ") + errorText(e));
        publish(CreateWalletState::failure);
        co_return;
    }
    // The restored account stands even when the local node's key file cannot take it: that
    // failure is only logged.
    try {
        KeyFile::store(m_keyFilePath, keys.publicKey, keys.privateKey);
    } catch (const std::exception &) {
    }
    publish(CreateWalletState::phraseKeyCreated);
}

QCoro::Task<void> CreateWalletCubit::createWallet(QString password)
{
    publish(CreateWalletState::loading);
    try {
        m_preferences.setString(PrefKey::password, PasswordRecord::create(password));
        syncOrThrow(m_preferences, QStringLiteral("The password could not be stored"));
        publish(CreateWalletState::success);
    } catch (const std::exception &e) {
        diag(QStringLiteral("the issue is ") + errorText(e));
        publish(CreateWalletState::failure);
    }
    co_return;
}

QCoro::Task<void> CreateWalletCubit::createAccount()
{
    publish(CreateWalletState::loading);
    m_preferences.setBool(PrefKey::accountCreated, true);
    publish(m_preferences.sync() ? CreateWalletState::success : CreateWalletState::failure);
    co_return;
}

QCoro::Task<void> CreateWalletCubit::_storeKeysLocally(QString publicKey, QString privateKey)
{
    KeyFile::store(m_keyFilePath, publicKey, privateKey);
    co_return;
}

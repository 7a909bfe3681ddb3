/*
 * Drives the account wizard: a new account from the key service, a restore from typed words
 * through the phrase service, the phrase check, the password record and the set-up flag. Create
 * and restore both reach storeUnlessHeld, which asks heldKeyAddress what the keyring already
 * holds; another account's key parks the new one in m_waiting and publishes keyHeld until
 * replaceHeldKey or keepHeldKey answers. store writes the phrase, the private key and the
 * public-key preference, in that order, then publishes phraseKeyCreated. Failures are logged with
 * diag and published as failure rather than thrown to the caller.
 */
#include "accounts/CreateWalletCubit.h"

#include "platform/AppError.h"
#include "platform/CredentialStore.h"
#include "platform/Diag.h"
#include "platform/PreferenceStore.h"
#include "services/KeyFile.h"
#include "services/RecoveryPhrase.h"
#include "services/Settings.h"
#include "services/WalletClient.h"


namespace {
// at() throws on a missing member and get<std::string> on a non-string one; both are
// std::exception, so a malformed answer ends in the caller's catch.
QString text(const nlohmann::json &object, const char *member)
{
    return QString::fromStdString(object.at(member).get<std::string>());
}

// Syncs the preferences to disk; a value held only in memory would be gone at the next start.
void syncOrThrow(PreferenceStore &preferences, const QString &failure)
{
    // Turning a failed sync into an exception lets store's single catch publish failure.
    if (!preferences.sync())
        throw AppError(failure);
}
} // namespace

// Every enumerator returns inside the switch, so control never reaches Q_UNREACHABLE.
QString stateName(CreateWalletState state)
{
    switch (state) {
    case CreateWalletState::initial: return QStringLiteral("CreateWalletState.initial");
    case CreateWalletState::loading: return QStringLiteral("CreateWalletState.loading");
    case CreateWalletState::keysCreated: return QStringLiteral("CreateWalletState.keysCreated");
    case CreateWalletState::phraseKeyCreated: return QStringLiteral("CreateWalletState.phraseKeyCreated");
    case CreateWalletState::keyHeld: return QStringLiteral("CreateWalletState.keyHeld");
    case CreateWalletState::success: return QStringLiteral("CreateWalletState.success");
    case CreateWalletState::failure: return QStringLiteral("CreateWalletState.failure");
    }
    Q_UNREACHABLE();
}

// The service URLs are copied here, so each client built later uses the values the settings held
// at construction.
CreateWalletCubit::CreateWalletCubit(PreferenceStore &preferences, CredentialStore &credentials, HttpClient &http,
                                     const Settings &settings, QString keyFilePath, QObject *parent)
    : Cubit(CreateWalletState::initial, parent),
      m_preferences(preferences),
      m_password(preferences),
      m_credentials(credentials),
      m_http(http),
      m_keyServiceUrl(settings.keyServiceUrl),
      m_phraseServiceUrl(settings.phraseServiceUrl),
      m_keyFilePath(std::move(keyFilePath))
{
}

// Each request gets a client of its own, built from the same HttpClient and URLs.
WalletClient CreateWalletCubit::newClient() const
{
    return WalletClient(m_http, m_keyServiceUrl, m_phraseServiceUrl);
}

// Resetting the waiting account first keeps a later replaceHeldKey from storing an account the
// user has moved on from.
QCoro::Task<void> CreateWalletCubit::generateAndStorePasskey()
{
    m_waiting.reset(); // a new account leaves any waiting one behind
    m_heldAddress.clear();
    publish(CreateWalletState::loading);
    NewAccount created;
    try {
        WalletClient keys = newClient();
        // The private key is read straight away because the phrase service needs it; the public
        // address is read only after the phrase has been checked.
        const nlohmann::json account = co_await keys.createAccount();
        created.privateKey = text(account, "privateKey");
        WalletClient phrases = newClient();
        created.words = co_await phrases.convertToMnemonic(created.privateKey);
        // The wizard shows and checks a phrase of fixed length; anything else is no phrase.
        if (created.words.size() != kPhraseWords)
            throw FormatError("FormatException: the recovery phrase has " + std::to_string(created.words.size()) +
                              " words, not " + std::to_string(kPhraseWords));
        created.publicKey = text(account, "public_address");
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error generating passkey: ") + errorText(e));
        publish(CreateWalletState::failure);
        co_return;
    }
    // Outside the try because storeUnlessHeld publishes its own outcome.
    co_await storeUnlessHeld(std::move(created));
}

// An empty stored phrase never matches, so typing no words when nothing is stored gives failure,
// not success.
QCoro::Task<void> CreateWalletCubit::verifyRecoveryPhrase(QStringList words)
{
    publish(CreateWalletState::loading);
    try {
        const QStringList stored = co_await RecoveryPhrase::readStored(m_credentials);
        publish(!stored.isEmpty() && stored == words ? CreateWalletState::success : CreateWalletState::failure);
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error verifying recovery phrase: ") + errorText(e));
        publish(CreateWalletState::failure);
    }
}

QCoro::Task<void> CreateWalletCubit::validatedPasskey(QStringList words)
{
    m_waiting.reset(); // a new account leaves any waiting one behind
    m_heldAddress.clear();
    publish(CreateWalletState::loading);
    // restored selects the log wording and makes the key-file write below non-fatal.
    NewAccount restored{.words = words, .restored = true};
    try {
        WalletClient client = newClient();
        const RestoredKeys keys = co_await client.convertToPrivateKey(words);
        restored.privateKey = keys.privateKey;
        restored.publicKey = keys.publicKey;
    } catch (const std::exception &e) {
        diag(QStringLiteral("Error validating passkey: ") + errorText(e));
        publish(CreateWalletState::failure);
        co_return;
    }
    co_await storeUnlessHeld(std::move(restored));
}

// Three cases: nothing held (nullopt) stores at once; a held key whose address equals the new one
// stores over it; anything else, including an empty address that could not be told, waits as
// keyHeld.
QCoro::Task<void> CreateWalletCubit::storeUnlessHeld(NewAccount account)
{
    std::optional<QString> held;
    try {
        held = co_await heldKeyAddress(account.privateKey, account.publicKey);
    } catch (const std::exception &e) {
        // Not knowing what the keyring holds is no reason to write over it.
        diag((account.restored ? QStringLiteral("Error validating passkey: ") : QStringLiteral("Error generating passkey: ")) +
             errorText(e));
        publish(CreateWalletState::failure);
        co_return;
    }
    if (held && *held != account.publicKey) {
        m_heldAddress = *held;
        m_waiting = std::move(account);
        publish(CreateWalletState::keyHeld);
        co_return;
    }
    co_await store(std::move(account));
}

// A failure to read the keyring propagates to storeUnlessHeld, while a failure to derive the
// address gives an empty string.
QCoro::Task<std::optional<QString>> CreateWalletCubit::heldKeyAddress(QString newPrivateKey, QString newPublicKey)
{
    const std::optional<QString> held = co_await m_credentials.read(PrefKey::privateKey);
    if (!held || held->isEmpty())
        co_return std::nullopt;
    // The same private key needs no service round trip: it is the same account.
    if (*held == newPrivateKey)
        co_return newPublicKey;
    // Only the preferences named the key's address, and they may be what was lost: the phrase
    // service tells it, through the words, as a restore would.
    try {
        WalletClient phrases = newClient();
        const QStringList words = co_await phrases.convertToMnemonic(*held);
        WalletClient keys = newClient();
        const RestoredKeys restored = co_await keys.convertToPrivateKey(words);
        co_return restored.publicKey;
    } catch (const std::exception &e) {
        diag(QStringLiteral("The address of the key held on this computer is unknown: ") + errorText(e));
        co_return QString();
    }
}

// Without a waiting account nothing is published; the account is moved out and the slot cleared
// before the await, so a second call during the store does nothing.
QCoro::Task<void> CreateWalletCubit::replaceHeldKey()
{
    if (!m_waiting)
        co_return;
    NewAccount account = std::move(*m_waiting);
    m_waiting.reset();
    m_heldAddress.clear();
    publish(CreateWalletState::loading);
    co_await store(std::move(account));
}

// The address is cleared even when nothing waits; initial is published only when an account was
// dropped.
void CreateWalletCubit::keepHeldKey()
{
    m_heldAddress.clear();
    if (!m_waiting)
        return;
    m_waiting.reset();
    publish(CreateWalletState::initial);
}

QCoro::Task<void> CreateWalletCubit::store(NewAccount account)
{
    try {
        // A failure partway leaves the earlier writes in place; only the state reports it.
        co_await m_credentials.writeList(PrefKey::passkey, account.words);
        co_await m_credentials.write(PrefKey::privateKey, account.privateKey);
        m_preferences.setString(PrefKey::publicKey, account.publicKey);
        syncOrThrow(m_preferences, QStringLiteral("The public key could not be stored"));
        // For a created account a key-file failure counts as failure, unlike the restore below.
        if (!account.restored)
            _storeKeysLocally(account.publicKey, account.privateKey);
    } catch (const std::exception &e) {
        diag((account.restored ? QStringLiteral("Error validating passkey: ") : QStringLiteral("Error generating passkey: ")) +
             errorText(e));
        publish(CreateWalletState::failure);
        co_return;
    }
    if (account.restored) {
        // The restored account stands even when the local node's key file cannot take it: that
        // failure is only logged.
        try {
            KeyFile::store(m_keyFilePath, account.publicKey, account.privateKey);
        } catch (const std::exception &) {
        }
    }
    publish(CreateWalletState::phraseKeyCreated);
}

QCoro::Task<void> CreateWalletCubit::createWallet(QString password)
{
    publish(CreateWalletState::loading);
    try {
        co_await m_password.set(password);
    } catch (const std::exception &e) {
        diag(QStringLiteral("the issue is ") + errorText(e));
        publish(CreateWalletState::failure);
        co_return;
    }
    publish(CreateWalletState::success);
}

// Synchronous: loading and the outcome are published in the same call.
void CreateWalletCubit::createAccount()
{
    publish(CreateWalletState::loading);
    m_preferences.setBool(PrefKey::accountCreated, true);
    publish(m_preferences.sync() ? CreateWalletState::success : CreateWalletState::failure);
}

// KeyFile::store may throw; callers catch it.
void CreateWalletCubit::_storeKeysLocally(const QString &publicKey, const QString &privateKey)
{
    KeyFile::store(m_keyFilePath, publicKey, privateKey);
}

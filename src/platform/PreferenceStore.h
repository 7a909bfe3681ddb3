#pragma once

#include <QSettings>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

// Every stored item of the application; no other key exists anywhere.
// privateKey and passkey live in the CredentialStore, the others in the PreferenceStore.
// chosenNodes: the node list as the user last edited it (absent: the defaults), which every start
// goes back to. language: the interface's language code, "" (or absent) follows the system.
// theme: "dark" (or absent), "light" or "system" (the desktop's colour scheme).
// proxy*: the proxy choice (ProxyChoice); its password, proxyPassword, is a secret and lives in
// the CredentialStore.
enum class PrefKey { nodes, accountCreated, password, privateKey, publicKey, passkey, chosenNodes, autoLockMinutes,
                     language, proxyKind, proxyHost, proxyPort, proxyUser, proxyPassword, theme };

inline constexpr std::array kAllPrefKeys{PrefKey::nodes,      PrefKey::accountCreated,
                                         PrefKey::password,   PrefKey::privateKey,
                                         PrefKey::publicKey,  PrefKey::passkey,
                                         PrefKey::chosenNodes, PrefKey::autoLockMinutes,
                                         PrefKey::language,    PrefKey::proxyKind,
                                         PrefKey::proxyHost,   PrefKey::proxyPort,
                                         PrefKey::proxyUser,   PrefKey::proxyPassword,
                                         PrefKey::theme};

// Choices of the person at this computer rather than of the account: a logout keeps them.
inline constexpr bool isComputerChoice(PrefKey key)
{
    return key == PrefKey::language || key == PrefKey::theme || key == PrefKey::proxyKind || key == PrefKey::proxyHost ||
           key == PrefKey::proxyPort || key == PrefKey::proxyUser || key == PrefKey::proxyPassword;
}

QString prefKeyName(PrefKey key);

// The plain preference store (texts, lists of texts, booleans) over QSettings. Values are held
// in memory at once; QSettings writes them to disk in the background. The file is readable by
// its owner alone (0600) from its first write on, and the user's config folder is 0700.
class PreferenceStore {
public:
    // The user's store: organisation "Orvan", application "OrvanWallet".
    PreferenceStore();
    // A store in an INI file of its own (tests, tools).
    explicit PreferenceStore(const QString &iniPath);

    bool contains(PrefKey key) const;
    std::optional<QString> string(PrefKey key) const;
    std::optional<QStringList> stringList(PrefKey key) const;
    std::optional<bool> boolean(PrefKey key) const;

    void setString(PrefKey key, const QString &value);
    void setStringList(PrefKey key, const QStringList &value);
    void setBool(PrefKey key, bool value);
    void remove(PrefKey key);

    // NoError unless the backing file could not be read or written.
    QSettings::Status status() const;
    // Writes the values to disk now; false when that failed. A later call tries again.
    bool sync();

private:
    std::unique_ptr<QSettings> open() const;
    static void keepOwnerOnly(const QString &path);
    void beforeWrite();

    QString m_iniPath; // empty: the user's store
    std::unique_ptr<QSettings> m_settings;
};

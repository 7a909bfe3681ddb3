#include "platform/PreferenceStore.h"

QString prefKeyName(PrefKey key)
{
    switch (key) {
    case PrefKey::nodes: return QStringLiteral("nodes");
    case PrefKey::accountCreated: return QStringLiteral("accountCreated");
    case PrefKey::password: return QStringLiteral("password");
    case PrefKey::privateKey: return QStringLiteral("privateKey");
    case PrefKey::publicKey: return QStringLiteral("publicKey");
    case PrefKey::passkey: return QStringLiteral("passkey");
    }
    Q_UNREACHABLE();
}

PreferenceStore::PreferenceStore()
    : m_settings(std::make_unique<QSettings>(QStringLiteral("Orvan"), QStringLiteral("OrvanWallet")))
{
}

PreferenceStore::PreferenceStore(const QString &iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

bool PreferenceStore::contains(PrefKey key) const
{
    return m_settings->contains(prefKeyName(key));
}

std::optional<QString> PreferenceStore::string(PrefKey key) const
{
    if (!contains(key))
        return std::nullopt;
    return m_settings->value(prefKeyName(key)).toString();
}

std::optional<QStringList> PreferenceStore::stringList(PrefKey key) const
{
    if (!contains(key))
        return std::nullopt;
    // An empty list is stored as an invalid value; it reads back as an empty list.
    return m_settings->value(prefKeyName(key)).toStringList();
}

std::optional<bool> PreferenceStore::boolean(PrefKey key) const
{
    if (!contains(key))
        return std::nullopt;
    return m_settings->value(prefKeyName(key)).toBool();
}

void PreferenceStore::setString(PrefKey key, const QString &value)
{
    m_settings->setValue(prefKeyName(key), value);
}

void PreferenceStore::setStringList(PrefKey key, const QStringList &value)
{
    m_settings->setValue(prefKeyName(key), value);
}

void PreferenceStore::setBool(PrefKey key, bool value)
{
    m_settings->setValue(prefKeyName(key), value);
}

void PreferenceStore::remove(PrefKey key)
{
    m_settings->remove(prefKeyName(key));
}

QSettings::Status PreferenceStore::status() const
{
    return m_settings->status();
}

void PreferenceStore::sync()
{
    m_settings->sync();
}

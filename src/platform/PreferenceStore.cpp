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
    case PrefKey::chosenNodes: return QStringLiteral("chosenNodes");
    case PrefKey::autoLockMinutes: return QStringLiteral("autoLockMinutes");
    case PrefKey::language: return QStringLiteral("language");
    case PrefKey::proxyKind: return QStringLiteral("proxyKind");
    case PrefKey::proxyHost: return QStringLiteral("proxyHost");
    case PrefKey::proxyPort: return QStringLiteral("proxyPort");
    case PrefKey::proxyUser: return QStringLiteral("proxyUser");
    case PrefKey::proxyPassword: return QStringLiteral("proxyPassword");
    }
    Q_UNREACHABLE();
}

PreferenceStore::PreferenceStore() : m_settings(open()) {}

PreferenceStore::PreferenceStore(const QString &iniPath) : m_iniPath(iniPath), m_settings(open()) {}

std::unique_ptr<QSettings> PreferenceStore::open() const
{
    if (m_iniPath.isEmpty())
        return std::make_unique<QSettings>(QStringLiteral("Orvan"), QStringLiteral("OrvanWallet"));
    return std::make_unique<QSettings>(m_iniPath, QSettings::IniFormat);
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

bool PreferenceStore::sync()
{
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return true;
    // QSettings keeps its first error for good: go on with a fresh object that holds the same
    // values, so the next attempt is reported afresh.
    QVariantMap values;
    for (const PrefKey key : kAllPrefKeys)
        if (contains(key))
            values.insert(prefKeyName(key), m_settings->value(prefKeyName(key)));
    m_settings.reset();
    m_settings = open();
    for (const PrefKey key : kAllPrefKeys) {
        const QString name = prefKeyName(key);
        if (values.contains(name))
            m_settings->setValue(name, values.value(name));
        else
            m_settings->remove(name);
    }
    return false;
}

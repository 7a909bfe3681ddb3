#include "platform/PreferenceStore.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    case PrefKey::theme: return QStringLiteral("theme");
    }
    Q_UNREACHABLE();
}

PreferenceStore::PreferenceStore() : m_settings(open()) {}

PreferenceStore::PreferenceStore(const QString &iniPath) : m_iniPath(iniPath), m_settings(open()) {}

std::unique_ptr<QSettings> PreferenceStore::open() const
{
    std::unique_ptr<QSettings> settings =
        m_iniPath.isEmpty() ? std::make_unique<QSettings>(QStringLiteral("Orvan"), QStringLiteral("OrvanWallet"))
                            : std::make_unique<QSettings>(m_iniPath, QSettings::IniFormat);
    const QString folder = QFileInfo(settings->fileName()).absolutePath();
    // The user's config folder is ours alone; a folder given with an explicit file is only made.
    if (m_iniPath.isEmpty() || !QFileInfo(folder).isDir())
        makeOwnerOnlyFolder(folder);
    keepOwnerOnly(settings->fileName());
    return settings;
}

void PreferenceStore::keepOwnerOnly(const QString &path)
{
    // The file holds the password record. QSettings writes through a temporary file that takes
    // the old file's permissions, so a file made 0600 here stays so at every later write.
    if (QFileInfo::exists(path)) {
        narrowToOwner(path);
        return;
    }
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return; // QSettings will fail to write and say so through status()
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void PreferenceStore::beforeWrite()
{
    // Also after something removed the file while we ran.
    if (!QFileInfo::exists(m_settings->fileName()))
        keepOwnerOnly(m_settings->fileName());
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
    beforeWrite();
    m_settings->setValue(prefKeyName(key), value);
}

void PreferenceStore::setStringList(PrefKey key, const QStringList &value)
{
    beforeWrite();
    m_settings->setValue(prefKeyName(key), value);
}

void PreferenceStore::setBool(PrefKey key, bool value)
{
    beforeWrite();
    m_settings->setValue(prefKeyName(key), value);
}

void PreferenceStore::remove(PrefKey key)
{
    beforeWrite();
    m_settings->remove(prefKeyName(key));
}

QSettings::Status PreferenceStore::status() const
{
    return m_settings->status();
}

bool PreferenceStore::sync()
{
    beforeWrite();
    m_settings->sync();
    narrowToOwner(m_settings->fileName());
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

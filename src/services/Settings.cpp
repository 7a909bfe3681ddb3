/*
 * Builds the Settings from compiled defaults overlaid by environment variables, then lets a stored
 * auto-lock preference replace the default. fromEnvironment runs first and records in
 * autoLockFromEnvironment whether the environment set the period, and useStoredAutoLock later
 * reads that flag so an environment value always wins over the stored one.
 */
#include "services/Settings.h"

#include "platform/PreferenceStore.h"

#include <QProcessEnvironment>

#include <algorithm>

namespace {
// Whole or decimal minutes, zero or more; anything else keeps the default.
std::optional<std::chrono::milliseconds> minutes(const QString &text)
{
    // Example: "1.5" parses to 1.5 and gives 90,000 ms; empty or non-numeric text fails here and
    // keeps the default.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Beyond a QTimer's range (about 24 days) the lock could never fire anyway.
    if (!ok || !(value >= 0) || value > 35'000)
        return std::nullopt;
    // The cast truncates any fraction of a millisecond.
    return std::chrono::milliseconds(qint64(value * 60'000));
}
} // namespace

QString Settings::baseUrl(QString url)
{
    url = url.trimmed();
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

Settings Settings::fromEnvironment()
{
    Settings settings;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A blank variable leaves the compiled node list untouched; otherwise it replaces the list,
    // skipping entries that are empty after baseUrl.
    if (const QString nodes = env.value(QStringLiteral("ORVAN_NODE_URLS")); !nodes.trimmed().isEmpty()) {
        settings.defaultNodeUrls.clear();
        for (const QString &url : nodes.split(u',', Qt::SkipEmptyParts))
            if (const QString base = baseUrl(url); !base.isEmpty())
                settings.defaultNodeUrls.append(base);
    }
    if (const QString key = env.value(QStringLiteral("ORVAN_KEY_SERVICE_URL")); !key.trimmed().isEmpty())
        settings.keyServiceUrl = baseUrl(key);
    if (const QString phrase = env.value(QStringLiteral("ORVAN_PHRASE_SERVICE_URL")); !phrase.trimmed().isEmpty())
        settings.phraseServiceUrl = baseUrl(phrase);
    // An unset or invalid value keeps the default and leaves autoLockFromEnvironment false.
    if (const auto lock = minutes(env.value(QStringLiteral("ORVAN_AUTO_LOCK_MINUTES")))) {
        settings.autoLockAfter = *lock;
        settings.autoLockFromEnvironment = true;
    }
    settings.proxyFromEnvironment = env.value(QStringLiteral("ORVAN_PROXY")).trimmed();
    return settings;
}

std::optional<int> Settings::storedAutoLockMinutes(const PreferenceStore &preferences)
{
    bool ok = false;
    // A missing preference reads as empty text, which fails toInt; a number such as 7 that is not
    // a listed choice is rejected too.
    const int stored = preferences.string(PrefKey::autoLockMinutes).value_or(QString()).toInt(&ok);
    if (!ok || std::find(kAutoLockChoices.begin(), kAutoLockChoices.end(), stored) == kAutoLockChoices.end())
        return std::nullopt;
    return stored;
}

void Settings::useStoredAutoLock(const PreferenceStore &preferences)
{
    if (autoLockFromEnvironment)
        return;
    if (const std::optional<int> stored = storedAutoLockMinutes(preferences))
        autoLockAfter = std::chrono::minutes(*stored);
}

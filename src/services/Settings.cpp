#include "services/Settings.h"

#include <QProcessEnvironment>

namespace {
// Base URLs are joined to paths by plain concatenation, so they carry no trailing slash.
QString baseUrl(QString url)
{
    url = url.trimmed();
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}
} // namespace

Settings Settings::fromEnvironment()
{
    Settings settings;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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
    return settings;
}

/*
 * Formats and parses SOCKS5 proxy addresses. address puts brackets around an IPv6 host and curlUrl
 * adds the scheme that resolves names remotely. fromUrl accepts only a bare host and port with
 * optional credentials, and otherwise returns the reason it refused.
 */
#include "platform/Proxy.h"

#include <QUrl>

QString Proxy::address() const
{
    // A host containing a colon is IPv6, so "::1" with port 1080 gives "[::1]:1080".
    const QString shown = host.contains(u':') ? u'[' + host + u']' : host;
    return shown + u':' + QString::number(port);
}

QString Proxy::curlUrl() const
{
    return QStringLiteral("socks5h://") + address();
}

std::variant<Proxy, QString> Proxy::fromUrl(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("not a proxy address (expected socks5h://HOST:PORT)");
    if (scheme != QLatin1String("socks5h") && scheme != QLatin1String("socks5"))
        return QStringLiteral("only SOCKS5 proxies are supported (socks5h://HOST:PORT), not \"%1\"").arg(scheme);
    // QUrl::port() gives -1 when no port is written, so this check rejects a missing port as well
    // as port 0.
    if (url.port() < 1)
        return QStringLiteral("the proxy address names no port (socks5h://HOST:PORT)");
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return QStringLiteral("a proxy address has no path (socks5h://HOST:PORT)");
    if (url.hasQuery() || url.hasFragment())
        return QStringLiteral("a proxy address has no query or fragment (socks5h://HOST:PORT)");
    Proxy proxy;
    proxy.host = url.host();
    proxy.port = url.port();
    proxy.user = url.userName();
    proxy.password = url.password();
    return proxy;
}

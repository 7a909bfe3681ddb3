/*
 * Turns the proxy chosen in the settings, or given through the environment, into the proxy the
 * HTTP client uses. ProxyChoice is stored as text entries and read back leniently. applyStartProxy
 * prefers the environment value. When the stored proxy has a user name, it holds requests and
 * reads the password from the credential store in a detached coroutine before applying it.
 */
#include "platform/ProxySetting.h"

#include "platform/Async.h"
#include "platform/CredentialStore.h"
#include "platform/Diag.h"
#include "platform/HttpClient.h"
#include "platform/PreferenceStore.h"

#include <QPointer>

namespace {
QString kindName(ProxyChoice::Kind kind)
{
    switch (kind) {
    case ProxyChoice::Kind::none: return QStringLiteral("none");
    case ProxyChoice::Kind::socks5: return QStringLiteral("socks5");
    case ProxyChoice::Kind::tor: return QStringLiteral("tor");
    }
    Q_UNREACHABLE();
}

QCoro::Task<void> applyWithPassword(QPointer<HttpClient> http, CredentialStore &credentials, Proxy proxy)
{
    try {
        // A missing password becomes empty, so the proxy is still applied.
        proxy.password = (co_await credentials.read(PrefKey::proxyPassword)).value_or(QString());
    } catch (const std::exception &e) {
        // Without it the proxy refuses the requests: still nothing goes direct.
        diag(QStringLiteral("The proxy password could not be read: %1").arg(QString::fromUtf8(e.what())));
    }
    // The client may have been destroyed, or given another proxy, while the read was pending. Only
    // a client still on the same host and port gets the password.
    if (http && http->proxy().host == proxy.host && http->proxy().port == proxy.port)
        http->setProxy(std::move(proxy));
}
} // namespace

Proxy ProxyChoice::proxy(QString password) const
{
    switch (kind) {
    case Kind::none: return {};
    // Tor always points at this computer, and any port other than 9150 falls back to 9050.
    case Kind::tor: return {QStringLiteral("127.0.0.1"), port == kTorBrowserPort ? kTorBrowserPort : kTorPort, {}, {}};
    // A password without a user name is dropped.
    case Kind::socks5: return {host, port, user, user.isEmpty() ? QString() : std::move(password)};
    }
    Q_UNREACHABLE();
}

ProxyChoice ProxyChoice::stored(const PreferenceStore &preferences)
{
    const QString kind = preferences.string(PrefKey::proxyKind).value_or(QString());
    bool ok = false;
    // Both tor and socks5 use the port, so it is read before the kind. Text that does not parse
    // leaves ok false.
    const int port = preferences.string(PrefKey::proxyPort).value_or(QString()).toInt(&ok);
    ProxyChoice choice;
    if (kind == kindName(Kind::tor)) {
        choice.kind = Kind::tor;
        choice.port = ok && port == kTorBrowserPort ? kTorBrowserPort : kTorPort;
    } else if (kind == kindName(Kind::socks5)) {
        choice.kind = Kind::socks5;
        choice.host = preferences.string(PrefKey::proxyHost).value_or(QString()).trimmed();
        // A port out of range, such as "70000" or "-1", becomes 0.
        choice.port = ok && port > 0 && port < 65536 ? port : 0;
        choice.user = preferences.string(PrefKey::proxyUser).value_or(QString());
        // A proxy chosen but not usable must not turn into going direct: it stays chosen and
        // fails as unreachable.
        if (choice.host.isEmpty())
            choice.host = QStringLiteral("0.0.0.0");
    }
    return choice;
}

void ProxyChoice::store(PreferenceStore &preferences) const
{
    preferences.setString(PrefKey::proxyKind, kindName(kind));
    preferences.setString(PrefKey::proxyHost, kind == Kind::socks5 ? host : QString());
    // Entries that do not apply to the kind are written empty rather than removed, and stored()
    // ignores them for that kind.
    preferences.setString(PrefKey::proxyPort, kind == Kind::none ? QString() : QString::number(port));
    preferences.setString(PrefKey::proxyUser, kind == Kind::socks5 ? user : QString());
}

QString environmentProxyRefusal(const QString &reason)
{
    return QStringLiteral("ORVAN_PROXY cannot be used (%1); nothing is sent").arg(reason);
}

void applyStartProxy(HttpClient &http, const PreferenceStore &preferences, CredentialStore &credentials,
                     const QString &fromEnvironment)
{
    // A value of only spaces counts as unset, so the stored choice is used.
    if (!fromEnvironment.trimmed().isEmpty()) {
        const auto parsed = Proxy::fromUrl(fromEnvironment);
        if (const auto *proxy = std::get_if<Proxy>(&parsed)) {
            http.setProxy(*proxy);
        } else {
            const QString refusal = environmentProxyRefusal(std::get<QString>(parsed));
            diag(refusal);
            // A value that is refused blocks every request rather than falling back to the stored
            // choice or a direct connection.
            http.refuseAll(refusal);
        }
        return;
    }
    const ProxyChoice choice = ProxyChoice::stored(preferences);
    const Proxy proxy = choice.proxy();
    if (proxy.user.isEmpty()) {
        http.setProxy(proxy);
        return;
    }
    // Requests are held on the proxy without its password, and applyWithPassword replaces it once
    // the password has been read.
    http.holdForProxy(proxy);
    startDetached(applyWithPassword(&http, credentials, proxy));
}

#pragma once

#include "platform/Proxy.h"

#include <QCoroTask>

class CredentialStore;
class HttpClient;
class PreferenceStore;

// The proxy as the person chose it in the settings. Tor is a SOCKS5 proxy on this computer:
// the Tor service listens on 9050, the Tor Browser on 9150.
struct ProxyChoice {
    enum class Kind { none, socks5, tor };
    static constexpr int kTorPort = 9050;
    static constexpr int kTorBrowserPort = 9150;

    Kind kind = Kind::none;
    QString host;
    int port = 0;
    QString user; // the password is kept in the CredentialStore (proxyPassword)

    Proxy proxy(QString password = {}) const;

    // The stored choice; missing or damaged entries read as no proxy.
    static ProxyChoice stored(const PreferenceStore &preferences);
    void store(PreferenceStore &preferences) const;

    friend bool operator==(const ProxyChoice &, const ProxyChoice &) = default;
};

// Applies the proxy before the first request: ORVAN_PROXY's value (`fromEnvironment`, when not
// empty) wins over the stored choice. A value that cannot be used makes every request fail
// with the reason rather than go direct. With a stored user name, requests wait for its
// password from the credential store.
void applyStartProxy(HttpClient &http, const PreferenceStore &preferences, CredentialStore &credentials,
                     const QString &fromEnvironment);
// The text a refused ORVAN_PROXY gives every request.
QString environmentProxyRefusal(const QString &reason);

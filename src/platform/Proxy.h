#pragma once

#include <QString>

#include <variant>

// Where every request of the application goes first: nowhere (straight to the server), or a
// SOCKS5 proxy that also resolves the host names, so no name is looked up on this computer.
struct Proxy {
    QString host; // empty: no proxy
    int port = 0;
    QString user;
    QString password;

    bool isSet() const { return !host.isEmpty(); }
    // "host:port", with an IPv6 host in brackets.
    QString address() const;
    // What libcurl takes: "socks5h://host:port".
    QString curlUrl() const;

    // Reads "socks5h://[user[:password]@]host:port"; "socks5://" means the same here, names
    // are never resolved locally. Anything else gives the reason it cannot be used.
    static std::variant<Proxy, QString> fromUrl(const QString &text);

    friend bool operator==(const Proxy &, const Proxy &) = default;
};

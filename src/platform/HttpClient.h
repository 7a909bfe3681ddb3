#pragma once

#include "platform/Proxy.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

struct HttpResponse {
    int status = 0;
    // Always holds HttpClient::kSpareCapacity bytes of capacity past its size, so a JSON parser
    // that reads ahead can parse it in place.
    QByteArray body;
    // The answer's ETag header as sent, empty when there was none.
    QByteArray etag;
};

// The application's one HTTP client, on libcurl. Transfers run on worker threads, so a large or
// slow answer never holds the UI thread. Any status is an answer; every transport failure (no
// connection, a cut or reset transfer, a deadline, a node below the minimum rate, a refused
// address, an oversized body) raises NetworkError.
//
// Every transfer goes through the chosen proxy, loopback ones too, or through none: the
// environment's proxy variables are never used. While a proxy is chosen nothing goes direct;
// a proxy that cannot be reached fails the request with "Proxy not reachable: HOST:PORT".
class HttpClient : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kSpareCapacity = 64;

    struct Options {
        // A transfer that moves fewer than lowSpeedBytes per second for this long is given up;
        // also the longest wait for a connection.
        std::chrono::milliseconds timeout{std::chrono::seconds(30)};
        // No request lasts longer, however it trickles; a streamed body that keeps moving has
        // none: cutting a long read on a slow link would only start it again.
        std::chrono::milliseconds deadline{std::chrono::minutes(2)};
        long lowSpeedBytes = 1024;
        qint64 maxBodyBytes = qint64(1) << 30;
        // Far above any real chain; only a node that never stops sending reaches it.
        qint64 maxStreamBytes = qint64(4) << 30;
    };

    explicit HttpClient(Options options, QObject *parent = nullptr);

    // Whether a request to `url` may go out at all: https, or plain http to this computer only.
    // Anything else is refused before a connection is made.
    static bool allowsUrl(const QString &url);
    // Cuts the transfers still running and waits for their threads.
    ~HttpClient() override;

    // Applies to every transfer that starts from now on, on any thread; no proxy (the default)
    // goes straight to the servers.
    void setProxy(Proxy proxy);
    Proxy proxy() const;
    // Until the next setProxy, transfers wait (each at most its connection timeout, then
    // failing as an unreachable proxy): used while the proxy's password is being read.
    void holdForProxy(Proxy proxy);
    // Every request fails with `reason` and nothing goes out, until the next setProxy: a proxy
    // setting that cannot be used must not mean going direct.
    void refuseAll(QString reason);

    // `ifNoneMatch`, when given, goes out as If-None-Match (an unchanged answer comes back 304).
    // `deadline`, when given and shorter, replaces the client's for this request.
    QCoro::Task<HttpResponse> get(QString url, QByteArray ifNoneMatch = {},
                                  std::chrono::milliseconds deadline = {});
    // Posts `body` with "Content-Type: application/json".
    QCoro::Task<HttpResponse> postJson(QString url, QByteArray body);

    // The same GET on the calling thread, for work that already runs off the UI thread; it is
    // cut short once `cancelled` turns true. Thread-safe; raises NetworkError.
    HttpResponse fetch(const QString &url, const QByteArray &ifNoneMatch = {},
                       const std::atomic<bool> *cancelled = nullptr) const;

    // Where a 200 answer's body goes as it arrives, instead of into the response (whose body
    // then stays empty); answers with other statuses are kept as usual. A streamed body is held
    // nowhere here: it has its own cap (maxStreamBytes) and no overall deadline, only the
    // lowest rate.
    struct BodyStream {
        // Once, before the first byte: the announced length, or -1.
        std::function<void(qint64 contentLength)> onStart;
        std::function<void(const char *data, std::size_t size)> onData;
    };
    HttpResponse fetch(const QString &url, const QByteArray &ifNoneMatch, const std::atomic<bool> *cancelled,
                       const BodyStream &stream) const;

private:
    HttpResponse perform(const QString &url, const QByteArray *jsonBody, const QByteArray &ifNoneMatch,
                         const std::atomic<bool> *cancelled = nullptr, const BodyStream *stream = nullptr,
                         std::chrono::milliseconds deadline = {}) const;
    QCoro::Task<HttpResponse> send(QString url, QByteArray body, bool post, QByteArray ifNoneMatch,
                                   std::chrono::milliseconds deadline = {});

    Proxy currentProxy() const;

    Options m_options;
    std::atomic<bool> m_closing{false};
    mutable std::mutex m_proxyMutex;
    mutable std::condition_variable m_proxyChanged;
    Proxy m_proxy;
    bool m_proxyHeld = false;
    QString m_refusal;
    QThreadPool m_pool;
};

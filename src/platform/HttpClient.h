#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>

#include <chrono>

struct HttpResponse {
    int status = 0;
    // Always holds HttpClient::kSpareCapacity bytes of capacity past its size, so a JSON parser
    // that reads ahead can parse it in place.
    QByteArray body;
};

// The application's one HTTP client. Any status is an answer; only transport failures
// (no connection, time limit, a refused address, an oversized body) raise NetworkError.
class HttpClient : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kSpareCapacity = 64;

    struct Options {
        // Longest time without any transfer before a request is given up.
        std::chrono::milliseconds timeout{std::chrono::seconds(30)};
        qint64 maxBodyBytes = qint64(1) << 30;
    };

    explicit HttpClient(Options options, QObject *parent = nullptr);

    QCoro::Task<HttpResponse> get(QString url);
    // Posts `body` with "Content-Type: application/json".
    QCoro::Task<HttpResponse> postJson(QString url, QByteArray body);

private:
    QCoro::Task<HttpResponse> send(QString url, const QByteArray *body);

    Options m_options;
    QNetworkAccessManager m_manager;
};

#include "platform/HttpClient.h"

#include "platform/AppError.h"

#include <QCoroSignal>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Keys travel in request bodies: plain http is allowed only to this computer.
void checkTransport(const QUrl &url, const QString &text)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return;
    if (scheme == QLatin1String("http") && isLoopbackHost(url.host()))
        return;
    throw NetworkError(("Refused to connect to " + text +
                        ": only https, or http to this computer, is allowed").toStdString());
}

void reserveWithSpare(QByteArray &buffer, qint64 expected)
{
    if (buffer.capacity() < expected + HttpClient::kSpareCapacity)
        buffer.reserve(qsizetype(expected + HttpClient::kSpareCapacity));
}

} // namespace

HttpClient::HttpClient(Options options, QObject *parent)
    : QObject(parent), m_options(options), m_manager(this)
{
    // Redirects are answers like any other status: following one could leave loopback.
    m_manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QCoro::Task<HttpResponse> HttpClient::get(QString url)
{
    co_return co_await send(std::move(url), nullptr);
}

QCoro::Task<HttpResponse> HttpClient::postJson(QString url, QByteArray body)
{
    co_return co_await send(std::move(url), &body);
}

QCoro::Task<HttpResponse> HttpClient::send(QString text, const QByteArray *body)
{
    const QUrl url(text);
    checkTransport(url, text);

    QNetworkRequest request(url);
    request.setTransferTimeout(int(m_options.timeout.count()));
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (body)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        body ? m_manager.post(request, *body) : m_manager.get(request),
        [](QNetworkReply *r) { r->deleteLater(); });

    HttpResponse response;
    bool tooLarge = false;
    const qint64 cap = m_options.maxBodyBytes;
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&] {
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (length > 0 && length <= cap)
            reserveWithSpare(response.body, length);
    });
    QObject::connect(reply.get(), &QIODevice::readyRead, reply.get(), [&] {
        if (tooLarge)
            return;
        if (response.body.size() + reply->bytesAvailable() > cap) {
            tooLarge = true;
            reply->abort();
            return;
        }
        response.body.append(reply->readAll());
    });

    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() && !tooLarge) {
        if (reply->error() == QNetworkReply::OperationCanceledError)
            throw NetworkError(QStringLiteral("No answer from %1 within %2 s")
                                   .arg(text)
                                   .arg(m_options.timeout.count() / 1000.0)
                                   .toStdString());
        throw NetworkError(reply->errorString().toStdString());
    }
    if (tooLarge || response.body.size() + reply->bytesAvailable() > cap)
        throw NetworkError(QStringLiteral("The answer of %1 is larger than %2 bytes")
                               .arg(text)
                               .arg(cap)
                               .toStdString());
    response.body.append(reply->readAll());
    reserveWithSpare(response.body, response.body.size());
    response.status = status.toInt();
    co_return response;
}

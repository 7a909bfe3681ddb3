/*
 * Runs HTTP GETs and JSON POSTs through libcurl, either queued on the client's pool (get, postJson
 * via send, which rethrows a worker's failure text as NetworkError after co_await) or on the
 * caller's thread (fetch). Every path ends in perform, which first takes the proxy from
 * currentProxy; that function shares m_proxy, m_proxyHeld, m_refusal and m_closing with setProxy,
 * holdForProxy, refuseAll and the destructor under m_proxyMutex. perform then sets every option on
 * the thread's reused easy handle and lets onBody, onHeader and onProgress fill or abort one
 * stack-held Transfer. After the transfer, failures are sorted in a fixed order: stream callback
 * error, oversized body, proxy, timeout, any other.
 */
#include "platform/HttpClient.h"

#include "platform/AppError.h"
#include "platform/HugePages.h"

#include <QCoroFuture>
#include <QHostAddress>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

namespace {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void checkTransport(const QString &text)
{
    if (!HttpClient::allowsUrl(text))
        throw NetworkError(("Refused to connect to " + text +
                            ": only https, or http to this computer, is allowed").toStdString());
}

// Grows only when capacity falls short of expected plus kSpareCapacity: expected 1000 with
// capacity 1100 keeps the buffer (1100 >= 1064). Huge-page advice follows only a real reserve, and
// adviseHugePages ignores buffers under 8 MiB.
void reserveWithSpare(QByteArray &buffer, qint64 expected)
{
    if (buffer.capacity() < expected + HttpClient::kSpareCapacity) {
        buffer.reserve(qsizetype(expected + HttpClient::kSpareCapacity));
        adviseHugePages(buffer.constData(), std::size_t(buffer.capacity()));
    }
}

// One easy handle per worker thread: a handle keeps its connections, so a node asked again
// is not dialled again.
struct ThreadHandle {
    CURL *curl = curl_easy_init();
    ~ThreadHandle() { curl_easy_cleanup(curl); }
};

// thread_local gives each thread its own handle, freed when the thread ends; curl_easy_reset drops
// every option of the previous transfer but keeps its open connections, so the caller must set all
// options it needs.
CURL *threadHandle()
{
    thread_local ThreadHandle handle;
    curl_easy_reset(handle.curl);
    return handle.curl;
}

// Per-call state shared by the three callbacks. started and streaming are decided afresh for each
// response; streamFailure carries an onData exception's text, because the exception cannot be
// thrown back through libcurl.
struct Transfer {
    HttpResponse response;
    CURL *curl = nullptr;
    qint64 cap = 0;
    bool tooLarge = false;
    const HttpClient::BodyStream *stream = nullptr;
    qint64 streamCap = 0;
    qint64 streamed = 0;
    bool streaming = false;
    bool started = false;
    std::optional<std::string> streamFailure;
    const std::atomic<bool> *closing = nullptr;
    const std::atomic<bool> *cancelled = nullptr;
};

// Returning anything but `bytes` makes libcurl end the transfer with a write error; perform checks
// streamFailure and tooLarge first so the real cause is reported.
size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const size_t bytes = size * count;
    // The first body bytes of a response decide, from its status, whether this body goes to the
    // stream (200) or is held like any other answer.
    if (transfer->stream && !transfer->started) {
        transfer->started = true;
        long status = 0;
        curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
        transfer->streaming = status == 200;
        if (transfer->streaming && transfer->stream->onStart) {
            curl_off_t length = -1;
            curl_easy_getinfo(transfer->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            transfer->stream->onStart(qint64(length));
        }
    }
    if (transfer->streaming) {
        // Counted before the check, so the piece that crosses streamCap is never handed to onData.
        transfer->streamed += qint64(bytes);
        if (transfer->streamed > transfer->streamCap) {
            transfer->tooLarge = true;
            return 0;
        }
        try {
            transfer->stream->onData(data, bytes);
            return bytes;
        } catch (const std::exception &e) {
            transfer->streamFailure = e.what();
            return 0; // ends the transfer with a write error
        }
    }
    QByteArray &body = transfer->response.body;
    if (body.size() + qint64(bytes) > transfer->cap) {
        transfer->tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    // Doubles the capacity to keep appends amortised: size 100, capacity 128, 200 new bytes gives
    // 128 < 364, so it reserves max(256, 300) + 64 = 364.
    if (body.capacity() < body.size() + qsizetype(bytes) + HttpClient::kSpareCapacity)
        reserveWithSpare(body, std::max<qint64>(2 * body.capacity(), body.size() + qint64(bytes)));
    body.append(data, qsizetype(bytes));
    return bytes;
}

// libcurl passes every header line, status lines included; a line starting with a colon has colon
// == 0 and is ignored.
size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const size_t bytes = size * count;
    const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
    const qsizetype colon = line.indexOf(':');
    // An interim response's ETag and stream decision must not carry over to the final one.
    if (line.startsWith("HTTP/")) {
        transfer->response.etag.clear(); // a new response (after a 100 Continue) starts afresh
        transfer->started = false;
    } else if (colon > 0) {
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "etag") {
            transfer->response.etag = value;
        } else if (name == "content-length") {
            // A malformed, zero or over-cap length reserves nothing; onBody still enforces the cap
            // as bytes arrive.
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            // A streamed body is never held: no room for it.
            if (ok && length > 0 && length <= transfer->cap && !transfer->stream)
                reserveWithSpare(transfer->response.body, length);
        }
    }
    return bytes;
}

// A nonzero return aborts the transfer. closing is always set by perform, cancelled may be null;
// libcurl calls this regularly even while no data moves, so an idle transfer is also cut.
int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *transfer = static_cast<Transfer *>(user);
    return transfer->closing->load() || (transfer->cancelled && transfer->cancelled->load()) ? 1 : 0;
}

// The list is freed when perform returns, after curl_easy_perform has used it.
struct Headers {
    curl_slist *list = nullptr;
    void add(const QByteArray &line) { list = curl_slist_append(list, line.constData()); }
    ~Headers() { curl_slist_free_all(list); }
};

// What a worker hands back: an answer, or the text of the failure (exceptions do not cross the
// thread pool intact).
struct Outcome {
    HttpResponse response;
    std::optional<std::string> failure;
};

// Whether the transfer failed at the proxy itself rather than at the server behind it.
bool proxyFailed(CURL *curl, CURLcode result)
{
    // Only called with a proxy set, where the connection curl opens itself is the one to the
    // proxy.
    if (result == CURLE_COULDNT_RESOLVE_PROXY || result == CURLE_COULDNT_CONNECT)
        return true;
    if (result != CURLE_PROXY)
        return false;
    // If no proxy code can be read, CURLPX_OK falls to the default and counts as a proxy failure.
    long code = CURLPX_OK;
    curl_easy_getinfo(curl, CURLINFO_PROXY_ERROR, &code);
    switch (code) {
    // The proxy answered but could not reach the server: that is the server's failure.
    case CURLPX_REPLY_CONNECTION_REFUSED:
    case CURLPX_REPLY_HOST_UNREACHABLE:
    case CURLPX_REPLY_NETWORK_UNREACHABLE:
    case CURLPX_REPLY_TTL_EXPIRED:
    case CURLPX_RESOLVE_HOST:
        return false;
    default:
        return true;
    }
}

} // namespace

// Keys travel in request bodies: plain http is allowed only to this computer.
bool HttpClient::allowsUrl(const QString &text)
{
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

// call_once makes curl_global_init run once per process however many clients exist; at most 8
// pooled transfers run at once, further ones queue.
HttpClient::HttpClient(Options options, QObject *parent) : QObject(parent), m_options(options)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_pool.setMaxThreadCount(8);
}

HttpClient::~HttpClient()
{
    {
        std::lock_guard lock(m_proxyMutex);
        // Set under the mutex so a currentProxy waiting on m_proxyChanged cannot miss it; running
        // transfers see it through onProgress.
        m_closing = true;
    }
    m_proxyChanged.notify_all();
    // Blocks until every queued and running pooled worker has finished, so none outlives the
    // members it reads.
    m_pool.waitForDone();
}

void HttpClient::setProxy(Proxy proxy)
{
    {
        std::lock_guard lock(m_proxyMutex);
        // Clearing hold and refusal here is what ends both states; waiters are woken after the
        // lock is released.
        m_proxy = std::move(proxy);
        m_proxyHeld = false;
        m_refusal.clear();
    }
    m_proxyChanged.notify_all();
}

Proxy HttpClient::proxy() const
{
    std::lock_guard lock(m_proxyMutex);
    return m_proxy;
}

// No notify: marking the proxy held releases no waiter.
void HttpClient::holdForProxy(Proxy proxy)
{
    std::lock_guard lock(m_proxyMutex);
    m_proxy = std::move(proxy);
    m_proxyHeld = true;
    m_refusal.clear();
}

void HttpClient::refuseAll(QString reason)
{
    {
        std::lock_guard lock(m_proxyMutex);
        // The hold is cleared so transfers waiting on it wake at once and throw this reason.
        m_refusal = std::move(reason);
        m_proxyHeld = false;
    }
    m_proxyChanged.notify_all();
}

// The proxy for a transfer about to start, once it is known.
Proxy HttpClient::currentProxy() const
{
    std::unique_lock lock(m_proxyMutex);
    // Waits at most the connection timeout (30 s by default); the return value is the predicate,
    // false when the hold is still on at the end.
    const bool known = m_proxyChanged.wait_for(lock, m_options.timeout, [this] { return !m_proxyHeld || m_closing; });
    // The refusal is checked first, so it wins over closing and over a timed-out hold.
    if (!m_refusal.isEmpty())
        throw NetworkError(m_refusal.toStdString());
    if (!known || m_closing)
        throw NetworkError(("Proxy not reachable: " + m_proxy.address()).toStdString());
    // A copy, so a later setProxy does not change a transfer already started.
    return m_proxy;
}

QCoro::Task<HttpResponse> HttpClient::get(QString url, QByteArray ifNoneMatch, std::chrono::milliseconds deadline)
{
    // A zero deadline leaves the client's own deadline in force.
    co_return co_await send(std::move(url), {}, false, std::move(ifNoneMatch), deadline);
}

QCoro::Task<HttpResponse> HttpClient::postJson(QString url, QByteArray body)
{
    co_return co_await send(std::move(url), std::move(body), true, {});
}

QCoro::Task<HttpResponse> HttpClient::send(QString url, QByteArray body, bool post, QByteArray ifNoneMatch,
                                           std::chrono::milliseconds deadline)
{
    // Refused URLs throw before anything is queued.
    checkTransport(url);
    // A named future: GCC 12 destroys the temporaries of a co_await expression twice.
    QFuture<Outcome> transfer = QtConcurrent::run(&m_pool, [this, url, body, post, ifNoneMatch, deadline] {
        try {
            return Outcome{perform(url, post ? &body : nullptr, ifNoneMatch, nullptr, nullptr, deadline), std::nullopt};
        } catch (const std::exception &e) {
            return Outcome{{}, std::string(e.what())};
        }
    });
    Outcome outcome = co_await transfer;
    if (outcome.failure)
        throw NetworkError(*outcome.failure);
    co_return std::move(outcome.response);
}

HttpResponse HttpClient::fetch(const QString &url, const QByteArray &ifNoneMatch, const std::atomic<bool> *cancelled) const
{
    checkTransport(url);
    // Runs with the client's full deadline; only cancelled or closing can cut it sooner.
    return perform(url, nullptr, ifNoneMatch, cancelled);
}

HttpResponse HttpClient::fetch(const QString &url, const QByteArray &ifNoneMatch, const std::atomic<bool> *cancelled,
                               const BodyStream &stream) const
{
    checkTransport(url);
    return perform(url, nullptr, ifNoneMatch, cancelled, &stream);
}

HttpResponse HttpClient::perform(const QString &url, const QByteArray *jsonBody, const QByteArray &ifNoneMatch,
                                 const std::atomic<bool> *cancelled, const BodyStream *stream,
                                 std::chrono::milliseconds deadline) const
{
    // May block while the proxy is held and throws for a refusal or an unreachable hold, before
    // any option is set.
    const Proxy proxy = currentProxy();
    // Plain http carries keys and words: through a proxy only while it stays on this computer.
    if (proxy.isSet() && QUrl(url).scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 &&
        !isLoopbackHost(proxy.host))
        throw NetworkError(("Refused to send " + url + " through the proxy " + proxy.address() +
                            ": plain http would leave this computer")
                               .toStdString());
    CURL *curl = threadHandle();
    // Lives on this stack: the callbacks get its address, which is valid only during
    // curl_easy_perform.
    Transfer transfer;
    transfer.curl = curl;
    transfer.stream = stream;
    transfer.cap = m_options.maxBodyBytes;
    transfer.streamCap = m_options.maxStreamBytes;
    transfer.closing = &m_closing;
    transfer.cancelled = cancelled;
    const QByteArray target = url.toUtf8();
    // Zeroed so error[0] shows whether libcurl wrote a message.
    char error[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, target.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // Keeps libcurl from using signals, which a multithreaded program needs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Set on every transfer, so neither http_proxy, ALL_PROXY nor no_proxy has a say.
    const QByteArray proxyUrl = proxy.curlUrl().toUtf8();
    const QByteArray proxyUser = proxy.user.toUtf8();
    const QByteArray proxyPassword = proxy.password.toUtf8();
    if (proxy.isSet()) {
        curl_easy_setopt(curl, CURLOPT_PROXY, proxyUrl.constData());
        // An empty no-proxy list lets no host bypass the chosen proxy, whatever no_proxy says.
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
        if (!proxy.user.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    } else {
        // An empty proxy turns proxies off, environment ones included, and "*" exempts every host.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    }
    // Redirects are answers like any other status: following one could leave loopback.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Client 2 min: a 10 s request deadline gives 10 s, zero or 5 min gives 2 min.
    const auto overall = deadline.count() > 0 ? std::min(deadline, m_options.deadline) : m_options.deadline;
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, stream ? 0L : long(overall.count()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(m_options.timeout.count()));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, m_options.lowSpeedBytes);
    // Whole seconds rounded up, at least 1: 30000 ms gives 30, 1500 ms gives 2, 0 gives 1.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(std::max<qint64>(1, (m_options.timeout.count() + 999) / 1000)));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // Without this libcurl never calls onProgress, and cancellation and closing would go unseen.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    if (stream) // fewer, larger pieces for the parser
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 512L * 1024);

    Headers headers;
    if (jsonBody) {
        headers.add("Content-Type: application/json");
        headers.add("Expect:"); // no wait for a 100 Continue that small servers never send
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying the bytes, so jsonBody must outlive
        // curl_easy_perform; the explicit size also lets a body hold zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, jsonBody->constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(jsonBody->size()));
    }
    if (!ifNoneMatch.isEmpty())
        headers.add("If-None-Match: " + ifNoneMatch);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);

    // A cap or stream failure also ends as a write error, so those are checked before the result
    // code.
    const CURLcode result = curl_easy_perform(curl);
    if (transfer.streamFailure)
        throw NetworkError(url.toStdString() + ": " + *transfer.streamFailure);
    if (transfer.tooLarge)
        throw NetworkError("The answer of " + url.toStdString() + " is larger than " +
                           std::to_string(transfer.streaming ? transfer.streamCap : transfer.cap) + " bytes");
    // Checked before the timeout and generic branches, so a refused proxy connection names the
    // proxy rather than the server.
    if (proxy.isSet() && proxyFailed(curl, result))
        throw NetworkError(("Proxy not reachable: " + proxy.address()).toStdString());
    if (result == CURLE_OPERATION_TIMEDOUT)
        throw NetworkError(("No complete answer from " + url.toStdString() + " in time: " +
                            (error[0] ? error : curl_easy_strerror(result))));
    if (result != CURLE_OK)
        throw NetworkError(url.toStdString() + ": " + (error[0] ? error : curl_easy_strerror(result)));
    long status = 0;
    // The final response's status; redirects and errors come back as answers.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    transfer.response.status = int(status);
    // Restores the spare capacity for any body, even an empty one: size 0 reserves 64.
    reserveWithSpare(transfer.response.body, transfer.response.body.size());
    return std::move(transfer.response);
}

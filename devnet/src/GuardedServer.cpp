#include "Services.h"

#include "ServiceCommon.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>

namespace orvan::devnet {

namespace {

// Threads on demand up to a bound: httplib holds one per open connection, so a fixed small
// pool lets a few idle or slow clients starve everyone else.
class ElasticPool : public httplib::TaskQueue {
public:
    explicit ElasticPool(std::size_t maxThreads) : m_maxThreads(maxThreads) {}
    ~ElasticPool() override { shutdown(); }

    void enqueue(std::function<void()> fn) override
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(fn));
        if (m_jobs.size() > m_idle && m_threads.size() < m_maxThreads)
            m_threads.emplace_back([this] { work(); });
        else
            m_wake.notify_one();
    }

    void shutdown() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (auto &thread : m_threads)
            if (thread.joinable())
                thread.join();
    }

private:
    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            --m_idle;
            if (m_jobs.empty())
                return;
            auto fn = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            fn();
            lock.lock();
        }
    }

    const std::size_t m_maxThreads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0;
    bool m_stop = false;
};

} // namespace

// What the pre-routing and error handlers know of the request a GuardedServer serves on this
// thread: its stream, the server's body budget, and why a body was refused.
struct RequestGuard {
    GuardedServer &server;
    std::function<void(int maxDepth, std::size_t maxElements)> startScan;
    std::function<BodyScanner::Fault()> scanFault;
    std::size_t reserved = 0;
    bool closeAfter = false;

    // Counts `bytes` against the server's budget: false when they do not fit now.
    bool reserve(std::size_t bytes)
    {
        std::size_t held = server.m_bodyBytes.load();
        do {
            if (held + bytes > server.m_limits.bodyBudget)
                return false;
        } while (!server.m_bodyBytes.compare_exchange_weak(held, held + bytes));
        reserved += bytes;
        return true;
    }

    void release()
    {
        server.m_bodyBytes -= reserved;
        reserved = 0;
    }
};

namespace {

thread_local RequestGuard *t_guard = nullptr;

// Refused before the body is read: the connection closes after the answer, since the unread
// body would otherwise be taken for the next request.
httplib::Server::HandlerResponse refuseBody(httplib::Response &res, int status,
                                            const std::string &message)
{
    replyError(res, status, message);
    res.set_header("Connection", "close");
    if (t_guard)
        t_guard->closeAfter = true;
    return httplib::Server::HandlerResponse::Handled;
}

} // namespace

void installCommonHandlers(httplib::Server &server, std::size_t maxBody)
{
    server.set_payload_max_length(maxBody);
    // Headers and body go out in two writes; with Nagle the second waits for a delayed ACK.
    server.set_tcp_nodelay(true);
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);
    server.set_keep_alive_timeout(5);
    server.set_keep_alive_max_count(100);
    server.new_task_queue = [] { return new ElasticPool(kMaxServerThreads); };
    // Runs once the headers are in, before a byte of the body is read.
    server.set_pre_routing_handler([maxBody](const httplib::Request &req, httplib::Response &res) {
        const bool hasBody = req.method == "POST" || req.method == "PUT" || req.method == "PATCH";
        const bool chunked = req.has_header("Transfer-Encoding");
        const bool framed = chunked || req.has_header("Content-Length");
        if (!framed && !hasBody)
            return httplib::Server::HandlerResponse::Unhandled;
        // httplib would wait for a body it cannot delimit; say so at once instead.
        if (!framed)
            return refuseBody(res, 411, "a Content-Length header is required");
        // The library would inflate a compressed body whole, past every bound here.
        if (const std::string coding = lowerCase(req.get_header_value("Content-Encoding"));
            !coding.empty() && coding != "identity")
            return refuseBody(res, 415, "compressed bodies are not accepted");
        const std::string lengthText = req.get_header_value("Content-Length");
        std::size_t length = maxBody;
        if (!chunked) {
            const auto parsed = std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
            if (parsed.ec != std::errc() || parsed.ptr != lengthText.data() + lengthText.size())
                return refuseBody(res, 400, "Content-Length must be a byte count");
        }
        if (length > maxBody)
            return refuseBody(res, 413, "the body is larger than " + std::to_string(maxBody) + " bytes");
        if (t_guard) {
            if (!t_guard->reserve(length)) {
                res.set_header("Retry-After", "1");
                return refuseBody(res, 503, "the server is busy; try again");
            }
            t_guard->startScan(kMaxBodyDepth, kMaxBodyElements);
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        // A body the scan stopped: the library only knows that its read failed.
        const auto fault = t_guard ? t_guard->scanFault() : BodyScanner::Fault::None;
        if (fault == BodyScanner::Fault::TooDeep)
            return replyError(res, 400, "the body is nested too deeply");
        if (fault == BodyScanner::Fault::TooManyElements)
            return replyError(res, 413, "the body holds more than " + std::to_string(kMaxBodyElements)
                                            + " elements");
        if (res.body.empty())
            replyError(res, res.status, res.status == 404 ? "no such endpoint" : "request failed");
    });
    server.set_exception_handler(
        [](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
            replyError(res, 500, "internal error");
        });
}

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait on a quiet peer looks whether the server is stopping.
constexpr auto kStopCheckInterval = std::chrono::milliseconds(100);

std::chrono::microseconds timeoutOf(time_t sec, time_t usec)
{
    return std::chrono::seconds(sec) + std::chrono::microseconds(usec);
}

// Numeric address and port of one end of a socket; false when the socket has none.
bool endpointOf(socket_t sock, bool peer, std::string &ip, int &port)
{
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    auto *raw = reinterpret_cast<sockaddr *>(&addr);
    if ((peer ? ::getpeername(sock, raw, &length) : ::getsockname(sock, raw, &length)) != 0)
        return false;
    std::array<char, NI_MAXHOST> host{};
    std::array<char, NI_MAXSERV> service{};
    if (::getnameinfo(raw, length, host.data(), host.size(), service.data(), service.size(),
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return false;
    ip = host.data();
    port = std::atoi(service.data());
    return true;
}

// A connection's socket as httplib sees it, like its SocketStream, except that every wait also
// ends at the connection's deadline, and a quiet wait when the server stops. Reads go through
// one buffer for the whole connection: httplib reads a request line byte by byte, and bytes of
// a pipelined next request stay for it.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(socket_t sock, Clock::time_point deadline, std::chrono::microseconds readTimeout,
                   std::chrono::microseconds writeTimeout, const std::atomic<socket_t> &listening)
        : m_sock(sock), m_deadline(deadline), m_readTimeout(readTimeout),
          m_writeTimeout(writeTimeout), m_listening(listening)
    {
        endpointOf(sock, true, m_remoteIp, m_remotePort);
        endpointOf(sock, false, m_localIp, m_localPort);
    }

    bool is_readable() const override
    {
        return m_offset < m_filled || wait(POLLIN, m_readTimeout);
    }

    bool is_writable() const override { return wait(POLLOUT, m_writeTimeout) && peerOpen(); }

    // The bytes the next request may take, headers and body: httplib keeps growing a header
    // line until its end arrives, so an endless one would otherwise grow without bound.
    void allowRequestBytes(std::size_t bytes) { m_allowance = bytes; }

    // From now on the bytes read are a body: counted as they come, the read fails at the first
    // byte past a bound.
    void startScan(int maxDepth, std::size_t maxElements) { m_scanner.emplace(maxDepth, maxElements); }
    void stopScan() { m_scanner.reset(); }
    BodyScanner::Fault scanFault() const
    {
        return m_scanner ? m_scanner->fault() : BodyScanner::Fault::None;
    }

    ssize_t read(char *ptr, size_t size) override
    {
        if (m_allowance == 0)
            return -1;
        size = std::min(size, m_allowance);
        const ssize_t n = readBuffered(ptr, size);
        if (n > 0) {
            m_allowance -= static_cast<std::size_t>(n);
            if (m_scanner && !m_scanner->feed({ptr, static_cast<std::size_t>(n)}))
                return -1;
        }
        return n;
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        ssize_t n;
        do
            n = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        ip = m_remoteIp;
        port = m_remotePort;
    }

    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        ip = m_localIp;
        port = m_localPort;
    }

    socket_t socket() const override { return m_sock; }

    // The next request's first bytes, within `keepAlive`.
    bool waitForRequest(std::chrono::seconds keepAlive) const
    {
        return m_offset < m_filled || wait(POLLIN, keepAlive);
    }

    Clock::duration timeLeft() const { return m_deadline - Clock::now(); }

private:
    ssize_t readBuffered(char *ptr, size_t size)
    {
        if (m_offset == m_filled) {
            if (!wait(POLLIN, m_readTimeout))
                return -1;
            if (size >= m_buffer.size())
                return receive(ptr, size);
            const ssize_t n = receive(m_buffer.data(), m_buffer.size());
            if (n <= 0)
                return n;
            m_offset = 0;
            m_filled = static_cast<std::size_t>(n);
        }
        const std::size_t n = std::min(size, m_filled - m_offset);
        std::memcpy(ptr, m_buffer.data() + m_offset, n);
        m_offset += n;
        return static_cast<ssize_t>(n);
    }

    // Ready within `timeout` and before the deadline (a hang-up or an error counts as ready:
    // the read or write that follows reports it).
    bool wait(short events, Clock::duration timeout) const
    {
        const auto until = std::min(Clock::now() + timeout, m_deadline);
        for (;;) {
            const auto now = Clock::now();
            if (now >= until)
                return false;
            const auto slice = std::min<Clock::duration>(until - now, kStopCheckInterval);
            pollfd fd{m_sock, events, 0};
            const int n = ::poll(&fd, 1,
                                 static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count()));
            if (n > 0)
                return true;
            if (n < 0 && errno != EINTR)
                return false;
            if (n == 0 && m_listening == INVALID_SOCKET)
                return false; // stopping: a quiet client does not hold the server up
        }
    }

    // As httplib checks before it writes: the peer has not closed its end.
    bool peerOpen() const
    {
        pollfd fd{m_sock, POLLIN, 0};
        const int n = ::poll(&fd, 1, 0);
        if (n == 0)
            return true;
        if (n < 0)
            return false;
        char c;
        ssize_t peeked;
        do
            peeked = ::recv(m_sock, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        while (peeked < 0 && errno == EINTR);
        return peeked > 0;
    }

    ssize_t receive(char *ptr, std::size_t size) const
    {
        ssize_t n;
        do
            n = ::recv(m_sock, ptr, size, 0);
        while (n < 0 && errno == EINTR);
        return n;
    }

    const socket_t m_sock;
    const Clock::time_point m_deadline;
    const std::chrono::microseconds m_readTimeout;
    const std::chrono::microseconds m_writeTimeout;
    const std::atomic<socket_t> &m_listening;
    std::array<char, CPPHTTPLIB_RECV_BUFSIZ> m_buffer{};
    std::size_t m_offset = 0;
    std::size_t m_filled = 0;
    std::size_t m_allowance = 0;
    std::optional<BodyScanner> m_scanner;
    std::string m_remoteIp;
    std::string m_localIp;
    int m_remotePort = 0;
    int m_localPort = 0;
};

} // namespace

bool GuardedServer::process_and_close_socket(socket_t sock)
{
    const auto deadline = Clock::now() + m_limits.deadline;
    bool served = false;
    std::string address;
    int port = 0;
    // A peer already gone, or one over its bound, is closed without a word.
    const bool admitted = endpointOf(sock, true, address, port) && admit(address);
    bool refusedBody = false;
    if (admitted)
        served = serve(sock, deadline, refusedBody);
    if (refusedBody)
        lingerAfterRefusal(sock, deadline);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    if (admitted)
        release(address);
    return served;
}

bool GuardedServer::serve(socket_t sock, Clock::time_point deadline, bool &refusedBody)
{
    DeadlineStream stream(sock, deadline, timeoutOf(read_timeout_sec_, read_timeout_usec_),
                          timeoutOf(write_timeout_sec_, write_timeout_usec_), svr_sock_);
    const std::chrono::seconds keepAlive(keep_alive_timeout_sec_);
    RequestGuard guard{*this,
                       [&stream](int depth, std::size_t elements) { stream.startScan(depth, elements); },
                       [&stream] { return stream.scanFault(); }};
    t_guard = &guard;
    bool ok = false;
    for (std::size_t left = std::max<std::size_t>(keep_alive_max_count_, 1); left > 0; --left) {
        if (svr_sock_ == INVALID_SOCKET || !stream.waitForRequest(keepAlive))
            break;
        // A client that comes back after a keep-alive pause would meet the deadline mid-request:
        // tell it now to open a new connection instead.
        const bool last = left == 1 || stream.timeLeft() <= keepAlive;
        bool closedByClient = false;
        stream.allowRequestBytes(payload_max_length_ + kMaxHeaderBytes);
        ok = process_request(stream, last, closedByClient, nullptr);
        // The request and its body are gone now.
        const bool refused = guard.closeAfter || stream.scanFault() != BodyScanner::Fault::None;
        guard.release();
        guard.closeAfter = false;
        stream.stopScan();
        refusedBody = refused;
        if (!ok || closedByClient || last || refused)
            break;
    }
    t_guard = nullptr;
    guard.release();
    return ok;
}

void GuardedServer::lingerAfterRefusal(socket_t sock, Clock::time_point deadline)
{
    // The client may still be sending the body it was refused: closing now would reset the
    // connection and lose the answer. Its bytes are read off and dropped, within bounds.
    ::shutdown(sock, SHUT_WR);
    const auto until = std::min(deadline, Clock::now() + std::chrono::seconds(2));
    std::array<char, 16 * 1024> sink{};
    for (std::size_t drained = 0; drained < (4u << 20) && Clock::now() < until;) {
        pollfd fd{sock, POLLIN, 0};
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        if (::poll(&fd, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0)
            break;
        const ssize_t n = ::recv(sock, sink.data(), sink.size(), 0);
        if (n <= 0)
            break;
        drained += static_cast<std::size_t>(n);
    }
}

bool GuardedServer::admit(const std::string &address)
{
    std::lock_guard lock(m_mutex);
    std::size_t &open = m_open[address];
    if (open >= m_limits.perAddress || m_openTotal >= m_limits.total) {
        if (open == 0)
            m_open.erase(address);
        return false;
    }
    ++open;
    ++m_openTotal;
    return true;
}

void GuardedServer::release(const std::string &address)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_open.find(address);
    if (it == m_open.end())
        return;
    --m_openTotal;
    if (--it->second == 0)
        m_open.erase(it);
}

ServerThread::ServerThread(std::unique_ptr<httplib::Server> server) : m_server(std::move(server)) {}

ServerThread::~ServerThread()
{
    stop();
}

int ServerThread::start(const std::string &address, int port)
{
    // httplib's default adds SO_REUSEPORT, which lets a second devnet share the ports silently.
    socket_t listening = INVALID_SOCKET;
    m_server->set_socket_options([&listening](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening = sock;
    });
    int bound = port;
    if (port == 0)
        bound = m_server->bind_to_any_port(address);
    else if (!m_server->bind_to_port(address, port))
        bound = -1;
    if (bound <= 0)
        return -1;
    // The library listens with a backlog of 5: a burst of connections would wait for SYN
    // retries. Listening again only raises it.
    if (listening != INVALID_SOCKET)
        ::listen(listening, SOMAXCONN);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    m_thread = std::thread([this, finished] {
        m_server->listen_after_bind();
        finished->store(true);
    });
    // stop() only reaches a server that is running; wait until it is.
    while (!m_server->is_running() && !finished->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (finished->load()) {
        m_thread.join();
        return -1;
    }
    return bound;
}

void ServerThread::stop()
{
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

void blockStopSignals()
{
    // Blocked in every thread (they inherit the mask) so that only waitForStopSignal sees them.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

int waitForStopSignal()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    int received = 0;
    while (sigwait(&set, &received) != 0) {
    }
    return received;
}

} // namespace orvan::devnet

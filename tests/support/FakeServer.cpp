/*
 * Runs an HTTP server on a free loopback port in a background thread, with one handler for every
 * GET and POST. Under m_mutex the handler records each request and picks a reply: one set for the
 * exact body first, then one for the full target, then one for the path, else a JSON 404. The
 * chosen reply can be delayed, answered 304 for a matching ETag, or sent with a flaw through
 * httplib content providers. The setters and readers share that mutex, so a test can change
 * answers while the server runs, and the destructor wakes every wait on m_stopping before stopping
 * the server.
 */
#include "support/FakeServer.h"

#include <httplib.h>

#include <algorithm>

bool FakeServer::Request::hasHeader(const std::string &name) const
{
    // Names match whatever their case, since each char goes through tolower; the four-iterator
    // std::equal also requires equal lengths.
    return std::any_of(headers.begin(), headers.end(), [&](const auto &h) {
        return std::equal(h.first.begin(), h.first.end(), name.begin(), name.end(),
                          [](char a, char b) { return std::tolower(a) == std::tolower(b); });
    });
}

// Gives the first match in multimap order, or an empty string when there is none, so an absent
// header and an empty one look the same here; hasHeader tells them apart.
std::string FakeServer::Request::header(const std::string &name) const
{
    for (const auto &[key, value] : headers)
        if (std::equal(key.begin(), key.end(), name.begin(), name.end(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            return value;
    return {};
}

FakeServer::FakeServer(bool resetsConnections) : m_server(std::make_unique<httplib::Server>())
{
    auto handle = [this](const httplib::Request &request, httplib::Response &response) {
        // The default reply, kept when no reply was set for the body, target or path.
        Reply reply{404, R"({"error":"not found"})"};
        {
            std::unique_lock lock(m_mutex);
            Request recorded{request.method, request.path, request.body, {}, request.target, request.remote_addr};
            for (const auto &[key, value] : request.headers)
                recorded.headers.emplace(key, value);
            // Recorded before any delay, so count() sees a request whose answer is still being
            // held back.
            m_requests.push_back(std::move(recorded));
            // A reply set for the body comes first, then one for the whole target (with its
            // query), then one for the path.
            if (const auto byBody = m_bodyReplies.find({request.method, request.path, request.body});
                byBody != m_bodyReplies.end()) {
                reply = byBody->second;
            } else {
                // For example, GET /chain?after=1&hash=h first tries that whole target and only
                // then falls back to "/chain"; the tail answers in ServedChain rely on this order.
                auto it = m_replies.find({request.method, request.target});
                if (it == m_replies.end())
                    it = m_replies.find({request.method, request.path});
                if (it != m_replies.end())
                    reply = it->second;
            }
            // wait_for releases the mutex while it waits, so other requests and test calls go on
            // meanwhile. `reply` is a local copy, so changing the reply later does not affect an
            // answer already chosen.
            if (reply.delay.count() > 0)
                m_stopping.wait_for(lock, reply.delay, [this] { return m_stopped; });
        }
        if (!reply.etag.empty()) {
            response.set_header("ETag", reply.etag);
            // The ETag header goes out on the 304 as well, and the reply's status, body and flaw
            // are skipped.
            if (request.get_header_value("If-None-Match") == reply.etag) {
                response.status = 304;
                return;
            }
        }
        response.status = reply.status;
        // Shared because the content providers run after the handler has returned and still need
        // the body.
        const auto body = std::make_shared<std::string>(reply.body);
        // A 10-byte body gives 5; a 1-byte body gives 0.
        const std::size_t half = body->size() / 2;
        // Waits `pause` unless the server stops first; false once it has stopped.
        const auto wait = [this](std::chrono::milliseconds pause) {
            std::unique_lock lock(m_mutex);
            // wait_for with a predicate returns true when the predicate holds, so the negation is
            // false once m_stopped is set.
            return !m_stopping.wait_for(lock, pause, [this] { return m_stopped; });
        };
        const char *type = reply.contentType.c_str();
        switch (reply.flaw) {
        case Flaw::none:
            response.set_content(reply.body, type);
            break;
        case Flaw::trickle:
            response.set_chunked_content_provider(type, [body, wait, pace = reply.pace](std::size_t offset, httplib::DataSink &sink) {
                if (offset >= body->size()) {
                    sink.done();
                    return true;
                }
                // offset grows by one byte per call, and each byte is followed by a pause of
                // `pace`; a failed write, or a stop during the pause, ends the response.
                return sink.write(body->data() + offset, 1) && wait(pace);
            });
            break;
        case Flaw::stall:
        case Flaw::cut:
            response.set_content_provider(body->size(), type,
                                          [body, half, wait, stall = reply.flaw == Flaw::stall](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                                              // The declared length is the whole body but only the
                                              // first half is written; the next call returns
                                              // false, which closes the connection short of the
                                              // length.
                                              if (offset == 0)
                                                  return sink.write(body->data(), half);
                                              if (stall)
                                                  wait(std::chrono::hours(1));
                                              return false;
                                          });
            break;
        case Flaw::junk:
            response.set_chunked_content_provider(type, [total = reply.junkBytes](std::size_t offset, httplib::DataSink &sink) {
                // One shared 64 KiB block. With junkBytes = 100000, the first write is 65536 bytes
                // and the second is the remaining 34464.
                static const std::string block(1 << 16, '[');
                if (offset >= total) {
                    sink.done();
                    return true;
                }
                return sink.write(block.data(), std::min(block.size(), total - offset));
            });
            break;
        }
    };
    // The pattern matches every path, so each GET and POST reaches the handler and the replies
    // decide what is sent back.
    m_server->Get(R"(.*)", handle);
    m_server->Post(R"(.*)", handle);
    if (resetsConnections)
        m_server->set_socket_options([](socket_t socket) {
            // httplib's own socket settings are applied first, so the linger option is added to
            // them rather than replacing them.
            httplib::default_socket_options(socket);
            // Accepted connections inherit it: closing one sends a reset.
            const linger abort{1, 0};
            setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        });
    // Bound only on loopback; url() is built from the port chosen here.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Polled so that a request made right after construction finds the server listening.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeServer::~FakeServer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    // Waking handlers held in a delay, stall or trickle pause before stop() lets them return, so
    // the server can stop and the listening thread can be joined.
    m_stopping.notify_all();
    m_server->stop();
    m_thread.join();
}

QString FakeServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void FakeServer::replyToBody(const std::string &method, const std::string &path, const std::string &body, Reply reply)
{
    std::lock_guard lock(m_mutex);
    // Replaces any reply set earlier for the same method, path and body; the request body has to
    // match byte for byte.
    m_bodyReplies[{method, path, body}] = std::move(reply);
}

void FakeServer::reply(const std::string &method, const std::string &path, Reply reply)
{
    std::lock_guard lock(m_mutex);
    // The key is the method with either a path or a full target; a later call replaces the earlier
    // reply, which tests use to change an answer mid-test.
    m_replies[{method, path}] = std::move(reply);
}

std::vector<FakeServer::Request> FakeServer::requests() const
{
    std::lock_guard lock(m_mutex);
    // Returns a snapshot taken under the lock.
    return m_requests;
}

int FakeServer::count(const std::string &method, const std::string &path) const
{
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_requests.begin(), m_requests.end(), [&](const Request &r) {
        // Matches on path and not target, so requests that differ only in their query all count
        // toward the same path.
        return r.method == method && r.path == path;
    }));
}

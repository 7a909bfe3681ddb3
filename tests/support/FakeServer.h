#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace httplib {
class Server;
}

// A scripted HTTP server on a free loopback port, on a thread of its own. It answers each
// method and path (or path with query) with the reply set for it (404 otherwise) and records every request. A reply
// can also misbehave the way a broken or hostile node does.
class FakeServer {
public:
    // How the body travels.
    enum class Flaw {
        none,
        trickle, // one byte every `pace`
        stall,   // half the body, then silence until the server stops
        cut,     // Content-Length names the whole body, half of it comes, the connection closes
        junk,    // `junkBytes` of '[' as fast as the client takes them, with no length given
    };
    struct Reply {
        int status = 200;
        std::string body;
        // Held back this long before answering (cut short when the server stops).
        std::chrono::milliseconds delay{0};
        std::string contentType = "application/json";
        // Sent as the ETag; a request naming it in If-None-Match is answered 304.
        std::string etag = {};
        Flaw flaw = Flaw::none;
        std::chrono::milliseconds pace{0};
        std::size_t junkBytes = 0;
    };
    struct Request {
        std::string method;
        std::string path;
        std::string body;
        std::multimap<std::string, std::string> headers;
        std::string target; // the path with its query
        std::string remoteAddress; // where the connection came from
        bool hasHeader(const std::string &name) const;
        std::string header(const std::string &name) const;
    };

    // `resetsConnections`: a connection the server ends is reset (RST), not closed.
    explicit FakeServer(bool resetsConnections = false);
    ~FakeServer();
    FakeServer(const FakeServer &) = delete;
    FakeServer &operator=(const FakeServer &) = delete;

    // "http://127.0.0.1:<port>"
    QString url() const;
    void reply(const std::string &method, const std::string &path, Reply reply);
    void get(const std::string &path, int status, std::string body) { reply("GET", path, {status, std::move(body)}); }
    void post(const std::string &path, int status, std::string body) { reply("POST", path, {status, std::move(body)}); }
    // Answers only a request with exactly this body; it comes before the replies above, so one
    // path can stand for a service that answers by what it is asked.
    void replyToBody(const std::string &method, const std::string &path, const std::string &body, Reply reply);

    std::vector<Request> requests() const;
    int count(const std::string &method, const std::string &path) const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopping;
    bool m_stopped = false;
    std::map<std::pair<std::string, std::string>, Reply> m_replies;
    std::map<std::tuple<std::string, std::string, std::string>, Reply> m_bodyReplies;
    std::vector<Request> m_requests;
};

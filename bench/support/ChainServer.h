#pragma once

// Loopback nodes for the benches: one that serves a ServedChain as a node does (optionally
// through a shaped home link), and one that trickles every answer.

#include "ChainWriter.h"

#include <QString>
#include <QStringList>

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// The home link of the shaped rows: one token bucket that every body byte of both nodes' answers
// crosses, so concurrent downloads share its rate. Pieces are handed out first come, first
// served, each leaving when the link has sent the ones before it; an idle link saves up one
// piece at most.
class SharedLink {
public:
    static constexpr std::size_t kPiece = 64 * 1024;

    void setRate(double bytesPerSecond)
    {
        std::lock_guard lock(m_mutex);
        m_rate = bytesPerSecond;
        m_free = {};
    }
    double rate() const
    {
        std::lock_guard lock(m_mutex);
        return m_rate;
    }
    // Waits until `n` bytes (at most kPiece) have their turn, then counts them as crossed.
    void take(std::size_t n)
    {
        using Clock = std::chrono::steady_clock;
        const auto seconds = [](double s) {
            return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
        };
        Clock::time_point leaves;
        {
            std::lock_guard lock(m_mutex);
            m_free = std::max(m_free, Clock::now() - seconds(double(kPiece) / m_rate));
            m_free += seconds(double(n) / m_rate);
            leaves = m_free;
        }
        std::this_thread::sleep_until(leaves);
        m_crossed += (long long)n;
    }
    long long crossed() const { return m_crossed; }

private:
    mutable std::mutex m_mutex;
    double m_rate = 1e6;
    std::chrono::steady_clock::time_point m_free{};  // when the link has sent what it was given
    std::atomic<long long> m_crossed{0};
};

// What a node answers, by kind of request.
enum class Kind { whole, notModified, tail, refused, tip, nodes, count };
constexpr const char *kKindNames[] = {"/chain", "304", "tail", "409", "tip", "/nodes"};

// Serves one chain from memory on a loopback port, on a thread of its own, as a node does:
// "/chain" (with If-None-Match), "/chain?after=<n>&hash=<h>", "/chain/tip" and "/nodes". It
// counts the requests and the body bytes it serves by kind, and when it last gave a tail. With a
// link, every body goes out through it.
class ChainServer {
public:
    explicit ChainServer(SharedLink *link = nullptr) : m_link(link)
    {
        // As the devnet's nodes: headers and body go out in two writes, and with Nagle the
        // second would wait for the wallet's delayed ACK (40 ms on a kept-alive connection).
        m_server.set_tcp_nodelay(true);
        if (m_link) {
            // Accepted connections inherit it from the listener: bytes the link let through do
            // not pile up in a kernel buffer that would keep sending after the bucket counted.
            m_server.set_socket_options([](socket_t sock) {
                httplib::default_socket_options(sock);
                const int bytes = 256 * 1024;
                ::setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
            });
        }
        m_server.Get("/chain", [this](const httplib::Request &request, httplib::Response &response) {
            const auto chain = current();
            if (request.has_param("after") || request.has_param("hash"))
                return tail(*chain, request, response);
            response.set_header("ETag", chain->etag);
            if (matches(request.get_header_value("If-None-Match"), chain->etag)) {
                count(Kind::notModified, 0);
                response.status = 304;
                return;
            }
            count(Kind::whole, 0);
            response.status = 200;
            // Streamed from the shared pieces: no copy per request, so the server costs no memory.
            auto suffix = std::make_shared<const std::string>(chain->suffix());
            response.set_content_provider(
                chain->prefixBytes + suffix->size(), "application/json",
                [this, chain, suffix](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                    const std::size_t most = std::min<std::size_t>(length, m_link ? SharedLink::kPiece : 1 << 20);
                    std::size_t at = 0;
                    for (const auto &piece : chain->pieces) {
                        if (offset < at + piece->size()) {
                            const std::size_t n = std::min(most, at + piece->size() - offset);
                            return send(sink, piece->data() + (offset - at), n, Kind::whole);
                        }
                        at += piece->size();
                    }
                    const std::size_t n = std::min(most, suffix->size() - (offset - at));
                    return send(sink, suffix->data() + (offset - at), n, Kind::whole);
                });
        });
        m_server.Get("/chain/tip", [this](const httplib::Request &, httplib::Response &response) {
            const auto chain = current();
            const std::string body = R"({"length":)" + std::to_string(chain->starts.size()) + R"(,"hash":")"
                                     + (chain->hashes.empty() ? std::string() : chain->hashes.back()) + "\"}";
            count(Kind::tip, body.size());
            response.set_header("ETag", chain->etag);
            setBody(response, body);
        });
        m_server.Get("/nodes", [this](const httplib::Request &, httplib::Response &response) {
            std::string body = R"({"nodes":[)";
            const QStringList listed = nodes();
            for (qsizetype i = 0; i < listed.size(); ++i)
                body += (i ? ",\"" : "\"") + listed[i].toStdString() + "\"";
            body += "]}";
            count(Kind::nodes, body.size());
            setBody(response, body);
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ChainServer()
    {
        m_stopping = true;
        m_server.stop();
        m_thread.join();
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // What "/nodes" lists: this node alone unless told otherwise. Nodes that serve one chain
    // list the same nodes in the same order, as the devnet's do: the wallet puts the last
    // answer's list first.
    void setNodes(QStringList nodes)
    {
        std::lock_guard lock(m_mutex);
        m_nodes = std::move(nodes);
    }
    QStringList nodes() const
    {
        std::lock_guard lock(m_mutex);
        return m_nodes.isEmpty() ? QStringList{url()} : m_nodes;
    }
    void setChain(std::shared_ptr<const ServedChain> chain)
    {
        std::lock_guard lock(m_mutex);
        m_chain = std::move(chain);
    }
    std::shared_ptr<const ServedChain> current() const
    {
        std::lock_guard lock(m_mutex);
        return m_chain;
    }
    void resetCounts()
    {
        for (int k = 0; k < int(Kind::count); ++k)
            m_requests[k] = m_bytes[k] = 0;
        m_lastTail.store(std::chrono::steady_clock::time_point{});
    }
    int requests(Kind kind) const { return m_requests[int(kind)]; }
    long long bytes(Kind kind) const { return m_bytes[int(kind)]; }
    std::chrono::steady_clock::time_point lastTail() const { return m_lastTail; }

private:
    void count(Kind kind, std::size_t bytes)
    {
        ++m_requests[int(kind)];
        m_bytes[int(kind)] += bytes;
    }

    // One piece of a streamed body, through the link when there is one.
    bool send(httplib::DataSink &sink, const char *data, std::size_t n, Kind kind)
    {
        if (m_stopping)
            return false;
        if (m_link)
            m_link->take(n);
        m_bytes[int(kind)] += n;
        return sink.write(data, n);
    }

    // A small answer's body: as it is on loopback, in turns through the link otherwise.
    void setBody(httplib::Response &response, std::string body)
    {
        if (!m_link)
            return response.set_content(std::move(body), "application/json");
        auto shared = std::make_shared<const std::string>(std::move(body));
        response.set_content_provider(
            shared->size(), "application/json",
            [this, shared](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                const std::size_t n = std::min(length, SharedLink::kPiece);
                if (m_stopping)
                    return false;
                m_link->take(n);
                return sink.write(shared->data() + offset, n);
            });
    }

    // The blocks after the client's n-th when its hash is ours; 409 otherwise.
    void tail(const ServedChain &chain, const httplib::Request &request, httplib::Response &response)
    {
        const std::string after = request.get_param_value("after");
        const std::string hash = request.get_param_value("hash");
        const std::size_t known = std::strtoull(after.c_str(), nullptr, 10);
        if (known == 0 || known > chain.starts.size() || chain.hashes[known - 1] != hash) {
            const std::string body = R"({"error":"that block is not on this chain"})";
            count(Kind::refused, body.size());
            response.status = 409;
            setBody(response, body);
            return;
        }
        std::string body = R"({"from":)" + std::to_string(known) + R"(,"chain":[)";
        if (known < chain.starts.size())
            chain.appendPrefixFrom(chain.starts[known], body);
        body += chain.suffix();
        count(Kind::tail, body.size());
        response.set_header("ETag", chain.etag);
        setBody(response, std::move(body));
        m_lastTail = std::chrono::steady_clock::now();
    }

    // "If-None-Match" is a list of tags, possibly weak ones, or "*".
    static bool matches(const std::string &header, const std::string &etag)
    {
        std::size_t at = 0;
        while (at < header.size()) {
            std::size_t comma = header.find(',', at);
            if (comma == std::string::npos)
                comma = header.size();
            std::string tag = header.substr(at, comma - at);
            tag.erase(0, tag.find_first_not_of(" \t"));
            tag.erase(tag.find_last_not_of(" \t") + 1);
            if (tag.rfind("W/", 0) == 0)
                tag.erase(0, 2);
            if (tag == "*" || tag == etag)
                return true;
            at = comma + 1;
        }
        return false;
    }

    SharedLink *const m_link;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::shared_ptr<const ServedChain> m_chain = std::make_shared<ServedChain>();
    QStringList m_nodes;
    std::array<std::atomic<int>, std::size_t(Kind::count)> m_requests{};
    std::array<std::atomic<long long>, std::size_t(Kind::count)> m_bytes{};
    std::atomic<std::chrono::steady_clock::time_point> m_lastTail{};
};

// A node that accepts every request and then sends one byte of its answer every 20 s: a node
// overloaded or throttled, which no transport failure gives away for a long time.
class TricklingNode {
public:
    TricklingNode()
    {
        m_server.set_tcp_nodelay(true);
        m_server.Get(".*", [this](const httplib::Request &, httplib::Response &response) {
            response.set_content_provider(
                1000, "application/json", [this](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                    if (offset > 0)
                        for (int slice = 0; slice < 400 && !m_stopping; ++slice)
                            std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    return !m_stopping && sink.write("{", 1);
                });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TricklingNode()
    {
        m_stopping = true;
        m_server.stop();
        m_thread.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
};

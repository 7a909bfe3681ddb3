#pragma once

// Plain HTTP for the devnet's own tests: status, raw text and parsed JSON of one request.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QString>

#include <string>

namespace orvan::testing {

struct HttpReply {
    int status = 0; // 0: no answer
    std::string text;
    nlohmann::json json; // discarded when the text is not JSON
    httplib::Headers headers;

    // The named header's value, or an empty string.
    std::string header(const std::string &name) const
    {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

inline HttpReply httpRequest(const QString &baseUrl, const std::string &method,
                             const std::string &path, const std::string &body = {},
                             const httplib::Headers &headers = {})
{
    httplib::Client client(baseUrl.toStdString());
    client.set_connection_timeout(5);
    client.set_read_timeout(60);
    client.set_url_encode(false); // the target goes out exactly as the test wrote it
    auto result = method == "POST" ? client.Post(path, headers, body, "application/json")
                                   : client.Get(path, headers);
    HttpReply reply;
    if (!result)
        return reply;
    reply.status = result->status;
    reply.text = result->body;
    reply.headers = result->headers;
    reply.json = nlohmann::json::parse(reply.text, nullptr, false);
    return reply;
}

inline HttpReply httpGet(const QString &baseUrl, const std::string &path,
                         const httplib::Headers &headers = {})
{
    return httpRequest(baseUrl, "GET", path, {}, headers);
}

inline HttpReply httpPost(const QString &baseUrl, const std::string &path, const std::string &body)
{
    return httpRequest(baseUrl, "POST", path, body);
}

} // namespace orvan::testing

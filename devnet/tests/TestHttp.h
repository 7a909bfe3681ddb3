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
};

inline HttpReply httpRequest(const QString &baseUrl, const std::string &method,
                             const std::string &path, const std::string &body = {})
{
    httplib::Client client(baseUrl.toStdString());
    client.set_connection_timeout(5);
    client.set_read_timeout(60);
    auto result = method == "POST" ? client.Post(path, body, "application/json") : client.Get(path);
    HttpReply reply;
    if (!result)
        return reply;
    reply.status = result->status;
    reply.text = result->body;
    reply.json = nlohmann::json::parse(reply.text, nullptr, false);
    return reply;
}

inline HttpReply httpGet(const QString &baseUrl, const std::string &path)
{
    return httpRequest(baseUrl, "GET", path);
}

inline HttpReply httpPost(const QString &baseUrl, const std::string &path, const std::string &body)
{
    return httpRequest(baseUrl, "POST", path, body);
}

} // namespace orvan::testing

#include "ServiceCommon.h"
#include "Services.h"

#include <cctype>
#include <cstdio>

namespace orvan::devnet {

using ojson = nlohmann::ordered_json;

void replyJson(httplib::Response &res, int status, const ojson &body)
{
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, ojson::error_handler_t::replace), "application/json");
}

void replyError(httplib::Response &res, int status, const std::string &message)
{
    replyJson(res, status, ojson{{"error", message}});
}

bool nestingWithin(std::string_view text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

std::optional<nlohmann::json> objectBody(const httplib::Request &req, httplib::Response &res)
{
    // Checked before parsing: a deep [[[[… body would otherwise build a huge tree.
    if (!nestingWithin(req.body, kMaxBodyDepth)) {
        replyError(res, 400, "the body is nested too deeply");
        return std::nullopt;
    }
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (body.is_discarded()) {
        replyError(res, 400, "the body must be JSON");
        return std::nullopt;
    }
    if (!body.is_object()) {
        replyError(res, 400, "the body must be a JSON object");
        return std::nullopt;
    }
    return body;
}

const std::string *stringMember(const nlohmann::json &object, const char *name)
{
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? &it->get_ref<const std::string &>() : nullptr;
}

std::string lowerCase(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void logBlock(std::uint64_t index, const std::string &what)
{
    std::fprintf(stderr, "devnet: block %llu: %s\n", static_cast<unsigned long long>(index),
                 what.c_str());
}

} // namespace orvan::devnet

/*
 * Helpers that every service uses to read a request body and to answer it. BodyScanner walks the
 * raw bytes to bound nesting depth and element count, and objectBody runs it before the JSON
 * parser builds any tree. replyJson and replyError write every answer as one line of JSON.
 * stringMember, lowerCase and logBlock are the small lookups and log output that the route
 * handlers share.
 */
#include "ServiceCommon.h"
#include "Services.h"

#include <cctype>
#include <cstdio>
#include <limits>

namespace orvan::devnet {

using ojson = nlohmann::ordered_json;

void replyJson(httplib::Response &res, int status, const ojson &body)
{
    res.status = status;
    // An indent of -1 gives one compact line; error_handler_t::replace substitutes invalid UTF-8
    // instead of throwing, so a stray byte echoed from a client cannot turn a reply into an
    // exception.
    res.set_content(body.dump(-1, ' ', false, ojson::error_handler_t::replace), "application/json");
}

void replyError(httplib::Response &res, int status, const std::string &message)
{
    replyJson(res, status, ojson{{"error", message}});
}

// The state carries across calls, so a body can be fed in pieces as it arrives, and a quote or
// backslash split between two pieces is still tracked. Once a fault is set, every later call
// returns false at once.
bool BodyScanner::feed(std::string_view bytes)
{
    if (m_fault != Fault::None)
        return false;
    for (const char c : bytes) {
        if (m_inString) {
            if (m_escaped)
                m_escaped = false;
            else if (c == '\\')
                m_escaped = true;
            else if (c == '"')
                m_inString = false;
        } else if (c == '"') {
            m_inString = true;
        } else if (c == '[' || c == '{' || c == ',') {
            // An opening bracket counts toward both depth and elements, and a comma only toward
            // elements. For example, [1,2] counts two elements at depth 1: one for '[' and one for
            // ','.
            if (c != ',' && ++m_depth > m_maxDepth)
                m_fault = Fault::TooDeep;
            else if (++m_elements > m_maxElements)
                m_fault = Fault::TooManyElements;
            if (m_fault != Fault::None)
                return false;
        } else if (c == ']' || c == '}') {
            // A closing bracket only lowers the depth; it is never counted as an element.
            --m_depth;
        }
    }
    return true;
}

bool nestingWithin(std::string_view text, int maxDepth)
{
    // The element bound is the largest size_t, so here only depth can make the scan fail.
    BodyScanner scanner(maxDepth, std::numeric_limits<std::size_t>::max());
    return scanner.feed(text);
}

std::optional<nlohmann::json> objectBody(const httplib::Request &req, httplib::Response &res)
{
    // Checked before parsing, again: a server without the scan as the body arrives (or a
    // chunked body, whose framing the scan also saw) must not build a huge tree either.
    BodyScanner scanner;
    if (!scanner.feed(req.body)) {
        if (scanner.fault() == BodyScanner::Fault::TooDeep)
            replyError(res, 400, "the body is nested too deeply");
        else
            replyError(res, 413, "the body holds more than " + std::to_string(kMaxBodyElements)
                                     + " elements");
        return std::nullopt;
    }
    // With no callback and exceptions turned off, invalid JSON gives a discarded value instead of
    // throwing, and that case is tested next.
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

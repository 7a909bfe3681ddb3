#pragma once

// What the node, key and phrase services share to answer a request.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace orvan::devnet {

// The body as a JSON object, or a 400 already answered. Parse errors are not echoed: the body
// may hold a key or a phrase.
std::optional<nlohmann::json> objectBody(const httplib::Request &req, httplib::Response &res);
// A string member of `object`, or null when it is missing or not a string.
const std::string *stringMember(const nlohmann::json &object, const char *name);
std::string lowerCase(std::string text);
// One line on standard error about a block the devnet added.
void logBlock(std::uint64_t index, const std::string &what);

} // namespace orvan::devnet

/*
 * Serialises an ordered_json tree by recursion, writing objects and arrays itself so members keep
 * their insertion order and each real number goes through formatDouble; strings, integers,
 * booleans and null come from nlohmann's own dump().
 */
#include "platform/Json.h"

#include "platform/Numbers.h"

#include <cmath>

namespace {

void write(const nlohmann::ordered_json &json, std::string &out)
{
    switch (json.type()) {
    case nlohmann::json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto &[key, value] : json.items()) {
            if (!first)
                out += ',';
            first = false;
            // Dumping the key as a JSON string quotes and escapes it exactly as string values are.
            out += nlohmann::ordered_json(key).dump();
            out += ':';
            write(value, out);
        }
        out += '}';
        return;
    }
    case nlohmann::json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto &value : json) {
            if (!first)
                out += ',';
            first = false;
            write(value, out);
        }
        out += ']';
        return;
    }
    // Only real numbers land here; integers take the default branch, so 5 stays "5" rather than
    // "5.0".
    case nlohmann::json::value_t::number_float: {
        const double value = json.get<double>();
        // formatDouble would write "NaN" or "Infinity", which is not JSON; the throw leaves the
        // partial text unused, as compactJson never returns it.
        if (!std::isfinite(value))
            throw AppError(QStringLiteral("A request body cannot hold NaN or an infinity"));
        out += formatDouble(value).toStdString();
        return;
    }
    default:
        out += json.dump();
    }
}

} // namespace

QByteArray compactJson(const nlohmann::ordered_json &json)
{
    std::string out;
    write(json, out);
    return QByteArray::fromStdString(out);
}

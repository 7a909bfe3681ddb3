#pragma once

#include "platform/AppError.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

// Decodes a JSON document. The failure names only the position: parser messages quote the text
// they stopped at, and answers and files here can hold private keys.
template<class Json = nlohmann::json>
Json parseJson(const QByteArray &bytes)
{
    try {
        return Json::parse(bytes.cbegin(), bytes.cend());
    } catch (const nlohmann::json::parse_error &e) {
        throw FormatError("FormatException: not valid JSON (at byte " + std::to_string(e.byte) + ")");
    } catch (const nlohmann::json::out_of_range &) {
        // A number beyond any double (1e999); the parser quotes it and names no position.
        throw FormatError("FormatException: not valid JSON (a number beyond the range of a double)");
    }
}

// Compact JSON text for request bodies and files: members in their order, every real number in
// formatDouble's shortest form (5.0, 1e-7) rather than nlohmann's (1e-07). Throws AppError for a
// NaN or an infinity, which JSON cannot write.
QByteArray compactJson(const nlohmann::ordered_json &json);

/*
 * Builds changed copies of the mining state and converts it to and from its stored JSON. Only the
 * terminal lines, tunnel URL, installed flag and balance are written. On reading, the server and
 * mining flags and the status text take their initial values, and any key that is absent or null
 * keeps its default.
 */
#include "mining/ProcessState.h"

#include "platform/AppError.h"
#include "platform/Json.h"

#include <nlohmann/json.hpp>

#include <cmath>

using Json = nlohmann::ordered_json;

ProcessState ProcessState::copyWith(const ProcessStateChanges &changes) const
{
    // Each engaged optional replaces its field. An engaged URL holds a QString, so a change can
    // set the URL but never clear it.
    ProcessState next = *this;
    if (changes.isServerRunning)
        next.isServerRunning = *changes.isServerRunning;
    if (changes.isMining)
        next.isMining = *changes.isMining;
    if (changes.cloudflaredUrl)
        next.cloudflaredUrl = *changes.cloudflaredUrl;
    if (changes.terminalOutput)
        next.terminalOutput = *changes.terminalOutput;
    if (changes.isCloudflaredInstalled)
        next.isCloudflaredInstalled = *changes.isCloudflaredInstalled;
    if (changes.miningStatus)
        next.miningStatus = *changes.miningStatus;
    if (changes.currentBalance)
        next.currentBalance = *changes.currentBalance;
    return next;
}

QByteArray ProcessState::toStoredJson() const
{
    Json lines = Json::array();
    for (const QString &line : terminalOutput)
        lines.push_back(line.toStdString());
    // ordered_json keeps insertion order, so the keys are written in the order assigned below.
    Json json = Json::object();
    json["terminalOutput"] = std::move(lines);
    json["cloudflaredUrl"] = cloudflaredUrl ? Json(cloudflaredUrl->toStdString()) : Json(nullptr);
    json["isCloudflaredInstalled"] = isCloudflaredInstalled;
    json["currentBalance"] = currentBalance;
    // The number comes out in its shortest round-trip form with a fraction (0.0, 0.02).
    const std::string text = json.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray::fromStdString(text);
}

namespace {
bool present(const Json &object, const char *key)
{
    const auto it = object.find(key);
    // Both a missing key and an explicit null count as absent; for example, {"cloudflaredUrl":
    // null} gives no URL.
    return it != object.end() && !it->is_null();
}
} // namespace

// Unknown keys are ignored, and the first key with the wrong type ends the read.
ProcessState ProcessState::fromStoredJson(const QByteArray &bytes)
{
    // Its failure names only the byte position: the file's text never reaches the terminal.
    const Json json = parseJson<Json>(bytes);
    if (!json.is_object())
        throw FormatError("the mining state is not a JSON object");

    ProcessState state;
    if (present(json, "terminalOutput")) {
        const Json &lines = json["terminalOutput"];
        if (!lines.is_array())
            throw FormatError("terminalOutput is not a list");
        for (const Json &line : lines) {
            if (!line.is_string())
                throw FormatError("terminalOutput holds an item that is not a text");
            state.terminalOutput.append(QString::fromStdString(line.get<std::string>()));
        }
    }
    if (present(json, "cloudflaredUrl")) {
        if (!json["cloudflaredUrl"].is_string())
            throw FormatError("cloudflaredUrl is not a text");
        state.cloudflaredUrl = QString::fromStdString(json["cloudflaredUrl"].get<std::string>());
    }
    if (present(json, "isCloudflaredInstalled")) {
        if (!json["isCloudflaredInstalled"].is_boolean())
            throw FormatError("isCloudflaredInstalled is not true or false");
        state.isCloudflaredInstalled = json["isCloudflaredInstalled"].get<bool>();
    }
    if (present(json, "currentBalance")) {
        const Json &balance = json["currentBalance"];
        // A number too large for a double would come back as infinity and be written as null.
        if (!balance.is_number() || !std::isfinite(balance.get<double>()))
            throw FormatError("currentBalance is not a finite number");
        state.currentBalance = balance.get<double>();
    }
    return state;
}

#pragma once

#include "platform/Cubit.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct ProcessStateChanges;

// The mining node control as the dashboard draws it. An immutable value: every change makes a new
// one. Compared by value over all seven fields.
struct ProcessState {
    bool isServerRunning = false;
    bool isMining = false;
    // The public quick-tunnel URL last detected, lower-case and without whitespace.
    std::optional<QString> cloudflaredUrl;
    // Oldest first; the controller keeps at most 1000.
    QStringList terminalOutput;
    bool isCloudflaredInstalled = false;
    // "Not mining", "Mining in progress" or "Mining stopped".
    QString miningStatus = QStringLiteral("Not mining");
    double currentBalance = 0.0;

    bool operator==(const ProcessState &) const = default;

    // A copy with the given fields replaced; fields left out keep their value, so it cannot remove
    // the URL (build the value directly for that). Use as copyWith({.isMining = true}).
    ProcessState copyWith(const ProcessStateChanges &changes) const;

    // The stored form: one compact JSON object with "terminalOutput", "cloudflaredUrl",
    // "isCloudflaredInstalled" and "currentBalance", in this order, UTF-8, non-ASCII as is.
    QByteArray toStoredJson() const;
    // The state a restart begins with: the stored fields from `json`, nothing running, "Not mining".
    // Keys that are absent or null take their initial value. Raises FormatError when the text is
    // no JSON object or a key has the wrong type.
    static ProcessState fromStoredJson(const QByteArray &json);
};

struct ProcessStateChanges {
    std::optional<bool> isServerRunning;
    std::optional<bool> isMining;
    std::optional<QString> cloudflaredUrl;
    std::optional<QStringList> terminalOutput;
    std::optional<bool> isCloudflaredInstalled;
    std::optional<QString> miningStatus;
    std::optional<double> currentBalance;
};

// An equal state is not announced again.
template<>
inline constexpr bool kSkipsEqualStates<ProcessState> = true;

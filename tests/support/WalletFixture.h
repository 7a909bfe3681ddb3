/*
 * Sets up one wallet's preference store, in-memory credentials, HTTP client and settings in a
 * temporary folder, with kOwn as the public key and kPrivateKey already written. tx and chain
 * build the text of a "/chain" answer for FakeServer replies.
 */
#pragma once

#include "platform/CredentialStore.h"
#include "platform/HttpClient.h"
#include "platform/PreferenceStore.h"
#include "services/Settings.h"

#include "support/RunTask.h"

#include <QCoroTask>
#include <QTemporaryDir>

// Stores, client and settings for one wallet, in a temporary folder.
struct WalletFixture {
    static inline const QString kOwn = QStringLiteral("own-address");
    static inline const QString kPeer = QStringLiteral("peer-address");
    // Never to appear in any diagnostic line.
    static inline const QString kPrivateKey = QStringLiteral("5ec7e75ec7e75ec7e75ec7e75ec7e75ec7e75ec7e75ec7e75ec7e75ec7e7e7e7");

    // Members initialize in declaration order, and dir is declared before preferences, so
    // dir.filePath points into an existing folder. timeout goes to the HTTP client.
    explicit WalletFixture(std::chrono::milliseconds timeout = std::chrono::seconds(5))
        : preferences(dir.filePath(QStringLiteral("preferences.ini"))), http({timeout})
    {
        preferences.setString(PrefKey::publicKey, kOwn);
        // runTask drives the write to its end, so the key is stored before the constructor
        // returns.
        runTask(credentials.write(PrefKey::privateKey, kPrivateKey));
    }

    QTemporaryDir dir;
    PreferenceStore preferences;
    MemoryCredentialStore credentials;
    HttpClient http;
    Settings settings;
};

// A "/chain" answer built from blocks of transaction members, e.g.
// chain({{tx("a", "b", "1.0")}, {}}).
inline std::string tx(const QString &sender, const QString &recipient, const std::string &amount,
                      const std::string &timestamp = "1700000000.0", const std::string &id = "id")
{
    // amount and timestamp are inserted unquoted as JSON numbers, so they take numeric text such
    // as "5.0".
    return R"({"transaction":{"sender":")" + sender.toStdString() + R"(","recipient":")" +
           recipient.toStdString() + R"(","amount":)" + amount + R"(,"timestamp":)" + timestamp +
           R"(,"transaction_id":")" + id + R"("}})";
}

inline std::string chain(const std::vector<std::vector<std::string>> &blocks)
{
    std::string out = R"({"chain":[)";
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        // Indices count from 1, and these blocks have no previous_hash. For example, chain({{a},
        // {}}) gives {"chain":[{"index":1,"transactions":[a]},{"index":2,"transactions":[]}]}.
        out += (b ? "," : "") + std::string(R"({"index":)") + std::to_string(b + 1) + R"(,"transactions":[)";
        for (std::size_t t = 0; t < blocks[b].size(); ++t)
            out += (t ? "," : "") + blocks[b][t];
        out += "]}";
    }
    return out + "]}";
}

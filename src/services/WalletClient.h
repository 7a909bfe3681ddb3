#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QStringList>

#include <nlohmann/json.hpp>

class HttpClient;

// The keys a recovery phrase stands for.
struct RestoredKeys {
    QString privateKey;
    QString publicKey;
};

// The client of the key service (new accounts) and the phrase service (recovery words).
// Made anew for every request; keys and words are opaque text to it, and it logs nothing.
class WalletClient {
public:
    WalletClient(HttpClient &http, QString keyServiceUrl, QString phraseServiceUrl);

    // The key service's answer, a JSON object, whole.
    QCoro::Task<nlohmann::json> createAccount();
    QCoro::Task<QStringList> convertToMnemonic(QString privateKey);
    QCoro::Task<RestoredKeys> convertToPrivateKey(QStringList words);

    bool hasCreatedAccount() const { return m_hasCreatedAccount; }

    // The answers' bodies decoded, apart from the transfer so they can be fuzzed on their own.
    // Each throws on a body that is not the expected shape.
    static nlohmann::json accountFromAnswer(const QByteArray &body);
    static QStringList mnemonicFromAnswer(const QByteArray &body);
    static RestoredKeys keysFromAnswer(const QByteArray &body);

private:
    HttpClient &m_http;
    QString m_keyServiceUrl;
    bool m_hasCreatedAccount = false;
    QString m_phraseServiceUrl;
};

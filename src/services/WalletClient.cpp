/*
 * Sends the three requests of account setup and recovery and turns their answers into values, with
 * each body decoded by a static function apart from the transfer. createAccount succeeds at most
 * once per instance, and convertToPrivateKey reports every failure, its own status check included,
 * under one message. Decoding errors surface as exceptions from the JSON library or from
 * FormatError.
 */
#include "services/WalletClient.h"

#include "platform/AppError.h"
#include "platform/HttpClient.h"
#include "platform/Json.h"

#include <vector>

namespace {
// at() throws when the member is absent and get<std::string>() throws when it is not a string.
QString text(const nlohmann::json &object, const char *member)
{
    return QString::fromStdString(object.at(member).get<std::string>());
}
} // namespace

nlohmann::json WalletClient::accountFromAnswer(const QByteArray &body)
{
    nlohmann::json answer = parseJson(body);
    if (!answer.is_object())
        throw FormatError("FormatException: the key service's answer is not a JSON object");
    return answer;
}

QStringList WalletClient::mnemonicFromAnswer(const QByteArray &body)
{
    const nlohmann::json answer = parseJson(body);
    // Only an array of texts is a phrase; iterating the member would read null as no words and a
    // lone text as one.
    QStringList words;
    // at() throws without a "mnemonic" member, and the conversion throws unless it is an array
    // whose every element is a string; the word count is not checked.
    for (const std::string &word : answer.at("mnemonic").get<std::vector<std::string>>())
        words.append(QString::fromStdString(word));
    return words;
}

RestoredKeys WalletClient::keysFromAnswer(const QByteArray &body)
{
    const nlohmann::json answer = parseJson(body);
    return RestoredKeys{text(answer, "private_key"), text(answer, "public_key")};
}

WalletClient::WalletClient(HttpClient &http, QString keyServiceUrl, QString phraseServiceUrl)
    : m_http(http), m_keyServiceUrl(std::move(keyServiceUrl)), m_phraseServiceUrl(std::move(phraseServiceUrl))
{
}

QCoro::Task<nlohmann::json> WalletClient::createAccount()
{
    // A second call on the same instance fails before any request.
    if (m_hasCreatedAccount)
        throw AppError(QStringLiteral("Account already created"));
    const HttpResponse response = co_await m_http.get(m_keyServiceUrl + QStringLiteral("/create_account"));
    if (response.status != 200)
        throw AppError(QStringLiteral("Failed to create account"));
    nlohmann::json answer = accountFromAnswer(response.body);
    // Only an account actually received counts.
    m_hasCreatedAccount = true;
    co_return answer;
}

QCoro::Task<QStringList> WalletClient::convertToMnemonic(QString privateKey)
{
    const nlohmann::ordered_json request = {{"private_key", privateKey.toStdString()}};
    const HttpResponse response = co_await m_http.postJson(m_phraseServiceUrl + QStringLiteral("/private_key_to_mnemonic"),
                                                           compactJson(request));
    if (response.status != 200)
        throw AppError(QStringLiteral("Failed to convert private key to mnemonic"));
    co_return mnemonicFromAnswer(response.body);
}

QCoro::Task<RestoredKeys> WalletClient::convertToPrivateKey(QStringList words)
{
    try {
        nlohmann::ordered_json request;
        // Made an array first so an empty word list is sent as [] rather than null.
        request["mnemonic"] = nlohmann::json::array();
        for (const QString &word : words)
            request["mnemonic"].push_back(word.toStdString());
        const HttpResponse response = co_await m_http.postJson(
            m_phraseServiceUrl + QStringLiteral("/mnemonic_to_private_key"), compactJson(request));
        if (response.status != 200)
            throw AppError(QStringLiteral("Server error: %1").arg(response.status));
        co_return keysFromAnswer(response.body);
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("Failed to convert mnemonic to private key: ") + errorText(e));
    }
}

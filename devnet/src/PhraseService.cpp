/*
 * Installs the two routes that convert between a 32-byte private key and a 24-word phrase. Each
 * route reads its JSON body through objectBody and answers through replyJson or replyError.
 * Neither touches the ledger or any shared state, so they need no call order and can sit on any
 * server.
 */
#include "Services.h"

#include "Bip39.h"
#include "ServiceCommon.h"

#include <algorithm>
#include <array>

namespace orvan::devnet {

using ojson = nlohmann::ordered_json;

void installPhraseRoutes(httplib::Server &server)
{
    server.Post("/private_key_to_mnemonic", [](const httplib::Request &req, httplib::Response &res) {
        const auto body = objectBody(req, res);
        if (!body)
            return;
        const std::string *privateKey = stringMember(*body, "private_key");
        // Only a 64-hex-digit key gets past this test, and that test is what lets fromHex's result
        // below be dereferenced without checking it.
        if (!privateKey || !isHex(*privateKey, 64, false))
            return replyError(res, 400, "private_key must be 64 hex characters");
        replyJson(res, 200, ojson{{"mnemonic", entropyToWords(*fromHex(*privateKey))}});
    });

    server.Post("/mnemonic_to_private_key", [](const httplib::Request &req, httplib::Response &res) {
        const auto body = objectBody(req, res);
        if (!body)
            return;
        const auto mnemonic = body->find("mnemonic");
        if (mnemonic == body->end() || !mnemonic->is_array())
            return replyError(res, 400, "mnemonic must be a list of 24 words");
        std::vector<std::string> words;
        for (const auto &word : *mnemonic) {
            if (!word.is_string())
                return replyError(res, 400, "mnemonic must be a list of 24 words");
            words.push_back(word.get<std::string>());
        }
        // The phrase must hold exactly 24 words; an empty entropy means refusal, and result.error
        // carries the reason sent back.
        const EntropyResult result = wordsToEntropy(words, 24);
        if (result.entropy.empty())
            return replyError(res, 400, result.error);
        // The seed starts zero-filled and the entropy is copied into it, giving the fixed 32-byte
        // array KeyPair::fromSeed takes.
        std::array<unsigned char, 32> seed{};
        std::copy(result.entropy.begin(), result.entropy.end(), seed.begin());
        const KeyPair key = KeyPair::fromSeed(seed);
        // public_key here is the key's address form, the same value /create_account returns as
        // public_address.
        replyJson(res, 200, ojson{{"private_key", key.seedHex()}, {"public_key", key.addressHex()}});
    });
}

} // namespace orvan::devnet

/*
 * Registers two HTTP routes. One makes a fresh key pair and, when the airdrop is positive, funds
 * it from the faucet through a ledger submission before returning the seed and address. The other
 * checks a JSON body and returns a transaction signed with the caller's seed, without touching the
 * ledger.
 */
#include "Services.h"

#include "ServiceCommon.h"

#include <cmath>

namespace orvan::devnet {

using ojson = nlohmann::ordered_json;

// The ledger and faucet are captured by reference, so they must outlive the server. A null
// `limits` means account creation has no rate check.
void installKeyRoutes(httplib::Server &server, Ledger &ledger, const KeyPair &faucet, double airdrop,
                      RouteLimiters *limits)
{
    server.Get("/create_account",
               [&ledger, &faucet, airdrop, limits](const httplib::Request &req, httplib::Response &res) {
                   // Every account is a block with its airdrop: the chain grows with each.
                   if (limits && !withinRate(limits->accounts, req, res))
                       return;
                   const KeyPair key = KeyPair::generate();
                   // An airdrop of zero or less skips the ledger: the account comes back unfunded
                   // and no block is added.
                   if (airdrop > 0) {
                       const Transaction tx = signTransaction(faucet, key.addressHex(), airdrop);
                       const Outcome outcome = ledger.submit(tx);
                       // Any status other than 201 becomes a 500 carrying the ledger's own reason,
                       // including a 400 from the rules such as a faucet short of balance.
                       if (outcome.status != 201)
                           return replyError(res, 500, "the airdrop failed: " + outcome.error);
                       logBlock(outcome.block, "airdrop of " + formatReal(airdrop) + " OVN to "
                                                   + tx.recipient.substr(0, 8) + "…");
                   }
                   const std::string seed = key.seedHex();
                   // The same seed goes out under both private_key and privateKey.
                   replyJson(res, 200,
                             ojson{{"private_key", seed},
                                   {"privateKey", seed},
                                   {"public_address", key.addressHex()}});
               });

    server.Post("/sign_transaction", [](const httplib::Request &req, httplib::Response &res) {
        const auto body = objectBody(req, res);
        if (!body)
            return;
        const std::string *privateKey = stringMember(*body, "private_key");
        if (!privateKey)
            return replyError(res, 400, "private_key must be a string of 64 hex characters");
        const auto key = KeyPair::fromSeedHex(*privateKey);
        if (!key)
            return replyError(res, 400, "private_key must be 64 hex characters");
        const std::string *recipient = stringMember(*body, "recipient");
        // The recipient is lower-cased before signing, so the signed transaction always carries
        // the lower-case form.
        if (!recipient || !isHex(*recipient, 64, false))
            return replyError(res, 400, "recipient must be an address of 64 hex characters");
        const auto amount = body->find("amount");
        if (amount == body->end() || !amount->is_number())
            return replyError(res, 400, "amount must be a number");
        const double value = amount->get<double>();
        // isfinite rejects NaN and infinities before the sign test.
        if (!std::isfinite(value) || value <= 0)
            return replyError(res, 400, "amount must be a finite number greater than zero");
        // The minimum is checked only after positivity, so a tiny positive amount gets this
        // message and not the one above.
        if (value < kMinAmount)
            return replyError(res, 400, "amount must be at least 1e-08");
        replyJson(res, 200, toJson(signTransaction(*key, lowerCase(*recipient), value)));
    });
}

} // namespace orvan::devnet

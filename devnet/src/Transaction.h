#pragma once

#include "Crypto.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace orvan::devnet {

// Sender of every reward: genesis funding and mining rewards. It is no Ed25519 key, so nobody
// can sign for it, and /transactions/new refuses it outright.
inline const std::string kCoinbaseSender(64, '0');

// The smallest amount a transfer may move (one hundred-millionth of an OVN).
inline constexpr double kMinAmount = 1e-8;

// How far a submitted transfer's time may lie from the node's clock, either way. A block keeps
// whatever time it was given for good, and every wallet that reads the chain has to live with it.
inline constexpr double kMaxClockSkew = 86400;

struct Transaction {
    std::string sender;
    std::string recipient;
    double amount = 0;
    double timestamp = 0;
    std::string transactionId;
    std::string signature; // empty for coinbase transactions
};

// A double as Python's repr writes it: the shortest digits that read back as the same value,
// plain notation for exponents -4..15 (with ".0" when integral), otherwise d.ddde+XX.
// Used for the signed bytes so that json.dumps in Python reproduces them exactly.
std::string formatReal(double value);

// The bytes that are signed: compact JSON of sender, recipient, amount, timestamp and
// transaction_id, in that order, numbers through formatReal. The strings never need escaping
// (hex and [0-9A-Za-z_-] only).
std::string canonicalEncoding(const Transaction &tx);

double nowSeconds();

// A fresh transaction (random 64-hex id, timestamp now) signed by `key`.
Transaction signTransaction(const KeyPair &key, const std::string &recipient, double amount);
Transaction coinbaseTransaction(const std::string &recipient, double amount);

nlohmann::ordered_json toJson(const Transaction &tx);

struct ParsedTransaction {
    std::optional<Transaction> tx;
    std::string error;
};

// Shape and value checks of a submitted transaction object (not the signature or the ledger).
// The amount must be written as a real: an integer-written 5 is refused.
ParsedTransaction parseTransaction(const nlohmann::json &value, bool allowCoinbase);

// Why a submitted transfer's time is refused at `now` (seconds): empty when it lies within
// kMaxClockSkew of it. Only new transfers: chains already written keep their times.
std::string timestampRefusal(double timestamp, double now);

bool isAddress(std::string_view text); // 64 lower-case hex
bool isTransactionId(std::string_view text);
bool signatureValid(const Transaction &tx);

} // namespace orvan::devnet

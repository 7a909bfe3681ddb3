#pragma once

#include "Transaction.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace orvan::devnet {

struct Block {
    std::uint64_t index = 0;
    double timestamp = 0;
    std::string previousHash;
    std::uint64_t proof = 0;
    std::vector<Transaction> transactions;
};

// {"index","timestamp","previous_hash","proof","transactions":[{"transaction":{…}}]}
nlohmann::ordered_json toJson(const Block &block);

// The mining puzzle: sha256 hex of previousHash followed by the decimal proof must start with
// `difficulty` '0' digits.
bool proofValid(std::string_view previousHash, std::uint64_t proof, int difficulty);
// Smallest such proof; nullopt when `stop` turns true first.
std::optional<std::uint64_t> solveProof(std::string_view previousHash, int difficulty,
                                        const std::atomic<bool> *stop = nullptr);

struct Outcome {
    int status = 0; // HTTP status to answer with
    std::string error;
    std::uint64_t block = 0;
};

// The devnet's chain. A block's hash is the sha256 hex of its compact JSON as served by
// /chain; every block names its predecessor's hash. All members are safe to call from the
// server threads.
class Ledger {
public:
    static constexpr int kMinDifficulty = 1;
    static constexpr int kMaxDifficulty = 16;
    static constexpr double kMaxReward = 1e6;
    static constexpr std::size_t kMaxRewardAccounts = 1000;

    // chainFile empty: the chain lives in memory only.
    explicit Ledger(std::filesystem::path chainFile);

    // Reads the chain file, or starts a chain whose genesis block pays `genesisAmount` to
    // `genesisRecipient` when there is none. Throws std::runtime_error for a damaged file.
    void open(const std::string &genesisRecipient, double genesisAmount);

    // A user transaction, already shape-checked: signature, replay and balance rules, then
    // mined into a new block at once (201) or refused with 400 and no change.
    Outcome submit(const Transaction &tx);

    struct MiningJob {
        std::uint64_t index;
        std::string previousHash;
    };
    MiningJob miningJob() const;

    // A solved puzzle from a miner: 409 when the chain has moved past previousHash.
    Outcome submitMined(const std::string &previousHash, std::uint64_t proof, int difficulty,
                        const std::vector<std::string> &rewardAddresses, double reward);

    // {"chain":[…],"length":n}, as stored in the chain file.
    std::string chainText() const;
    // The /chain body and its entity tag, read together so that they always agree.
    struct ChainView {
        std::string text;
        std::string etag;
    };
    ChainView chainView() const;
    // Strong entity tag of the chain, quoted: "<length>-<last block hash>". The last hash
    // commits to every block, so equal tags mean equal /chain bodies.
    std::string chainEtag() const;
    std::size_t length() const;
    double balance(const std::string &address) const;

private:
    struct Account {
        double received = 0;
        double sent = 0;
    };
    std::string checkRulesLocked(const Transaction &tx) const;
    void bookLocked(const Transaction &tx);
    void pushLocked(Block block, std::string text);
    Outcome appendLocked(std::vector<Transaction> transactions, std::uint64_t proof);
    std::string renderLocked(const std::string *extraBlock) const;
    void writeFileLocked(const std::string &text) const;
    void publishLocked(std::string chainText);

    std::filesystem::path m_chainFile;
    mutable std::mutex m_mutex;
    std::vector<Block> m_blocks;
    std::vector<std::string> m_blockTexts;
    std::string m_lastHash;
    std::unordered_map<std::string, Account> m_accounts;
    std::unordered_set<std::string> m_transactionIds;
    std::string m_chainText;
    std::string m_chainEtag;
};

} // namespace orvan::devnet

#pragma once

#include "Transaction.h"

#include <array>
#include <atomic>
#include <memory>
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
// The same object as compact text, numbers through formatReal (shortest round-trip digits),
// so that re-rendering a parsed block gives the same bytes and the same hash.
std::string renderBlock(const Block &block);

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
    double reward = 0; // each reward address's share, for mined blocks
};

// The devnet's chain. A block's hash is the sha256 hex of its compact JSON as served by
// /chain; every block names its predecessor's hash. All members are safe to call from the
// server threads.
class Ledger {
public:
    static constexpr int kMinDifficulty = 1;
    static constexpr int kMaxDifficulty = 16;
    // What one mined block creates in total, split evenly over its reward addresses: the
    // node decides it, never the miner.
    static constexpr double kBlockReward = 1.0;
    static constexpr std::size_t kMaxRewardAccounts = 100;

    // chainFile empty: the chain lives in memory only. The file holds one block per line,
    // appended and synced before a block is acknowledged; a torn last line is dropped at open.
    explicit Ledger(std::filesystem::path chainFile);
    ~Ledger();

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

    // A solved puzzle from a miner at the node's difficulty (kMinDifficulty), paying
    // kBlockReward split over the addresses: 409 when the chain has moved past previousHash.
    Outcome submitMined(const std::string &previousHash, std::uint64_t proof,
                        const std::vector<std::string> &rewardAddresses);

    // {"chain":[…],"length":n}, as stored in the chain file.
    std::string chainText() const;
    // The /chain body of one chain version and its entity tag, made once per version and
    // shared by every request that serves it. The body is the concatenation of `parts`; all
    // but the last are shared with the ledger itself, so a snapshot costs about 1 MiB, not a
    // copy of the chain.
    struct ChainSnapshot {
        std::vector<std::shared_ptr<const std::string>> parts;
        std::size_t size = 0;
        std::string etag;
    };
    std::shared_ptr<const ChainSnapshot> chainSnapshot() const;
    struct ChainView {
        std::string text;
        std::string etag;
    };
    // Strong entity tag of the chain, quoted: "<length>-<last block hash>". The last hash
    // commits to every block, so equal tags mean equal /chain bodies.
    std::string chainEtag() const;
    // What a client holding the first `known` blocks lacks, when its last one is this chain's
    // block `known` with hash `knownHash`: {"from":known,"chain":[blocks known+1 …],"length":n}
    // (each block's bytes as in /chain) and the chain's tag. nullopt when that block is not on
    // this chain. Costs the tail, not the chain.
    std::optional<ChainView> chainAfter(std::size_t known, std::string_view knownHash) const;
    struct Tip {
        std::size_t length;
        std::string hash; // of the last block
        std::string etag;
    };
    Tip tip() const;
    // True when block number `length` of this chain has hash `hash`.
    bool holds(std::size_t length, std::string_view hash) const;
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
    void loadBlockLocked(const nlohmann::json &item);
    void writeWholeFileLocked() const;
    void openAppendLocked();
    void publishLocked();

    std::size_t publishedSizeLocked() const { return m_openStart + m_open.size(); }
    void appendPublishedLocked(std::string &out, std::size_t from) const;

    std::filesystem::path m_chainFile;
    mutable std::mutex m_mutex;
    std::size_t m_blockCount = 0;
    Block m_lastBlock; // kept for reading older chain files, whose links need its bytes
    // Texts of blocks not yet in the published body: emptied as they go there.
    std::vector<std::string> m_blockTexts;
    // Each block's hash, for the tail lookup without hashing or scanning.
    std::vector<std::array<char, 64>> m_blockHashes;
    std::string m_lastHash;
    std::unordered_map<std::string, Account> m_accounts;
    std::unordered_set<std::string> m_transactionIds;
    // The published body without its end, {"chain":[block,…: sealed parts of about 1 MiB that
    // never change, then the open part that grows by one block at a time.
    std::vector<std::shared_ptr<const std::string>> m_sealed;
    std::vector<std::size_t> m_sealedStarts;
    std::string m_open;
    std::size_t m_openStart = 0;
    std::vector<std::size_t> m_blockOffsets; // where each block's text starts in the body
    std::string m_chainEtag;
    std::size_t m_publishedBlocks = 0;
    mutable std::shared_ptr<const ChainSnapshot> m_snapshot; // of the current version, once asked
    int m_fd = -1;
    std::uint64_t m_fileSize = 0;
};

} // namespace orvan::devnet

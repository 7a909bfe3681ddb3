/*
 * Keeps a proof-of-work chain in memory and in a file holding one JSON line per block. open either
 * mines a genesis block or reloads the file, replaying every transaction through the same rules
 * and booking that live submissions use. submit and submitMined add blocks through appendLocked,
 * which writes and syncs the line before memory changes. Each block's rendered text is hashed to
 * form the next block's link. That text is also moved into a published body, made of sealed 1 MiB
 * shared parts and an open tail. Snapshots, etags and tails after a known block are served from
 * that body without rendering again. Ledger methods that touch state take m_mutex, and the *Locked
 * helpers expect it to be held already.
 */
#include "Ledger.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvan::devnet {

namespace {

// The previous_hash of block 1: 64 '0' characters, both when mining genesis and when loading.
const std::string kGenesisPreviousHash(64, '0');

std::string dumpCompact(const nlohmann::ordered_json &value)
{
    // Compact dump that replaces invalid UTF-8 instead of throwing. loadBlockLocked hashes it as
    // the alternative predecessor text when the renderBlock hash does not match.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Copies at most 64 characters and zero-fills the rest. chainAfter and holds compare all 64 as a
// view.
std::array<char, 64> hashArray(const std::string &hex)
{
    std::array<char, 64> out{};
    std::copy_n(hex.begin(), std::min(hex.size(), out.size()), out.begin());
    return out;
}

[[noreturn]] void damaged(const std::filesystem::path &file, const std::string &why)
{
    throw std::runtime_error("the chain file " + file.string() + " is damaged: " + why);
}

} // namespace

// Carries the same fields as renderBlock, with each transaction wrapped in an object under
// "transaction".
nlohmann::ordered_json toJson(const Block &block)
{
    nlohmann::ordered_json out;
    out["index"] = block.index;
    out["timestamp"] = block.timestamp;
    out["previous_hash"] = block.previousHash;
    out["proof"] = block.proof;
    auto txs = nlohmann::ordered_json::array();
    for (const auto &tx : block.transactions)
        txs.push_back({{"transaction", toJson(tx)}});
    out["transactions"] = std::move(txs);
    return out;
}

// This exact text is hashed by pushLocked and written to the file. Any change to its layout or
// number formatting therefore changes every later previous_hash.
std::string renderBlock(const Block &block)
{
    // Every string here is hex or [0-9A-Za-z_-] (checked on the way in): no escaping needed.
    std::string out;
    out.reserve(128 + block.transactions.size() * 320);
    out += R"({"index":)" + std::to_string(block.index);
    out += R"(,"timestamp":)" + formatReal(block.timestamp);
    out += R"(,"previous_hash":")" + block.previousHash;
    out += R"(","proof":)" + std::to_string(block.proof);
    out += R"(,"transactions":[)";
    for (std::size_t i = 0; i < block.transactions.size(); ++i) {
        const Transaction &tx = block.transactions[i];
        if (i > 0)
            out += ',';
        out += R"({"transaction":{"sender":")" + tx.sender;
        out += R"(","recipient":")" + tx.recipient;
        out += R"(","amount":)" + formatReal(tx.amount);
        out += R"(,"timestamp":)" + formatReal(tx.timestamp);
        out += R"(,"transaction_id":")" + tx.transactionId;
        out += R"(","signature":")" + tx.signature + R"("}})";
    }
    out += "]}";
    return out;
}

// The proof holds when the SHA-256 hex of previousHash followed by the decimal proof starts with
// `difficulty` '0' characters. For example, difficulty 2 needs a hash beginning "00".
bool proofValid(std::string_view previousHash, std::uint64_t proof, int difficulty)
{
    std::string input(previousHash);
    input += std::to_string(proof);
    const std::string hash = sha256Hex(input);
    for (int i = 0; i < difficulty; ++i)
        if (hash[static_cast<std::size_t>(i)] != '0')
            return false;
    return true;
}

// Counts proofs up from 0 and looks at the stop flag every 4096 tries. With no flag it never gives
// up, so open and submit dereference the result directly.
std::optional<std::uint64_t> solveProof(std::string_view previousHash, int difficulty,
                                        const std::atomic<bool> *stop)
{
    for (std::uint64_t proof = 0;; ++proof) {
        if (stop && proof % 4096 == 0 && stop->load())
            return std::nullopt;
        if (proofValid(previousHash, proof, difficulty))
            return proof;
    }
}

Ledger::Ledger(std::filesystem::path chainFile) : m_chainFile(std::move(chainFile)) {}

Ledger::~Ledger()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// An empty path or a missing file starts a new chain. Genesis is mined, booked, written whole,
// published, and only then opened for appending.
void Ledger::open(const std::string &genesisRecipient, double genesisAmount)
{
    std::lock_guard lock(m_mutex);
    std::error_code ec;
    if (m_chainFile.empty() || !std::filesystem::exists(m_chainFile, ec)) {
        Block genesis;
        genesis.index = 1;
        genesis.timestamp = nowSeconds();
        genesis.previousHash = kGenesisPreviousHash;
        genesis.proof = *solveProof(genesis.previousHash, kMinDifficulty);
        genesis.transactions.push_back(coinbaseTransaction(genesisRecipient, genesisAmount));
        // The coinbase is booked directly, because checkRulesLocked refuses the coinbase sender.
        for (const auto &tx : genesis.transactions)
            bookLocked(tx);
        pushLocked(std::move(genesis), {});
        // With an empty path this returns at once, so such a ledger lives only in memory.
        writeWholeFileLocked();
        publishLocked();
        openAppendLocked();
        return;
    }

    std::ifstream in(m_chainFile, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (!in)
        throw std::runtime_error("cannot read the chain file " + m_chainFile.string());
    const std::string content = buffer.str();
    // A file starting with {"chain" is the whole-document form. It is loaded block by block and
    // then rewritten as lines.
    if (content.rfind(R"({"chain")", 0) == 0) {
        // The older whole-document form: read it, then store it once as lines.
        const auto doc = nlohmann::json::parse(content, nullptr, false);
        if (doc.is_discarded() || !doc.is_object() || !doc.contains("chain") || !doc["chain"].is_array())
            damaged(m_chainFile, "not a {\"chain\": [...]} document");
        for (const auto &item : doc["chain"])
            loadBlockLocked(item);
        if ((m_blockCount == 0))
            damaged(m_chainFile, "it holds no block");
        writeWholeFileLocked();
    } else {
        std::size_t start = 0;
        std::size_t end = 0;
        // Each line up to a '\n' is parsed on its own. Errors name the 1-based number of the
        // block.
        while ((end = content.find('\n', start)) != std::string::npos) {
            const auto item = nlohmann::json::parse(content.begin() + static_cast<std::ptrdiff_t>(start),
                                                    content.begin() + static_cast<std::ptrdiff_t>(end),
                                                    nullptr, false);
            if (item.is_discarded())
                damaged(m_chainFile, "block " + std::to_string(m_blockCount + 1) + " is not JSON");
            loadBlockLocked(item);
            start = end + 1;
        }
        if ((m_blockCount == 0))
            damaged(m_chainFile, "it holds no block");
        // Bytes after the last newline are an append cut short by a crash: that block was never
        // acknowledged, so it goes.
        if (start < content.size()) {
            std::fprintf(stderr, "devnet: dropping an unfinished block at the end of %s\n",
                         m_chainFile.c_str());
            // The truncation happens before openAppendLocked, so m_fileSize and the write position
            // land right after the last complete line.
            std::filesystem::resize_file(m_chainFile, start);
        }
    }
    // Moves every loaded block text into the published body and makes the etag.
    publishLocked();
    openAppendLocked();
}

void Ledger::loadBlockLocked(const nlohmann::json &item)
{
    // Positions are 1-based. Requiring index == position rejects any gap, repeat or reordering.
    const std::size_t position = m_blockCount + 1;
    const std::string where = "block " + std::to_string(position);
    // value() with a null default turns an absent key into a failed type check instead of an
    // exception.
    if (!item.is_object() || !item.value("index", nlohmann::json()).is_number_unsigned()
        || !item.value("timestamp", nlohmann::json()).is_number()
        || !item.value("previous_hash", nlohmann::json()).is_string()
        || !item.value("proof", nlohmann::json()).is_number_unsigned()
        || !item.value("transactions", nlohmann::json()).is_array())
        damaged(m_chainFile, where + " is malformed");
    Block block;
    block.index = item["index"].get<std::uint64_t>();
    block.timestamp = item["timestamp"].get<double>();
    block.previousHash = item["previous_hash"].get<std::string>();
    block.proof = item["proof"].get<std::uint64_t>();
    if (block.index != position)
        damaged(m_chainFile, where + " has index " + std::to_string(block.index));
    const std::string &expected = (m_blockCount == 0) ? kGenesisPreviousHash : m_lastHash;
    if (block.previousHash != expected) {
        // Files written before renderBlock may hold other digits for the same doubles:
        // the predecessor's bytes as that writer made them keep the link.
        std::string legacy = (m_blockCount == 0) ? std::string() : dumpCompact(toJson(m_lastBlock));
        // When the alternative hash matches, the predecessor's stored text and hash are replaced.
        // The published body and the next block's link then use those bytes.
        if (legacy.empty() || block.previousHash != sha256Hex(legacy))
            damaged(m_chainFile, where + " does not follow its predecessor");
        m_lastHash = sha256Hex(legacy);
        m_blockHashes.back() = hashArray(m_lastHash);
        m_blockTexts.back() = std::move(legacy);
    }
    for (const auto &entry : item["transactions"]) {
        if (!entry.is_object() || !entry.contains("transaction"))
            damaged(m_chainFile, where + " has a malformed transaction");
        auto parsed = parseTransaction(entry["transaction"], true);
        if (!parsed.tx)
            damaged(m_chainFile, where + ": " + parsed.error);
        // Ordinary transactions pass the full rules: signature, unique id and balance. A coinbase
        // is checked only for a repeated id.
        if (parsed.tx->sender != kCoinbaseSender) {
            if (const std::string why = checkRulesLocked(*parsed.tx); !why.empty())
                damaged(m_chainFile, where + ": " + why);
        } else if (m_transactionIds.count(parsed.tx->transactionId)) {
            damaged(m_chainFile, where + ": a transaction id appears twice");
        }
        // Booked at once: later transactions of the same block see this one.
        bookLocked(*parsed.tx);
        block.transactions.push_back(std::move(*parsed.tx));
    }
    pushLocked(std::move(block), {});
}

// Returns an empty string when the transaction is acceptable, otherwise the reason. Written as
// !(amount <= available), the test also refuses a NaN amount. Example: received 10 and sent 4
// leave 6 available, so 6 passes and 6.5 is refused.
std::string Ledger::checkRulesLocked(const Transaction &tx) const
{
    if (tx.sender == kCoinbaseSender)
        return "reward transactions cannot be submitted";
    if (!signatureValid(tx))
        return "the signature does not verify against the sender address";
    if (m_transactionIds.count(tx.transactionId))
        return "transaction_id is already in the ledger";
    const auto it = m_accounts.find(tx.sender);
    const double available = it == m_accounts.end() ? 0.0 : it->second.received - it->second.sent;
    if (!(tx.amount <= available))
        return "insufficient balance: the sender has " + formatReal(available) + " OVN";
    return {};
}

// Accounts are created on first use. A coinbase credits only its recipient and debits nobody.
void Ledger::bookLocked(const Transaction &tx)
{
    m_transactionIds.insert(tx.transactionId);
    m_accounts[tx.recipient].received += tx.amount;
    if (tx.sender != kCoinbaseSender)
        m_accounts[tx.sender].sent += tx.amount;
}

// An empty text means render now. appendLocked passes the very text it wrote, so the file and the
// hash agree byte for byte.
void Ledger::pushLocked(Block block, std::string text)
{
    if (text.empty())
        text = renderBlock(block);
    m_lastHash = sha256Hex(text);
    m_blockHashes.push_back(hashArray(m_lastHash));
    m_blockTexts.push_back(std::move(text));
    m_lastBlock = std::move(block);
    ++m_blockCount;
}

namespace {

// Continues after partial writes and retries on EINTR. A zero-byte write counts as failure, with
// errno left as it was.
bool writeAll(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// Writes the blocks still held in m_blockTexts. publishLocked empties that list, so this is only
// meaningful before the first publish.
void Ledger::writeWholeFileLocked() const
{
    if (m_chainFile.empty())
        return;
    // Only at creation or conversion. Temp file, fsync, rename, fsync of the folder: a crash
    // leaves the old file or the new one.
    std::string text;
    for (const auto &block : m_blockTexts)
        text += block + '\n';
    const std::filesystem::path temp = m_chainFile.string() + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot write " + temp.string() + ": " + std::strerror(errno));
    if (!writeAll(fd, text)) {
        const int err = errno;
        ::close(fd);
        throw std::runtime_error("cannot write " + temp.string() + ": " + std::strerror(err));
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0)
        throw std::runtime_error("cannot flush " + temp.string() + ": " + std::strerror(errno));
    if (::rename(temp.c_str(), m_chainFile.c_str()) != 0)
        throw std::runtime_error("cannot replace " + m_chainFile.string() + ": "
                                 + std::strerror(errno));
    // Syncing the folder makes the rename itself durable. If the folder cannot be opened, that
    // step is skipped silently.
    const auto folder = m_chainFile.parent_path().empty() ? std::filesystem::path(".")
                                                          : m_chainFile.parent_path();
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

// The file is opened without O_APPEND and positioned at its end. m_fileSize records that end, so a
// failed append can be cut back to it.
void Ledger::openAppendLocked()
{
    if (m_chainFile.empty())
        return;
    m_fd = ::open(m_chainFile.c_str(), O_WRONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw std::runtime_error("cannot open " + m_chainFile.string() + ": " + std::strerror(errno));
    const off_t size = ::lseek(m_fd, 0, SEEK_END);
    if (size < 0)
        throw std::runtime_error("cannot seek in " + m_chainFile.string());
    m_fileSize = static_cast<std::uint64_t>(size);
}

namespace {

// Size at which the open part of the published body is sealed and shared from then on.
constexpr std::size_t kPartBytes = 1 << 20;

} // namespace

// Moves each pending block text into the body: the first is preceded by {"chain":[ and the rest by
// a comma. m_blockOffsets records where each block's text starts. Once the open part reaches
// kPartBytes it becomes a shared immutable part, and m_openStart advances by its size. Resetting
// the snapshot makes the next chainSnapshot rebuild.
void Ledger::publishLocked()
{
    // Extended by the new blocks, not rebuilt: a block costs the same at any chain length.
    for (auto &text : m_blockTexts) {
        m_open += publishedSizeLocked() == 0 ? R"({"chain":[)" : ",";
        m_blockOffsets.push_back(publishedSizeLocked());
        m_open += text;
        if (m_open.size() >= kPartBytes) {
            m_sealedStarts.push_back(m_openStart);
            m_openStart += m_open.size();
            m_sealed.push_back(std::make_shared<const std::string>(std::move(m_open)));
            m_open = std::string();
        }
    }
    m_publishedBlocks += m_blockTexts.size();
    m_blockTexts.clear();
    m_snapshot.reset();
    // Made once per chain version from the hash pushLocked already has: requests never hash.
    m_chainEtag = '"' + std::to_string(m_blockCount) + '-' + m_lastHash + '"';
}

// Copies the body from byte `from` to its end, skipping sealed parts that lie wholly before it.
// Example: parts at 0 (100 bytes) and 100 (50 bytes) with the open part at 150, and from=120. The
// first part is skipped, the second is copied from its byte 20, and the open part is copied whole.
void Ledger::appendPublishedLocked(std::string &out, std::size_t from) const
{
    for (std::size_t i = 0; i < m_sealed.size(); ++i) {
        const std::size_t start = m_sealedStarts[i];
        const std::string &part = *m_sealed[i];
        if (from < start + part.size())
            out.append(part, from > start ? from - start : 0);
    }
    out.append(m_open, from > m_openStart ? from - m_openStart : 0);
}

// The index, timestamp and previous_hash all come from the current tip under the lock.
Outcome Ledger::appendLocked(std::vector<Transaction> transactions, std::uint64_t proof)
{
    Block block;
    block.index = m_blockCount + 1;
    block.timestamp = nowSeconds();
    block.previousHash = m_lastHash;
    block.proof = proof;
    block.transactions = std::move(transactions);

    // The file first, synced: when it cannot be written, memory and disk stay as they were.
    std::string blockText = renderBlock(block);
    // m_fd is negative when there is no file, and then the block goes to memory only.
    if (m_fd >= 0) {
        const std::string line = blockText + '\n';
        // fdatasync runs before any booking, so a block reported as 201 is already on disk.
        if (!writeAll(m_fd, line) || ::fdatasync(m_fd) != 0) {
            const std::string why = "cannot append to " + m_chainFile.string() + ": "
                + std::strerror(errno);
            // Cut back what part of it reached the file, so a retry does not follow garbage.
            if (::ftruncate(m_fd, static_cast<off_t>(m_fileSize)) == 0)
                ::lseek(m_fd, static_cast<off_t>(m_fileSize), SEEK_SET);
            // Nothing was booked or pushed, so the in-memory state still matches the truncated
            // file. The block index in this outcome is 0.
            return {500, why, 0};
        }
        m_fileSize += line.size();
    }
    // Booking, pushing and publishing follow in that order, so the etag publishLocked makes uses
    // the new block's hash.
    for (const auto &tx : block.transactions)
        bookLocked(tx);
    pushLocked(std::move(block), std::move(blockText));
    publishLocked();
    return {201, {}, m_lastBlock.index};
}

// The check and the append share one lock, so two submissions cannot both spend the same balance.
// Each submitted transaction gets a block of its own.
Outcome Ledger::submit(const Transaction &tx)
{
    std::lock_guard lock(m_mutex);
    if (const std::string why = checkRulesLocked(tx); !why.empty())
        return {400, why, 0};
    // The proof is solved while the mutex is held, so every other ledger call waits for it.
    return appendLocked({tx}, *solveProof(m_lastHash, kMinDifficulty));
}

// The job can go stale before the answer arrives. submitMined then replies 409.
Ledger::MiningJob Ledger::miningJob() const
{
    std::lock_guard lock(m_mutex);
    return {m_blockCount + 1, m_lastHash};
}

Outcome Ledger::submitMined(const std::string &previousHash, std::uint64_t proof,
                            const std::vector<std::string> &rewardAddresses)
{
    // Addresses are checked before locking. Repeats are dropped in first-seen order, so
    // ["a","b","a"] gives two rewards of half of kBlockReward each.
    if (rewardAddresses.empty() || rewardAddresses.size() > kMaxRewardAccounts)
        return {400, "rewards must list 1 to " + std::to_string(kMaxRewardAccounts) + " addresses", 0};
    std::vector<std::string> unique;
    for (const auto &address : rewardAddresses) {
        if (!isAddress(address))
            return {400, "every reward address must be 64 lower-case hex characters", 0};
        if (std::find(unique.begin(), unique.end(), address) == unique.end())
            unique.push_back(address);
    }

    std::lock_guard lock(m_mutex);
    // Only a proof built on the current last hash is accepted; anything older gets a 409.
    if (previousHash != m_lastHash)
        return {409, "the chain has moved on; solve the puzzle for the new last block", 0};
    if (!proofValid(previousHash, proof, kMinDifficulty))
        return {400, "the proof does not solve the puzzle", 0};
    const double share = kBlockReward / static_cast<double>(unique.size());
    std::vector<Transaction> rewards;
    for (const auto &address : unique)
        rewards.push_back(coinbaseTransaction(address, share));
    Outcome outcome = appendLocked(std::move(rewards), proof);
    outcome.reward = share;
    return outcome;
}

// Joins the snapshot's parts into one string, reserved to its exact size.
std::string Ledger::chainText() const
{
    const auto snapshot = chainSnapshot();
    std::string text;
    text.reserve(snapshot->size);
    for (const auto &part : snapshot->parts)
        text += *part;
    return text;
}

// The snapshot is cached until the next publishLocked. Sealed parts are shared by pointer; only
// the open part plus the closing length text is copied.
std::shared_ptr<const Ledger::ChainSnapshot> Ledger::chainSnapshot() const
{
    std::lock_guard lock(m_mutex);
    if (!m_snapshot) {
        auto snapshot = std::make_shared<ChainSnapshot>();
        snapshot->parts = m_sealed;
        snapshot->parts.push_back(std::make_shared<const std::string>(
            m_open + R"(],"length":)" + std::to_string(m_publishedBlocks) + "}"));
        for (const auto &part : snapshot->parts)
            snapshot->size += part->size();
        snapshot->etag = m_chainEtag;
        m_snapshot = std::move(snapshot);
    }
    return m_snapshot;
}

std::string Ledger::chainEtag() const
{
    std::lock_guard lock(m_mutex);
    return m_chainEtag;
}

// Returns nullopt when `known` is 0, is past the published blocks, or its hash differs from the
// caller's, meaning another chain. Otherwise the tail starts at m_blockOffsets[known], the text of
// block known+1. Example: known=3 of 5 yields blocks 4 and 5; known=5 yields an empty list.
std::optional<Ledger::ChainView> Ledger::chainAfter(std::size_t known,
                                                   std::string_view knownHash) const
{
    std::lock_guard lock(m_mutex);
    if (known == 0 || known > m_publishedBlocks
        || std::string_view(m_blockHashes[known - 1].data(), 64) != knownHash)
        return std::nullopt;
    const std::size_t end = publishedSizeLocked();
    const std::size_t tail = known < m_publishedBlocks ? m_blockOffsets[known] : end;
    const std::string from = std::to_string(known);
    const std::string length = std::to_string(m_publishedBlocks);
    std::string text;
    text.reserve(32 + from.size() + (end - tail) + length.size());
    text += R"({"from":)";
    text += from;
    text += R"(,"chain":[)";
    appendPublishedLocked(text, tail);
    text += R"(],"length":)";
    text += length;
    text += '}';
    return ChainView{std::move(text), m_chainEtag};
}

// Gives the published block count, the last hash and the etag, all read under one lock.
Ledger::Tip Ledger::tip() const
{
    std::lock_guard lock(m_mutex);
    return {m_publishedBlocks, m_lastHash, m_chainEtag};
}

// True only when block number `length` exists and its hash is exactly `hash`.
bool Ledger::holds(std::size_t length, std::string_view hash) const
{
    std::lock_guard lock(m_mutex);
    return length >= 1 && length <= m_publishedBlocks
        && std::string_view(m_blockHashes[length - 1].data(), 64) == hash;
}

std::size_t Ledger::length() const
{
    std::lock_guard lock(m_mutex);
    return m_blockCount;
}

// An address never booked has a balance of 0.
double Ledger::balance(const std::string &address) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_accounts.find(address);
    return it == m_accounts.end() ? 0.0 : it->second.received - it->second.sent;
}

} // namespace orvan::devnet

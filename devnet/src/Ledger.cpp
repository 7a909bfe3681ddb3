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

const std::string kGenesisPreviousHash(64, '0');

std::string dumpCompact(const nlohmann::ordered_json &value)
{
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

[[noreturn]] void damaged(const std::filesystem::path &file, const std::string &why)
{
    throw std::runtime_error("the chain file " + file.string() + " is damaged: " + why);
}

} // namespace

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
        for (const auto &tx : genesis.transactions)
            bookLocked(tx);
        pushLocked(std::move(genesis), {});
        publishLocked(renderLocked(nullptr));
        writeFileLocked(m_chainText);
        return;
    }

    std::ifstream in(m_chainFile, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (!in)
        throw std::runtime_error("cannot read the chain file " + m_chainFile.string());
    const auto doc = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("chain") || !doc["chain"].is_array())
        damaged(m_chainFile, "not a {\"chain\": [...]} document");

    for (const auto &item : doc["chain"]) {
        const std::size_t position = m_blocks.size() + 1;
        const std::string where = "block " + std::to_string(position);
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
        const std::string &expected = m_blocks.empty() ? kGenesisPreviousHash : m_lastHash;
        if (block.previousHash != expected)
            damaged(m_chainFile, where + " does not follow its predecessor");
        for (const auto &entry : item["transactions"]) {
            if (!entry.is_object() || !entry.contains("transaction"))
                damaged(m_chainFile, where + " has a malformed transaction");
            auto parsed = parseTransaction(entry["transaction"], true);
            if (!parsed.tx)
                damaged(m_chainFile, where + ": " + parsed.error);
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
    if (m_blocks.empty())
        damaged(m_chainFile, "it holds no block");
    publishLocked(renderLocked(nullptr));
}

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

void Ledger::bookLocked(const Transaction &tx)
{
    m_transactionIds.insert(tx.transactionId);
    m_accounts[tx.recipient].received += tx.amount;
    if (tx.sender != kCoinbaseSender)
        m_accounts[tx.sender].sent += tx.amount;
}

void Ledger::pushLocked(Block block, std::string text)
{
    if (text.empty())
        text = dumpCompact(toJson(block));
    m_lastHash = sha256Hex(text);
    m_blockTexts.push_back(std::move(text));
    m_blocks.push_back(std::move(block));
}

std::string Ledger::renderLocked(const std::string *extraBlock) const
{
    std::string out = R"({"chain":[)";
    for (std::size_t i = 0; i < m_blockTexts.size(); ++i) {
        if (i > 0)
            out += ',';
        out += m_blockTexts[i];
    }
    std::size_t count = m_blocks.size();
    if (extraBlock) {
        out += ',';
        out += *extraBlock;
        ++count;
    }
    out += R"(],"length":)" + std::to_string(count) + "}";
    return out;
}

void Ledger::writeFileLocked(const std::string &text) const
{
    if (m_chainFile.empty())
        return;
    // Temp file, fsync, rename, fsync of the folder: a crash leaves the old or the new chain.
    const std::filesystem::path temp = m_chainFile.string() + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot write " + temp.string() + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int err = errno;
            ::close(fd);
            throw std::runtime_error("cannot write " + temp.string() + ": " + std::strerror(err));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0)
        throw std::runtime_error("cannot flush " + temp.string() + ": " + std::strerror(errno));
    if (::rename(temp.c_str(), m_chainFile.c_str()) != 0)
        throw std::runtime_error("cannot replace " + m_chainFile.string() + ": "
                                 + std::strerror(errno));
    const auto folder = m_chainFile.parent_path().empty() ? std::filesystem::path(".")
                                                          : m_chainFile.parent_path();
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

void Ledger::publishLocked(std::string chainText)
{
    m_chainText = std::move(chainText);
    // Made once per chain version from the hash pushLocked already has: requests never hash.
    m_chainEtag = '"' + std::to_string(m_blocks.size()) + '-' + m_lastHash + '"';
}

Outcome Ledger::appendLocked(std::vector<Transaction> transactions, std::uint64_t proof)
{
    Block block;
    block.index = m_blocks.size() + 1;
    block.timestamp = nowSeconds();
    block.previousHash = m_lastHash;
    block.proof = proof;
    block.transactions = std::move(transactions);

    // The file first: when it cannot be written, memory stays as it was, like the disk.
    std::string blockText = dumpCompact(toJson(block));
    std::string chainText = renderLocked(&blockText);
    try {
        writeFileLocked(chainText);
    } catch (const std::exception &e) {
        return {500, e.what(), 0};
    }
    for (const auto &tx : block.transactions)
        bookLocked(tx);
    pushLocked(std::move(block), std::move(blockText));
    publishLocked(std::move(chainText));
    return {201, {}, m_blocks.back().index};
}

Outcome Ledger::submit(const Transaction &tx)
{
    std::lock_guard lock(m_mutex);
    if (const std::string why = checkRulesLocked(tx); !why.empty())
        return {400, why, 0};
    return appendLocked({tx}, *solveProof(m_lastHash, kMinDifficulty));
}

Ledger::MiningJob Ledger::miningJob() const
{
    std::lock_guard lock(m_mutex);
    return {m_blocks.size() + 1, m_lastHash};
}

Outcome Ledger::submitMined(const std::string &previousHash, std::uint64_t proof, int difficulty,
                            const std::vector<std::string> &rewardAddresses, double reward)
{
    if (difficulty < kMinDifficulty || difficulty > kMaxDifficulty)
        return {400,
                "difficulty must be " + std::to_string(kMinDifficulty) + " to "
                    + std::to_string(kMaxDifficulty),
                0};
    if (!std::isfinite(reward) || reward <= 0 || reward > kMaxReward)
        return {400, "reward must be a finite number greater than zero, at most 1e6", 0};
    if (rewardAddresses.empty() || rewardAddresses.size() > kMaxRewardAccounts)
        return {400, "rewards must list 1 to 1000 addresses", 0};
    std::vector<std::string> unique;
    for (const auto &address : rewardAddresses) {
        if (!isAddress(address))
            return {400, "every reward address must be 64 lower-case hex characters", 0};
        if (std::find(unique.begin(), unique.end(), address) == unique.end())
            unique.push_back(address);
    }

    std::lock_guard lock(m_mutex);
    if (previousHash != m_lastHash)
        return {409, "the chain has moved on; solve the puzzle for the new last block", 0};
    if (!proofValid(previousHash, proof, difficulty))
        return {400, "the proof does not solve the puzzle", 0};
    std::vector<Transaction> rewards;
    for (const auto &address : unique)
        rewards.push_back(coinbaseTransaction(address, reward));
    return appendLocked(std::move(rewards), proof);
}

std::string Ledger::chainText() const
{
    std::lock_guard lock(m_mutex);
    return m_chainText;
}

Ledger::ChainView Ledger::chainView() const
{
    std::lock_guard lock(m_mutex);
    return {m_chainText, m_chainEtag};
}

std::string Ledger::chainEtag() const
{
    std::lock_guard lock(m_mutex);
    return m_chainEtag;
}

std::size_t Ledger::length() const
{
    std::lock_guard lock(m_mutex);
    return m_blocks.size();
}

double Ledger::balance(const std::string &address) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_accounts.find(address);
    return it == m_accounts.end() ? 0.0 : it->second.received - it->second.sent;
}

} // namespace orvan::devnet

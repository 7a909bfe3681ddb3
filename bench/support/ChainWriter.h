#pragma once

// The chains the benches serve: blocks written as nodes write them, for one own address, and
// the chain held as a node serves it (whole or from a block on).

#include "SplitMix.h"

#include <QByteArrayView>
#include <QCryptographicHash>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

inline std::string sha256Hex(const char *data, std::size_t size)
{
    return QCryptographicHash::hash(QByteArrayView(data, qsizetype(size)), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

constexpr int kPerBlock = 100;

// What the chain holds for `own`, summed in chain order from the amounts as written, the way the
// wallet sums them.
struct Expected {
    std::size_t blocks = 0;
    std::size_t transactions = 0;
    std::size_t ownTransactions = 0;
    double balance = 0;
};

// Writes blocks of kPerBlock transactions, about one in a hundred to or from `own` (every
// fiftieth of those to itself), each naming the hash of the block before it.
class BlockWriter {
public:
    BlockWriter(std::string own, std::uint64_t seed) : m_own(std::move(own)), m_rnd{seed}, m_others(4096)
    {
        for (auto &a : m_others)
            a = m_rnd.hex(64);
    }

    // Appends block number expected.blocks + 1; with `incoming`, its first transaction pays `own`.
    void write(std::string &out, const std::string &previousHash, Expected &expected, bool incoming = false)
    {
        char number[96];
        out.append(R"({"index":)").append(std::to_string(expected.blocks + 1));
        out.append(R"(,"previous_hash":")").append(previousHash).append(R"(","transactions":[)");
        for (int t = 0; t < kPerBlock; ++t) {
            std::string sender = other();
            std::string recipient = other();
            if ((incoming && t == 0) || m_rnd.next() % 100 == 0) {
                ++expected.ownTransactions;
                if (incoming && t == 0)
                    recipient = m_own;
                else if (expected.ownTransactions % 50 == 0)
                    sender = recipient = m_own;
                else if (expected.ownTransactions % 2)
                    sender = m_own;
                else
                    recipient = m_own;
            }
            if (t)
                out.push_back(',');
            std::snprintf(number, sizeof number, "%.4f", double(m_rnd.next() % 10000000) / 10000.0 + 0.0001);
            const double amount = std::strtod(number, nullptr);
            if (recipient == m_own)
                expected.balance += amount;
            if (sender == m_own)
                expected.balance -= amount;
            out.append(R"({"transaction":{"sender":")").append(sender);
            out.append(R"(","recipient":")").append(recipient);
            out.append(R"(","amount":)").append(number);
            std::snprintf(number, sizeof number, R"(,"timestamp":%.2f,"transaction_id":")",
                          1700000000.0 + double(expected.blocks) * 10.25 + t * 0.01);
            out.append(number).append(m_rnd.hex(64)).append(R"("}})");
            ++expected.transactions;
        }
        out.append("]}");
        ++expected.blocks;
    }

private:
    const std::string &other() { return m_others[m_rnd.next() % m_others.size()]; }

    std::string m_own;
    SplitMix m_rnd;
    std::vector<std::string> m_others;
};

// The chain as a node serves it: `{"chain":[` and the blocks joined by commas, in pieces shared
// with every answer in flight (never copied for the whole chain), with each block's first byte
// and hash, so a tail answer copies only what it carries.
struct ServedChain {
    std::vector<std::shared_ptr<const std::string>> pieces;
    std::size_t prefixBytes = 0;          // all pieces together
    std::vector<std::size_t> starts;      // each block's '{' in the pieces together
    std::vector<std::string> hashes;      // each block's sha256, lower-case hex
    std::string etag = "\"none\"";

    std::string suffix() const { return R"(],"length":)" + std::to_string(starts.size()) + "}"; }
    std::size_t wholeBytes() const { return prefixBytes + suffix().size(); }
    // The bytes [from, prefixBytes) of the pieces together.
    void appendPrefixFrom(std::size_t from, std::string &out) const
    {
        std::size_t at = 0;
        for (const auto &piece : pieces) {
            const std::size_t end = at + piece->size();
            if (end > from)
                out.append(*piece, from > at ? from - at : 0);
            at = end;
        }
    }
};

// A chain of at least targetBytes, made once per size.
struct Generated {
    std::shared_ptr<ServedChain> chain;
    Expected expected;
};

inline Generated generate(std::size_t targetBytes, BlockWriter &writer)
{
    Generated g;
    auto text = std::make_shared<std::string>();
    text->reserve(targetBytes + std::size_t(kPerBlock) * 400 + 1024);
    text->append(R"({"chain":[)");
    auto chain = std::make_shared<ServedChain>();
    std::string previous(64, '0');
    while (text->size() < targetBytes) {
        if (g.expected.blocks)
            text->push_back(',');
        const std::size_t start = text->size();
        writer.write(*text, previous, g.expected);
        previous = sha256Hex(text->data() + start, text->size() - start);
        chain->starts.push_back(start);
        chain->hashes.push_back(previous);
    }
    chain->prefixBytes = text->size();
    chain->pieces.push_back(std::move(text));
    chain->etag = "\"v" + std::to_string(chain->starts.size()) + "\"";
    g.chain = std::move(chain);
    return g;
}

// The chain with one more block (paying `own`), the earlier pieces shared.
inline std::shared_ptr<ServedChain> withOneMoreBlock(const ServedChain &served, BlockWriter &writer, Expected &expected)
{
    auto next = std::make_shared<ServedChain>(served);
    auto piece = std::make_shared<std::string>(",");
    writer.write(*piece, served.hashes.back(), expected, true);
    next->starts.push_back(served.prefixBytes + 1);
    next->hashes.push_back(sha256Hex(piece->data() + 1, piece->size() - 1));
    next->prefixBytes += piece->size();
    next->pieces.push_back(std::move(piece));
    next->etag = "\"v" + std::to_string(next->starts.size()) + "\"";
    return next;
}

#pragma once

#include "support/FakeServer.h"

#include <QCryptographicHash>

#include <string>
#include <vector>

using Block = std::vector<std::string>; // the transaction members of one block

inline std::string sha256(const std::string &text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex().toStdString();
}

// A chain whose blocks name their predecessor's hash, served the way the devnet's nodes serve it:
// whole, as a tail after any of its blocks, and its tip.
struct Chain {
    std::vector<std::string> blocks;

    Chain &add(Block transactions)
    {
        std::string text = R"({"index":)" + std::to_string(blocks.size() + 1) + R"(,"previous_hash":")" +
                           (blocks.empty() ? std::string("0") : sha256(blocks.back())) + R"(","transactions":[)";
        for (std::size_t i = 0; i < transactions.size(); ++i)
            text += (i ? "," : "") + transactions[i];
        blocks.push_back(text + "]}");
        return *this;
    }
    std::string tipHash() const { return sha256(blocks.back()); }
    std::string body(std::size_t from, bool markFrom = true) const
    {
        std::string out = markFrom ? R"({"from":)" + std::to_string(from) + R"(,"chain":[)" : R"({"chain":[)";
        for (std::size_t i = from; i < blocks.size(); ++i)
            out += (i > from ? "," : "") + blocks[i];
        return out + R"(],"length":)" + std::to_string(blocks.size()) + "}";
    }
    static std::string tailTarget(std::size_t after, const std::string &hash)
    {
        return "/chain?after=" + std::to_string(after) + "&hash=" + hash;
    }
    // Answers every request a node of ours answers.
    void serve(FakeServer &node) const
    {
        node.get("/nodes", 404, "");
        node.get("/chain", 200, body(0, false));
        node.get("/chain/tip", 200, R"({"length":)" + std::to_string(blocks.size()) + R"(,"hash":")" + tipHash() + R"("})");
        for (std::size_t k = 1; k <= blocks.size(); ++k)
            node.get(tailTarget(k, sha256(blocks[k - 1])), 200, body(k));
    }
};

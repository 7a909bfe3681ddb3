#pragma once

#include "chain/Transaction.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ChainStreamResult {
    std::size_t blocks = 0;                // number of elements of "chain"
    QList<Transaction> transactions;       // own transactions in chain order (empty when ruleError is set)
    std::optional<std::string> ruleError;  // the first element that broke a chain rule, with ChainScanner::collect's text
    std::optional<quint64> from;           // root member "from" (the first one) when it is a non-negative integer
    QByteArray firstPreviousHash;          // the first block's "previous_hash" when it is a text, else empty
    QByteArray lastBlock;                  // the exact bytes of the last element of "chain"; empty for an empty chain
    // Lowercase hex SHA-256 of the exact bytes of each of the last min(blocks, 32) elements of
    // "chain", oldest first: the last one is that of lastBlock.
    std::vector<QByteArray> recentHashes;
};

// What one answer may make the parser hold. Passing a cap fails the answer (see finish()).
struct ChainStreamLimits {
    // One container value: an element of "chain", or of another array, or a member object.
    std::size_t maxBlockBytes = std::size_t(16) << 20;
    // One string (quotes included) or number held on its own: a key, a member's value, a scalar
    // element of an array. Those inside a container count towards that container's bytes.
    std::size_t maxValueBytes = std::size_t(64) << 10;
    // The last blocks' bytes kept for recentHashes; beyond this the oldest are hashed at once.
    std::size_t recentBlockBytes = std::size_t(32) << 20;
};

// Reads a node's "/chain" answer while it arrives, in pieces of any size, and gives what
// ChainScanner::parse() + collect() give for the same body, with the same failure texts.
//
// Memory does not grow with the chain: the root object and its "chain" array are split by a small
// scanner of their own, and each element is read alone and dropped, a block of the usual shape by
// PlainBlockReader, anything else by simdjson DOM (one parser kept) and ChainRules. What is held at
// a time is one element (or one member value of the root object that is not an array, or one
// element of such an array) and the last 32 blocks' bytes (or hashes), bounded by
// ChainStreamLimits, and the own transactions found so far.
//
// Syntax failures match the whole-body parse exactly, including its order: a UTF-8, unescaped
// character or unclosed string failure anywhere in the body is reported before any structural one;
// a body that starts with '{' or '[' and does not end with the matching bracket is an improper
// structure before anything found inside; after that, the first failure in reading order. The
// nesting limit is the whole document's (1024 levels). Duplicate keys: the first "chain" and the
// first "from" count, as simdjson's at_key() picks them.
//
// Where the stream differs from ChainScanner: a value past a cap of ChainStreamLimits is a failure
// the whole-body scan does not know. It ranks as a structural failure found where the cap is
// passed (so the first-stage failures above still come first); from there on only that first
// stage reads the bytes and nothing more is held. An allocation that fails fails the answer
// before anything else.
//
// One body per parser: feed() every piece in order, then finish() once.
class ChainStreamParser {
public:
    // `firstBlock`: the blocks before this answer's first (a tail answer's "from"); each
    // Transaction's block() is firstBlock + its block's 1-based place in this answer.
    explicit ChainStreamParser(QString ownAddress, quint64 firstBlock = 0, ChainStreamLimits limits = {});
    ~ChainStreamParser();
    ChainStreamParser(const ChainStreamParser &) = delete;
    ChainStreamParser &operator=(const ChainStreamParser &) = delete;

    // Takes the next piece of the body. Never throws (a failure, out of memory included, is kept
    // for finish()). The bytes are not needed after the call returns.
    void feed(const char *data, std::size_t size);

    // After the last piece. Throws FormatError with ChainScanner::parse()'s text for a body it would
    // refuse (invalid JSON anywhere, root not an object, no "chain", "chain" not an array), and
    // "FormatException: \"from\" is not a block count" for a "from" member that is present but not a
    // non-negative integer. A broken chain rule does not throw: it comes back in ruleError with the
    // block count. A cap passed throws "FormatException: a block is larger than N bytes" (an
    // element of "chain"), "... a value is larger than N bytes" (another container) or "... a value
    // is longer than N bytes" (a scalar); an allocation that failed, "FormatException: out of
    // memory reading the chain".
    ChainStreamResult finish();

    std::size_t bytesFed() const;
    std::size_t blocksSoFar() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

#pragma once

#include "chain/Transaction.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <simdjson.h>

#include <cstddef>

// Reads a node's "/chain" answer and picks out the transactions of one address.
// Two steps because the caller reports the chain length before the walk. The scanner keeps its
// parser (and the parser's buffers) between scans: reuse one scanner rather than making one per scan.
class ChainScanner {
public:
    // Bytes the parser may read past the end of the body.
    static constexpr qsizetype kPadding = 64;
    static_assert(kPadding == qsizetype(simdjson::SIMDJSON_PADDING));

    // Parses a whole "/chain" answer and returns the number of blocks of its "chain" array.
    // A body with at least kPadding bytes of spare room after its end is parsed in place;
    // any other body is copied once. The body is not needed any more once this returns.
    // Throws FormatError when the body is not valid JSON (anywhere, including members the walk
    // ignores), the root is not an object or "chain" is not an array.
    std::size_t parse(const QByteArray &body);

    // Walks the last parsed chain: the transactions in which ownAddress is sender or recipient,
    // in chain order, each with its block's place: firstBlock + its 1-based place in this answer
    // (a tail answer starts after firstBlock blocks). Throws FormatError when an element is
    // malformed, std::logic_error when there is no parsed chain (no parse() yet, or the last one
    // failed).
    QList<Transaction> collect(const QString &ownAddress, quint64 firstBlock = 0);

    // Gives the parser's buffers back (they grow to the largest body parsed); the next parse
    // allocates afresh.
    void release();

private:
    simdjson::dom::parser m_parser;  // kept for the life of the scanner: a new parser per scan costs a third of the speed
    simdjson::dom::array m_chain;    // points into m_parser's document
    bool m_parsed = false;
};

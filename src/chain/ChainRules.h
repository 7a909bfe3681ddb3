#pragma once

#include "chain/Transaction.h"

#include <QtGlobal>

#include <simdjson.h>

#include <string_view>
#include <vector>

// The chain rules for one element of "chain", shared by the whole-body scan and the streaming
// parser so that both read a block the same way.
class ChainRules {
public:
    // An own element, checked and read, waiting to become a Transaction. The texts point into the
    // parsed document.
    struct Match {
        std::string_view sender;
        std::string_view recipient;
        std::string_view id;
        double amount;
        qint64 ms;  // Transaction::kUnknownTime for a number no date can hold
        bool isSent;
    };

    // Appends the elements of `block` in which `own` (UTF-8) is sender or recipient, in order.
    // Throws FormatError with the rule's text when the block breaks a rule.
    static void readBlock(simdjson::dom::element block, std::string_view own, std::vector<Match> &found);
    // The same for the value of one entry's "transaction" that is neither missing nor null.
    static void readTransaction(simdjson::dom::element tx, std::string_view own, std::vector<Match> &found);

    // Appends `matches` to `found` as Transactions of the block at 1-based place `block` in the
    // chain: made apart from the walk, which holds only views into the block's bytes. `own` is
    // the own address as read from UTF-8: every own transaction shares that one text instead of
    // holding a copy.
    static void append(const std::vector<Match> &matches, const QString &own, quint64 block,
                       QList<Transaction> &found);
};

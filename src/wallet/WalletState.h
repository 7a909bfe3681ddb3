#pragma once

#include "chain/Transaction.h"

#include <QList>
#include <QString>

#include <variant>

// The kinds have no equality: every publication is announced.
struct WalletInitial {};
struct WalletLoading {};
struct WalletLoaded {
    double balance = 0.0;
    QList<Transaction> transactions;
};
// What failed and why (the failure's text form); the screen says it in words.
struct WalletError {
    enum class Kind { load, send };
    Kind kind = Kind::load;
    QString error;
};
struct WalletTransactionInProgress {};

using WalletState =
    std::variant<WalletInitial, WalletLoading, WalletLoaded, WalletError, WalletTransactionInProgress>;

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
struct WalletError {
    QString message;
};
struct WalletTransactionInProgress {};

using WalletState =
    std::variant<WalletInitial, WalletLoading, WalletLoaded, WalletError, WalletTransactionInProgress>;

#pragma once

#include "chain/ChainScanner.h"
#include "chain/Transaction.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <optional>

// The key service's answer, kept as the exact bytes it sent: nodes receive it unchanged.
struct SignedTransaction {
    QByteArray json;
};

class CredentialStore;
class HttpClient;
class PreferenceStore;
struct Settings;

// The wallet's road to the node servers: the node list, the chain read and the balance.
// Exactly one exists, owned by WalletCubit.
class WalletService : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxStoredNodes = 64;

    WalletService(PreferenceStore &preferences, CredentialStore &credentials, HttpClient &http,
                  const Settings &settings, QObject *parent = nullptr);

    const QString &publicKey() const { return m_publicKey; }

    // Loads privateKey and publicKey from storage; a failure is logged and reaches no caller.
    QCoro::Task<void> _updateKeys();
    // At logout: the next reads see no account until one is stored again.
    void forgetKeys();
    std::optional<QStringList> getServers() const;
    // One refresh pass: asks every stored node for the nodes it knows. Fails only when no node
    // list is stored; a failing node costs only its own turn.
    QCoro::Task<void> updateKnownNodes();
    // The own address's transactions, in chain order, from the first node that answers.
    QCoro::Task<QList<Transaction>> getTransactions();
    QCoro::Task<double> getBalance();

    // Signs with the private key held now.
    QCoro::Task<SignedTransaction> prepareTransactionForSending(QString recipient, double amount);
    // Has the key service sign; fails with a message on any problem.
    QCoro::Task<SignedTransaction> signTransaction(QString privateKey, QString recipient, double amount);
    // Signs once and offers the result to the nodes in a fresh random order until one accepts it.
    // Never fails: the outcome is the returned text.
    QCoro::Task<QString> sendTransaction(QString recipient, double amount);

    // The stored list after a good answer: the answer's entries, then the older list,
    // later repeats dropped, at most kMaxStoredNodes entries.
    static QStringList mergeNodeLists(const QStringList &answer, const QStringList &older);

private:
    void _startNodeUpdateTimer();

    std::chrono::milliseconds m_nodeUpdateInterval;
    QString m_privateKey;
    QString m_publicKey;
    QString m_keyServiceUrl;

    PreferenceStore &m_preferences;
    CredentialStore &m_credentials;
    HttpClient &m_http;
    ChainScanner m_scanner;
    QTimer m_nodeUpdateTimer;
};

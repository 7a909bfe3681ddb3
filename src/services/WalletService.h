#pragma once

#include "chain/Transaction.h"
#include "services/AddressBook.h"
#include "services/ChainSync.h"
#include "services/NodeList.h"
#include "services/TransactionLabels.h"
#include "services/TransactionSender.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

// What one chain read tells: the balance and the own transactions, of the same chain.
struct WalletReading {
    double balance = 0.0;
    QList<Transaction> transactions;
    // False when no chosen node but the one read could vouch for the chain.
    bool confirmed = true;
};

// How a send ended; the screen says it in words.
struct SendResult {
    enum class Kind {
        sent,     // `detail`: the node that accepted it
        refused,  // every node refused it
        failed,   // `detail`: why, the failure's text form
        unfinished, // the wallet's holder lost the send (`detail`: why)
        busy,     // another send was under way
    };
    Kind kind = Kind::sent;
    QString detail;
};

class CredentialStore;
class HttpClient;
class PreferenceStore;
struct Settings;

// The wallet's road to the node servers: the account's keys, the node list, the chain read and
// the balance, and sending. Exactly one exists, owned by WalletCubit.
class WalletService : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxStoredNodes = NodeList::kMaxStoredNodes;

    WalletService(PreferenceStore &preferences, CredentialStore &credentials, HttpClient &http,
                  const Settings &settings, QObject *parent = nullptr);
    ~WalletService() override;

    const QString &publicKey() const { return m_publicKey; }
    // Whether an account is stored on this computer; without one nothing is read.
    bool hasAccount() const;

    // Loads privateKey and publicKey from storage; a failure is logged and reaches no caller.
    QCoro::Task<void> _updateKeys();
    // At logout: the next reads see no account until one is stored again, and nothing of this
    // one's chain is kept.
    void forgetKeys();
    std::optional<QStringList> getServers() const { return m_nodes.stored(); }
    // One refresh pass of the node list.
    QCoro::Task<void> updateKnownNodes() { return m_nodes.refresh(); }
    // One chain read: the balance and the own address's transactions in chain order. A read
    // asked for while one runs joins it (unless that one started before the last send or change
    // of keys), so a load costs one read. A failure reads "Error calculating balance: ...".
    QCoro::Task<WalletReading> readWallet();
    // The parts of one read.
    QCoro::Task<QList<Transaction>> getTransactions();
    QCoro::Task<double> getBalance();

    // Signs with the private key held now.
    QCoro::Task<SignedTransaction> prepareTransactionForSending(QString recipient, double amount);
    QCoro::Task<SignedTransaction> signTransaction(QString privateKey, QString recipient, double amount);
    // Signs once and offers the result to the nodes in a fresh random order until one accepts it.
    // Never fails: the outcome is returned.
    QCoro::Task<SendResult> sendTransaction(QString recipient, double amount);

    // The user's edits of the stored node list (NodeList); reset goes back to the defaults of
    // Settings, ORVAN_NODE_URLS included.
    NodeList::Edit addNode(const QString &url) { return m_nodes.add(url); }
    NodeList::Edit removeNode(const QString &url) { return m_nodes.remove(url); }
    NodeList::Edit moveNode(const QString &url, int offset) { return m_nodes.move(url, offset); }
    NodeList::Edit resetNodes() { return m_nodes.reset(m_defaultNodes); }

    // Recorded by the refresh passes and chain reads; asking costs no request.
    const NodeList &nodes() const { return m_nodes; }
    NodeOutcome nodeOutcome(const QString &url) const { return m_nodes.outcome(url); }
    std::optional<ChainSource> lastChain() const { return m_nodes.lastChain(); }
    ChainProgress chainProgress() const { return m_sync.progress(); }
    // The person's names for the own transactions, kept on this computer.
    TransactionLabels &labels() { return m_labels; }
    // The person's contacts, kept on this computer.
    AddressBook &contacts() { return m_contacts; }

signals:
    // The stored node list, a node's outcome, tip or the last chain changed.
    void nodeStatusChanged();
    // The running chain read moved on, started or ended.
    void chainProgressChanged();

private:
    class PendingRead;

    void _startNodeUpdateTimer();
    // Reads that started before now are not joined any more.
    void startFreshReads();
    QCoro::Task<WalletReading> readChain();
    QCoro::Task<void> runRead(std::shared_ptr<PendingRead> read);
    QCoro::Task<WalletReading> readOnce();
    // The keys from storage; throws when either cannot be read.
    QCoro::Task<void> loadKeys();

    std::chrono::milliseconds m_nodeUpdateInterval;
    QStringList m_defaultNodes;
    QString m_privateKey;
    QString m_publicKey;

    PreferenceStore &m_preferences;
    CredentialStore &m_credentials;
    NodeList m_nodes;
    ChainSync m_sync;
    TransactionSender m_sender;
    TransactionLabels m_labels;
    AddressBook m_contacts;
    QTimer m_nodeUpdateTimer;
    std::shared_ptr<PendingRead> m_read;
    quint64 m_readsStarted = 0;
    quint64 m_joinableFrom = 0;
};

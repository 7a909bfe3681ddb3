#pragma once

#include "chain/ChainScanner.h"
#include "chain/Transaction.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

// The key service's answer, kept as the exact bytes it sent: nodes receive it unchanged.
struct SignedTransaction {
    QByteArray json;
};

// What one chain read tells: the balance and the own transactions, of the same chain.
struct WalletReading {
    double balance = 0.0;
    QList<Transaction> transactions;
};

// What a node last did for this wallet, by its /nodes or /chain request, whichever came last.
struct NodeOutcome {
    enum class Kind { notAsked, answered, refused, failed };
    Kind kind = Kind::notAsked;
    qint64 milliseconds = 0; // answered or refused: how long the answer took
    int status = 0;          // answered or refused
    QString error;           // failed: the error text
};

// The node that gave the last chain, when and how long it was.
struct ChainSource {
    QString url;
    QDateTime at;
    std::size_t blocks = 0;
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
    // Cuts a chain download that still runs and waits for the scan worker.
    ~WalletService() override;

    const QString &publicKey() const { return m_publicKey; }

    // Loads privateKey and publicKey from storage; a failure is logged and reaches no caller.
    QCoro::Task<void> _updateKeys();
    // At logout: the next reads see no account until one is stored again.
    void forgetKeys();
    std::optional<QStringList> getServers() const;
    // One refresh pass: asks every stored node for the nodes it knows. Fails only when no node
    // list is stored; a failing node costs only its own turn.
    QCoro::Task<void> updateKnownNodes();
    // One chain read from the first node that answers: the balance and the own address's
    // transactions in chain order. A read asked for while one runs joins it (unless that one
    // started before the last send or change of keys), so a load costs
    // one download; a node whose chain is unchanged since its last read answers 304 and its
    // last scan serves again. A failure reads "Error calculating balance: ...".
    QCoro::Task<WalletReading> readWallet();
    // The parts of one read.
    QCoro::Task<QList<Transaction>> getTransactions();
    QCoro::Task<double> getBalance();

    // Signs with the private key held now.
    QCoro::Task<SignedTransaction> prepareTransactionForSending(QString recipient, double amount);
    // Has the key service sign; fails with a message on any problem.
    QCoro::Task<SignedTransaction> signTransaction(QString privateKey, QString recipient, double amount);
    // Signs once and offers the result to the nodes in a fresh random order until one accepts it.
    // Never fails: the outcome is the returned text.
    QCoro::Task<QString> sendTransaction(QString recipient, double amount);

    // Recorded by the refresh passes and chain reads; asking costs no request.
    NodeOutcome nodeOutcome(const QString &url) const { return m_nodeOutcomes.value(url); }
    std::optional<ChainSource> lastChain() const { return m_lastChain; }

    // The entries of a "/nodes" answer, {"nodes": [text, ...]}; throws FormatError on any other shape.
    static QStringList parseNodeList(const QByteArray &body);
    // The stored list after a good answer: the answer's entries, then the older list,
    // later repeats dropped, at most kMaxStoredNodes entries.
    static QStringList mergeNodeLists(const QStringList &answer, const QStringList &older);

signals:
    // A node's outcome or the last chain changed.
    void nodeStatusChanged();

private:
    class PendingRead;
    // A node's last scanned chain, reused when the node answers 304 to its ETag.
    struct LastScan {
        QByteArray etag;
        QString ownAddress;
        std::size_t length = 0;
        QList<Transaction> transactions;
    };

    void _startNodeUpdateTimer();
    // Reads that started before now are not joined any more.
    void startFreshReads();
    void recordOutcome(const QString &url, NodeOutcome outcome);
    QCoro::Task<WalletReading> readChain();
    QCoro::Task<void> runRead(std::shared_ptr<PendingRead> read);
    QCoro::Task<WalletReading> readOnce();
    // Downloads and scans one node's chain on the scan worker; empty when the node answered
    // with another status than 200 or 304.
    QCoro::Task<std::optional<LastScan>> scanNode(QString url, QString ownAddress);

    std::chrono::milliseconds m_nodeUpdateInterval;
    QString m_privateKey;
    QString m_publicKey;
    QString m_keyServiceUrl;

    PreferenceStore &m_preferences;
    CredentialStore &m_credentials;
    HttpClient &m_http;
    QTimer m_nodeUpdateTimer;
    std::shared_ptr<PendingRead> m_read;
    quint64 m_readsStarted = 0;
    quint64 m_joinableFrom = 0;
    QHash<QString, LastScan> m_lastScans;
    QHash<QString, NodeOutcome> m_nodeOutcomes;
    std::optional<ChainSource> m_lastChain;
    // Download and scan run here, off the UI thread; one thread, so at most one chain body is
    // held at a time and the scanner is never used by two threads at once.
    ChainScanner m_scanner;
    std::atomic<bool> m_closing{false};
    QThreadPool m_scanPool;
};

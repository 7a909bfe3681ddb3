#pragma once

#include "services/ChainState.h"
#include "services/NodeList.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class HttpClient;

// How far the running chain read is.
struct ChainProgress {
    QString url;          // empty when no read runs
    qint64 bytes = 0;
    qint64 total = -1;    // the answer's announced length; -1 when unknown
    std::size_t blocks = 0;
    qint64 elapsedMs = 0; // since the read started
    double bytesPerSecond = 0; // over the last few seconds; 0 until known
};

// Reads the own account's chain from the nodes and keeps what it read. The body streams through
// a parser of fixed size; a kept tip turns a refresh into a request for the blocks after it; a
// read that stops moving, or moves far slower than the link has shown, has the next node asked
// as well. The nodes the user chose vouch for the chain: one other chosen node must hold the
// same blocks before a balance counts as confirmed.
class ChainSync : public QObject {
    Q_OBJECT
public:
    struct Options {
        // A read that has moved no byte for this long, or far less than the link has shown over
        // this long, has the next node asked too. A tail from a node ahead gets as long.
        std::chrono::milliseconds hedgeAfter{std::chrono::seconds(3)};
        // "Far less": below the best rate seen divided by this.
        double slowFactor = 10;
        // A node this many blocks behind the chain read is reported.
        quint64 farBehind = 3;
        // The longest wait for another node's tip.
        std::chrono::milliseconds tipDeadline{std::chrono::seconds(3)};
    };

    ChainSync(HttpClient &http, NodeList &nodes, ChainStateFile file, Options options, QObject *parent = nullptr);
    // Cuts the reads that still run and waits for their threads.
    ~ChainSync() override;

    // One read of `own`'s chain from `nodes`, the chosen ones first: what the first complete
    // valid answer holds, as far as a chosen node confirms it. Fails with "Failed to get
    // transactions from any available node".
    QCoro::Task<ChainState> read(QStringList nodes, QString own);
    // Drops what is kept, in memory and on disk, and cuts the read that runs; false when the
    // file could not be removed.
    bool forget();
    ChainProgress progress() const;

signals:
    // A read started, moved on or ended.
    void progressChanged();

private:
    struct Attempt;
    class Wakeup;
    struct Found {
        ChainState state;
        QString url;
    };
    struct Verdict;

    QCoro::Task<ChainState> readAlone(QStringList nodes, QString own);
    // The first complete valid answer of `order`, hedged while the running reads are slow.
    QCoro::Task<Found> readFirst(QStringList order, QString own, std::optional<ChainState> base, quint64 generation);
    // How far the chosen nodes other than `found.url` vouch for what it gave.
    QCoro::Task<Verdict> confirm(QStringList order, Found found, quint64 generation);
    struct TipAnswer {
        std::optional<ChainTip> tip;
        bool cannotTell = false; // it answered, but not with a tip
    };
    QCoro::Task<TipAnswer> askTip(QString url);
    // `url`'s chain read on top of `state` (only its tail after it when `tailOnly`), within the
    // hedge's budget: nothing when it did not answer in time, an empty chain when it gave none.
    QCoro::Task<std::optional<std::optional<ChainState>>> readOther(QString url, ChainState state, bool tailOnly,
                                                                    quint64 generation);
    std::shared_ptr<Attempt> start(const QString &url, const QString &own, const std::optional<ChainState> &base,
                                   bool tailOnly, Wakeup *wakeup);
    // Settles a finished attempt: logs and records it; the chain state when it succeeded.
    std::optional<ChainState> settle(Attempt &attempt);
    // Notes every running read's bytes; the link's best rate follows.
    void sample();
    bool isSlow(const Attempt &attempt) const;
    void ensureCurrent(quint64 generation) const;
    void keep(const ChainState &state, quint64 generation);

    HttpClient &m_http;
    NodeList &m_nodes;
    ChainStateFile m_file;
    Options m_options;
    std::optional<ChainState> m_kept;
    quint64 m_generation = 0; // counts forget(): a read begun before it keeps nothing
    ChainTip m_savedTip;
    // The last whole chain each node gave, reused when the node answers 304 to its ETag.
    struct WholeChain {
        QByteArray etag;
        ChainState state;
    };
    QHash<QString, WholeChain> m_wholeChains;
    QSet<QString> m_wholeOnly; // nodes that answered a tail request with no tail

    std::vector<std::shared_ptr<Attempt>> m_running; // in the order started
    double m_linkRate = 0; // the best bytes per second a read has shown over a hedge's span
    QElapsedTimer m_readClock;
    QTimer m_progressTimer;
    bool m_busy = false;
    std::shared_ptr<Wakeup> m_turn; // woken when a read ends
    QThreadPool m_pool;
    QThreadPool m_filePool; // one thread: the kept state's file is read and written in order
};

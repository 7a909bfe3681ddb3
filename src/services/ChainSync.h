#pragma once

#include "services/ChainState.h"
#include "services/NodeList.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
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
// node slow to answer has the next one asked as well; one other node is asked for its tip, and
// a node whose chain extends the one read is read from instead.
class ChainSync : public QObject {
    Q_OBJECT
public:
    struct Options {
        // A node that has not answered in full by then has the next node asked too.
        std::chrono::milliseconds hedgeAfter{std::chrono::seconds(3)};
        // A node this many blocks behind the chain read is reported.
        quint64 farBehind = 3;
        // The longest wait for the other node's tip.
        std::chrono::milliseconds tipDeadline{std::chrono::seconds(3)};
    };

    ChainSync(HttpClient &http, NodeList &nodes, ChainStateFile file, Options options, QObject *parent = nullptr);
    // Cuts the reads that still run and waits for their threads.
    ~ChainSync() override;

    // One read of `own`'s chain from `nodes` (tried in order): what the first complete valid
    // answer holds. Fails with "Failed to get transactions from any available node".
    QCoro::Task<ChainState> read(QStringList nodes, QString own);
    // Drops what is kept, in memory and on disk; false when the file could not be removed.
    bool forget();
    ChainProgress progress() const;

signals:
    // A read started, moved on or ended.
    void progressChanged();

private:
    struct Attempt;
    class Wakeup;

    QCoro::Task<ChainState> readAlone(QStringList nodes, QString own);
    std::shared_ptr<Attempt> start(const QString &url, const QString &own, const std::optional<ChainState> &base,
                                   bool tailOnly, Wakeup *wakeup);
    // Settles a finished attempt: logs and records it; the chain state when it succeeded.
    std::optional<ChainState> settle(Attempt &attempt);
    QCoro::Task<ChainState> crossCheck(QStringList order, QString readFrom, ChainState state);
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
    std::vector<std::shared_ptr<Attempt>> m_running; // in the order started
    QElapsedTimer m_readClock;
    QTimer m_progressTimer;
    bool m_busy = false;
    std::shared_ptr<Wakeup> m_turn; // woken when a read ends
    QThreadPool m_pool;
    QThreadPool m_filePool; // one thread: the kept state's file is read and written in order
};

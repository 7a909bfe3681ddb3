#include "services/ChainSync.h"

#include "chain/ChainStreamParser.h"
#include "platform/AppError.h"
#include "platform/Diag.h"
#include "platform/HttpClient.h"
#include "platform/Json.h"
#include "services/Alive.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QtConcurrent/QtConcurrentRun>

#include <sodium.h>

#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The count that picks a plural form: a node may claim any length, far beyond an int; the last
// digits, which plural rules look at, are kept.
int pluralCount(quint64 count)
{
    return count <= quint64(std::numeric_limits<int>::max()) ? int(count) : int(count % 1'000'000'000 + 1'000'000'000);
}

// One request's progress, written by the worker, read by the UI thread.
struct Counters {
    std::atomic<qint64> bytes{0};
    std::atomic<qint64> total{-1};
    std::atomic<std::size_t> blocks{0};
};

// A "/chain" answer as it came.
struct Fetched {
    int status = 0;
    QByteArray etag;
    std::optional<ChainStreamResult> chain; // a 200 answer that parsed
    std::optional<std::string> formatError; // a 200 answer that did not
};

// Feeds the parser on a thread of its own, so the parse runs beside the transfer instead of
// after each piece. Pieces are gathered into a few reused buffers, which bound the memory. The
// thread starts with the first full buffer: a refresh's short tail is parsed where it arrived.
class ParseBeside {
public:
    ParseBeside(ChainStreamParser &parser, Counters &counters) : m_parser(parser), m_counters(counters)
    {
        m_free.resize(kBuffers);
    }
    ~ParseBeside() { close(); }

    void push(const char *data, std::size_t size)
    {
        if (m_filling.capacity() == 0)
            m_filling = takeFree();
        m_filling.insert(m_filling.end(), data, data + size);
        if (m_filling.size() >= kBufferBytes / 2)
            handOver();
    }
    // Every piece pushed is parsed when this returns.
    void close()
    {
        if (!m_thread.joinable()) {
            feed(m_filling);
            m_filling = {};
            return;
        }
        if (!m_filling.empty())
            handOver();
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_ready.notify_one();
        m_thread.join();
    }

private:
    static constexpr std::size_t kBufferBytes = 1 << 20;
    static constexpr std::size_t kBuffers = 4;

    std::vector<char> takeFree()
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return !m_free.empty(); });
        std::vector<char> buffer = std::move(m_free.back());
        m_free.pop_back();
        lock.unlock();
        if (buffer.capacity() == 0)
            buffer.reserve(kBufferBytes);
        return buffer;
    }
    void feed(std::vector<char> &buffer)
    {
        if (buffer.empty())
            return;
        m_parser.feed(buffer.data(), buffer.size());
        m_counters.blocks = m_parser.blocksSoFar();
        buffer.clear();
    }
    void handOver()
    {
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        {
            std::lock_guard lock(m_mutex);
            m_full.push_back(std::move(m_filling));
        }
        m_filling = {};
        m_ready.notify_one();
    }
    void run()
    {
        for (;;) {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] { return !m_full.empty() || m_closed; });
            if (m_full.empty())
                return;
            std::vector<char> buffer = std::move(m_full.front());
            m_full.pop_front();
            lock.unlock();
            feed(buffer);
            lock.lock();
            m_free.push_back(std::move(buffer));
            m_room.notify_one();
        }
    }

    ChainStreamParser &m_parser;
    Counters &m_counters;
    std::vector<std::vector<char>> m_free;
    std::deque<std::vector<char>> m_full;
    std::vector<char> m_filling;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    bool m_closed = false;
    std::thread m_thread;
};

Fetched fetchChain(const HttpClient &http, const QString &url, const QByteArray &etag, const QString &own,
                   const std::atomic<bool> *cancel, Counters &counters)
{
    ChainStreamParser parser(own);
    counters.bytes = 0;
    counters.total = -1;
    counters.blocks = 0;
    ParseBeside beside(parser, counters);
    const HttpClient::BodyStream stream{
        [&counters](qint64 length) { counters.total = length; },
        [&beside, &counters](const char *data, std::size_t size) {
            beside.push(data, size);
            counters.bytes += qint64(size);
        }};
    const HttpResponse response = http.fetch(url, etag, cancel, stream);
    beside.close();
    Fetched fetched{response.status, response.etag, {}, {}};
    if (response.status == 200) {
        try {
            fetched.chain = parser.finish();
        } catch (const std::exception &e) {
            fetched.formatError = e.what();
        }
    }
    return fetched;
}

QByteArray sha256Hex(const QByteArray &bytes)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()));
    return QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex();
}

// What one node gave, worked out on a worker thread.
struct NodeRead {
    int status = 0;
    QByteArray etag;
    std::optional<std::string> unreachable; // no complete answer: the transport's failure
    std::optional<std::string> formatError; // an answer that broke the chain's rules
    std::optional<quint64> blocks;          // the chain's length, once known
    bool notModified = false;
    bool viaTail = false;
    std::optional<ChainState> state;
};

// The answer read on top of `base` (a tail) or on its own (a whole chain).
NodeRead conclude(const Fetched &fetched, const QString &own, const ChainState *base)
{
    NodeRead read{fetched.status, fetched.etag};
    read.notModified = fetched.status == 304;
    if (fetched.status != 200)
        return read;
    if (fetched.formatError) {
        read.formatError = fetched.formatError;
        return read;
    }
    const ChainStreamResult &chain = *fetched.chain;
    const quint64 offset = base ? base->tip.length : 0;
    read.blocks = offset + chain.blocks;
    if (chain.ruleError) {
        read.formatError = chain.ruleError;
        return read;
    }
    ChainState state;
    state.address = own;
    // A whole chain's list is shared as it is, not copied.
    state.transactions = base ? base->transactions + chain.transactions : chain.transactions;
    state.tip = {offset + chain.blocks, chain.blocks > 0 ? sha256Hex(chain.lastBlock) : base ? base->tip.hash : QByteArray()};
    read.viaTail = base != nullptr;
    read.state = std::move(state);
    return read;
}

// One node's chain: the blocks after `base`'s tip when it has one and the node continues it,
// else the whole chain (unless `tailOnly`).
NodeRead readNode(const HttpClient &http, const QString &url, const QString &own, const std::optional<ChainState> &base,
                  const QByteArray &etag, bool tailOnly, const std::atomic<bool> *cancel, Counters &counters)
{
    try {
        if (base && base->tip.length > 0) {
            const Fetched tail = fetchChain(http,
                                            url + QStringLiteral("/chain?after=") + QString::number(base->tip.length) +
                                                QStringLiteral("&hash=") + QString::fromLatin1(base->tip.hash),
                                            {}, own, cancel, counters);
            const std::optional<quint64> from = tail.chain ? tail.chain->from : std::nullopt;
            if (tail.status == 200 && from) {
                // The answer says it follows our first `from` blocks; it must follow ours.
                const bool continues = *from == base->tip.length
                                       && (tail.chain->blocks == 0 || tail.chain->firstPreviousHash == base->tip.hash);
                if (continues || tail.chain->ruleError)
                    return conclude(tail, own, &*base);
            } else if (tail.status == 200) {
                // A node that knows no tails answers with its whole chain.
                if (!tailOnly)
                    return conclude(tail, own, nullptr);
            } else if (tail.status != 409 && tail.status != 400) {
                return NodeRead{tail.status, tail.etag};
            }
            if (tailOnly)
                return NodeRead{tail.status, tail.etag};
        }
        return conclude(fetchChain(http, url + QStringLiteral("/chain"), etag, own, cancel, counters), own, nullptr);
    } catch (const std::exception &e) {
        NodeRead failed;
        failed.unreachable = e.what();
        return failed;
    }
}

} // namespace

class ChainSync::Wakeup : public QObject {
    Q_OBJECT
signals:
    void woke();
};

struct ChainSync::Attempt {
    QString url;
    std::atomic<bool> cancel{false};
    Counters counters;
    QElapsedTimer clock;
    QFuture<NodeRead> future;
};

ChainSync::ChainSync(HttpClient &http, NodeList &nodes, ChainStateFile file, Options options, QObject *parent)
    : QObject(parent), m_http(http), m_nodes(nodes), m_file(std::move(file)), m_options(options),
      m_turn(std::make_shared<Wakeup>())
{
    m_pool.setMaxThreadCount(4);
    m_filePool.setMaxThreadCount(1);
    m_progressTimer.setInterval(250);
    connect(&m_progressTimer, &QTimer::timeout, this, &ChainSync::progressChanged);
}

ChainSync::~ChainSync()
{
    for (const auto &attempt : m_running)
        attempt->cancel = true;
    m_pool.waitForDone();
    m_filePool.waitForDone();
    emit m_turn->woke(); // a read waiting for its turn ends
}

bool ChainSync::forget()
{
    ++m_generation;
    m_filePool.waitForDone(); // a save still under way would bring the file back
    m_kept.reset();
    m_savedTip = {};
    m_wholeChains.clear();
    return m_file.remove();
}

ChainProgress ChainSync::progress() const
{
    if (m_running.empty())
        return {};
    const Attempt &first = *m_running.front();
    return {first.url, first.counters.bytes, first.counters.total, first.counters.blocks, m_readClock.elapsed()};
}

std::shared_ptr<ChainSync::Attempt> ChainSync::start(const QString &url, const QString &own,
                                                     const std::optional<ChainState> &base, bool tailOnly,
                                                     Wakeup *wakeup)
{
    auto attempt = std::make_shared<Attempt>();
    attempt->url = url;
    attempt->clock.start();
    const WholeChain last = m_wholeChains.value(url);
    const QByteArray etag = last.state.address == own ? last.etag : QByteArray();
    attempt->future = QtConcurrent::run(&m_pool, [&http = m_http, attempt, url, own, base, etag, tailOnly] {
        return readNode(http, url, own, base, etag, tailOnly, &attempt->cancel, attempt->counters);
    });
    // Finished or not by now, the loop looks again after every wake-up.
    attempt->future.then(wakeup, [wakeup](const NodeRead &) { emit wakeup->woke(); });
    m_running.push_back(attempt);
    return attempt;
}

std::optional<ChainState> ChainSync::settle(Attempt &attempt)
{
    const NodeRead read = attempt.future.result();
    const QString &url = attempt.url;
    if (read.unreachable) {
        const QString text = QString::fromStdString(*read.unreachable);
        m_nodes.record(url, {.kind = NodeOutcome::Kind::failed, .error = text, .unreachable = true});
        diag(QStringLiteral("Error retrieving transactions from ") + url + QStringLiteral(": ") + text);
        return std::nullopt;
    }
    // Known before the walk's verdict, so it is logged also when the walk fails.
    if (read.blocks)
        diag(QStringLiteral("the legnth of chain is ") + QString::number(*read.blocks));
    if (read.formatError) {
        const QString text = QString::fromStdString(*read.formatError);
        m_nodes.record(url, {.kind = NodeOutcome::Kind::failed, .error = text});
        diag(QStringLiteral("Error retrieving transactions from ") + url + QStringLiteral(": ") + text);
        return std::nullopt;
    }
    const bool answered = read.status == 200 || read.status == 304;
    m_nodes.record(url, {.kind = answered ? NodeOutcome::Kind::answered : NodeOutcome::Kind::refused,
                         .milliseconds = attempt.clock.elapsed(),
                         .status = read.status});
    std::optional<ChainState> state = read.state;
    if (read.notModified) {
        const auto last = m_wholeChains.constFind(url);
        if (last == m_wholeChains.cend() || last->etag.isEmpty())
            return std::nullopt;
        state = last->state;
        diag(QStringLiteral("the legnth of chain is ") + QString::number(state->tip.length));
    } else if (state && !read.viaTail) {
        if (read.etag.isEmpty())
            m_wholeChains.remove(url);
        else
            m_wholeChains.insert(url, {read.etag, *state});
    } else if (!state) {
        m_wholeChains.remove(url);
    }
    return state;
}

QCoro::Task<ChainState> ChainSync::read(QStringList nodes, QString own)
{
    const QPointer<ChainSync> self(this);
    // One read at a time: a read asked for later also ends later, and starts from what the
    // earlier one kept.
    const std::shared_ptr<Wakeup> turn = m_turn;
    while (m_busy) {
        co_await qCoro(turn.get(), &Wakeup::woke);
        ensureAlive(self);
    }
    m_busy = true;
    try {
        ChainState state = co_await readAlone(std::move(nodes), std::move(own));
        ensureAlive(self);
        m_busy = false;
        emit turn->woke();
        co_return state;
    } catch (...) {
        if (self) {
            m_busy = false;
            emit turn->woke();
        }
        throw;
    }
}

QCoro::Task<ChainState> ChainSync::readAlone(QStringList nodes, QString own)
{
    const QPointer<ChainSync> self(this);
    const quint64 generation = m_generation;
    if (m_kept && m_kept->address != own)
        m_kept.reset();
    if (!m_kept) {
        // Off the UI thread: an account with a long history has a large file.
        struct Loaded {
            std::optional<ChainState> state;
            QString ignored;
        };
        QFuture<Loaded> loading = QtConcurrent::run(&m_filePool, [file = m_file, own] {
            Loaded loaded;
            loaded.state = file.load(own, &loaded.ignored);
            return loaded;
        });
        Loaded loaded = co_await loading;
        ensureAlive(self);
        if (!loaded.ignored.isEmpty())
            diag(QStringLiteral("Kept chain state ignored (") + loaded.ignored + QStringLiteral("); the chain is read again"));
        if (generation != m_generation)
            loaded.state.reset();
        m_kept = std::move(loaded.state);
        m_savedTip = m_kept ? m_kept->tip : ChainTip{};
    }
    const QStringList order = m_nodes.awake(nodes);
    // Owned by this frame, so it outlives the service if the service goes first.
    const auto wakeup = std::make_shared<Wakeup>();
    QTimer hedge;
    hedge.setSingleShot(true);
    bool hedgeDue = false;
    connect(&hedge, &QTimer::timeout, wakeup.get(), [&hedgeDue, w = wakeup.get()] {
        hedgeDue = true;
        emit w->woke();
    });
    m_readClock.start();
    m_progressTimer.start();
    emit progressChanged();
    const auto finish = [this] {
        for (const auto &attempt : m_running)
            attempt->cancel = true;
        m_running.clear();
        m_progressTimer.stop();
        emit progressChanged();
    };

    qsizetype next = 0;
    std::optional<ChainState> found;
    QString foundAt;
    try {
        while (!found) {
            // The next node is asked when none is busy, or when the busy ones are slow.
            if (next < order.size() && (m_running.empty() || hedgeDue)) {
                start(order[next++], own, m_kept, false, wakeup.get());
                hedgeDue = false;
                hedge.start(m_options.hedgeAfter);
            }
            if (m_running.empty())
                break;
            // Finished answers are settled in stored order; the first valid one decides.
            for (auto it = m_running.begin(); it != m_running.end() && !found;) {
                if (!(*it)->future.isFinished()) {
                    ++it;
                    continue;
                }
                const std::shared_ptr<Attempt> attempt = *it;
                it = m_running.erase(it);
                found = settle(*attempt);
                if (found)
                    foundAt = attempt->url;
            }
            if (found || (m_running.empty() && next < order.size()))
                continue;
            if (m_running.empty())
                break;
            co_await qCoro(wakeup.get(), &Wakeup::woke);
            ensureAlive(self);
        }
    } catch (...) {
        if (self)
            finish();
        throw;
    }
    finish();
    if (!found)
        throw AppError(QStringLiteral("Failed to get transactions from any available node"));

    ChainState state = co_await crossCheck(order, foundAt, std::move(*found));
    ensureAlive(self);
    keep(state, generation);
    co_return state;
}

QCoro::Task<ChainState> ChainSync::crossCheck(QStringList order, QString readFrom, ChainState state)
{
    const QPointer<ChainSync> self(this);
    m_nodes.recordTip(readFrom, state.tip);
    m_nodes.recordChain({readFrom, QDateTime::currentDateTimeUtc(), std::size_t(state.tip.length)});
    QString other;
    for (qsizetype i = 1; i <= order.size() && other.isEmpty(); ++i) {
        const QString &candidate = order[(order.indexOf(readFrom) + i) % order.size()];
        if (candidate != readFrom)
            other = candidate;
    }
    if (other.isEmpty() || state.tip.length == 0) {
        m_nodes.setDisagreement({});
        co_return state;
    }

    ChainTip tip;
    try {
        const HttpResponse answer = co_await m_http.get(other + QStringLiteral("/chain/tip"), {}, m_options.tipDeadline);
        ensureAlive(self);
        if (answer.status != 200)
            co_return state; // a node that cannot say its tip cheaply is not asked more
        const auto json = parseJson(answer.body);
        const auto length = json.find("length");
        const auto hash = json.find("hash");
        if (!json.is_object() || length == json.end() || !length->is_number_unsigned() || hash == json.end()
            || !hash->is_string())
            co_return state;
        tip = {length->get<quint64>(), QByteArray::fromStdString(hash->get<std::string>())};
    } catch (const std::exception &) {
        co_return state;
    }
    m_nodes.recordTip(other, tip);

    QString disagreement;
    if (tip.length > state.tip.length) {
        // Ahead: read from it if its chain extends the one read.
        const auto wakeup = std::make_shared<Wakeup>();
        const std::shared_ptr<Attempt> attempt = start(other, state.address, state, true, wakeup.get());
        while (!attempt->future.isFinished()) {
            co_await qCoro(wakeup.get(), &Wakeup::woke);
            ensureAlive(self);
        }
        m_running.clear();
        if (std::optional<ChainState> extended = settle(*attempt)) {
            state = std::move(*extended);
            m_nodes.recordTip(other, state.tip);
            m_nodes.recordChain({other, QDateTime::currentDateTimeUtc(), std::size_t(state.tip.length)});
        } else {
            disagreement = tr("Nodes disagree: %1 is %2 blocks ahead on another chain.", nullptr,
                              pluralCount(tip.length - state.tip.length))
                               .arg(other, QString::number(tip.length - state.tip.length));
        }
    } else if (tip.length == state.tip.length && tip.hash != state.tip.hash) {
        disagreement = tr("Nodes disagree: %1 has another chain of the same length.").arg(other);
    } else if (state.tip.length - tip.length >= m_options.farBehind) {
        disagreement = tr("Nodes disagree: %1 is %2 blocks behind.", nullptr, pluralCount(state.tip.length - tip.length))
                           .arg(other, QString::number(state.tip.length - tip.length));
    }
    m_nodes.setDisagreement(disagreement, other);
    co_return state;
}

void ChainSync::keep(const ChainState &state, quint64 generation)
{
    if (generation != m_generation)
        return; // forgotten meanwhile: the account logged out
    m_kept = state;
    if (state.tip == m_savedTip || state.tip.length == 0)
        return;
    m_savedTip = state.tip;
    // Written off the UI thread: the whole history goes out at every new tip.
    // The pool is waited for before this goes, so `this` outlives the job.
    m_filePool.start([this, file = m_file, state] {
        const QString failure = file.save(state);
        if (!failure.isEmpty())
            QMetaObject::invokeMethod(this, [failure, path = file.path()] {
                diag(QStringLiteral("Could not keep the chain state in ") + path + QStringLiteral(": ") + failure);
            });
    });
}

#include "ChainSync.moc"

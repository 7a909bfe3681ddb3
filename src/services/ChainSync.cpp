#include "services/ChainSync.h"

#include "chain/ChainStreamParser.h"
#include "platform/AppError.h"
#include "platform/Diag.h"
#include "platform/HttpClient.h"
#include "platform/Json.h"
#include "services/Alive.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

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
    // A failure of the parse itself (memory ran out), once closed.
    const std::optional<std::string> &failure() const { return m_failure; }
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
        if (buffer.empty() || m_failure)
            return;
        // Nothing may leave this thread: the answer fails, the process goes on.
        try {
            m_parser.feed(buffer.data(), buffer.size());
        } catch (const std::exception &e) {
            m_failure = std::string("FormatException: the chain could not be read: ") + e.what();
        }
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
    std::optional<std::string> m_failure;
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
            if (beside.failure())
                throw FormatError(*beside.failure());
            fetched.chain = parser.finish();
        } catch (const std::exception &e) {
            fetched.formatError = e.what();
        }
    }
    return fetched;
}

// What one node gave, worked out on a worker thread.
struct NodeRead {
    int status = 0;
    QByteArray etag;
    std::optional<std::string> unreachable; // no complete answer: the transport's failure
    std::optional<std::string> formatError; // an answer that broke the chain's rules
    std::optional<quint64> blocks;          // the chain's length, once known
    bool notModified = false;               // a 304 to the ETag this request carried
    bool viaTail = false;
    bool noTail = false;                    // a tail was asked for and not given
    std::optional<ChainState> state;
};

// The answer read on top of `base` (a tail) or on its own (a whole chain).
NodeRead conclude(const Fetched &fetched, const QString &own, const ChainState *base)
{
    NodeRead read{fetched.status, fetched.etag};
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
    if (base) {
        // The tail's blocks are numbered from its own start.
        state.transactions = base->transactions;
        for (const Transaction &t : chain.transactions)
            state.transactions.append(Transaction(t.sender(), t.recipient(), t.amount(), t.msSinceEpoch(),
                                                  t.transactionId(), t.isSent(), t.block() + offset));
        state.recent = base->recent;
    } else {
        state.transactions = chain.transactions; // a whole chain's list is shared as it is, not copied
    }
    // The parser hashes the last blocks as served: the last one is the tip's.
    state.addRecent(chain.recentHashes);
    state.tip = {offset + chain.blocks, chain.blocks > 0 ? state.recent.back() : base ? base->tip.hash : QByteArray()};
    read.viaTail = base != nullptr;
    read.state = std::move(state);
    return read;
}

QString tailUrl(const QString &url, const ChainTip &tip)
{
    return url + QStringLiteral("/chain?after=") + QString::number(tip.length) + QStringLiteral("&hash=") +
           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(tip.hash)));
}

// One node's chain: the blocks after `base`'s tip when it has one and the node gives a valid
// tail, else the whole chain (unless `tailOnly`). Any answer but a valid tail (a refusal of
// any status, a whole chain, a tail of another chain, a 304 to a request without a tag) is
// the sign of a node that cannot or will not continue our tip; only a transport failure
// fails the node.
NodeRead readNode(const HttpClient &http, const QString &url, const QString &own, const std::optional<ChainState> &base,
                  const QByteArray &etag, bool tailOnly, const std::atomic<bool> *cancel, Counters &counters)
{
    try {
        if (base && base->tip.length > 0) {
            const Fetched tail = fetchChain(http, tailUrl(url, base->tip), {}, own, cancel, counters);
            const ChainStreamResult *chain = tail.status == 200 && tail.chain ? &*tail.chain : nullptr;
            if (chain && chain->from) {
                // The answer says it follows our first `from` blocks; it must follow ours.
                const bool continues = *chain->from == base->tip.length
                                       && (chain->blocks == 0 || chain->firstPreviousHash == base->tip.hash);
                if (continues)
                    return conclude(tail, own, &*base);
            } else if (chain && !tailOnly) {
                NodeRead read = conclude(tail, own, nullptr); // a node that knows no tails gave its whole chain
                read.noTail = true;
                return read;
            }
            if (tailOnly)
                return NodeRead{tail.status, tail.etag};
        }
        Fetched whole = fetchChain(http, url + QStringLiteral("/chain"), etag, own, cancel, counters);
        NodeRead read = conclude(whole, own, nullptr);
        read.notModified = whole.status == 304 && !etag.isEmpty();
        read.noTail = base && base->tip.length > 0;
        return read;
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
    // (milliseconds since start, bytes) at each look, the last hedge's span of them.
    std::deque<std::pair<qint64, qint64>> samples;
    qint64 movedAt = 0; // when the bytes last grew

    // Bytes per second over the last `span`; nothing before the read has run that long.
    std::optional<double> rate(qint64 span) const
    {
        if (samples.empty() || samples.back().first < span)
            return std::nullopt;
        const auto &[lastAt, lastBytes] = samples.back();
        const auto &[firstAt, firstBytes] = samples.front();
        return lastAt > firstAt ? double(lastBytes - firstBytes) * 1000.0 / double(lastAt - firstAt) : 0.0;
    }
};

// What the chosen nodes say of a chain read.
struct ChainSync::Verdict {
    ChainState state; // as far as it is confirmed, or as read when nothing is
    ChainConfirmation confirmation;
    NodeDisagreement disagreement;
    bool anotherChain = false; // a chosen node holds another chain
};

ChainSync::ChainSync(HttpClient &http, NodeList &nodes, ChainStateFile file, Options options, QObject *parent)
    : QObject(parent), m_http(http), m_nodes(nodes), m_file(std::move(file)), m_options(options),
      m_turn(std::make_shared<Wakeup>())
{
    m_pool.setMaxThreadCount(4);
    m_filePool.setMaxThreadCount(1);
    m_progressTimer.setInterval(250);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] {
        sample();
        emit progressChanged();
    });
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
    for (const auto &attempt : m_running)
        attempt->cancel = true; // nothing more goes out for the account that left
    m_filePool.waitForDone(); // a save still under way would bring the file back
    m_kept.reset();
    m_savedTip = {};
    m_wholeChains.clear();
    m_wholeOnly.clear();
    m_nodes.setConfirmation({}); // they spoke of the chain of the account that left
    m_nodes.setDisagreement({});
    return m_file.remove();
}

void ChainSync::ensureCurrent(quint64 generation) const
{
    if (generation != m_generation)
        throw AppError(QStringLiteral("The account was closed during the read"));
}

ChainProgress ChainSync::progress() const
{
    if (m_running.empty())
        return {};
    const Attempt &first = *m_running.front();
    return {first.url, first.counters.bytes, first.counters.total, first.counters.blocks, m_readClock.elapsed(),
            first.rate(m_options.hedgeAfter.count()).value_or(0.0)};
}

void ChainSync::sample()
{
    const qint64 span = m_options.hedgeAfter.count();
    for (const auto &attempt : m_running) {
        const qint64 now = attempt->clock.elapsed();
        const qint64 bytes = attempt->counters.bytes;
        if (attempt->samples.empty() || bytes > attempt->samples.back().second)
            attempt->movedAt = now;
        attempt->samples.emplace_back(now, bytes);
        while (attempt->samples.size() > 2 && attempt->samples[1].first <= now - span)
            attempt->samples.pop_front();
        // A span that moved a few pieces tells what the link can do.
        if (const std::optional<double> rate = attempt->rate(span);
            rate && attempt->samples.back().second - attempt->samples.front().second >= (qint64(1) << 20))
            m_linkRate = std::max(m_linkRate, *rate);
    }
}

bool ChainSync::isSlow(const Attempt &attempt) const
{
    const qint64 span = m_options.hedgeAfter.count();
    if (attempt.clock.elapsed() - attempt.movedAt >= span)
        return true; // no byte for a while, or none yet
    const std::optional<double> rate = attempt.rate(span);
    return rate && m_linkRate > 0 && *rate < m_linkRate / m_options.slowFactor;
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
    if (!m_progressTimer.isActive()) {
        m_readClock.start();
        m_progressTimer.start();
    }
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
    const bool answered = read.status == 200 || read.notModified;
    m_nodes.record(url, {.kind = answered ? NodeOutcome::Kind::answered : NodeOutcome::Kind::refused,
                         .milliseconds = attempt.clock.elapsed(),
                         .status = read.status});
    if (read.viaTail)
        m_wholeOnly.remove(url);
    else if (read.noTail)
        m_wholeOnly.insert(url);
    std::optional<ChainState> state = read.state;
    if (read.notModified) {
        const auto last = m_wholeChains.constFind(url);
        if (last == m_wholeChains.cend())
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
    if (own.isEmpty())
        throw AppError(QStringLiteral("No account is open"));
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
    ensureCurrent(generation);

    // A node that gives no tails costs a whole chain at every refresh: it goes after the others
    // of its group.
    const QStringList order = m_nodes.readOrder(m_nodes.awake(nodes), m_wholeOnly);
    std::optional<Found> first;
    try {
        first = co_await readFirst(order, own, m_kept, generation);
    } catch (...) {
        if (self) { // what the last read found no longer stands beside an error
            m_nodes.setConfirmation({});
            m_nodes.setDisagreement({});
        }
        throw;
    }
    ensureAlive(self);
    Found found = std::move(*first);
    Verdict verdict = co_await confirm(order, found, generation);
    ensureAlive(self);
    if (verdict.anotherChain && !m_nodes.isChosen(found.url)) {
        // A node nobody chose gave a chain the chosen ones do not hold: theirs counts.
        QStringList chosen;
        for (const QString &url : order)
            if (url != found.url && m_nodes.isChosen(url))
                chosen.append(url);
        try {
            found = co_await readFirst(chosen, own, m_kept, generation);
            ensureAlive(self);
            verdict = co_await confirm(order, found, generation);
            ensureAlive(self);
        } catch (const std::exception &e) {
            ensureAlive(self);
            ensureCurrent(generation);
            diag(QStringLiteral("The chosen nodes' chain could not be read: ") + errorText(e));
        }
    }
    m_nodes.recordChain({found.url, QDateTime::currentDateTimeUtc(), std::size_t(verdict.state.tip.length),
                         verdict.state.unknownTimes()});
    m_nodes.setConfirmation(verdict.confirmation);
    m_nodes.setDisagreement(verdict.disagreement);
    keep(verdict.state, generation);
    co_return std::move(verdict.state);
}

QCoro::Task<ChainSync::Found> ChainSync::readFirst(QStringList order, QString own, std::optional<ChainState> base,
                                                   quint64 generation)
{
    const QPointer<ChainSync> self(this);
    // Owned by this frame, so it outlives the service if the service goes first.
    const auto wakeup = std::make_shared<Wakeup>();
    connect(&m_progressTimer, &QTimer::timeout, wakeup.get(), &Wakeup::woke);
    const auto finish = [this] {
        for (const auto &attempt : m_running)
            attempt->cancel = true;
        m_running.clear();
        m_progressTimer.stop();
        emit progressChanged();
    };

    qsizetype next = 0;
    std::optional<Found> found;
    try {
        while (!found) {
            // The next node is asked when none is busy, or when every busy one is slow.
            const bool allSlow = std::all_of(m_running.begin(), m_running.end(), [this](const auto &a) { return isSlow(*a); });
            if (next < order.size() && (m_running.empty() || allSlow)) {
                start(order[next++], own, base, false, wakeup.get());
                emit progressChanged();
            }
            if (m_running.empty())
                break;
            // Finished answers are settled in the order asked; the first valid one decides.
            for (auto it = m_running.begin(); it != m_running.end() && !found;) {
                if (!(*it)->future.isFinished()) {
                    ++it;
                    continue;
                }
                const std::shared_ptr<Attempt> attempt = *it;
                it = m_running.erase(it);
                ensureCurrent(generation); // a cut for a logout is no node's failure
                if (std::optional<ChainState> state = settle(*attempt))
                    found = Found{std::move(*state), attempt->url};
            }
            if (found || (m_running.empty() && next < order.size()))
                continue;
            if (m_running.empty())
                break;
            co_await qCoro(wakeup.get(), &Wakeup::woke);
            ensureAlive(self);
            ensureCurrent(generation);
        }
    } catch (...) {
        if (self)
            finish();
        throw;
    }
    finish();
    if (!found)
        throw AppError(QStringLiteral("Failed to get transactions from any available node"));
    co_return std::move(*found);
}

QCoro::Task<ChainSync::TipAnswer> ChainSync::askTip(QString url)
{
    const QPointer<ChainSync> self(this);
    try {
        const HttpResponse answer = co_await m_http.get(url + QStringLiteral("/chain/tip"), {}, m_options.tipDeadline);
        ensureAlive(self);
        const auto json = answer.status == 200 ? parseJson(answer.body) : decltype(parseJson(answer.body))();
        const auto length = json.find("length");
        const auto hash = json.find("hash");
        if (!json.is_object() || length == json.end() || !length->is_number_unsigned() || hash == json.end()
            || !hash->is_string())
            co_return TipAnswer{std::nullopt, true};
        const ChainTip tip{length->get<quint64>(), QByteArray::fromStdString(hash->get<std::string>())};
        m_nodes.recordTip(url, tip);
        co_return TipAnswer{tip, false};
    } catch (const FormatError &) {
        ensureAlive(self);
        co_return TipAnswer{std::nullopt, true};
    } catch (const std::exception &) {
        ensureAlive(self);
        co_return TipAnswer{};
    }
}

QCoro::Task<std::optional<std::optional<ChainState>>> ChainSync::readOther(QString url, ChainState state, bool tailOnly,
                                                                           quint64 generation)
{
    const QPointer<ChainSync> self(this);
    const auto wakeup = std::make_shared<Wakeup>();
    connect(&m_progressTimer, &QTimer::timeout, wakeup.get(), &Wakeup::woke);
    const std::shared_ptr<Attempt> attempt = start(url, state.address, state, tailOnly, wakeup.get());
    emit progressChanged();
    // The hedge's budget: a node that stops or crawls holds no balance back.
    while (!attempt->future.isFinished() && !isSlow(*attempt)) {
        co_await qCoro(wakeup.get(), &Wakeup::woke);
        ensureAlive(self);
    }
    attempt->cancel = true;
    m_running.clear();
    m_progressTimer.stop();
    emit progressChanged();
    ensureCurrent(generation);
    if (!attempt->future.isFinished() || attempt->future.result().unreachable)
        co_return std::nullopt;
    co_return settle(*attempt);
}

QCoro::Task<ChainSync::Verdict> ChainSync::confirm(QStringList order, Found found, quint64 generation)
{
    const QPointer<ChainSync> self(this);
    Verdict verdict{found.state, {}, {}, false};
    const ChainState &state = found.state;
    m_nodes.recordTip(found.url, state.tip);
    const quint64 length = state.tip.length;
    quint64 agreed = 0;          // the highest block a chosen node other than the source holds as ours
    QString ahead;               // a chosen node that holds our tip and more
    quint64 aheadBy = 0;
    // The first node that disagrees is the one named.
    const auto disagree = [&verdict](NodeDisagreement::Kind kind, const QString &node, quint64 blocks = 0) {
        if (verdict.disagreement.kind == NodeDisagreement::Kind::none)
            verdict.disagreement = {kind, node, blocks};
    };
    using Disagreement = NodeDisagreement::Kind;
    for (const QString &url : order) {
        if (url == found.url || !m_nodes.isChosen(url) || length == 0)
            continue;
        const TipAnswer answer = co_await askTip(url);
        ensureAlive(self);
        ensureCurrent(generation);
        std::optional<ChainTip> tip = answer.tip;
        // A node that cannot say its tip (one that knows only "/chain") shows its chain instead:
        // a tail from ours when it gives one, else the whole chain.
        std::optional<ChainState> theirs;
        if (answer.cannotTell) {
            const std::optional<std::optional<ChainState>> read = co_await readOther(url, state, false, generation);
            ensureAlive(self);
            if (read && *read) {
                theirs = std::move(**read);
                tip = theirs->tip;
                m_nodes.recordTip(url, theirs->tip);
            } else if (!read) {
                disagree(Disagreement::silent, url);
            }
        }
        if (!tip)
            continue;
        if (*tip == state.tip) {
            agreed = length;
        } else if (tip->length == length) {
            verdict.anotherChain = true;
            disagree(Disagreement::sameLength, url);
        } else if (tip->length < length) {
            const quint64 behind = length - tip->length;
            const std::optional<QByteArray> ours = state.hashAt(tip->length);
            if (ours && *ours == tip->hash) {
                agreed = std::max(agreed, tip->length);
                if (behind >= m_options.farBehind)
                    disagree(Disagreement::behind, url, behind);
            } else {
                verdict.anotherChain = verdict.anotherChain || ours.has_value();
                disagree(ours ? Disagreement::behindOnAnotherChain : Disagreement::behind, url, behind);
            }
        } else {
            const quint64 by = tip->length - length;
            std::optional<bool> holds;
            if (theirs) {
                holds = theirs->hashAt(length) == state.tip.hash;
            } else {
                const std::optional<std::optional<ChainState>> tail = co_await readOther(url, state, true, generation);
                ensureAlive(self);
                if (tail)
                    holds = tail->has_value();
            }
            if (!holds) {
                disagree(Disagreement::aheadButSilent, url, by);
            } else if (*holds) {
                agreed = length;
                ahead = url;
                aheadBy = by;
            } else {
                verdict.anotherChain = true;
                disagree(Disagreement::aheadOnAnotherChain, url, by);
            }
        }
        if (agreed == length)
            break;
    }
    if (length == 0 || agreed == length) {
        if (!ahead.isEmpty())
            verdict.confirmation = {ChainConfirmation::Kind::partly, ahead, aheadBy};
    } else if (agreed > 0 && state.hashAt(agreed)) {
        // What the chosen nodes hold counts; the newer blocks wait until one of them has them.
        verdict.state = state.upTo(agreed);
        verdict.confirmation = {ChainConfirmation::Kind::partly, found.url, length - agreed};
    } else {
        verdict.confirmation = {ChainConfirmation::Kind::unconfirmed, found.url, 0};
    }
    co_return verdict;
}

void ChainSync::keep(const ChainState &state, quint64 generation)
{
    if (generation != m_generation || state.address.isEmpty())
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

// The wallet's chain sync against a raw libcurl transfer of the same "/chain" body from the same
// loopback server, all measured in this run:
//   restore      a fresh wallet with no kept tip reads the whole chain: time, peak memory, stall;
//   unchanged    a refresh of the same wallet while the chain stays as it is;
//   new block    a refresh after one block was appended: bytes moved and time to the balance;
//   restart      a new wallet on the same kept-state file, the chain unchanged;
//   trickling    a fresh wallet whose first node sends one byte of every answer each 20 s;
//   parse only   ChainStreamParser alone over the same body in 1 MiB pieces, as the sync feeds it.
// It prints targets beside the figures; it never fails on them (only on a wrong balance).
//
//   chain_load_bench [--sizes 300,1000] [--reps 5] [--verbose]
//   chain_load_bench --shaped 4,12.5 [--sizes 300] [--reps 1] [--verbose]
//
// --sizes: chain sizes in MB (10^6 bytes); --reps: raw transfers and restores per size, taken in
// turns so a busy spell of the machine falls on both; the median of each restore over the raw
// transfer just before it counts (a single transfer on this kind of VM varies by half);
// --verbose: let the wallet's diagnostic lines through to standard output.
//
// --shaped: instead of the loopback rows, a home link at each of these rates in MB/s (4 is a
// 32 Mbit/s line). Two nodes serve the same chain (300 MB unless --sizes says otherwise), and
// every body byte of every answer of either node takes its turn in one token bucket at that rate,
// sent in pieces of at most 64 KiB through 256 KiB send buffers, so what the bucket counts is on
// the wire and two downloads share the rate as on a real line (headers and requests go around it:
// some 200 bytes an answer). Per rate and turn: the raw transfer of the body through the link
// (libcurl as above, one node), then a fresh wallet that lists both nodes restoring until its
// balance: time over the raw transfer (target <= 1.1x), bytes across the link during the
// restore over the body (target <= 1.05x), and what each node was asked. A restore is given
// 3x the raw transfer + 60 s; past that it reports "no balance after N s, X MB crossed". Only a
// wrong balance fails the run here: no balance is a figure of the link, not a wrong answer.

#include "support/ChainServer.h"
#include "support/ChainWriter.h"
#include "support/ProcStatus.h"
#include "support/RawTransfer.h"

#include "chain/ChainStreamParser.h"
#include "platform/Async.h"
#include "platform/CredentialStore.h"
#include "platform/Diag.h"
#include "platform/HttpClient.h"
#include "platform/PreferenceStore.h"
#include "services/Settings.h"
#include "services/WalletService.h"
#include "wallet/WalletCubit.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct Options {
    std::vector<double> sizesMb{300, 1000};
    std::vector<double> shapedMBps;  // empty: the loopback rows
    int reps = 5;
    bool verbose = false;
};

// "4,12.5" -> {4, 12.5}; what is not a positive number is left out.
std::vector<double> positiveList(const std::string &list)
{
    std::vector<double> out;
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const double value = std::atof(list.substr(at, comma - at).c_str());
        if (value > 0)
            out.push_back(value);
        at = comma + 1;
    }
    return out;
}

Options parseOptions(int argc, char **argv)
{
    Options o;
    bool sizesGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--verbose") {
            o.verbose = true;
        } else if (flag == "--sizes" && i + 1 < argc) {
            o.sizesMb = positiveList(argv[++i]);
            sizesGiven = true;
        } else if (flag == "--shaped" && i + 1 < argc) {
            o.shapedMBps = positiveList(argv[++i]);
        } else if (flag == "--reps" && i + 1 < argc) {
            o.reps = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "ignoring unknown option %s\n", flag.c_str());
        }
    }
    // A gigabyte through a home link takes minutes per turn.
    if (!o.shapedMBps.empty() && !sizesGiven)
        o.sizesMb = {300};
    return o;
}

// Resets VmHWM to the current RSS; false when the kernel does not allow it.
bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

// The worst lateness of a 5 ms timer on the UI thread: how long the event loop was blocked.
class StallMeter {
public:
    static constexpr qint64 kTickNs = 5'000'000;

    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(std::chrono::milliseconds(kTickNs / 1'000'000));
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { note(); });
    }
    void start()
    {
        m_worstNs = 0;
        m_sinceTick.start();
        m_timer.start();
    }
    // Longest stall in ms, counting the gap up to now.
    double stop()
    {
        note();
        m_timer.stop();
        return double(m_worstNs) / 1e6;
    }

private:
    void note()
    {
        m_worstNs = std::max(m_worstNs, m_sinceTick.nsecsElapsed() - kTickNs);
        m_sinceTick.start();
    }

    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_worstNs = 0;
};

// One wallet as the application builds it, its stores in a temporary folder; start() and stop()
// are one run of the application on them.
struct Wallet {
    Wallet() : preferences(dir.filePath(QStringLiteral("preferences.ini"))) {}

    void start()
    {
        http = std::make_unique<HttpClient>(HttpClient::Options{});
        cubit = std::make_unique<WalletCubit>(
            std::make_unique<WalletService>(preferences, credentials, *http, settings), std::chrono::hours(1));
    }
    void stop()
    {
        if (cubit)
            cubit->close();
        cubit.reset();
        http.reset();
    }

    QTemporaryDir dir;
    PreferenceStore preferences;
    MemoryCredentialStore credentials;
    Settings settings;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<WalletCubit> cubit;
};

struct Phase {
    Expected expected;
    bool loaded = false;
    QString error;
    double balance = 0;
    qsizetype transactions = 0;
    double seconds = 0;
    double afterTailMs = -1;  // from the server's tail answer to the publication; -1 without one
    std::array<int, std::size_t(Kind::count)> requests{};
    std::array<long long, std::size_t(Kind::count)> bytes{};
    double peakAboveStart = 0;  // bytes
    bool peakReset = false;
    double stallMs = 0;

    long long totalBytes() const
    {
        long long sum = 0;
        for (const long long b : bytes)
            sum += b;
        return sum;
    }
    int totalRequests() const
    {
        int sum = 0;
        for (const int r : requests)
            sum += r;
        return sum;
    }
    bool ok() const
    {
        return loaded && std::size_t(transactions) == expected.ownTransactions
               && std::abs(balance - expected.balance) <= 1e-6 * std::max(1.0, std::abs(expected.balance));
    }
};

// Runs `begin` (which starts a load) and times it until the wallet publishes a balance or an
// error; counts what the server served meanwhile.
QCoro::Task<Phase> measure(Wallet &wallet, ChainServer &server, StallMeter &stall, const Expected &expected,
                           std::function<void()> begin)
{
    Phase p;
    p.expected = expected;
    server.resetCounts();
    p.peakReset = resetPeak();
    const long rssStartKb = statusKb("VmRSS");
    QElapsedTimer clock;
    qint64 doneNs = -1;
    std::chrono::steady_clock::time_point doneAt;
    stall.start();
    clock.start();
    begin();
    // Nothing is published before the first answer arrives, so watching from here misses nothing.
    const auto watch = QObject::connect(wallet.cubit.get(), &CubitBase::changed, wallet.cubit.get(), [&] {
        const auto &state = wallet.cubit->state();
        if (doneNs < 0 && (std::holds_alternative<WalletLoaded>(state) || std::holds_alternative<WalletError>(state))) {
            doneNs = clock.nsecsElapsed();
            doneAt = std::chrono::steady_clock::now();
        }
    });
    while (doneNs < 0 && clock.elapsed() < 600'000)
        co_await QCoro::sleepFor(2ms);
    p.stallMs = stall.stop();
    QObject::disconnect(watch);
    p.peakAboveStart = double(statusKb("VmHWM") - rssStartKb) * 1024.0;
    p.seconds = double(doneNs >= 0 ? doneNs : clock.nsecsElapsed()) / 1e9;
    if (const auto tailAt = server.lastTail(); tailAt != std::chrono::steady_clock::time_point{} && doneNs >= 0)
        p.afterTailMs = std::chrono::duration<double, std::milli>(doneAt - tailAt).count();
    for (int k = 0; k < int(Kind::count); ++k) {
        p.requests[std::size_t(k)] = server.requests(Kind(k));
        p.bytes[std::size_t(k)] = server.bytes(Kind(k));
    }
    if (const auto *loaded = std::get_if<WalletLoaded>(&wallet.cubit->state())) {
        p.loaded = true;
        p.balance = loaded->balance;
        p.transactions = loaded->transactions.size();
    } else if (const auto *error = std::get_if<WalletError>(&wallet.cubit->state())) {
        p.error = QStringLiteral("Failed to load wallet: ") + error->error;
    } else {
        p.error = QStringLiteral("no balance within 10 minutes");
    }
    co_return p;
}

struct SizeResult {
    double requestedMb = 0;
    std::size_t bodyBytes = 0;
    Expected expected;
    double rawSeconds = -1;           // the median raw transfer
    std::vector<double> pairRatios;   // each restore over the raw transfer just before it
    double parseSeconds = -1;  // ChainStreamParser alone, best of reps
    std::size_t parseBytes = 0;  // the chain after the new block
    Phase restore;    // fresh wallets, no kept tip: the whole chain; the median time, the worst peak and stall
    Phase unchanged;  // the same wallet again, nothing new
    Phase newBlock;   // the same wallet after one block was appended
    Phase restart;    // a new run on the same stores, nothing new
    Phase slowFirst;  // a fresh wallet whose first node trickles every answer
};

const QString kOwn = QStringLiteral("0b5e55ed0b5e55ed0b5e55ed0b5e55ed0b5e55ed0b5e55ed0b5e55ed0b5e55ed");
// A stand-in signing key: only read from the store, never printed.
const QString kPrivateKey = QStringLiteral("be9c4be9c4be9c4be9c4be9c4be9c4be9c4be9c4be9c4be9c4be9c4be9c4be9c");

// The parse alone, on this thread: the body fed from memory in the pieces the sync hands it
// (1 MiB), up to the transactions found. -1 when the outcome is not what the chain holds.
double parseOnlySeconds(const ServedChain &chain, const Expected &expected, int reps)
{
    constexpr std::size_t kPiece = 1 << 20;
    const std::string suffix = chain.suffix();
    double best = -1;
    for (int i = 0; i < reps; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ChainStreamParser parser(kOwn);
        for (const auto &piece : chain.pieces)
            for (std::size_t at = 0; at < piece->size(); at += kPiece)
                parser.feed(piece->data() + at, std::min(kPiece, piece->size() - at));
        parser.feed(suffix.data(), suffix.size());
        const ChainStreamResult result = parser.finish();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result.blocks != expected.blocks || std::size_t(result.transactions.size()) != expected.ownTransactions)
            return -1;
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// The benchmark's account in `wallet`, asking `nodes` in this order; the key and phrase services
// are the last node (never asked: the account exists).
QCoro::Task<void> setUp(Wallet &wallet, const QStringList &nodes)
{
    wallet.preferences.setString(PrefKey::publicKey, kOwn);
    wallet.preferences.setStringList(PrefKey::nodes, nodes);
    wallet.settings.defaultNodeUrls = nodes;
    wallet.settings.keyServiceUrl = nodes.last();
    wallet.settings.phraseServiceUrl = nodes.last();
    wallet.settings.chainStateFile = wallet.dir.filePath(QStringLiteral("chain-state.json"));
    co_await wallet.credentials.write(PrefKey::privateKey, kPrivateKey);
}

QCoro::Task<SizeResult> measureSize(double mb, const Options &options, ChainServer &server, StallMeter &stall)
{
    SizeResult r;
    r.requestedMb = mb;
    std::fprintf(stderr, "generating a %.0f MB chain...\n", mb);
    BlockWriter writer(kOwn.toStdString(), 0x5eed + std::uint64_t(mb * 1000));
    Generated generated = generate(std::size_t(mb * 1e6), writer);
    r.expected = generated.expected;
    r.bodyBytes = generated.chain->wholeBytes();
    server.setChain(generated.chain);

    // Named: GCC 12 cannot take a braced list in a co_await expression.
    const QStringList nodes{server.url()};
    Wallet wallet;  // restored in the last turn, then refreshed and restarted
    co_await setUp(wallet, nodes);

    RawTransfer raw(server.url() + QStringLiteral("/chain"), r.bodyBytes);
    // Not counted: the first transfer of a new chain runs at a third of the speed of the next ones.
    raw.once();
    // The printed restore is the last one, with the median time and the worst peak and stall.
    std::vector<double> raws;
    std::vector<double> restores;
    double worstPeak = 0;
    double worstStall = 0;
    bool peaksReset = true;
    bool allRight = true;
    for (int turn = 0; turn < options.reps; ++turn) {
        std::fprintf(stderr, "raw transfer and restore -> balance, %d of %d...\n", turn + 1, options.reps);
        const double rawSeconds = raw.once();
        if (turn + 1 < options.reps) {
            Wallet fresh;
            co_await setUp(fresh, nodes);
            r.restore = co_await measure(fresh, server, stall, r.expected, [&] { fresh.start(); });
            fresh.stop();
        } else {
            r.restore = co_await measure(wallet, server, stall, r.expected, [&] { wallet.start(); });
        }
        if (rawSeconds > 0) {
            raws.push_back(rawSeconds);
            r.pairRatios.push_back(r.restore.seconds / rawSeconds);
        }
        restores.push_back(r.restore.seconds);
        worstPeak = std::max(worstPeak, r.restore.peakAboveStart);
        worstStall = std::max(worstStall, r.restore.stallMs);
        peaksReset = peaksReset && r.restore.peakReset;
        allRight = allRight && r.restore.ok();
    }
    if (!raws.empty())
        r.rawSeconds = median(raws);
    r.restore.seconds = median(restores);
    r.restore.peakAboveStart = worstPeak;
    r.restore.stallMs = worstStall;
    r.restore.peakReset = peaksReset;
    if (!allRight && r.restore.ok()) {
        r.restore.loaded = false;
        r.restore.error = QStringLiteral("an earlier restore was wrong");
    }
    std::fprintf(stderr, "unchanged-chain refresh...\n");
    r.unchanged = co_await measure(wallet, server, stall, r.expected,
                                   [&] { startDetached(wallet.cubit->getBalance()); });

    Expected grown = r.expected;
    server.setChain(withOneMoreBlock(*generated.chain, writer, grown));
    generated.chain.reset();  // the server holds the only copy
    std::fprintf(stderr, "refresh after one new block...\n");
    r.newBlock = co_await measure(wallet, server, stall, grown, [&] { startDetached(wallet.cubit->getBalance()); });

    wallet.stop();
    std::fprintf(stderr, "restart, chain unchanged...\n");
    r.restart = co_await measure(wallet, server, stall, grown, [&] { wallet.start(); });
    wallet.stop();
    std::fprintf(stderr, "restore with a trickling first node...\n");
    {
        TricklingNode slow;
        Wallet fresh;
        const QStringList slowFirst{slow.url(), server.url()};
        co_await setUp(fresh, slowFirst);
        r.slowFirst = co_await measure(fresh, server, stall, grown, [&] { fresh.start(); });
        fresh.stop();
    }
    std::fprintf(stderr, "parse only, best of %d...\n", options.reps);
    r.parseBytes = server.current()->wholeBytes();
    r.parseSeconds = parseOnlySeconds(*server.current(), grown, options.reps);
    server.setChain(std::make_shared<ServedChain>());
    co_return r;
}

const char *met(bool ok)
{
    return ok ? "yes" : "NO";
}

void row(FILE *out, const char *name, const std::string &figure, const std::string &ratio,
         const char *target, const char *verdict)
{
    std::fprintf(out, "%-34s %14s  %-16s %-26s %s\n", name, figure.c_str(), ratio.c_str(), target, verdict);
}

std::string format(const char *pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string kilobytes(long long bytes)
{
    return bytes < 1'000'000 ? format("%.1f KB", double(bytes) / 1e3) : format("%.1f MB", double(bytes) / 1e6);
}

// What a phase asked for, by kind, and how it ended.
void detail(FILE *out, const char *name, const Phase &p)
{
    std::fprintf(out, "  %s: %d requests, %lld body bytes (", name, p.totalRequests(), p.totalBytes());
    bool first = true;
    for (int k = 0; k < int(Kind::count); ++k) {
        if (!p.requests[std::size_t(k)])
            continue;
        std::fprintf(out, "%s%s %dx %lld B", first ? "" : ", ", kKindNames[k], p.requests[std::size_t(k)],
                     p.bytes[std::size_t(k)]);
        first = false;
    }
    std::fprintf(out, "), %.1f ms, peak above start %.1f MB, longest stall %.1f ms; ", p.seconds * 1e3,
                 p.peakAboveStart / 1e6, p.stallMs);
    if (p.loaded)
        std::fprintf(out, "balance %.4f (expected %.4f), %lld own transactions: %s\n", p.balance, p.expected.balance,
                     (long long)p.transactions, p.ok() ? "OK" : "WRONG");
    else
        std::fprintf(out, "no balance: %s\n", p.error.toUtf8().constData());
}

void print(FILE *out, const SizeResult &r, int reps)
{
    const double body = double(r.bodyBytes);
    std::fprintf(out, "\n== chain %.0f MB: %.1f MB body, %zu blocks x %d transactions (%zu), %zu own ==\n",
                 r.requestedMb, body / 1e6, r.expected.blocks, kPerBlock, r.expected.transactions,
                 r.expected.ownTransactions);
    row(out, "", "figure", "ratio", "target", "met");
    const bool haveRaw = r.rawSeconds > 0;
    const std::string turns = "median of " + std::to_string(reps);
    row(out, "raw transfer (libcurl)", haveRaw ? format("%.3f s", r.rawSeconds) : "failed",
        haveRaw ? format("%.0f MB/s", body / 1e6 / r.rawSeconds) : "", turns.c_str(), "");

    const Phase &l = r.restore;
    const double timeRatio = r.pairRatios.empty() ? 0 : median(r.pairRatios);
    row(out, "restore -> balance", format("%.3f s", l.seconds), haveRaw ? format("%.2fx raw", timeRatio) : "",
        "<= 1.5x raw (stretch 1.2x)",
        !haveRaw ? "?" : timeRatio <= 1.2 ? "yes (stretch too)" : met(timeRatio <= 1.5));
    if (haveRaw) {
        std::fprintf(out, "  each restore over the raw transfer just before it (the median counts):");
        for (const double ratio : r.pairRatios)
            std::fprintf(out, " %.2fx", ratio);
        std::fprintf(out, "\n");
    }
    row(out, "  peak memory above start", format("%.1f MB", l.peakAboveStart / 1e6),
        format("%.3fx body", l.peakAboveStart / body), "<= 64 MB", met(l.peakAboveStart <= 64e6));
    if (!l.peakReset)
        std::fprintf(out, "  (the peak could not be reset: process peak above the RSS at start)\n");
    row(out, "  longest event-loop stall", format("%.1f ms", l.stallMs), "", "<= 50 ms", met(l.stallMs <= 50.0));
    row(out, "unchanged-chain refresh", format("%.1f ms", r.unchanged.seconds * 1e3),
        kilobytes(r.unchanged.totalBytes()), "", "");
    const Phase &n = r.newBlock;
    row(out, "one new block: bytes moved", kilobytes(n.totalBytes()), "", "<= 64 KB", met(n.totalBytes() <= 64'000));
    row(out, "  refresh start -> balance", format("%.1f ms", n.seconds * 1e3), "", "", "");
    if (n.afterTailMs >= 0)
        row(out, "  tail answer -> balance", format("%.1f ms", n.afterTailMs), "", "<= 50 ms",
            met(n.afterTailMs <= 50.0));
    else
        row(out, "  tail answer -> balance", "no tail asked", "", "<= 50 ms", "NO");
    const Phase &s = r.restart;
    row(out, "restart, chain unchanged: bytes", kilobytes(s.totalBytes()), "", "<= 64 KB",
        met(s.totalBytes() <= 64'000));
    row(out, "  start -> balance", format("%.1f ms", s.seconds * 1e3), "", "", "");
    const Phase &slow = r.slowFirst;
    const double slowCost = slow.seconds - l.seconds;
    row(out, "restore, first node trickling", format("%.2f s", slow.seconds),
        format("+%.2f s", slowCost), "<= +5 s over the restore", met(slow.ok() && slowCost <= 5.0));
    if (r.parseSeconds > 0)
        row(out, "parse only (ChainStreamParser)", format("%.3f s", r.parseSeconds),
            format("%.2f GB/s", double(r.parseBytes) / 1e9 / r.parseSeconds),
            haveRaw ? format("raw transfer %.2f GB/s", body / 1e9 / r.rawSeconds).c_str() : "", "");
    else
        row(out, "parse only (ChainStreamParser)", "failed", "", "", "");
    std::fprintf(out, "  (bytes are response bodies; each request adds some 150-250 bytes of headers)\n");
    detail(out, "restore", l);
    detail(out, "unchanged", r.unchanged);
    detail(out, "new block", n);
    detail(out, "restart", s);
    detail(out, "trickling first node", slow);
}

bool correct(const SizeResult &r)
{
    return r.restore.ok() && r.unchanged.ok() && r.newBlock.ok() && r.restart.ok() && r.slowFirst.ok();
}

// The shaped rows: both nodes behind one home link (SharedLink).

struct NodeCounts {
    std::array<int, std::size_t(Kind::count)> requests{};
    std::array<long long, std::size_t(Kind::count)> bytes{};

    explicit NodeCounts(const ChainServer &server)
    {
        for (int k = 0; k < int(Kind::count); ++k) {
            requests[std::size_t(k)] = server.requests(Kind(k));
            bytes[std::size_t(k)] = server.bytes(Kind(k));
        }
    }
    long long totalBytes() const
    {
        long long sum = 0;
        for (const long long b : bytes)
            sum += b;
        return sum;
    }
};

// One raw transfer through the link and then one restore through it.
struct ShapedTurn {
    double rawSeconds = -1;
    long long rawCrossed = 0;   // what the link let through for the raw transfer
    double limitSeconds = 0;
    double seconds = 0;         // to the balance or the wallet's error; the limit when neither came
    long long crossed = 0;      // what the link let through during the restore, up to then
    bool loaded = false;
    bool right = false;         // the balance and own transactions the chain holds
    double balance = 0;
    QString error;              // the wallet's, or that the limit passed
    std::vector<NodeCounts> nodes;
};

struct ShapedResult {
    double mbps = 0;
    double requestedMb = 0;
    std::size_t bodyBytes = 0;
    Expected expected;
    std::vector<ShapedTurn> turns;
};

QCoro::Task<ShapedTurn> shapedTurn(SharedLink &link, ChainServer &first, ChainServer &second, RawTransfer &raw,
                                   const Expected &expected, std::size_t bodyBytes)
{
    ShapedTurn t;
    const double rate = link.rate();
    std::fprintf(stderr, "raw transfer through the %.1f MB/s link...\n", rate / 1e6);
    long long before = link.crossed();
    t.rawSeconds = raw.once();
    t.rawCrossed = link.crossed() - before;
    t.limitSeconds = 3 * (t.rawSeconds > 0 ? t.rawSeconds : double(bodyBytes) / rate) + 60;

    Wallet fresh;
    const QStringList nodes{first.url(), second.url()};
    co_await setUp(fresh, nodes);
    first.resetCounts();
    second.resetCounts();
    std::fprintf(stderr, "restore through the link, both nodes listed, at most %.0f s...\n", t.limitSeconds);
    before = link.crossed();
    QElapsedTimer clock;
    qint64 doneNs = -1;
    long long crossedAtDone = 0;
    clock.start();
    fresh.start();
    const auto watch = QObject::connect(fresh.cubit.get(), &CubitBase::changed, fresh.cubit.get(), [&] {
        const auto &state = fresh.cubit->state();
        if (doneNs < 0 && (std::holds_alternative<WalletLoaded>(state) || std::holds_alternative<WalletError>(state))) {
            doneNs = clock.nsecsElapsed();
            crossedAtDone = link.crossed();
        }
    });
    const auto limitNs = qint64(t.limitSeconds * 1e9);
    qint64 reportNs = 15'000'000'000;
    while (doneNs < 0 && clock.nsecsElapsed() < limitNs) {
        co_await QCoro::sleepFor(2ms);
        if (clock.nsecsElapsed() >= reportNs) {
            std::fprintf(stderr, "  %3.0f s: %.1f MB crossed (node 1 %.1f MB, node 2 %.1f MB)\n", double(reportNs) / 1e9,
                         double(link.crossed() - before) / 1e6, double(NodeCounts(first).totalBytes()) / 1e6,
                         double(NodeCounts(second).totalBytes()) / 1e6);
            reportNs += 15'000'000'000;
        }
    }
    QObject::disconnect(watch);
    t.seconds = double(doneNs >= 0 ? doneNs : clock.nsecsElapsed()) / 1e9;
    t.crossed = (doneNs >= 0 ? crossedAtDone : link.crossed()) - before;
    t.nodes = {NodeCounts(first), NodeCounts(second)};
    if (const auto *loaded = std::get_if<WalletLoaded>(&fresh.cubit->state())) {
        t.loaded = true;
        t.balance = loaded->balance;
        t.right = std::size_t(loaded->transactions.size()) == expected.ownTransactions
                  && std::abs(loaded->balance - expected.balance) <= 1e-6 * std::max(1.0, std::abs(expected.balance));
    } else if (const auto *error = std::get_if<WalletError>(&fresh.cubit->state())) {
        t.error = QStringLiteral("Failed to load wallet: ") + error->error;
    } else {
        t.error = QStringLiteral("the limit passed");
    }
    fresh.stop();  // cuts what it still reads
    // A cut answer still takes the piece it waits for: the next raw transfer gets the link alone.
    for (long long last = -1; last != link.crossed();) {
        last = link.crossed();
        co_await QCoro::sleepFor(200ms);
    }
    co_return t;
}

void printShaped(FILE *out, const ShapedResult &r)
{
    const double body = double(r.bodyBytes);
    std::fprintf(out, "\n== link %.1f MB/s (%.0f Mbit/s) shared by both nodes; chain %.0f MB: %.1f MB body, %zu blocks x %d "
                      "transactions (%zu), %zu own ==\n",
                 r.mbps, r.mbps * 8, r.requestedMb, body / 1e6, r.expected.blocks, kPerBlock, r.expected.transactions,
                 r.expected.ownTransactions);
    row(out, "", "figure", "ratio", "target", "met");
    std::vector<double> raws;
    std::vector<double> seconds;
    std::vector<double> ratios;
    std::vector<double> crossed;
    int loaded = 0;
    bool right = true;
    for (const ShapedTurn &t : r.turns) {
        if (t.rawSeconds > 0) {
            raws.push_back(t.rawSeconds);
            ratios.push_back(t.seconds / t.rawSeconds);
        }
        seconds.push_back(t.seconds);
        crossed.push_back(double(t.crossed));
        loaded += t.loaded ? 1 : 0;
        right = right && (!t.loaded || t.right);
    }
    const std::string turns = "median of " + std::to_string(r.turns.size());
    const bool haveRaw = !raws.empty();
    const double raw = haveRaw ? median(raws) : 0;
    row(out, "raw transfer (libcurl, one node)", haveRaw ? format("%.3f s", raw) : "failed",
        haveRaw ? format("%.2f MB/s", body / 1e6 / raw) : "", turns.c_str(), "");
    const bool allLoaded = loaded == int(r.turns.size());
    const double ratio = ratios.empty() ? 0 : median(ratios);
    row(out, "restore -> balance (both nodes)", allLoaded ? format("%.3f s", median(seconds)) : "no balance",
        allLoaded && haveRaw ? format("%.2fx raw", ratio) : "", "<= 1.1x raw",
        !allLoaded ? "NO" : !haveRaw ? "?" : met(ratio <= 1.1));
    const double bytes = median(crossed);
    row(out, "  bytes across the link", kilobytes((long long)bytes), format("%.3fx body", bytes / body), "<= 1.05x body",
        met(allLoaded && bytes <= 1.05 * body));
    row(out, "  a balance came", format("%.0f", double(loaded)) + " of " + std::to_string(r.turns.size()),
        right ? "" : "WRONG balance", "every turn", met(allLoaded && right));
    int turn = 0;
    for (const ShapedTurn &t : r.turns) {
        std::fprintf(out, "  turn %d: raw %s (%s crossed, %.3fx body); restore: ", ++turn,
                     t.rawSeconds > 0 ? format("%.3f s", t.rawSeconds).c_str() : "failed", kilobytes(t.rawCrossed).c_str(),
                     double(t.rawCrossed) / body);
        if (t.loaded)
            std::fprintf(out, "balance %.4f (expected %.4f, %s) after %.3f s, %s crossed\n", t.balance, r.expected.balance,
                         t.right ? "OK" : "WRONG", t.seconds, kilobytes(t.crossed).c_str());
        else
            std::fprintf(out, "no balance after %.0f s, %s crossed (%s; limit %.0f s)\n", t.seconds,
                         kilobytes(t.crossed).c_str(), t.error.toUtf8().constData(), t.limitSeconds);
        for (std::size_t n = 0; n < t.nodes.size(); ++n) {
            const NodeCounts &c = t.nodes[n];
            int requests = 0;
            for (const int k : c.requests)
                requests += k;
            std::fprintf(out, "    node %zu%s: %d requests", n + 1, n == 0 ? " (listed first)" : "", requests);
            for (int k = 0; k < int(Kind::count); ++k) {
                const long long b = c.bytes[std::size_t(k)];
                if (c.requests[std::size_t(k)])
                    std::fprintf(out, ", %s %dx %s", kKindNames[k], c.requests[std::size_t(k)],
                                 b < 1000 ? (std::to_string(b) + " B").c_str() : kilobytes(b).c_str());
            }
            std::fprintf(out, "\n");
        }
    }
    std::fprintf(out, "  (bytes are response bodies, counted as the link lets them through; headers go around it)\n");
}

// Every rate of --shaped for one chain size, each printed as soon as it is measured; false when
// a balance came out wrong.
QCoro::Task<bool> measureShapedSize(double mb, const Options &options, SharedLink &link, ChainServer &first,
                                    ChainServer &second, FILE *out)
{
    std::fprintf(stderr, "generating a %.0f MB chain...\n", mb);
    BlockWriter writer(kOwn.toStdString(), 0x5eed + std::uint64_t(mb * 1000));
    Generated generated = generate(std::size_t(mb * 1e6), writer);
    first.setChain(generated.chain);
    second.setChain(generated.chain);
    bool right = true;
    for (const double mbps : options.shapedMBps) {
        link.setRate(mbps * 1e6);
        ShapedResult r;
        r.mbps = mbps;
        r.requestedMb = mb;
        r.bodyBytes = generated.chain->wholeBytes();
        r.expected = generated.expected;
        const auto rawLimit = std::chrono::seconds(std::int64_t(3 * double(r.bodyBytes) / (mbps * 1e6)) + 60);
        RawTransfer raw(first.url() + QStringLiteral("/chain"), r.bodyBytes, rawLimit);
        for (int turn = 0; turn < options.reps; ++turn) {
            std::fprintf(stderr, "link %.1f MB/s, turn %d of %d\n", mbps, turn + 1, options.reps);
            r.turns.push_back(co_await shapedTurn(link, first, second, raw, r.expected, r.bodyBytes));
            right = right && (!r.turns.back().loaded || r.turns.back().right);
        }
        printShaped(out, r);
        std::fflush(out);
    }
    const auto empty = std::make_shared<ServedChain>();
    first.setChain(empty);
    second.setChain(empty);
    co_return right;
}

QCoro::Task<void> run(const Options &options, FILE *out, int &exitCode)
{
    try {
        if (!options.shapedMBps.empty()) {
            SharedLink link;
            ChainServer first(&link);
            ChainServer second(&link);
            first.setNodes({first.url(), second.url()});
            second.setNodes(first.nodes());
            for (const double mb : options.sizesMb) {
                const bool right = co_await measureShapedSize(mb, options, link, first, second, out);
                if (!right)
                    exitCode = 1;
            }
            QCoreApplication::exit(exitCode);
            co_return;
        }
        ChainServer server;
        StallMeter stall;
        for (const double mb : options.sizesMb) {
            const SizeResult result = co_await measureSize(mb, options, server, stall);
            print(out, result, options.reps);
            std::fflush(out);
            if (!correct(result))
                exitCode = 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        exitCode = 2;
    }
    QCoreApplication::exit(exitCode);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(argc, argv);

    // The wallet writes its diagnostic lines to standard output; keep the table readable by
    // writing it to a copy of standard output and, unless asked, sending the lines elsewhere.
    FILE *out = stdout;
    if (!options.verbose) {
        out = fdopen(dup(STDOUT_FILENO), "w");
        if (!out || !std::freopen("/dev/null", "w", stdout))
            out = stdout;
        setDiagObserver([](const QString &line) {
            if (line.contains(QStringLiteral("Error")))
                std::fprintf(stderr, "wallet: %s\n", line.toUtf8().constData());
        });
    }
#ifndef NDEBUG
    std::fprintf(out, "warning: built without NDEBUG, figures are not representative\n");
#endif
    curl_global_init(CURL_GLOBAL_DEFAULT);
    if (options.shapedMBps.empty())
        std::fprintf(out, "chain sync: restore, refresh and restart against a raw libcurl transfer over loopback\n");
    else
        std::fprintf(out, "chain sync through a home link: a restore from two nodes that share it against a raw libcurl "
                          "transfer through the same link\n");
    // Other work on the machine skews every figure; say how busy it was.
    if (std::ifstream loadavg("/proc/loadavg"); loadavg) {
        double one = 0;
        loadavg >> one;
        std::fprintf(out, "load average at start: %.2f on %d cores\n", one, QThread::idealThreadCount());
    }
    std::fflush(out);

    int exitCode = 0;
    QTimer::singleShot(0, &app, [&] { startDetached(run(options, out, exitCode)); });
    const int rc = app.exec();
    curl_global_cleanup();
    std::fflush(out);
    return rc;
}

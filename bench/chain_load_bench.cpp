// The wallet's whole road from "load" to a published balance, against a raw libcurl transfer of
// the same "/chain" body from the same loopback server, all measured in this run: time, downloads
// per load, peak memory, longest event-loop stall, then an unchanged-chain refresh.
// It prints targets beside the figures; it never fails on them (only on a wrong balance).
//
//   chain_load_bench [--sizes 50,300] [--reps 3] [--verbose]
//
// --sizes: chain sizes in MB (10^6 bytes); --reps: raw transfers per size (the best counts);
// --verbose: let the wallet's diagnostic lines through to standard output.

#include "ProcStatus.h"
#include "SplitMix.h"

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
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct Options {
    std::vector<double> sizesMb{50, 300};
    int reps = 3;
    bool verbose = false;
};

Options parseOptions(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--verbose") {
            o.verbose = true;
        } else if (flag == "--sizes" && i + 1 < argc) {
            o.sizesMb.clear();
            std::string list = argv[++i];
            for (std::size_t at = 0; at <= list.size();) {
                const std::size_t comma = std::min(list.find(',', at), list.size());
                const double mb = std::atof(list.substr(at, comma - at).c_str());
                if (mb > 0)
                    o.sizesMb.push_back(mb);
                at = comma + 1;
            }
        } else if (flag == "--reps" && i + 1 < argc) {
            o.reps = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "ignoring unknown option %s\n", flag.c_str());
        }
    }
    return o;
}


struct Chain {
    std::shared_ptr<const std::string> body;
    std::size_t blocks = 0;
    std::size_t transactions = 0;
    std::size_t ownTransactions = 0;
    // Summed in chain order from the amounts as written, the way the wallet sums them.
    double balance = 0;
};

constexpr int kPerBlock = 100;

// A "/chain" answer of at least targetBytes: blocks of kPerBlock transactions, about one in a
// hundred to or from `own` (every fiftieth of those to itself).
Chain generate(std::size_t targetBytes, const std::string &own, std::uint64_t seed)
{
    SplitMix rnd{seed};
    std::vector<std::string> others(4096);
    for (auto &a : others)
        a = rnd.hex(64);
    const auto other = [&] { return others[rnd.next() % others.size()]; };

    Chain c;
    auto body = std::make_shared<std::string>();
    body->reserve(targetBytes + std::size_t(kPerBlock) * 400 + 1024);
    body->append(R"({"chain":[)");
    char number[96];
    while (body->size() < targetBytes) {
        if (c.blocks)
            body->push_back(',');
        body->append(R"({"index":)").append(std::to_string(c.blocks + 1)).append(R"(,"transactions":[)");
        for (int t = 0; t < kPerBlock; ++t) {
            std::string sender = other();
            std::string recipient = other();
            if (rnd.next() % 100 == 0) {
                ++c.ownTransactions;
                if (c.ownTransactions % 50 == 0)
                    sender = recipient = own;
                else if (c.ownTransactions % 2)
                    sender = own;
                else
                    recipient = own;
            }
            if (t)
                body->push_back(',');
            std::snprintf(number, sizeof number, "%.4f", double(rnd.next() % 10000000) / 10000.0 + 0.0001);
            const double amount = std::strtod(number, nullptr);
            if (recipient == own)
                c.balance += amount;
            if (sender == own)
                c.balance -= amount;
            body->append(R"({"transaction":{"sender":")").append(sender);
            body->append(R"(","recipient":")").append(recipient);
            body->append(R"(","amount":)").append(number);
            std::snprintf(number, sizeof number, R"(,"timestamp":%.2f,"transaction_id":")",
                          1700000000.0 + double(c.blocks) * 10.25 + t * 0.01);
            body->append(number).append(rnd.hex(64)).append(R"("}})");
            ++c.transactions;
        }
        body->append("]}");
        ++c.blocks;
    }
    body->append(R"(],"length":)").append(std::to_string(c.blocks)).append("}");
    c.body = std::move(body);
    return c;
}

// Serves one chain body from memory on a loopback port, on a thread of its own; "/nodes" is 404.
// Honours If-None-Match against the current ETag, and counts what it serves.
class ChainServer {
public:
    ChainServer()
    {
        m_server.Get("/chain", [this](const httplib::Request &request, httplib::Response &response) {
            std::shared_ptr<const std::string> body;
            std::string etag;
            {
                std::lock_guard lock(m_mutex);
                body = m_body;
                etag = m_etag;
            }
            ++m_requests;
            response.set_header("ETag", etag);
            if (matches(request.get_header_value("If-None-Match"), etag)) {
                ++m_notModified;
                response.status = 304;
                return;
            }
            ++m_fullBodies;
            response.status = 200;
            // Streamed from the shared body: no copy per request, so the server costs no memory.
            response.set_content_provider(
                body->size(), "application/json",
                [body](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                    return sink.write(body->data() + offset, std::min<std::size_t>(length, 1 << 20));
                });
        });
        m_server.Get("/nodes", [](const httplib::Request &, httplib::Response &response) {
            response.status = 404;
            response.set_content(R"({"error":"not found"})", "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(1ms);
    }
    ~ChainServer()
    {
        m_server.stop();
        m_thread.join();
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    void setChain(std::shared_ptr<const std::string> body, std::string etag)
    {
        std::lock_guard lock(m_mutex);
        m_body = std::move(body);
        m_etag = std::move(etag);
    }
    void resetCounts() { m_requests = m_fullBodies = m_notModified = 0; }
    int requests() const { return m_requests; }
    int fullBodies() const { return m_fullBodies; }
    int notModified() const { return m_notModified; }

private:
    // "If-None-Match" is a list of tags, possibly weak ones, or "*".
    static bool matches(const std::string &header, const std::string &etag)
    {
        std::size_t at = 0;
        while (at < header.size()) {
            std::size_t comma = header.find(',', at);
            if (comma == std::string::npos)
                comma = header.size();
            std::string tag = header.substr(at, comma - at);
            tag.erase(0, tag.find_first_not_of(" \t"));
            tag.erase(tag.find_last_not_of(" \t") + 1);
            if (tag.rfind("W/", 0) == 0)
                tag.erase(0, 2);
            if (tag == "*" || tag == etag)
                return true;
            at = comma + 1;
        }
        return false;
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::shared_ptr<const std::string> m_body = std::make_shared<std::string>("{}");
    std::string m_etag = "\"none\"";
    std::atomic<int> m_requests{0};
    std::atomic<int> m_fullBodies{0};
    std::atomic<int> m_notModified{0};
};

std::size_t discard(char *, std::size_t size, std::size_t count, void *)
{
    return size * count;
}

// The floor: the same body over the same loopback into nothing, best of `reps`. -1 on failure.
double rawTransferSeconds(const QString &url, std::size_t expectedBytes, int reps)
{
    CURL *curl = curl_easy_init();
    if (!curl)
        return -1;
    const std::string target = url.toStdString();
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");  // a proxy from the environment would measure the proxy
    double best = -1;
    for (int i = 0; i < reps; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const CURLcode code = curl_easy_perform(curl);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        long status = 0;
        curl_off_t bytes = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &bytes);
        if (code != CURLE_OK || status != 200 || std::size_t(bytes) != expectedBytes) {
            std::fprintf(stderr, "raw transfer failed: %s, status %ld, %lld bytes\n", curl_easy_strerror(code),
                         status, (long long)bytes);
            continue;
        }
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    curl_easy_cleanup(curl);
    return best;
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

// One wallet as the application builds it, its stores in a temporary folder.
struct Wallet {
    Wallet() : preferences(dir.filePath(QStringLiteral("preferences.ini"))), http(HttpClient::Options{}) {}

    QTemporaryDir dir;
    PreferenceStore preferences;
    MemoryCredentialStore credentials;
    HttpClient http;
    Settings settings;
    std::unique_ptr<WalletCubit> cubit;
};

struct Phase {
    bool loaded = false;
    QString error;
    double balance = 0;
    qsizetype transactions = 0;
    double seconds = 0;
    int requests = 0;
    int fullBodies = 0;
    int notModified = 0;
    double peakAboveStart = 0;  // bytes
    bool peakReset = false;
    double stallMs = 0;
};

// One cubit.getBalance(), timed until it publishes WalletLoaded.
QCoro::Task<Phase> measureLoad(WalletCubit &cubit, ChainServer &server, StallMeter &stall)
{
    Phase p;
    server.resetCounts();
    p.peakReset = resetPeak();
    const long rssStartKb = statusKb("VmRSS");
    QElapsedTimer clock;
    qint64 loadedAtNs = -1;
    const auto watch = QObject::connect(&cubit, &CubitBase::changed, &cubit, [&] {
        if (loadedAtNs < 0 && std::holds_alternative<WalletLoaded>(cubit.state()))
            loadedAtNs = clock.nsecsElapsed();
    });
    stall.start();
    clock.start();
    co_await cubit.getBalance();
    const qint64 doneAtNs = clock.nsecsElapsed();
    p.stallMs = stall.stop();
    QObject::disconnect(watch);
    p.peakAboveStart = double(statusKb("VmHWM") - rssStartKb) * 1024.0;
    p.seconds = double(loadedAtNs >= 0 ? loadedAtNs : doneAtNs) / 1e9;
    p.requests = server.requests();
    p.fullBodies = server.fullBodies();
    p.notModified = server.notModified();
    if (const auto *loaded = std::get_if<WalletLoaded>(&cubit.state())) {
        p.loaded = true;
        p.balance = loaded->balance;
        p.transactions = loaded->transactions.size();
    } else if (const auto *error = std::get_if<WalletError>(&cubit.state())) {
        p.error = error->message;
    } else {
        p.error = QStringLiteral("the load ended in another state");
    }
    co_return p;
}

struct SizeResult {
    double requestedMb = 0;
    std::size_t bodyBytes = 0;
    std::size_t blocks = 0;
    std::size_t transactions = 0;
    std::size_t ownTransactions = 0;
    double expectedBalance = 0;
    double rawSeconds = -1;
    QString failure;  // set when the wallet could not be set up
    Phase load;
    Phase refresh;
};

const QString kOwn = QStringLiteral("0b5e55ed0b5e55ed0b5e55ed0b5e55ed0b5e55ed0b5e55ed0b5e55ed0b5e55ed");
// A stand-in signing key: only read from the store, never printed.
const QString kPrivateKey = QStringLiteral("be9c4be9c4be9c4be9c4be9c4be9c4be9c4be9c4be9c4be9c4be9c4be9c4be9c");

QCoro::Task<SizeResult> measureSize(double mb, const Options &options, ChainServer &server, StallMeter &stall)
{
    SizeResult r;
    r.requestedMb = mb;
    std::fprintf(stderr, "generating a %.0f MB chain...\n", mb);
    const std::string own = kOwn.toStdString();
    Chain chain = generate(std::size_t(mb * 1e6), own, 0x5eed + std::uint64_t(mb * 1000));
    // The first load of a new wallet reads this one, so the measured load is a changed chain.
    const Chain small = generate(4096, own, 7);
    r.bodyBytes = chain.body->size();
    r.blocks = chain.blocks;
    r.transactions = chain.transactions;
    r.ownTransactions = chain.ownTransactions;
    r.expectedBalance = chain.balance;

    std::fprintf(stderr, "raw transfer, best of %d...\n", options.reps);
    server.setChain(chain.body, "\"v1\"");
    r.rawSeconds = rawTransferSeconds(server.url() + QStringLiteral("/chain"), r.bodyBytes, options.reps);

    Wallet wallet;
    wallet.preferences.setString(PrefKey::publicKey, kOwn);
    wallet.preferences.setStringList(PrefKey::nodes, {server.url()});
    wallet.settings.defaultNodeUrls = {server.url()};
    wallet.settings.keyServiceUrl = server.url();
    wallet.settings.phraseServiceUrl = server.url();
    co_await wallet.credentials.write(PrefKey::privateKey, kPrivateKey);

    server.setChain(small.body, "\"v0\"");
    std::fprintf(stderr, "wallet start-up load (small chain)...\n");
    wallet.cubit = std::make_unique<WalletCubit>(
        std::make_unique<WalletService>(wallet.preferences, wallet.credentials, wallet.http, wallet.settings),
        std::chrono::hours(1));
    QElapsedTimer waited;
    waited.start();
    while (!std::holds_alternative<WalletLoaded>(wallet.cubit->state())) {
        if (const auto *error = std::get_if<WalletError>(&wallet.cubit->state())) {
            r.failure = QStringLiteral("start-up load failed: ") + error->message;
            co_return r;
        }
        if (waited.elapsed() > 60'000) {
            r.failure = QStringLiteral("start-up load did not finish within 60 s");
            co_return r;
        }
        co_await QCoro::sleepFor(5ms);
    }

    server.setChain(chain.body, "\"v1\"");
    chain.body.reset();  // the server holds the only copy
    std::fprintf(stderr, "load-to-balance...\n");
    r.load = co_await measureLoad(*wallet.cubit, server, stall);
    std::fprintf(stderr, "unchanged-chain refresh...\n");
    r.refresh = co_await measureLoad(*wallet.cubit, server, stall);

    wallet.cubit->close();
    wallet.cubit.reset();
    server.setChain(small.body, "\"v0\"");
    co_return r;
}

// The wallet's figures count only when it found what the chain holds.
bool phaseOk(const SizeResult &r, const Phase &p)
{
    return p.loaded && std::size_t(p.transactions) == r.ownTransactions &&
           std::abs(p.balance - r.expectedBalance) <= 1e-6 * std::max(1.0, std::abs(r.expectedBalance));
}

const char *met(bool ok)
{
    return ok ? "yes" : "NO";
}

void row(FILE *out, const char *name, const std::string &figure, const std::string &ratio,
         const char *target, const char *verdict)
{
    std::fprintf(out, "%-28s %16s  %-14s %-14s %s\n", name, figure.c_str(), ratio.c_str(), target, verdict);
}

std::string format(const char *pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

void print(FILE *out, const SizeResult &r, int reps)
{
    const double body = double(r.bodyBytes);
    std::fprintf(out, "\n== chain %.0f MB: %.1f MB body, %zu blocks x %d transactions (%zu), %zu own ==\n",
                 r.requestedMb, body / 1e6, r.blocks, kPerBlock, r.transactions, r.ownTransactions);
    row(out, "", "figure", "ratio", "target", "met");
    const bool haveRaw = r.rawSeconds > 0;
    row(out, "raw transfer (libcurl)", haveRaw ? format("%.3f s", r.rawSeconds) : "failed",
        haveRaw ? format("%.0f MB/s", body / 1e6 / r.rawSeconds) : "", ("best of " + std::to_string(reps)).c_str(), "");
    if (!r.failure.isEmpty()) {
        std::fprintf(out, "wallet: %s\n", r.failure.toUtf8().constData());
        return;
    }

    const Phase &l = r.load;
    const double timeRatio = haveRaw ? l.seconds / r.rawSeconds : 0;
    const double memRatio = l.peakAboveStart / body;
    row(out, "load-to-balance", format("%.3f s", l.seconds), haveRaw ? format("%.2fx raw", timeRatio) : "",
        "<= 2x raw", haveRaw ? met(timeRatio <= 2.0) : "?");
    row(out, "/chain downloads per load", std::to_string(l.requests), "", "1", met(l.requests == 1));
    row(out, "peak memory above start", format("%.1f MB", l.peakAboveStart / 1e6), format("%.2fx body", memRatio),
        "<= 2.5x body", met(memRatio <= 2.5));
    if (!l.peakReset)
        std::fprintf(out, "  (the peak could not be reset: process peak above the RSS at start)\n");
    row(out, "longest event-loop stall", format("%.1f ms", l.stallMs), "", "<= 50 ms", met(l.stallMs <= 50.0));
    const Phase &f = r.refresh;
    row(out, "unchanged-chain refresh", format("%.3f ms", f.seconds * 1e3), "", "<= 5 ms", met(f.seconds <= 0.005));
    std::fprintf(out, "  refresh detail: /chain requests %d (%d full, %d not modified), peak above start "
                      "%.1f MB, longest stall %.1f ms\n",
                 f.requests, f.fullBodies, f.notModified, f.peakAboveStart / 1e6, f.stallMs);
    const std::pair<const char *, const Phase *> phases[] = {{"load", &l}, {"refresh", &f}};
    for (const auto &[name, p] : phases) {
        if (p->loaded)
            std::fprintf(out, "  %s result: balance %.4f (expected %.4f), %lld own transactions: %s\n", name,
                         p->balance, r.expectedBalance, (long long)p->transactions, phaseOk(r, *p) ? "OK" : "WRONG");
        else
            std::fprintf(out, "  %s result: no balance: %s\n", name, p->error.toUtf8().constData());
    }
}

bool correct(const SizeResult &r)
{
    return r.failure.isEmpty() && phaseOk(r, r.load) && phaseOk(r, r.refresh);
}

QCoro::Task<void> run(const Options &options, FILE *out, int &exitCode)
{
    try {
        ChainServer server;
        StallMeter stall;
        std::vector<SizeResult> results;
        for (const double mb : options.sizesMb) {
            results.push_back(co_await measureSize(mb, options, server, stall));
            print(out, results.back(), options.reps);
            std::fflush(out);
            if (!correct(results.back()))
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
    std::fprintf(out, "chain load: wallet load-to-balance against a raw libcurl transfer over loopback\n");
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

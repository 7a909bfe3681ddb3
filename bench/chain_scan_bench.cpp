// Speed and memory of the chain scan, against memcpy of the same bytes and a plain
// nlohmann::json scan, and of the streaming parser fed the same body in libcurl-sized pieces,
// all measured in this run. It reports; it never fails the build.
//
//   chain_scan_bench [--blocks N] [--per-block M] [--reps R]

#include "support/ProcStatus.h"
#include "support/SplitMix.h"

#include "chain/ChainScanner.h"
#include "chain/ChainStreamParser.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Defaults used when a flag is absent; parseOptions clamps every given value to at least 1.
struct Options {
    int blocks = 20000;
    int perBlock = 50;
    int reps = 5;
};

Options parseOptions(int argc, char **argv)
{
    Options o;
    // Reads flag and value pairs; a trailing flag with no value after it is dropped without a
    // message. atoi yields 0 for text that is not a number, which the clamp turns into 1, so
    // "--reps x" means one rep.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const int value = std::max(1, std::atoi(argv[i + 1]));
        if (flag == "--blocks")
            o.blocks = value;
        else if (flag == "--per-block")
            o.perBlock = value;
        else if (flag == "--reps")
            o.reps = value;
        else
            std::fprintf(stderr, "ignoring unknown option %s\n", flag.c_str());
    }
    return o;
}


// body holds the generated JSON text, with at least ChainScanner::kPadding bytes of capacity past
// its end. own is the 64-digit hex address. ownTransactions counts the generated transactions that
// involve own, and every scan must match it.
struct Chain {
    QByteArray body;
    std::string own;
    std::size_t ownTransactions = 0;
};

// A chain shaped like a node's answer: blocks with bookkeeping members around their
// transactions, about one element in a hundred involving the own address.
Chain generate(const Options &o)
{
    SplitMix rnd;
    Chain c;
    c.own = rnd.hex(64);
    // Counterparties are drawn by modulo from this pool of 4096 addresses, so repeats are common.
    std::vector<std::string> others(4096);
    for (auto &a : others)
        a = rnd.hex(64);
    const auto other = [&] { return others[rnd.next() % others.size()]; };

    // Estimates about 560 bytes per transaction and 400 per block of bookkeeping so the appends
    // need not reallocate. With the defaults this is 20000 × (50 × 560 + 400) = 568,000,000 bytes
    // plus the padding.
    c.body.reserve(qsizetype(o.blocks) * (qsizetype(o.perBlock) * 560 + 400) + ChainScanner::kPadding);
    c.body.append("{\"length\":").append(QByteArray::number(o.blocks)).append(",\"chain\":[");
    char number[64];
    std::size_t ownSeen = 0;
    for (int b = 0; b < o.blocks; ++b) {
        if (b)
            c.body.append(',');
        // The shared buffer holds the block index (b + 1) followed by the block timestamp.
        // Timestamps are 10.25 s apart and printed with three decimals, so they are JSON floats.
        std::snprintf(number, sizeof number, "%d,\"timestamp\":%.3f", b + 1, 1700000000.0 + b * 10.25);
        c.body.append("{\"index\":").append(number);
        c.body.append(",\"previous_hash\":\"").append(rnd.hex(64).c_str());
        std::snprintf(number, sizeof number, "\",\"proof\":%llu", (unsigned long long)(rnd.next() % 1000000));
        c.body.append(number);
        c.body.append(",\"merkle_root\":\"").append(rnd.hex(64).c_str()).append("\",\"transactions\":[");
        for (int t = 0; t < o.perBlock; ++t) {
            std::string sender = other();
            std::string recipient = other();
            // About one transaction in a hundred involves own. The running count picks the role:
            // every 50th has own as both sender and recipient, other odd counts as sender only,
            // and even counts as recipient only. So counts 1, 2 and 50 give sender, recipient and
            // both. Each is counted once either way.
            if (rnd.next() % 100 == 0) {
                ++ownSeen;
                if (ownSeen % 50 == 0)
                    sender = recipient = c.own;
                else if (ownSeen % 2)
                    sender = c.own;
                else
                    recipient = c.own;
                ++c.ownTransactions;
            }
            if (t)
                c.body.append(',');
            c.body.append("{\"transaction\":{\"sender\":\"").append(sender.c_str());
            c.body.append("\",\"recipient\":\"").append(recipient.c_str());
            // %.4f always prints a decimal point, and the added 0.0001 keeps the amount above
            // zero. nlohmannScan requires a float amount. Transaction timestamps step by 0.01 s
            // within a block.
            std::snprintf(number, sizeof number, "\",\"amount\":%.4f,\"timestamp\":%.3f",
                          double(rnd.next() % 10000000) / 10000.0 + 0.0001,
                          1700000000.123 + b * 10.25 + t * 0.01);
            c.body.append(number);
            c.body.append(",\"transaction_id\":\"").append(rnd.hex(64).c_str());
            c.body.append("\",\"signature\":\"").append(rnd.hex(128).c_str());
            // confirmations sits in the entry beside "transaction", outside the inner object the
            // scans read.
            c.body.append("\"},\"confirmations\":").append(QByteArray::number(int(rnd.next() % 12))).append('}');
        }
        c.body.append("]}");
    }
    c.body.append("]}");
    // Reserving after the text is complete guarantees kPadding bytes of capacity beyond the final
    // size, whatever the first estimate was.
    c.body.reserve(c.body.size() + ChainScanner::kPadding);
    return c;
}

// The same walk written the obvious way with nlohmann::json.
QList<Transaction> nlohmannScan(const QByteArray &body, const std::string &own)
{
    using nlohmann::json;
    // A throw aborts the whole scan. Only a missing or null transactions or transaction, or a
    // missing sender or recipient, is skipped instead.
    const auto bad = [](const char *what) { throw std::runtime_error(what); };
    // Builds the complete DOM of the body before any filtering, which is what its peak memory
    // figure measures.
    const json doc = json::parse(body.constData(), body.constData() + body.size());
    if (!doc.is_object())
        bad("root is not an object");
    const auto chain = doc.find("chain");
    if (chain == doc.end() || !chain->is_array())
        bad("chain is not an array");

    QList<Transaction> found;
    for (const json &block : *chain) {
        if (!block.is_object())
            bad("block is not an object");
        const auto transactions = block.find("transactions");
        if (transactions == block.end() || transactions->is_null())
            continue;
        if (!transactions->is_array())
            bad("transactions is not an array");
        for (const json &entry : *transactions) {
            if (!entry.is_object())
                bad("entry is not an object");
            const auto tx = entry.find("transaction");
            if (tx == entry.end() || tx->is_null())
                continue;
            if (!tx->is_object())
                bad("transaction is not an object");
            const auto sender = tx->find("sender");
            const auto recipient = tx->find("recipient");
            if (sender == tx->end() || recipient == tx->end())
                continue;
            if (!sender->is_string() || !recipient->is_string())
                bad("sender or recipient is not a text");
            // get_ref returns a reference to the stored string, so comparing against own copies
            // nothing.
            const auto &s = sender->get_ref<const std::string &>();
            const auto &r = recipient->get_ref<const std::string &>();
            if (s != own && r != own)
                continue;

            const auto timestamp = tx->find("timestamp");
            if (timestamp == tx->end() || !timestamp->is_number())
                bad("timestamp");
            // Converts seconds to milliseconds; integer timestamps go through int64 first. For
            // example, 1700000000.123 becomes 1700000000123 ms.
            const double ms = timestamp->is_number_float() ? timestamp->get<double>() * 1000.0
                                                           : double(timestamp->get<std::int64_t>()) * 1000.0;
            // ±8.64e15 ms is the ECMAScript date range. Written as a negated comparison, the check
            // also rejects NaN.
            if (!(std::abs(ms) <= 8.64e15))
                bad("timestamp out of range");
            const auto amount = tx->find("amount");
            if (amount == tx->end() || !amount->is_number_float())
                bad("amount");
            const auto id = tx->find("transaction_id");
            if (id == tx->end() || !id->is_string())
                bad("transaction_id");
            // The final argument records whether own is the sender. A transaction from own to own
            // counts as sent.
            found.append(Transaction(QString::fromStdString(s), QString::fromStdString(r),
                                     amount->get<double>(), QDateTime::fromMSecsSinceEpoch(qint64(ms)),
                                     QString::fromStdString(id->get_ref<const std::string &>()),
                                     s == own));
        }
    }
    return found;
}

// Measures the wall time of one call on the monotonic steady clock.
double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Keeps the fastest run. The 1e300 start is replaced by the first run, since main never passes
// reps below 1.
double bestOf(int reps, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < reps; ++i)
        best = std::min(best, seconds(work));
    return best;
}

// Peak resident memory added by `work`, in bytes; -1 when the kernel cannot reset the peak.
double peakExtraBytes(const std::function<void()> &work)
{
    {
        // On Linux, writing 5 to clear_refs resets the peak resident size (VmHWM) to the current
        // one. If the write fails, the stream turns bad and the figure is reported as unavailable.
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.flush();
        if (!clear)
            return -1;
    }
    // The difference between the high-water mark after work and the resident size before it is the
    // peak extra. /proc status reports these in kB, hence the 1024.
    const long before = statusKb("VmRSS");
    work();
    const long peak = statusKb("VmHWM");
    return double(peak - before) * 1024.0;
}

// The empty asm takes the pointer as input and clobbers memory, so the compiler must assume the
// copied bytes are read and cannot drop the memcpy.
void keep(const void *p)
{
    asm volatile("" : : "r"(p) : "memory");
}

const char *verdict(bool ok)
{
    return ok ? "PASS" : "FAIL";
}

}  // namespace

int main(int argc, char **argv)
{
#ifndef NDEBUG
    std::printf("warning: built without NDEBUG, figures are not representative\n");
#endif
    const Options options = parseOptions(argc, argv);
    const Chain chain = generate(options);
    const QString own = QString::fromStdString(chain.own);
    const double size = double(chain.body.size());
    const double mb = size / 1e6;
    std::printf("chain: %d blocks x %d transactions, %.1f MB, %zu own transactions, simdjson kernel %s\n",
                options.blocks, options.perBlock, mb, chain.ownTransactions,
                simdjson::get_active_implementation()->name().c_str());

    // Memory first, each with fresh state, while nothing else is held.
    // The stream's pieces come from the body already in memory, so what it adds is its own;
    // measured before the others have left freed pages for it to reuse.
    std::size_t streamCount = 0;
    std::size_t streamBlocks = 0;
    // Feeds the body in pieces of the given size, with a shorter last piece. A 1,000,000-byte body
    // in 16,384-byte pieces gives 61 full pieces and one of 576 bytes. The counts are stored for
    // the final agreement check.
    const auto streamScan = [&](std::size_t piece) {
        ChainStreamParser parser(own);
        const std::size_t size = std::size_t(chain.body.size());
        for (std::size_t at = 0; at < size; at += piece)
            parser.feed(chain.body.constData() + at, std::min(piece, size - at));
        const ChainStreamResult result = parser.finish();
        streamCount = std::size_t(result.transactions.size());
        streamBlocks = result.blocks;
    };
    constexpr std::size_t kCurlPiece = 16 * 1024;  // libcurl's default write size
    const double streamExtra = peakExtraBytes([&] { streamScan(kCurlPiece); });
    std::size_t oursCount = 0;
    std::size_t theirsCount = 0;
    // A new scanner, so the growth of its buffers from empty is part of the measured peak.
    const double oursExtra = peakExtraBytes([&] {
        ChainScanner fresh;
        fresh.parse(chain.body);
        oursCount = std::size_t(fresh.collect(own).size());
    });
    const double theirsExtra = peakExtraBytes([&] {
        theirsCount = std::size_t(nlohmannScan(chain.body, chain.own).size());
    });

    // memcpy: the floor for touching every byte once.
    double copySeconds = 0;
    {
        std::vector<char> target(chain.body.size());
        std::memset(target.data(), 1, target.size());  // fault the pages in before timing
        copySeconds = bestOf(options.reps, [&] {
            std::memcpy(target.data(), chain.body.constData(), target.size());
            keep(target.data());
        });
    }

    // Reused across reps, so timed runs keep the buffers sized by the warm-up run.
    ChainScanner scanner;
    std::size_t blocks = 0;
    const auto ourScan = [&] {
        blocks = scanner.parse(chain.body);
        oursCount = std::size_t(scanner.collect(own).size());
    };
    ourScan();  // warm-up: the parser sizes its buffers once
    const double oursSeconds = bestOf(options.reps, ourScan);

    streamScan(kCurlPiece);  // warm-up, as for the scanner
    const double streamSeconds = bestOf(options.reps, [&] { streamScan(kCurlPiece); });
    const double streamLargeSeconds = bestOf(options.reps, [&] { streamScan(512 * 1024); });

    // With reps 5 this gives 2 runs; with reps 1, (1 + 1) / 3 is 0 and is clamped to 1.
    const int theirReps = std::max(1, (options.reps + 1) / 3);  // it is slow
    const double theirsSeconds = bestOf(theirReps, [&] {
        theirsCount = std::size_t(nlohmannScan(chain.body, chain.own).size());
    });

    // MB here is 1e6 bytes, matching mb above.
    const double copyRate = mb / copySeconds;
    const double oursRate = mb / oursSeconds;
    const double theirsRate = mb / theirsSeconds;
    std::printf("memcpy          %9.1f MB/s  (best of %d)\n", copyRate, options.reps);
    std::printf("ChainScanner    %9.1f MB/s  (best of %d after a warm-up; %zu blocks)\n", oursRate,
                options.reps, blocks);
    std::printf("nlohmann::json  %9.1f MB/s  (best of %d)\n", theirsRate, theirReps);
    const double streamRate = mb / streamSeconds;
    std::printf("stream, 16 KiB  %9.1f MB/s  (best of %d; %zu blocks)\n", streamRate, options.reps, streamBlocks);
    std::printf("stream, 512 KiB %9.1f MB/s  (best of %d)\n", mb / streamLargeSeconds, options.reps);
    if (oursExtra >= 0)
        std::printf("peak memory above the body: ChainScanner %.2fx, nlohmann::json %.2fx\n",
                    oursExtra / size, theirsExtra / size);
    else
        std::printf("peak memory above the body: unavailable (cannot reset /proc/self/clear_refs)\n");

    // oursCount and theirsCount now hold the results of the last timed runs. The stream's block
    // count must also equal the scanner's.
    const bool countsAgree = oursCount == theirsCount && oursCount == chain.ownTransactions
                             && streamCount == oursCount && streamBlocks == blocks;
    std::printf("own transactions found: ChainScanner %zu, nlohmann::json %zu, stream %zu, generated %zu: %s\n",
                oursCount, theirsCount, streamCount, chain.ownTransactions, verdict(countsAgree));

    const double vsTheirs = oursRate / theirsRate;
    const double vsCopy = oursRate / copyRate;
    std::printf("ours / nlohmann::json = %.1fx       (target >= 12x)   %s\n", vsTheirs, verdict(vsTheirs >= 12));
    // vsCopy is below 1, so it is printed as 1/x. A scanner at a twelfth of memcpy speed is
    // exactly the target.
    std::printf("ours / memcpy         = 1/%.1f      (target >= 1/12)  %s\n", 1 / vsCopy, verdict(vsCopy >= 1.0 / 12));
    if (oursExtra >= 0)
        std::printf("ours peak extra / body = %.2fx     (target < 2x)     %s\n", oursExtra / size,
                    verdict(oursExtra / size < 2));
    const double streamVsOurs = streamRate / oursRate;
    std::printf("stream / ChainScanner = %.2fx\n", streamVsOurs);
    std::printf("stream / memcpy       = 1/%.1f\n", copyRate / streamRate);
    if (streamExtra >= 0)
        std::printf("stream peak extra     = %.2f MB for a %.1f MB body (%.4fx)  (target < 64 MB)  %s\n",
                    streamExtra / 1e6, mb, streamExtra / size, verdict(streamExtra < 64e6));
    // Always 0: the verdicts are printed, never returned.
    return 0;
}

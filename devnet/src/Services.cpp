/*
 * Builds the HTTP side of the devnet: common server settings, the node routes over a Ledger and a
 * NodeRegistry, the key and phrase routes, and a GuardedServer that bounds open connections per
 * client address and gives each connection one deadline. An accepted socket goes through
 * GuardedServer::process_and_close_socket, then a DeadlineStream, then httplib's process_request.
 * From there it reaches a route lambda, which reads its body with objectBody and answers with
 * replyJson or replyError. ServerThread binds one server and runs it on its own thread.
 * blockStopSignals must run before other threads are created, so that waitForStopSignal alone
 * receives SIGINT and SIGTERM.
 */
#include "Services.h"

#include "Bip39.h"
#include "Options.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>

namespace orvan::devnet {

using ojson = nlohmann::ordered_json;

NodeRegistry::Added NodeRegistry::add(const std::string &url)
{
    std::lock_guard lock(m_mutex);
    if (std::find(m_urls.begin(), m_urls.end(), url) != m_urls.end())
        return Added::Known;
    if (m_urls.size() >= kMaxRegisteredNodes)
        return Added::Full;
    m_urls.push_back(url);
    return Added::New;
}

std::vector<std::string> NodeRegistry::list() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy, so callers iterate over it without holding the lock.
    return m_urls;
}

void replyJson(httplib::Response &res, int status, const ojson &body)
{
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, ojson::error_handler_t::replace), "application/json");
}

void replyError(httplib::Response &res, int status, const std::string &message)
{
    replyJson(res, status, ojson{{"error", message}});
}

// Only brackets outside strings count, and backslash escapes are tracked so that a \" inside a
// string does not end it. For example, with maxDepth 2, [[1]] passes and [[[1]]] fails at the
// third '['. Closers are not checked for balance; the parser that runs afterwards judges the
// syntax.
bool nestingWithin(std::string_view text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

namespace {

// Threads on demand up to a bound: httplib holds one per open connection, so a fixed small
// pool lets a few idle or slow clients starve everyone else.
class ElasticPool : public httplib::TaskQueue {
public:
    explicit ElasticPool(std::size_t maxThreads) : m_maxThreads(maxThreads) {}
    ~ElasticPool() override { shutdown(); }

    // A thread is added only when the queued jobs outnumber the idle workers and the cap allows
    // one; otherwise one waiting worker is woken. For example, with 2 idle workers and 2 jobs
    // already queued, a third job starts a new thread. At the cap, jobs wait in the deque.
    void enqueue(std::function<void()> fn) override
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(fn));
        if (m_jobs.size() > m_idle && m_threads.size() < m_maxThreads)
            m_threads.emplace_back([this] { work(); });
        else
            m_wake.notify_one();
    }

    // m_stop is set under the lock so that a worker cannot miss it between its predicate check and
    // its wait. The joinable test makes a second call, such as the one from the destructor,
    // harmless.
    void shutdown() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (auto &thread : m_threads)
            if (thread.joinable())
                thread.join();
    }

private:
    void work()
    {
        // m_idle counts the workers blocked in wait, which is the number enqueue compares against.
        // The lock is released while a job runs, so other threads can keep queuing and taking
        // jobs.
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            --m_idle;
            // The queue can only be empty here once m_stop is set, because a worker keeps taking
            // queued jobs even after a stop and exits only when none are left.
            if (m_jobs.empty())
                return;
            auto fn = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            fn();
            lock.lock();
        }
    }

    const std::size_t m_maxThreads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0;
    bool m_stop = false;
};

// The body as a JSON object, or a 400 already answered. Parse errors are not echoed: the body
// may hold a key or a phrase.
std::optional<nlohmann::json> objectBody(const httplib::Request &req, httplib::Response &res)
{
    // Checked before parsing: a deep [[[[… body would otherwise build a huge tree.
    if (!nestingWithin(req.body, kMaxBodyDepth)) {
        replyError(res, 400, "the body is nested too deeply");
        return std::nullopt;
    }
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (body.is_discarded()) {
        replyError(res, 400, "the body must be JSON");
        return std::nullopt;
    }
    if (!body.is_object()) {
        replyError(res, 400, "the body must be a JSON object");
        return std::nullopt;
    }
    return body;
}

const std::string *stringMember(const nlohmann::json &object, const char *name)
{
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? &it->get_ref<const std::string &>() : nullptr;
}

std::string lowerCase(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void logBlock(std::uint64_t index, const std::string &what)
{
    std::fprintf(stderr, "devnet: block %llu: %s\n", static_cast<unsigned long long>(index),
                 what.c_str());
}

// If-None-Match (its field lines joined with commas) against the current strong tag `etag`,
// quoted: true for "*" or a listed tag that equals it by weak comparison (W/ ignored). A
// malformed field matches nothing, so the client gets the full answer.
bool ifNoneMatchMatches(std::string_view field, std::string_view etag)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!field.empty() && isSpace(field.front()))
        field.remove_prefix(1);
    while (!field.empty() && isSpace(field.back()))
        field.remove_suffix(1);
    // A lone * matches whatever representation is current.
    if (field == "*")
        return true;
    // #entity-tag: empty list elements are allowed; a tag may hold commas.
    bool matched = false;
    std::size_t i = 0;
    while (i < field.size()) {
        // Commas and blanks between elements are skipped, so empty list elements such as in ",
        // ,\"a\"" are accepted.
        if (field[i] == ',' || isSpace(field[i])) {
            ++i;
            continue;
        }
        // The weak prefix is skipped, so W/"x" compares equal to "x".
        if (field.substr(i, 2) == "W/")
            i += 2;
        if (i >= field.size() || field[i] != '"')
            return false;
        const std::size_t close = field.find('"', i + 1);
        if (close == std::string_view::npos)
            return false;
        // Every character between the quotes must be above 0x20 and not 0x7f; a space or control
        // character makes the whole field malformed.
        for (std::size_t k = i + 1; k < close; ++k) {
            const auto c = static_cast<unsigned char>(field[k]);
            if (c < 0x21 || c == 0x7f)
                return false;
        }
        // The tag is compared with its quotes, since etag arrives quoted. For example, the field
        // W/"abc", "def" checked against "def" matches on its second element.
        if (field.substr(i, close + 1 - i) == etag)
            matched = true;
        i = close + 1;
        while (i < field.size() && isSpace(field[i]))
            ++i;
        // After a tag, only blanks may come before the next comma. Anything else makes the field
        // malformed, and the function returns false even if an earlier tag already matched.
        if (i < field.size() && field[i] != ',')
            return false;
    }
    return matched;
}

// One member of a request target's query, read raw: the values asked for here are digits and
// hex, which nobody percent-encodes.
struct QueryMember {
    bool present = false;
    bool repeated = false;
    std::string_view value;
};

QueryMember queryMember(std::string_view target, std::string_view name)
{
    QueryMember out;
    // With no ? there is no query, and the member reads as absent.
    const std::size_t mark = target.find('?');
    if (mark == std::string_view::npos)
        return out;
    std::string_view query = target.substr(mark + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        // The last part has no &, so the rest becomes empty and the loop ends.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const std::size_t eq = part.find('=');
        // A part without = is compared whole against name, so ?after counts as present with an
        // empty value.
        if (part.substr(0, eq) != name)
            continue;
        // A second occurrence sets repeated, and the value kept is the last one's. For example,
        // ?after=3&after=4 gives present, repeated and value 4.
        out.repeated = out.present;
        out.present = true;
        out.value = eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1);
    }
    return out;
}

// A block count as a client writes it: plain decimal digits, at least 1. Nineteen digits hold
// any real chain and still fit the type.
std::optional<std::size_t> blockCount(std::string_view text)
{
    // Nineteen digits stay below 2^64 (9,999,999,999,999,999,999 < 18,446,744,073,709,551,615), so
    // from_chars cannot overflow here and its result is not checked.
    if (text.empty() || text.size() > 19
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    // 0, or any run of zeros such as 000, is refused: a client always holds at least the first
    // block.
    if (value == 0)
        return std::nullopt;
    return static_cast<std::size_t>(value);
}

// GET /chain?after=<n>&hash=<h>: the blocks after the client's n-th, whose hash it names.
void replyChainTail(httplib::Response &res, const Ledger &ledger, const QueryMember &after,
                    const QueryMember &hash)
{
    // The caller routes here when either member is present, so giving only one is a 400 rather
    // than a fallback to the full chain.
    if (!after.present || !hash.present)
        return replyError(res, 400, "give both after=<blocks you have> and hash=<your last block's hash>");
    if (after.repeated || hash.repeated)
        return replyError(res, 400, "after and hash may each be given once");
    const auto known = blockCount(after.value);
    if (!known)
        return replyError(res, 400, "after must be a decimal block count of at least 1");
    if (!isHex(hash.value, 64, true))
        return replyError(res, 400, "hash must be 64 lower-case hex digits");
    // No view is answered as 409 rather than 400: the request was well formed but names a block
    // this chain does not hold.
    const auto view = ledger.chainAfter(*known, hash.value);
    if (!view)
        return replyError(res, 409, "block " + std::to_string(*known)
                                        + " with that hash is not on this chain");
    res.status = 200;
    res.set_header("ETag", view->etag);
    res.set_content(view->text, "application/json");
}

} // namespace

void installCommonHandlers(httplib::Server &server)
{
    // httplib refuses request bodies over 1 MiB (1 << 20 = 1,048,576 bytes). GuardedServer::serve
    // also adds this limit to kMaxHeaderBytes to cap the bytes read for each request.
    server.set_payload_max_length(1 << 20);
    // Headers and body go out in two writes; with Nagle the second waits for a delayed ACK.
    server.set_tcp_nodelay(true);
    // These seconds-plus-microseconds fields are what GuardedServer::serve turns into
    // DeadlineStream's read and write timeouts.
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);
    // An idle keep-alive connection waits at most 5 s for its next request and serves at most 100
    // requests. These two values drive serve's wait and its loop count.
    server.set_keep_alive_timeout(5);
    server.set_keep_alive_max_count(100);
    // httplib builds its task queue through this factory and runs each accepted connection as one
    // job, so kMaxServerThreads bounds how many connections are served at once.
    server.new_task_queue = [] { return new ElasticPool(kMaxServerThreads); };
    // httplib would wait for a body it cannot delimit; say so at once instead.
    server.set_pre_routing_handler([](const httplib::Request &req, httplib::Response &res) {
        // Only these methods are expected to carry a body; a GET without Content-Length passes
        // straight through.
        const bool hasBody = req.method == "POST" || req.method == "PUT" || req.method == "PATCH";
        if (hasBody && !req.has_header("Content-Length")
            && !req.has_header("Transfer-Encoding")) {
            replyError(res, 411, "a Content-Length header is required");
            // Because the end of the body cannot be found, any bytes that follow could not be read
            // as a next request, so the connection is closed.
            res.set_header("Connection", "close");
            // Handled stops routing, and httplib sends res as it stands.
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        // A body is filled in only when none was set, so errors written by replyError keep their
        // own message. httplib's own error statuses, such as 404 for an unknown path, get a JSON
        // body here.
        if (res.body.empty())
            replyError(res, res.status, res.status == 404 ? "no such endpoint" : "request failed");
    });
    server.set_exception_handler(
        [](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
            // The exception is dropped unread, so no internal detail reaches the client.
            replyError(res, 500, "internal error");
        });
}

void installNodeRoutes(httplib::Server &server, Ledger &ledger, NodeRegistry &registry, double (*clock)())
{
    server.Get("/chain", [&ledger](const httplib::Request &req, httplib::Response &res) {
        // A client that names its last block gets only what follows it; If-None-Match plays no
        // part there.
        const QueryMember after = queryMember(req.target, "after");
        const QueryMember hash = queryMember(req.target, "hash");
        if (after.present || hash.present)
            return replyChainTail(res, ledger, after, hash);
        std::string field;
        // Several If-None-Match lines are joined into one field with commas. For example, lines
        // "a" and "b" become "a","b", which ifNoneMatchMatches then parses as a list.
        for (std::size_t i = 0, n = req.get_header_value_count("If-None-Match"); i < n; ++i) {
            if (i > 0)
                field += ',';
            field += req.get_header_value("If-None-Match", i);
        }
        // The tag alone first: a client that has this chain costs no copy of it.
        if (!field.empty()) {
            // Only the tag is fetched here. A match answers 304 with the tag and no body.
            const std::string etag = ledger.chainEtag();
            if (ifNoneMatchMatches(field, etag)) {
                res.status = 304;
                res.set_header("ETag", etag);
                return;
            }
        }
        // The ETag is taken from the same view as the text, not from a second chainEtag call.
        const Ledger::ChainView view = ledger.chainView();
        res.status = 200;
        res.set_header("ETag", view.etag);
        res.set_content(view.text, "application/json");
    });

    server.Get("/chain/tip", [&ledger](const httplib::Request &, httplib::Response &res) {
        // The tip answer carries only the length and hash, plus the ETag that comes with the same
        // Tip value.
        const Ledger::Tip tip = ledger.tip();
        res.set_header("ETag", tip.etag);
        replyJson(res, 200, ojson{{"length", tip.length}, {"hash", tip.hash}});
    });

    server.Get("/nodes", [&registry](const httplib::Request &, httplib::Response &res) {
        replyJson(res, 200, ojson{{"nodes", registry.list()}});
    });

    server.Post("/nodes/register", [&registry](const httplib::Request &req, httplib::Response &res) {
        const auto body = objectBody(req, res);
        if (!body)
            return;
        std::vector<std::string> urls;
        // A "node" string takes precedence; "nodes" is read only when "node" is missing or not a
        // string.
        if (const std::string *one = stringMember(*body, "node")) {
            urls.push_back(*one);
        } else if (body->contains("nodes") && (*body)["nodes"].is_array()) {
            for (const auto &item : (*body)["nodes"]) {
                if (!item.is_string())
                    return replyError(res, 400, "nodes must be a list of URLs");
                urls.push_back(item.get<std::string>());
            }
        }
        // A request may give 1 to 16 URLs. A missing list, an empty list and a 17-URL list all get
        // the same 400.
        if (urls.empty() || urls.size() > 16)
            return replyError(res, 400, "give {\"node\": URL}");
        for (auto &url : urls) {
            while (!url.empty() && url.back() == '/')
                url.pop_back();
            // One bad URL refuses the whole request before any URL is added.
            if (!isHttpUrl(url))
                return replyError(res, 400, "a node must be an http:// or https:// URL");
        }
        std::size_t refused = 0;
        for (const auto &url : urls)
            refused += registry.add(url) == NodeRegistry::Added::Full ? 1 : 0;
        const std::string full = "the node list is full (" + std::to_string(kMaxRegisteredNodes)
            + " entries)";
        // Only when every URL was refused is the answer 409; a partial fit answers 201 and says
        // how many were left out.
        if (refused == urls.size())
            return replyError(res, 409, full + "; none was added");
        replyJson(res, 201,
                  ojson{{"message", refused == 0 ? std::string("node registered")
                                                 : full + "; " + std::to_string(refused) + " of "
                                                       + std::to_string(urls.size())
                                                       + " were not added"},
                        {"nodes", registry.list()}});
    });

    server.Post("/transactions/new", [&ledger, clock](const httplib::Request &req, httplib::Response &res) {
        const auto body = objectBody(req, res);
        if (!body)
            return;
        // The signed object itself, or wrapped as it appears in a block.
        const auto wrapped = body->find("transaction");
        // A body with an object member "transaction" is unwrapped; otherwise the whole body is
        // parsed as the transaction.
        const nlohmann::json &candidate =
            wrapped != body->end() && wrapped->is_object() ? *wrapped : *body;
        const auto parsed = parseTransaction(candidate, false);
        if (!parsed.tx)
            return replyError(res, 400, parsed.error);
        // The node's time comes from the injected clock function. An empty refusal string means
        // the timestamp is accepted.
        if (const std::string why = timestampRefusal(parsed.tx->timestamp, clock()); !why.empty())
            return replyError(res, 400, why);
        const Outcome outcome = ledger.submit(*parsed.tx);
        // Any ledger status other than 201 is passed through to the client together with the
        // ledger's error text.
        if (outcome.status != 201)
            return replyError(res, outcome.status, outcome.error);
        // Sender and recipient are cut to their first 8 characters in the log line.
        logBlock(outcome.block, formatReal(parsed.tx->amount) + " OVN " + parsed.tx->sender.substr(0, 8)
                                     + "… -> " + parsed.tx->recipient.substr(0, 8) + "…");
        replyJson(res, 201,
                  ojson{{"message", "Transaction added to block " + std::to_string(outcome.block)},
                        {"block", outcome.block},
                        {"transaction_id", parsed.tx->transactionId}});
    });

    server.Get("/mine", [&ledger](const httplib::Request &, httplib::Response &res) {
        const auto job = ledger.miningJob();
        // The job gives the next block's index and the hash it must follow; POST /mine sends that
        // hash back as previous_hash.
        replyJson(res, 200,
                  ojson{{"index", job.index},
                        {"previous_hash", job.previousHash},
                        {"min_difficulty", Ledger::kMinDifficulty},
                        {"difficulty", Ledger::kMinDifficulty},
                        {"block_reward", Ledger::kBlockReward}});
    });

    server.Post("/mine", [&ledger, &registry](const httplib::Request &req, httplib::Response &res) {
        const auto body = objectBody(req, res);
        if (!body)
            return;
        // "difficulty" and "reward" from older miners are ignored: the node decides both.
        const std::string *previousHash = stringMember(*body, "previous_hash");
        const auto proof = body->find("proof");
        const auto rewards = body->find("rewards");
        // proof must be an unsigned integer JSON number, so a float, a negative number or a string
        // proof is a 400.
        if (!previousHash || proof == body->end() || !proof->is_number_unsigned()
            || rewards == body->end() || !rewards->is_array())
            return replyError(res, 400, "give previous_hash, proof and rewards");
        // Only the upper bound is tested here; an empty rewards array goes on to submitMined.
        if (rewards->size() > Ledger::kMaxRewardAccounts)
            return replyError(res, 400, "rewards must list 1 to "
                                            + std::to_string(Ledger::kMaxRewardAccounts)
                                            + " addresses");
        std::vector<std::string> addresses;
        for (const auto &item : *rewards) {
            if (!item.is_string())
                return replyError(res, 400, "rewards must be a list of addresses");
            addresses.push_back(item.get<std::string>());
        }
        const Outcome outcome = ledger.submitMined(*previousHash, proof->get<std::uint64_t>(),
                                                   addresses);
        if (outcome.status != 201)
            return replyError(res, outcome.status, outcome.error);
        // The miner's URL is registered only after the block is accepted, and the Added result is
        // ignored, so a full registry never fails a mined block.
        if (const std::string *miner = stringMember(*body, "miner"); miner && isHttpUrl(*miner))
            registry.add(*miner);
        logBlock(outcome.block, "mined, proof " + std::to_string(proof->get<std::uint64_t>()) + ", "
                                    + std::to_string(addresses.size()) + " reward(s)");
        replyJson(res, 201,
                  ojson{{"message", "Block " + std::to_string(outcome.block) + " added"},
                        {"index", outcome.block},
                        {"proof", proof->get<std::uint64_t>()},
                        {"reward", outcome.reward}});
    });
}

void installKeyRoutes(httplib::Server &server, Ledger &ledger, const KeyPair &faucet, double airdrop)
{
    server.Get("/create_account",
               [&ledger, &faucet, airdrop](const httplib::Request &, httplib::Response &res) {
                   // Each call makes a fresh key. With a positive airdrop, the faucet signs a
                   // transfer to the new address, and it is submitted to the ledger like any other
                   // transaction.
                   const KeyPair key = KeyPair::generate();
                   if (airdrop > 0) {
                       const Transaction tx = signTransaction(faucet, key.addressHex(), airdrop);
                       const Outcome outcome = ledger.submit(tx);
                       // If the ledger refuses the airdrop, the answer is a 500 and the new key is
                       // not returned.
                       if (outcome.status != 201)
                           return replyError(res, 500, "the airdrop failed: " + outcome.error);
                       logBlock(outcome.block, "airdrop of " + formatReal(airdrop) + " OVN to "
                                                   + tx.recipient.substr(0, 8) + "…");
                   }
                   const std::string seed = key.seedHex();
                   // The same seed string goes out under both private_key and privateKey.
                   replyJson(res, 200,
                             ojson{{"private_key", seed},
                                   {"privateKey", seed},
                                   {"public_address", key.addressHex()}});
               });

    server.Post("/sign_transaction", [](const httplib::Request &req, httplib::Response &res) {
        const auto body = objectBody(req, res);
        if (!body)
            return;
        const std::string *privateKey = stringMember(*body, "private_key");
        if (!privateKey)
            return replyError(res, 400, "private_key must be a string of 64 hex characters");
        // fromSeedHex checks the string itself. The stringMember test above only tells a missing
        // or non-string member apart from a malformed one, each with its own message.
        const auto key = KeyPair::fromSeedHex(*privateKey);
        if (!key)
            return replyError(res, 400, "private_key must be 64 hex characters");
        const std::string *recipient = stringMember(*body, "recipient");
        if (!recipient || !isHex(*recipient, 64, false))
            return replyError(res, 400, "recipient must be an address of 64 hex characters");
        const auto amount = body->find("amount");
        if (amount == body->end() || !amount->is_number())
            return replyError(res, 400, "amount must be a number");
        // get<double> also reads integer JSON numbers, so an amount of 5 and one of 5.0 sign
        // alike.
        const double value = amount->get<double>();
        if (!std::isfinite(value) || value <= 0)
            return replyError(res, 400, "amount must be a finite number greater than zero");
        // This bound is tested after the positive check, so zero and a too-small positive amount
        // get different messages.
        if (value < kMinAmount)
            return replyError(res, 400, "amount must be at least 1e-08");
        // The recipient is lower-cased before signing, so upper-case and lower-case forms of one
        // address produce the same recipient field.
        replyJson(res, 200, toJson(signTransaction(*key, lowerCase(*recipient), value)));
    });
}

void installPhraseRoutes(httplib::Server &server)
{
    server.Post("/private_key_to_mnemonic", [](const httplib::Request &req, httplib::Response &res) {
        const auto body = objectBody(req, res);
        if (!body)
            return;
        const std::string *privateKey = stringMember(*body, "private_key");
        if (!privateKey || !isHex(*privateKey, 64, false))
            return replyError(res, 400, "private_key must be 64 hex characters");
        // fromHex is dereferenced directly; the 64-hex-digit test above is what ensures it has a
        // value.
        replyJson(res, 200, ojson{{"mnemonic", entropyToWords(*fromHex(*privateKey))}});
    });

    server.Post("/mnemonic_to_private_key", [](const httplib::Request &req, httplib::Response &res) {
        const auto body = objectBody(req, res);
        if (!body)
            return;
        const auto mnemonic = body->find("mnemonic");
        if (mnemonic == body->end() || !mnemonic->is_array())
            return replyError(res, 400, "mnemonic must be a list of 24 words");
        std::vector<std::string> words;
        for (const auto &word : *mnemonic) {
            if (!word.is_string())
                return replyError(res, 400, "mnemonic must be a list of 24 words");
            words.push_back(word.get<std::string>());
        }
        // wordsToEntropy must get exactly 24 words; an empty entropy is a refusal, explained by
        // result.error.
        const EntropyResult result = wordsToEntropy(words, 24);
        if (result.entropy.empty())
            return replyError(res, 400, result.error);
        // The entropy is copied into a zero-filled 32-byte seed, the form KeyPair::fromSeed takes.
        std::array<unsigned char, 32> seed{};
        std::copy(result.entropy.begin(), result.entropy.end(), seed.begin());
        const KeyPair key = KeyPair::fromSeed(seed);
        replyJson(res, 200, ojson{{"private_key", key.seedHex()}, {"public_key", key.addressHex()}});
    });
}

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait on a quiet peer looks whether the server is stopping.
constexpr auto kStopCheckInterval = std::chrono::milliseconds(100);

// Joins httplib's seconds and microseconds fields into one value; for example, (5, 0) gives
// 5,000,000 µs.
std::chrono::microseconds timeoutOf(time_t sec, time_t usec)
{
    return std::chrono::seconds(sec) + std::chrono::microseconds(usec);
}

// Numeric address and port of one end of a socket; false when the socket has none.
bool endpointOf(socket_t sock, bool peer, std::string &ip, int &port)
{
    // sockaddr_storage is large enough for both IPv4 and IPv6 addresses.
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    auto *raw = reinterpret_cast<sockaddr *>(&addr);
    if ((peer ? ::getpeername(sock, raw, &length) : ::getsockname(sock, raw, &length)) != 0)
        return false;
    std::array<char, NI_MAXHOST> host{};
    std::array<char, NI_MAXSERV> service{};
    // The numeric flags make getnameinfo format the address and port without any name lookup.
    if (::getnameinfo(raw, length, host.data(), host.size(), service.data(), service.size(),
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return false;
    ip = host.data();
    // NI_NUMERICSERV makes service a decimal string, which atoi reads as the port.
    port = std::atoi(service.data());
    return true;
}

// A connection's socket as httplib sees it, like its SocketStream, except that every wait also
// ends at the connection's deadline, and a quiet wait when the server stops. Reads go through
// one buffer for the whole connection: httplib reads a request line byte by byte, and bytes of
// a pipelined next request stay for it.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(socket_t sock, Clock::time_point deadline, std::chrono::microseconds readTimeout,
                   std::chrono::microseconds writeTimeout, const std::atomic<socket_t> &listening)
        : m_sock(sock), m_deadline(deadline), m_readTimeout(readTimeout),
          m_writeTimeout(writeTimeout), m_listening(listening)
    {
        // Both endpoints are read once, here. If a read fails, the ip stays empty and the port
        // stays 0.
        endpointOf(sock, true, m_remoteIp, m_remotePort);
        endpointOf(sock, false, m_localIp, m_localPort);
    }

    bool is_readable() const override
    {
        // Bytes already in the buffer count as readable without polling, since poll cannot see
        // data already taken off the socket.
        return m_offset < m_filled || wait(POLLIN, m_readTimeout);
    }

    // Besides poll reporting the socket writable, the peer must not have closed its end.
    bool is_writable() const override { return wait(POLLOUT, m_writeTimeout) && peerOpen(); }

    // The bytes the next request may take, headers and body: httplib keeps growing a header
    // line until its end arrives, so an endless one would otherwise grow without bound.
    void allowRequestBytes(std::size_t bytes) { m_allowance = bytes; }

    ssize_t read(char *ptr, size_t size) override
    {
        // An allowance of 0 fails every read, so nothing is read until serve sets an allowance for
        // the request.
        if (m_allowance == 0)
            return -1;
        // Reads are clipped to what is left. For example, with 10 bytes left, a 4096-byte read
        // gets at most 10, and the read after those returns -1, ending that request.
        size = std::min(size, m_allowance);
        const ssize_t n = readBuffered(ptr, size);
        if (n > 0)
            m_allowance -= static_cast<std::size_t>(n);
        return n;
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        ssize_t n;
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; an interrupted send is retried.
        do
            n = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        ip = m_remoteIp;
        port = m_remotePort;
    }

    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        ip = m_localIp;
        port = m_localPort;
    }

    socket_t socket() const override { return m_sock; }

    // The next request's first bytes, within `keepAlive`.
    bool waitForRequest(std::chrono::seconds keepAlive) const
    {
        // Buffered bytes of a pipelined request count at once; otherwise the wait lasts at most
        // the keep-alive time, and never past the deadline.
        return m_offset < m_filled || wait(POLLIN, keepAlive);
    }

    // Negative once the deadline has passed.
    Clock::duration timeLeft() const { return m_deadline - Clock::now(); }

private:
    ssize_t readBuffered(char *ptr, size_t size)
    {
        // The buffer is refilled only when it is empty. A read at least as large as the buffer
        // goes straight to the socket. A smaller read fills the buffer, and later reads, such as
        // httplib's byte-by-byte line reads, are served from it without another recv.
        if (m_offset == m_filled) {
            if (!wait(POLLIN, m_readTimeout))
                return -1;
            if (size >= m_buffer.size())
                return receive(ptr, size);
            const ssize_t n = receive(m_buffer.data(), m_buffer.size());
            // A 0 (peer closed) or a -1 is passed up unchanged, and the buffer stays empty.
            if (n <= 0)
                return n;
            m_offset = 0;
            m_filled = static_cast<std::size_t>(n);
        }
        const std::size_t n = std::min(size, m_filled - m_offset);
        std::memcpy(ptr, m_buffer.data() + m_offset, n);
        m_offset += n;
        return static_cast<ssize_t>(n);
    }

    // Ready within `timeout` and before the deadline (a hang-up or an error counts as ready:
    // the read or write that follows reports it).
    bool wait(short events, Clock::duration timeout) const
    {
        // until is the earlier of the timeout and the connection deadline. For example, a 5 s
        // timeout with 2 s left before the deadline waits at most 2 s.
        const auto until = std::min(Clock::now() + timeout, m_deadline);
        for (;;) {
            const auto now = Clock::now();
            if (now >= until)
                return false;
            // Polls in slices of at most 100 ms, so a server stop is noticed within one slice.
            const auto slice = std::min<Clock::duration>(until - now, kStopCheckInterval);
            pollfd fd{m_sock, events, 0};
            // Rounded up, so a remaining 0.4 ms polls for 1 ms instead of 0, which would make the
            // loop spin.
            const int n = ::poll(&fd, 1,
                                 static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count()));
            if (n > 0)
                return true;
            // EINTR runs the loop again; any other poll error ends the wait as not ready.
            if (n < 0 && errno != EINTR)
                return false;
            // httplib sets its listening socket to INVALID_SOCKET when it stops, and this
            // reference sees that.
            if (n == 0 && m_listening == INVALID_SOCKET)
                return false; // stopping: a quiet client does not hold the server up
        }
    }

    // As httplib checks before it writes: the peer has not closed its end.
    bool peerOpen() const
    {
        pollfd fd{m_sock, POLLIN, 0};
        const int n = ::poll(&fd, 1, 0);
        // No event means no data and no hang-up, so the peer is still open.
        if (n == 0)
            return true;
        if (n < 0)
            return false;
        char c;
        ssize_t peeked;
        do
            peeked = ::recv(m_sock, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        while (peeked < 0 && errno == EINTR);
        // A peeked byte is pending data, not a close. 0 means the peer has sent its end of stream,
        // and an error also counts as closed.
        return peeked > 0;
    }

    ssize_t receive(char *ptr, std::size_t size) const
    {
        ssize_t n;
        do
            n = ::recv(m_sock, ptr, size, 0);
        while (n < 0 && errno == EINTR);
        return n;
    }

    const socket_t m_sock;
    const Clock::time_point m_deadline;
    const std::chrono::microseconds m_readTimeout;
    const std::chrono::microseconds m_writeTimeout;
    // Refers to the server's listening socket; each quiet poll slice reads it to notice a stop.
    const std::atomic<socket_t> &m_listening;
    std::array<char, CPPHTTPLIB_RECV_BUFSIZ> m_buffer{};
    // m_offset to m_filled is the part of m_buffer not yet handed to httplib.
    std::size_t m_offset = 0;
    std::size_t m_filled = 0;
    // The bytes the current request may still read; serve resets it for each request.
    std::size_t m_allowance = 0;
    std::string m_remoteIp;
    std::string m_localIp;
    int m_remotePort = 0;
    int m_localPort = 0;
};

} // namespace

bool GuardedServer::process_and_close_socket(socket_t sock)
{
    // One deadline covers the whole connection, across every keep-alive request on it.
    const auto deadline = Clock::now() + m_limits.deadline;
    bool served = false;
    std::string address;
    int port = 0;
    // A peer already gone, or one over its bound, is closed without a word.
    const bool admitted = endpointOf(sock, true, address, port) && admit(address);
    if (admitted)
        served = serve(sock, deadline);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    // release runs only after a successful admit, so each address's count stays balanced.
    if (admitted)
        release(address);
    return served;
}

bool GuardedServer::serve(socket_t sock, Clock::time_point deadline)
{
    DeadlineStream stream(sock, deadline, timeoutOf(read_timeout_sec_, read_timeout_usec_),
                          timeoutOf(write_timeout_sec_, write_timeout_usec_), svr_sock_);
    const std::chrono::seconds keepAlive(keep_alive_timeout_sec_);
    bool ok = false;
    // Serves at least one request even when keep_alive_max_count_ is 0.
    for (std::size_t left = std::max<std::size_t>(keep_alive_max_count_, 1); left > 0; --left) {
        // Serving stops once the server has stopped, or when no request arrives within the
        // keep-alive time.
        if (svr_sock_ == INVALID_SOCKET || !stream.waitForRequest(keepAlive))
            break;
        // A client that comes back after a keep-alive pause would meet the deadline mid-request:
        // tell it now to open a new connection instead.
        const bool last = left == 1 || stream.timeLeft() <= keepAlive;
        bool closedByClient = false;
        // A fresh allowance replaces whatever the previous request left unused.
        stream.allowRequestBytes(payload_max_length_ + kMaxHeaderBytes);
        // process_request sets closedByClient when the client asked to close; a false ok ends the
        // loop too.
        ok = process_request(stream, last, closedByClient, nullptr);
        if (!ok || closedByClient || last)
            break;
    }
    return ok;
}

bool GuardedServer::admit(const std::string &address)
{
    std::lock_guard lock(m_mutex);
    // operator[] adds a 0 entry for a new address. The refusal path erases it, so a refused
    // address with a count of 0 leaves no entry.
    std::size_t &open = m_open[address];
    if (open >= m_limits.perAddress) {
        if (open == 0)
            m_open.erase(address);
        return false;
    }
    ++open;
    return true;
}

void GuardedServer::release(const std::string &address)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_open.find(address);
    // The entry is removed when its count reaches 0, so the map holds only addresses with
    // connections open.
    if (it != m_open.end() && --it->second == 0)
        m_open.erase(it);
}

ServerThread::ServerThread(std::unique_ptr<httplib::Server> server) : m_server(std::move(server)) {}

ServerThread::~ServerThread()
{
    stop();
}

int ServerThread::start(const std::string &address, int port)
{
    // httplib's default adds SO_REUSEPORT, which lets a second devnet share the ports silently.
    socket_t listening = INVALID_SOCKET;
    // This callback replaces httplib's socket options, so only SO_REUSEADDR is set. It also
    // records the socket for the listen call below.
    m_server->set_socket_options([&listening](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening = sock;
    });
    int bound = port;
    // Port 0 asks for any free port; bind_to_any_port returns the port it got, and a non-positive
    // value counts as failure.
    if (port == 0)
        bound = m_server->bind_to_any_port(address);
    else if (!m_server->bind_to_port(address, port))
        bound = -1;
    if (bound <= 0)
        return -1;
    // The library listens with a backlog of 5: a burst of connections would wait for SYN
    // retries. Listening again only raises it.
    if (listening != INVALID_SOCKET)
        ::listen(listening, SOMAXCONN);
    // The flag is held by a shared_ptr that the thread captures, so each side keeps it alive for
    // as long as it uses it.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    m_thread = std::thread([this, finished] {
        m_server->listen_after_bind();
        // Set when listen_after_bind returns, whether after a stop or at once because listening
        // failed.
        finished->store(true);
    });
    // stop() only reaches a server that is running; wait until it is.
    while (!m_server->is_running() && !finished->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The thread ended before the server reported running, so listening failed: the thread is
    // joined and -1 returned.
    if (finished->load()) {
        m_thread.join();
        return -1;
    }
    return bound;
}

void ServerThread::stop()
{
    // joinable is false before start and after a stop, so a second stop, such as the one from the
    // destructor, does nothing.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

void blockStopSignals()
{
    // Blocked in every thread (they inherit the mask) so that only waitForStopSignal sees them.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // pthread_sigmask changes only the calling thread's mask; threads created afterwards inherit
    // it.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

int waitForStopSignal()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    int received = 0;
    // sigwait returns 0 and stores the signal in received; a nonzero return is retried.
    while (sigwait(&set, &received) != 0) {
    }
    return received;
}

} // namespace orvan::devnet

/*
 * Keeps a registry of peer node URLs and serves a devnet node's HTTP routes over a shared Ledger
 * and NodeRegistry. Proposed URLs wait in a pending queue until the checker thread started by
 * startChecker runs checkDue. checkDue probes them in rounds of up to eight, with no lock held.
 * Those that answer become listed, and listed peers that stop answering for long enough expire.
 * The routes hold the ledger and registry by reference, so both must outlive the server, and
 * stopChecker, which the destructor also runs, joins the thread.
 */
#include "Services.h"

#include "Options.h"
#include "ServiceCommon.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace orvan::devnet {

using ojson = nlohmann::ordered_json;

// The probe may be empty; checkDue then counts every URL as not answering, so no candidate is ever
// listed.
NodeRegistry::NodeRegistry(Probe probe, Clock clock) : m_probe(std::move(probe)), m_clock(std::move(clock)) {}

NodeRegistry::~NodeRegistry()
{
    // Joins the checker here so the thread never runs on a destroyed registry.
    stopChecker();
}

void NodeRegistry::addOwn(const std::string &url)
{
    std::lock_guard lock(m_mutex);
    // Own entries are skipped by rechecks and expiry, so they stay listed for the registry's
    // lifetime; duplicates are not filtered here.
    m_listed.push_back({url, true, m_clock(), m_clock()});
}

// The checks run in a fixed order: already listed gives Known, already queued gives Pending, and a
// full list gives ListFull before any queue limit is looked at. QueueFull covers both the total
// queue cap and the cap per source address.
NodeRegistry::Added NodeRegistry::propose(const std::string &url, const std::string &source)
{
    {
        std::lock_guard lock(m_mutex);
        if (std::any_of(m_listed.begin(), m_listed.end(), [&](const Listed &l) { return l.url == url; }))
            return Added::Known;
        if (std::any_of(m_pending.begin(), m_pending.end(), [&](const Candidate &c) { return c.url == url; }))
            return Added::Pending;
        if (m_listed.size() >= kMaxRegisteredNodes)
            return Added::ListFull;
        const auto fromSource = std::count_if(m_pending.begin(), m_pending.end(),
                                              [&](const Candidate &c) { return c.source == source; });
        if (m_pending.size() >= kMaxPendingNodes
            || static_cast<std::size_t>(fromSource) >= kMaxPendingNodesPerSource)
            return Added::QueueFull;
        m_pending.push_back({url, source});
    }
    // Notified after the lock is released, so the woken checker can take the mutex at once.
    m_wake.notify_all();
    return Added::Pending;
}

std::vector<std::string> NodeRegistry::list() const
{
    // Copies under the lock so the caller can use the URLs after other threads change the lists.
    std::lock_guard lock(m_mutex);
    std::vector<std::string> urls;
    for (const auto &listed : m_listed)
        urls.push_back(listed.url);
    return urls;
}

bool NodeRegistry::stopping() const
{
    std::lock_guard lock(m_mutex);
    return m_stop;
}

// True for listed and for pending URLs alike; the routes use it to avoid charging a rate limit for
// a URL that costs nothing more.
bool NodeRegistry::knows(const std::string &url) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_listed.begin(), m_listed.end(), [&](const Listed &l) { return l.url == url; })
        || std::any_of(m_pending.begin(), m_pending.end(), [&](const Candidate &c) { return c.url == url; });
}

// Works in three phases: it snapshots the work under the lock, probes without it, and then merges
// under the lock again. The first candidates.size() entries of urls are candidates and the rest
// are rechecks. With 3 candidates and 2 rechecks, indices 0 to 2 are candidates and 3 to 4 are
// rechecks, and the merge tells them apart by that index.
void NodeRegistry::checkDue()
{
    std::vector<Candidate> candidates;
    std::vector<std::string> recheck;
    {
        std::lock_guard lock(m_mutex);
        candidates.assign(m_pending.begin(), m_pending.end());
        const double now = m_clock();
        for (const auto &listed : m_listed)
            if (!listed.own && now - listed.lastAsked >= kNodeRecheckSeconds)
                recheck.push_back(listed.url);
    }
    // A few at a time: a candidate that never answers costs its timeout, not everyone's.
    std::vector<std::string> urls;
    for (const auto &candidate : candidates)
        urls.push_back(candidate.url);
    urls.insert(urls.end(), recheck.begin(), recheck.end());
    // Uses char rather than bool, so each probe thread writes its own byte; std::vector<bool>
    // packs bits, and concurrent writes to it would race.
    std::vector<char> answered(urls.size(), 0);
    constexpr std::size_t kParallel = 8;
    std::size_t asked = 0;
    // Stopping waits for one round of checks at most; the rest stay queued.
    while (asked < urls.size() && !stopping()) {
        std::vector<std::thread> probes;
        for (std::size_t i = asked; i < std::min(urls.size(), asked + kParallel); ++i)
            probes.emplace_back([&, i] { answered[i] = m_probe && m_probe(urls[i]); });
        for (auto &probe : probes)
            probe.join();
        asked += probes.size();
    }

    // The lists may have changed while probing, so every entry is looked up again by URL rather
    // than by a remembered position.
    std::lock_guard lock(m_mutex);
    const double now = m_clock();
    for (std::size_t i = 0; i < asked; ++i) {
        const auto listed = std::find_if(m_listed.begin(), m_listed.end(),
                                         [&](const Listed &l) { return l.url == urls[i]; });
        // A candidate leaves the queue whether or not it answered, so a failed one is dropped and
        // must be proposed again. It is listed only if it answered, is not yet listed and there is
        // still room.
        if (i < candidates.size()) {
            const auto queued = std::find_if(m_pending.begin(), m_pending.end(),
                                             [&](const Candidate &c) { return c.url == urls[i]; });
            if (queued != m_pending.end())
                m_pending.erase(queued);
            if (answered[i] && listed == m_listed.end() && m_listed.size() < kMaxRegisteredNodes)
                m_listed.push_back({urls[i], false, now, now});
        } else if (listed != m_listed.end()) {
            // lastAsked spaces out rechecks; only lastSeen, updated on an answer, keeps an entry
            // from expiring.
            listed->lastAsked = now;
            if (answered[i])
                listed->lastSeen = now;
        }
    }
    // A peer that failed its recheck just now goes only once lastSeen is older than
    // kNodeExpirySeconds; entries listed in this call have lastSeen equal to now and stay.
    std::erase_if(m_listed, [&](const Listed &l) { return !l.own && now - l.lastSeen > kNodeExpirySeconds; });
}

void NodeRegistry::startChecker()
{
    m_checker = std::thread([this] {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            // The wait ends on stop, on a pending URL or after one minute, so listed peers are
            // rechecked at least that often even when nothing is queued.
            m_wake.wait_for(lock, std::chrono::minutes(1), [this] { return m_stop || !m_pending.empty(); });
            if (m_stop)
                break;
            // checkDue takes m_mutex itself, so the lock must be dropped around the call.
            lock.unlock();
            checkDue();
            lock.lock();
        }
    });
}

void NodeRegistry::stopChecker()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so the wait predicate cannot miss it between its check and its
        // sleep.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_checker.joinable())
        m_checker.join();
}

// The ledger is captured by reference and must outlive every registry holding this probe. Any
// probe takes at most about two seconds per phase.
NodeRegistry::Probe tipProbe(const Ledger &ledger)
{
    return [&ledger](const std::string &url) {
        httplib::Client client(url);
        client.set_connection_timeout(2);
        client.set_read_timeout(2);
        client.set_write_timeout(2);
        // A tip answer is a few dozen bytes: a longer one is not one, and is not read on.
        std::string body;
        // Each chunk adds at most 1025 bytes, and the receiver returns false once the body passes
        // 1024, which stops the download. A first chunk of 4000 bytes leaves 1025 bytes, the
        // transfer aborts and the size check below refuses it.
        const auto result = client.Get("/chain/tip", [&body](const char *data, std::size_t length) {
            body.append(data, std::min<std::size_t>(length, 1025));
            return body.size() <= 1024;
        });
        if (!result || result->status != 200 || body.size() > 1024)
            return false;
        // Parsing without exceptions yields a discarded value on bad JSON, which fails is_object.
        const auto tip = nlohmann::json::parse(body, nullptr, false);
        if (!tip.is_object() || !tip.contains("length") || !tip["length"].is_number_unsigned()
            || !tip.contains("hash") || !tip["hash"].is_string())
            return false;
        // A peer counts as answering only if this ledger holds a block at that length with that
        // hash, so a peer on another chain is never listed.
        return ledger.holds(tip["length"].get<std::size_t>(), tip["hash"].get<std::string>());
    };
}

namespace {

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
    // "*" is recognised only as the whole field, not as one element of a list.
    if (field == "*")
        return true;
    // #entity-tag: empty list elements are allowed; a tag may hold commas.
    bool matched = false;
    std::size_t i = 0;
    while (i < field.size()) {
        if (field[i] == ',' || isSpace(field[i])) {
            ++i;
            continue;
        }
        // W/ is skipped before the comparison, so W/"x" matches a current tag "x"; this is the
        // weak comparison.
        if (field.substr(i, 2) == "W/")
            i += 2;
        if (i >= field.size() || field[i] != '"')
            return false;
        const std::size_t close = field.find('"', i + 1);
        if (close == std::string_view::npos)
            return false;
        for (std::size_t k = i + 1; k < close; ++k) {
            const auto c = static_cast<unsigned char>(field[k]);
            // Tag characters must be visible ASCII; a space or control byte makes the whole field
            // malformed.
            if (c < 0x21 || c == 0x7f)
                return false;
        }
        // Comparison includes the quotes. For the field W/"a", "b" and a tag "b", the first
        // element misses and the second matches. Scanning still continues, so a malformed element
        // later in the field still makes the result false.
        if (field.substr(i, close + 1 - i) == etag)
            matched = true;
        i = close + 1;
        while (i < field.size() && isSpace(field[i]))
            ++i;
        // After a tag only spaces and then a comma or the end may follow; "a""b" is refused here.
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

// Splits after the first '?' on '&' and compares the text before '=' exactly. The last occurrence
// supplies the value: "?after=5&after=6" gives present, repeated and "6". A member without '=' has
// an empty value. The value views into target, which must outlive the result.
QueryMember queryMember(std::string_view target, std::string_view name)
{
    QueryMember out;
    const std::size_t mark = target.find('?');
    if (mark == std::string_view::npos)
        return out;
    std::string_view query = target.substr(mark + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const std::size_t eq = part.find('=');
        if (part.substr(0, eq) != name)
            continue;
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
    // Nineteen digits are at most 9999999999999999999, below 2^64, so from_chars into uint64_t
    // cannot overflow after this check.
    if (text.empty() || text.size() > 19
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value == 0)
        return std::nullopt;
    return static_cast<std::size_t>(value);
}

// GET /chain?after=<n>&hash=<h>: the blocks after the client's n-th, whose hash it names.
void replyChainTail(httplib::Response &res, const Ledger &ledger, const QueryMember &after,
                    const QueryMember &hash)
{
    // The checks run in order: both present, neither repeated, a valid count, then the hash form.
    // Only then is the ledger consulted, and it gives 409 when it has no such block.
    if (!after.present || !hash.present)
        return replyError(res, 400, "give both after=<blocks you have> and hash=<your last block's hash>");
    if (after.repeated || hash.repeated)
        return replyError(res, 400, "after and hash may each be given once");
    const auto known = blockCount(after.value);
    if (!known)
        return replyError(res, 400, "after must be a decimal block count of at least 1");
    if (!isHex(hash.value, 64, true))
        return replyError(res, 400, "hash must be 64 lower-case hex digits");
    const auto view = ledger.chainAfter(*known, hash.value);
    if (!view)
        return replyError(res, 409, "block " + std::to_string(*known)
                                        + " with that hash is not on this chain");
    res.status = 200;
    res.set_header("ETag", view->etag);
    res.set_content(view->text, "application/json");
}

} // namespace

// The shared_ptr is captured by value, so the parts stay alive while the response streams, even if
// the ledger moves on.
void serveSnapshot(httplib::Response &res, std::shared_ptr<const Ledger::ChainSnapshot> snapshot)
{
    res.status = 200;
    res.set_header("ETag", snapshot->etag);
    // Written from the shared parts as the client takes them: no request copies the chain.
    res.set_content_provider(
        snapshot->size, "application/json",
        [snapshot](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
            // Finds the part that holds offset by summing part sizes and writes at most to the end
            // of that part; httplib asks again for the next offset. With parts of 100 and 50 bytes
            // and offset 120, it writes from byte 20 of the second part, at most 30 bytes. Past
            // the last part it returns false, so snapshot->size must equal the parts' total.
            std::size_t start = 0;
            for (const auto &part : snapshot->parts) {
                if (offset < start + part->size()) {
                    const std::size_t at = offset - start;
                    return sink.write(part->data() + at, std::min(length, part->size() - at));
                }
                start += part->size();
            }
            return false;
        });
}

// limits may be null, and then no route is rate-limited; clock feeds the transaction timestamp
// check.
void installNodeRoutes(httplib::Server &server, Ledger &ledger, NodeRegistry &registry, double (*clock)(),
                       RouteLimiters *limits)
{
    server.Get("/chain", [&ledger](const httplib::Request &req, httplib::Response &res) {
        // A client that names its last block gets only what follows it; If-None-Match plays no
        // part there.
        const QueryMember after = queryMember(req.target, "after");
        const QueryMember hash = queryMember(req.target, "hash");
        if (after.present || hash.present)
            return replyChainTail(res, ledger, after, hash);
        std::string field;
        // Several If-None-Match header lines are joined with commas, the form ifNoneMatchMatches
        // expects.
        for (std::size_t i = 0, n = req.get_header_value_count("If-None-Match"); i < n; ++i) {
            if (i > 0)
                field += ',';
            field += req.get_header_value("If-None-Match", i);
        }
        // The tag alone first: a client that has this chain costs no copy of it.
        if (!field.empty()) {
            const std::string etag = ledger.chainEtag();
            if (ifNoneMatchMatches(field, etag)) {
                res.status = 304;
                res.set_header("ETag", etag);
                return;
            }
        }
        serveSnapshot(res, ledger.chainSnapshot());
    });

    // The tip carries an ETag, but this route does not answer 304.
    server.Get("/chain/tip", [&ledger](const httplib::Request &, httplib::Response &res) {
        const Ledger::Tip tip = ledger.tip();
        res.set_header("ETag", tip.etag);
        replyJson(res, 200, ojson{{"length", tip.length}, {"hash", tip.hash}});
    });

    server.Get("/nodes", [&registry](const httplib::Request &, httplib::Response &res) {
        replyJson(res, 200, ojson{{"nodes", registry.list()}});
    });

    server.Post("/nodes/register", [&registry, limits](const httplib::Request &req, httplib::Response &res) {
        const auto body = objectBody(req, res);
        if (!body)
            return;
        std::vector<std::string> urls;
        // A string "node" wins over "nodes"; anything else leaves urls empty and gets the 400
        // below.
        if (const std::string *one = stringMember(*body, "node")) {
            urls.push_back(*one);
        } else if (body->contains("nodes") && (*body)["nodes"].is_array()) {
            for (const auto &item : (*body)["nodes"]) {
                if (!item.is_string())
                    return replyError(res, 400, "nodes must be a list of URLs");
                urls.push_back(item.get<std::string>());
            }
        }
        if (urls.empty() || urls.size() > 16)
            return replyError(res, 400, "give {\"node\": URL}");
        for (auto &url : urls) {
            while (!url.empty() && url.back() == '/')
                url.pop_back();
            if (!isHttpUrl(url))
                return replyError(res, 400, "a node must be an http:// or https:// URL");
        }
        // Each new URL counts: a list of 16 costs what 16 announcements do, and a node that
        // announces itself again and again costs nothing once it is known.
        if (limits)
            for (const auto &url : urls)
                if (!registry.knows(url) && !withinRate(limits->registrations, req, res))
                    return;
        // Nothing is proposed until every URL has passed the checks and the rate limit, so a
        // refused request adds none of them.
        std::size_t known = 0;
        std::size_t pending = 0;
        std::size_t listFull = 0;
        for (const auto &url : urls) {
            // The client address is the source that the per-source pending cap counts; QueueFull
            // results are counted nowhere.
            switch (registry.propose(url, req.remote_addr)) {
            case NodeRegistry::Added::Known: ++known; break;
            case NodeRegistry::Added::Pending: ++pending; break;
            case NodeRegistry::Added::ListFull: ++listFull; break;
            case NodeRegistry::Added::QueueFull: break;
            }
        }
        const std::string full = "the node list is full (" + std::to_string(kMaxRegisteredNodes)
            + " entries)";
        // When nothing was known or queued, any ListFull gives 409; otherwise every URL hit a
        // queue cap, giving 503 with a retry hint.
        if (known + pending == 0) {
            if (listFull > 0)
                return replyError(res, 409, full + "; none was added");
            res.set_header("Retry-After", "60");
            return replyError(res, 503, "too many nodes wait for their check; try again later");
        }
        // 201 only when every added URL was already known, 202 when any waits for its check. With
        // three URLs, one known, one pending and one queue-full, the answer is 202 with "1 of 3
        // were not added".
        std::string message = pending == 0 ? std::string("node registered")
                                            : std::string("listed once it answers GET /chain/tip");
        if (known + pending < urls.size())
            message += "; " + std::to_string(urls.size() - known - pending) + " of "
                + std::to_string(urls.size()) + " were not added";
        replyJson(res, pending == 0 ? 201 : 202, ojson{{"message", message}, {"nodes", registry.list()}});
    });

    server.Post("/transactions/new", [&ledger, clock](const httplib::Request &req, httplib::Response &res) {
        const auto body = objectBody(req, res);
        if (!body)
            return;
        // The signed object itself, or wrapped as it appears in a block.
        const auto wrapped = body->find("transaction");
        // "transaction" is unwrapped only when it is an object; otherwise the whole body is parsed
        // as the transaction.
        const nlohmann::json &candidate =
            wrapped != body->end() && wrapped->is_object() ? *wrapped : *body;
        const auto parsed = parseTransaction(candidate, false);
        if (!parsed.tx)
            return replyError(res, 400, parsed.error);
        if (const std::string why = timestampRefusal(parsed.tx->timestamp, clock()); !why.empty())
            return replyError(res, 400, why);
        const Outcome outcome = ledger.submit(*parsed.tx);
        // Ledger::submit signals success with 201; any other status and its error text go straight
        // to the client.
        if (outcome.status != 201)
            return replyError(res, outcome.status, outcome.error);
        logBlock(outcome.block, formatReal(parsed.tx->amount) + " OVN " + parsed.tx->sender.substr(0, 8)
                                     + "… -> " + parsed.tx->recipient.substr(0, 8) + "…");
        replyJson(res, 201,
                  ojson{{"message", "Transaction added to block " + std::to_string(outcome.block)},
                        {"block", outcome.block},
                        {"transaction_id", parsed.tx->transactionId}});
    });

    // Both difficulty fields always report kMinDifficulty.
    server.Get("/mine", [&ledger](const httplib::Request &, httplib::Response &res) {
        const auto job = ledger.miningJob();
        replyJson(res, 200,
                  ojson{{"index", job.index},
                        {"previous_hash", job.previousHash},
                        {"min_difficulty", Ledger::kMinDifficulty},
                        {"difficulty", Ledger::kMinDifficulty},
                        {"block_reward", Ledger::kBlockReward}});
    });

    server.Post("/mine", [&ledger, &registry, limits](const httplib::Request &req, httplib::Response &res) {
        // The rate limit is charged before the body is parsed, so malformed requests count too.
        if (limits && !withinRate(limits->mine, req, res))
            return;
        const auto body = objectBody(req, res);
        if (!body)
            return;
        // "difficulty" and "reward" from older miners are ignored: the node decides both.
        const std::string *previousHash = stringMember(*body, "previous_hash");
        const auto proof = body->find("proof");
        const auto rewards = body->find("rewards");
        if (!previousHash || proof == body->end() || !proof->is_number_unsigned()
            || rewards == body->end() || !rewards->is_array())
            return replyError(res, 400, "give previous_hash, proof and rewards");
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
        // The miner's URL is a registration like any other: counted, checked, then listed.
        if (const std::string *miner = stringMember(*body, "miner"); miner && isHttpUrl(*miner)
            && !registry.knows(*miner)
            && (!limits || limits->registrations.take(req.remote_addr) == 0))
            registry.propose(*miner, req.remote_addr);
        logBlock(outcome.block, "mined, proof " + std::to_string(proof->get<std::uint64_t>()) + ", "
                                    + std::to_string(addresses.size()) + " reward(s)");
        replyJson(res, 201,
                  ojson{{"message", "Block " + std::to_string(outcome.block) + " added"},
                        {"index", outcome.block},
                        {"proof", proof->get<std::uint64_t>()},
                        {"reward", outcome.reward}});
    });
}

} // namespace orvan::devnet

/*
 * Runs a node that serves the devnet's chain, tip, node list and transaction submission by
 * relaying them to an upstream devnet node, while a background thread mines for it. Plain /chain
 * requests go through ChainCache, which keeps one copy of the upstream body and revalidates it by
 * entity tag; other requests are forwarded as they came. Each round, the Miner announces this
 * node's public URL, rereads the reward accounts file, fetches a job, solves its puzzle and posts
 * the proof. runNode wires these together and, on a stop signal, ends the miner before the server.
 */
#include "NodeMode.h"

#include "Ledger.h"
#include "Services.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace orvan::devnet {

namespace {

using ojson = nlohmann::ordered_json;

std::mutex g_sayMutex;

// Progress for the dashboard's log view: one flushed line each, never a key.
void say(const std::string &line)
{
    // Lines come from the server threads and the miner thread; the mutex keeps each line whole,
    // and the flush makes it visible to a reader of the pipe at once.
    std::lock_guard lock(g_sayMutex);
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

// A fresh client on each call: a short connect timeout so an absent upstream fails fast, and
// longer read and write timeouts since a whole chain may come back.
std::unique_ptr<httplib::Client> upstreamClient(const std::string &upstream)
{
    auto client = std::make_unique<httplib::Client>(upstream);
    client->set_connection_timeout(3);
    client->set_read_timeout(30);
    client->set_write_timeout(30);
    return client;
}

void forward(const std::string &upstream, const httplib::Request &req, httplib::Response &res)
{
    auto client = upstreamClient(upstream);
    // The target as it came, query included (/chain?after=…&hash=…): nothing re-encoded.
    client->set_url_encode(false);
    // Conditional requests pass through, so a client that has the chain gets the devnet's 304.
    httplib::Headers headers;
    for (std::size_t i = 0, n = req.get_header_value_count("If-None-Match"); i < n; ++i)
        headers.emplace("If-None-Match", req.get_header_value("If-None-Match", i));
    // Any method other than POST is sent as GET; of the request's headers only If-None-Match is
    // relayed.
    auto result = req.method == "POST"
        ? client->Post(req.target, headers, req.body, "application/json")
        : client->Get(req.target, headers);
    if (!result)
        return replyError(res, 502, "the devnet node " + upstream + " is unreachable");
    res.status = result->status;
    if (result->has_header("ETag"))
        res.set_header("ETag", result->get_header_value("ETag"));
    // A 304 carries no body, so only the status and the tag are answered.
    if (result->status == 304)
        return;
    const std::string type = result->has_header("Content-Type")
        ? result->get_header_value("Content-Type")
        : std::string("application/json");
    // Moved, not copied: a whole chain passes through here.
    res.body = std::move(result->body);
    res.set_header("Content-Type", type);
}

// The devnet's /chain for clients that name no version of it: fetched once per chain version
// (later fetches ask with its tag and get a 304) and shared by every request for it.
class ChainCache {
public:
    explicit ChainCache(std::string upstream) : m_upstream(std::move(upstream)) {}

    // Each call asks the upstream, sending the stored snapshot's tag when there is one, so an
    // unchanged chain costs a 304 and the stored body is served again.
    void serve(httplib::Response &res)
    {
        // One fetch at a time: clients that come together share what the first one got.
        std::lock_guard lock(m_mutex);
        auto client = upstreamClient(m_upstream);
        httplib::Headers headers;
        if (m_snapshot)
            headers.emplace("If-None-Match", m_snapshot->etag);
        auto result = client->Get("/chain", headers);
        if (!result)
            return replyError(res, 502, "the devnet node " + m_upstream + " is unreachable");
        // A 304 without a stored snapshot falls through to the pass-through below.
        if (result->status == 304 && m_snapshot)
            return serveSnapshot(res, m_snapshot);
        // Errors, and bodies without a tag to revalidate against, are passed on but not stored, so
        // any previous snapshot stays in place.
        if (result->status != 200 || !result->has_header("ETag")) {
            res.status = result->status;
            res.body = std::move(result->body);
            res.set_header("Content-Type", "application/json");
            return;
        }
        // Built in the ledger's snapshot shape, with a single part holding the whole body, so
        // serveSnapshot handles both alike.
        auto snapshot = std::make_shared<Ledger::ChainSnapshot>();
        snapshot->size = result->body.size();
        snapshot->etag = result->get_header_value("ETag");
        snapshot->parts.push_back(std::make_shared<const std::string>(std::move(result->body)));
        m_snapshot = std::move(snapshot);
        serveSnapshot(res, m_snapshot);
    }

private:
    const std::string m_upstream;
    std::mutex m_mutex;
    std::shared_ptr<const Ledger::ChainSnapshot> m_snapshot;
};

// Mining loop run on its own thread; only run and stop are used from outside, and the options it
// refers to must outlive it.
class Miner {
public:
    explicit Miner(const NodeOptions &options) : m_options(options) {}

    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            // The lock is dropped for the round so stop can set the flag meanwhile; solveProof
            // watches m_stop directly and gives up in the middle of a search.
            lock.unlock();
            round();
            lock.lock();
            // Sleeps miningInterval seconds between rounds unless stop wakes it; the predicate
            // catches a stop set before the wait began.
            m_wake.wait_for(lock, std::chrono::duration<double>(m_options.miningInterval),
                            [this] { return m_stop.load(); });
        }
    }

    void stop()
    {
        {
            // Setting the flag under the mutex pairs with the predicate check in run, so the
            // notify cannot fall between that check and the wait.
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
    }

private:
    // Repeats of the same problem are logged once.
    void note(std::string &last, const std::string &line)
    {
        // An empty line prints nothing but clears the memory, so after a success the same problem
        // is reported again: unreachable, announced, unreachable prints two lines.
        if (line != last && !line.empty())
            say(line);
        last = line;
    }

    // Posted every round; the success line is printed only the first time, while refusals and
    // failures go through note.
    void announce(httplib::Client &client)
    {
        const auto result = client.Post("/nodes/register", ojson{{"node", m_options.publicUrl}}.dump(),
                                        "application/json");
        // 202: listed once the devnet has checked that this node answers.
        if (result && (result->status == 201 || result->status == 202)) {
            if (!m_announced)
                say("Announced " + m_options.publicUrl + " to " + m_options.upstream);
            m_announced = true;
            note(m_lastUpstreamProblem, "");
        } else if (result) {
            // A full node list (409) says so; the node still serves and mines.
            const auto answer = nlohmann::json::parse(result->body, nullptr, false);
            // The reason is used only when the body is an object whose error field is a string;
            // otherwise the status alone is reported.
            const std::string why = answer.is_object() && answer.value("error", nlohmann::json()).is_string()
                ? answer["error"].get<std::string>()
                : std::string();
            note(m_lastUpstreamProblem, "The devnet node refused the announcement (status "
                                            + std::to_string(result->status)
                                            + (why.empty() ? ")" : "): " + why));
        } else {
            note(m_lastUpstreamProblem,
                 "The devnet node " + m_options.upstream + " is unreachable; retrying");
        }
    }

    void round()
    {
        auto client = upstreamClient(m_options.upstream);
        announce(*client);
        // Read every round, so edits to the accounts file count from the next round; with no
        // address nothing is mined, though the announcement above has still gone out.
        const RewardAccounts accounts = readRewardAccounts(m_options.accounts);
        note(m_lastAccountsNote, accounts.note);
        if (accounts.addresses.empty())
            return;

        // Up to three jobs per round: a 409 means the chain moved, so the loop fetches a new job;
        // every other outcome ends the round.
        for (int attempt = 0; attempt < 3 && !m_stop; ++attempt) {
            const auto job = client->Get("/mine");
            const auto jobBody = job && job->status == 200
                ? nlohmann::json::parse(job->body, nullptr, false)
                : nlohmann::json();
            if (!jobBody.is_object() || !jobBody.value("previous_hash", nlohmann::json()).is_string()) {
                note(m_lastUpstreamProblem,
                     "The devnet node " + m_options.upstream + " gave no mining job; retrying");
                return;
            }
            const std::string previousHash = jobBody["previous_hash"].get<std::string>();
            // The job's min_difficulty, taken as 1 when absent, is a floor: options.difficulty 4
            // with a job minimum of 1 solves at 4.
            const int difficulty =
                std::max(m_options.difficulty, jobBody.value("min_difficulty", 1));
            const auto proof = solveProof(previousHash, difficulty, &m_stop);
            if (!proof)
                return;

            ojson submission{{"previous_hash", previousHash}, {"proof", *proof},
                             {"difficulty", difficulty},      {"reward", m_options.reward},
                             {"rewards", accounts.addresses}, {"miner", m_options.publicUrl}};
            const auto result = client->Post("/mine", submission.dump(), "application/json");
            if (!result) {
                note(m_lastUpstreamProblem,
                     "The devnet node " + m_options.upstream + " is unreachable; retrying");
                return;
            }
            const auto answer = nlohmann::json::parse(result->body, nullptr, false);
            if (result->status == 201) {
                const std::size_t count = accounts.addresses.size();
                // The reward shown is the one the upstream answered with, not the reward this node
                // put in its submission.
                say("Mined block " + std::to_string(answer.value("index", 0ULL)) + " (proof "
                    + std::to_string(*proof) + "), rewarded " + std::to_string(count)
                    + (count == 1 ? " account with " : " accounts with ")
                    + formatReal(answer.value("reward", 0.0)) + " OVN"
                    + (count == 1 ? "" : " each"));
                return;
            }
            if (result->status != 409) {
                const std::string why = answer.is_object() ? answer.value("error", "") : "";
                say("The devnet node refused the block (status " + std::to_string(result->status)
                    + (why.empty() ? ")" : "): " + why));
                return;
            }
            // 409: another block came first; solve again for the new last block.
        }
    }

    const NodeOptions &m_options;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stop{false};
    bool m_announced = false;
    std::string m_lastUpstreamProblem;
    std::string m_lastAccountsNote;
};

} // namespace

// Reads reward addresses from a JSON array: an entry counts when it is an object whose publicKey
// string isHex accepts at 64 characters; it is lowercased and kept once, in first-seen order, and
// every other entry is counted as skipped. Example: keys ABC…, abc… and a 63-character one give
// one address and one skipped entry.
RewardAccounts readRewardAccounts(const std::filesystem::path &file)
{
    RewardAccounts out;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        out.note = "Accounts file " + file.string() + " is missing or unreadable; no accounts to reward";
        return out;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto doc = nlohmann::json::parse(text, nullptr, false);
    // The raw text is handed to wipe as soon as the parse is done, whatever the parse gave.
    wipe(text);
    if (doc.is_discarded() || !doc.is_array()) {
        out.note = "Accounts file " + file.string() + " is not a JSON array; no accounts to reward";
        return out;
    }
    std::size_t skipped = 0;
    for (auto &entry : doc) {
        const auto key = entry.is_object() ? entry.find("publicKey") : entry.end();
        if (!entry.is_object() || key == entry.end() || !key->is_string()
            || !isHex(key->get_ref<const std::string &>(), 64, false)) {
            ++skipped;
            continue;
        }
        std::string address = key->get<std::string>();
        for (char &c : address)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (std::find(out.addresses.begin(), out.addresses.end(), address) == out.addresses.end())
            out.addresses.push_back(address);
    }
    // The parsed private keys go away with doc; overwrite them first.
    for (auto &entry : doc)
        if (entry.is_object() && entry.contains("privateKey") && entry["privateKey"].is_string())
            wipe(entry["privateKey"].get_ref<std::string &>());
    // Capped at the ledger's kMaxRewardAccounts, keeping the earliest addresses.
    if (out.addresses.size() > Ledger::kMaxRewardAccounts)
        out.addresses.resize(Ledger::kMaxRewardAccounts);
    // A note about an empty list takes precedence over the skipped count.
    if (out.addresses.empty())
        out.note = "Accounts file " + file.string() + " lists no account; no accounts to reward";
    else if (skipped > 0)
        out.note = "Accounts file " + file.string() + ": skipped " + std::to_string(skipped)
            + " entries without a valid publicKey";
    return out;
}

// Serves until a stop signal; returns 1 when the address and port cannot be bound, 0 after an
// orderly stop.
int runNode(const NodeOptions &options)
{
    auto server = std::make_unique<GuardedServer>(connectionLimits(options.server));
    installCommonHandlers(*server);
    const std::string upstream = options.upstream;
    auto chainCache = std::make_shared<ChainCache>(upstream);
    // The cache is captured by shared_ptr, so it lives as long as the handler holding it.
    server->Get("/chain", [upstream, chainCache](const httplib::Request &req, httplib::Response &res) {
        // A tail request or a conditional one goes through as it came.
        if (req.target != "/chain" || req.has_header("If-None-Match"))
            return forward(upstream, req, res);
        chainCache->serve(res);
    });
    for (const char *path : {"/chain/tip", "/nodes"})
        server->Get(path, [upstream](const httplib::Request &req, httplib::Response &res) {
            forward(upstream, req, res);
        });
    server->Post("/transactions/new", [upstream](const httplib::Request &req, httplib::Response &res) {
        forward(upstream, req, res);
    });

    ServerThread serverThread(std::move(server));
    const int port = serverThread.start(options.listenAddress, options.port);
    if (port < 0) {
        std::fprintf(stderr, "orvan-devnet node: cannot listen on %s:%d (in use?)\n",
                     options.listenAddress.c_str(), options.port);
        return 1;
    }
    if (!isLoopbackAddress(options.listenAddress))
        say("Warning: listening on " + options.listenAddress + ", reachable beyond this machine");
    say("Node listening on " + baseUrl(options.listenAddress, port));
    say("Forwarding to the devnet node " + options.upstream + ", public URL " + options.publicUrl);
    say("Mining every " + formatReal(options.miningInterval) + " s at difficulty "
        + std::to_string(options.difficulty) + ", the devnet's reward shared by the accounts in "
        + options.accounts.string());

    Miner miner(options);
    // The thread refers to miner in this stack frame, so it must be joined before runNode returns.
    std::thread minerThread([&miner] { miner.run(); });

    waitForStopSignal();
    say("Stopping");
    // The miner ends first, so no round is still running once the server stops and Stopped is
    // printed.
    miner.stop();
    minerThread.join();
    serverThread.stop();
    say("Stopped");
    return 0;
}

} // namespace orvan::devnet

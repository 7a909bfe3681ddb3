// The public node's load figures, against any orvan-devnet binary (so one build of this tool
// measures the code before a change and after it under the same conditions):
//   bodies    64 concurrent 1 MiB bodies [{},{},…] spread over the four servers: peak RSS and
//             RSS after
//   mine      1,000 solved POST /mine in a burst from 8 clients: blocks added
//   register  1,000 registrations from one address, then an honest node from the same address:
//             whether and when it is listed
//   chain     /chain of a ~100 MB chain to 16 clients at once: peak RSS against the chain's size
// Usage: devnet_load_bench ORVAN_DEVNET [bodies|mine|register|chain|all] [chain MB=100]

#include "Crypto.h"
#include "Ledger.h"
#include "Transaction.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The tool's own environment, handed to posix_spawn so the devnet runs with the same variables as
// the bench.
extern char **environ;

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// VmRSS of a process in MB.
double rssMb(pid_t pid)
{
    // Reads the process's status file, which gives VmRSS in kB, and divides by 1024: a line
    // "VmRSS:   204800 kB" gives 200.0, since stod skips the blanks and stops at " kB". Returns 0
    // when the file or line is missing, e.g. once the process has exited.
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Samples a process's RSS every 5 ms while alive; the highest seen.
class PeakSampler {
public:
    // m_thread is the last member, so it is constructed after m_pid, m_stop and m_peak, which
    // run() reads from its first pass.
    explicit PeakSampler(pid_t pid) : m_pid(pid), m_thread([this] { run(); }) {}
    ~PeakSampler() { stop(); }
    // Can be called more than once: the destructor calls it again, and the joinable check keeps
    // the second call from joining twice. After the flag is set, the sampler may still take one
    // more reading, up to 5 ms later.
    double stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_peak;
    }

private:
    void run()
    {
        while (!m_stop) {
            // The load and store are not one atomic step, but only this thread writes m_peak, so
            // no higher value is lost.
            m_peak = std::max(m_peak.load(), rssMb(m_pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    pid_t m_pid;
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_peak{0};
    std::thread m_thread;
};

// The devnet under test, on free ports, in `dataDir`.
class Devnet {
public:
    // Every port is 0 so the binary picks free ones. Its stdout comes back through a pipe and
    // stderr is dropped. The constructor blocks until four lines with " ready: " arrive or the
    // output ends, so urls follows the order the binary prints them in.
    Devnet(const std::string &binary, const fs::path &dataDir)
    {
        int out[2];
        // Without a pipe m_pid stays -1 and ok() is false.
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string dir = dataDir.string();
        std::vector<std::string> args{binary, "--node-ports", "0,0", "--key-port", "0",
                                      "--phrase-port", "0", "--data-dir", dir};
        std::vector<char *> argv;
        for (auto &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        FILE *lines = ::fdopen(out[0], "r");
        char buf[512];
        while (m_pid > 0 && urls.size() < 4 && std::fgets(buf, sizeof buf, lines)) {
            std::string line(buf);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            if (line.find(" ready: ") != std::string::npos)
                urls.push_back(line.substr(line.rfind(' ') + 1));
        }
        // The read end stays open until destruction, so the child's later writes to stdout still
        // have a reader.
        m_stdout = lines;
    }

    ~Devnet()
    {
        // SIGTERM, then waitpid to reap the child before the pipe is closed.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_stdout)
            std::fclose(m_stdout);
    }

    // Exactly four URLs: node 0, node 1, the key service and the phrase service, in that order.
    bool ok() const { return m_pid > 0 && urls.size() == 4; }
    pid_t pid() const { return m_pid; }
    // node 0, node 1, key service, phrase service
    std::vector<std::string> urls;

private:
    pid_t m_pid = -1;
    FILE *m_stdout = nullptr;
};

int portOf(const std::string &url)
{
    return std::stoi(url.substr(url.rfind(':') + 1));
}

// One raw request from 127.0.0.1 on its own connection; the answer's status (0: none).
int rawPost(int port, const std::string &path, const std::string &body)
{
    // Written by hand, so the body goes out byte for byte as given, on a fresh connection each
    // time. The 60 s receive timeout bounds the wait for an answer.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int status = 0;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
        const std::string head = "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
            + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        // Stops at the first failed send: a server may close after rejecting a large body, and its
        // status is still read afterwards.
        for (std::size_t sent = 0; sent < body.size();) {
            const ssize_t n = ::send(fd, body.data() + sent, body.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        // One byte is kept zero so atoi stops inside the buffer. "HTTP/1.1 413 Payload Too Large"
        // gives 413 from offset 9. The status is 0 when connect fails, nothing arrives, or the
        // first read is 12 bytes or fewer.
        char buf[64] = {};
        if (::recv(fd, buf, sizeof buf - 1, 0) > 12)
            status = std::atoi(buf + 9);
    }
    ::close(fd);
    return status;
}

// Map order sorts by status: {0: 2, 200: 62} gives "2x 0, 62x 200".
std::string statusList(const std::map<int, int> &statuses)
{
    std::string text;
    for (const auto &[status, count] : statuses)
        text += (text.empty() ? "" : ", ") + std::to_string(count) + "x " + std::to_string(status);
    return text;
}

// Named by pid and test so parallel runs do not share a directory. Any leftover from an earlier
// run of the same pid is removed first.
fs::path freshDir(const char *name)
{
    const fs::path dir = fs::temp_directory_path() / ("devnet-load-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void bodies(const std::string &binary)
{
    const fs::path dir = freshDir("bodies");
    {
        Devnet devnet(binary, dir);
        if (!devnet.ok())
            return (void)std::printf("bodies: the devnet did not start\n");
        // Client i posts to targets[i % 4], so each of the four servers gets 16 of the 64 bodies.
        const std::vector<std::pair<int, std::string>> targets{
            {portOf(devnet.urls[0]), "/transactions/new"},
            {portOf(devnet.urls[1]), "/mine"},
            {portOf(devnet.urls[2]), "/sign_transaction"},
            {portOf(devnet.urls[3]), "/mnemonic_to_private_key"}};
        // 1 MiB as asked; 60 KiB passes a 64 KiB body limit and meets the element count.
        for (const std::size_t size : {std::size_t(1) << 20, std::size_t(60) << 10}) {
            // Grows by 3 bytes while under size - 4. For 1 MiB it stops at 1,048,572 bytes, which
            // is 3 × 349,524, and the "]" makes 1,048,573.
            std::string body = "[{}";
            while (body.size() + 4 < size)
                body += ",{}";
            body += "]";
            // The pause lets the previous round settle before the baseline RSS is read.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const double before = rssMb(devnet.pid());
            // Started before the clients, so the peak covers the whole burst.
            PeakSampler sampler(devnet.pid());
            std::mutex mutex;
            std::map<int, int> statuses;
            std::vector<std::thread> clients;
            const auto start = Clock::now();
            for (int i = 0; i < 64; ++i)
                clients.emplace_back([&, i] {
                    const auto &[port, path] = targets[static_cast<std::size_t>(i) % targets.size()];
                    const int status = rawPost(port, path, body);
                    std::lock_guard lock(mutex);
                    ++statuses[status];
                });
            for (auto &client : clients)
                client.join();
            const double took = secondsSince(start);
            // The peak also covers these 2 s of settling, and "after" is read once they end.
            std::this_thread::sleep_for(std::chrono::seconds(2));
            const double peak = sampler.stop();
            const double after = rssMb(devnet.pid());
            std::printf("bodies: 64 x %zu KiB over 4 servers in %.2f s (%s); RSS %.1f MB before, peak %.1f MB, "
                        "%.1f MB 2 s after\n",
                        size >> 10, took, statusList(statuses).c_str(), before, peak, after);
        }
    }
    fs::remove_all(dir);
}

void mine(const std::string &binary)
{
    const fs::path dir = freshDir("mine");
    {
        Devnet devnet(binary, dir);
        if (!devnet.ok())
            return (void)std::printf("mine: the devnet did not start\n");
        // A single fresh reward address for all 1000 blocks.
        const std::string reward = orvan::devnet::KeyPair::generate().addressHex();
        httplib::Client probe(devnet.urls[0]);
        // Tip length as node 0 reports it; 0 when the request fails.
        const auto length = [&] {
            const auto tip = probe.Get("/chain/tip");
            return tip ? Json::parse(tip->body).value("length", 0) : 0;
        };
        const int before = length();
        std::mutex mutex;
        std::map<int, int> statuses;
        std::vector<std::thread> clients;
        const auto start = Clock::now();
        for (int c = 0; c < 8; ++c)
            clients.emplace_back([&, c] {
                // 8 clients × 125 requests = 1000. Even clients use node 0 and odd clients node 1.
                httplib::Client client(devnet.urls[static_cast<std::size_t>(c) % 2]);
                client.set_keep_alive(true);
                for (int i = 0; i < 125; ++i) {
                    const auto job = client.Get("/mine");
                    int status = 0;
                    // A failed or non-200 job counts as status 0, so lost jobs show in the status
                    // list.
                    if (job && job->status == 200) {
                        const std::string previous = Json::parse(job->body).value("previous_hash", "");
                        const auto proof = orvan::devnet::solveProof(previous, 1);
                        const auto result = client.Post(
                            "/mine", Json{{"previous_hash", previous}, {"proof", *proof}, {"rewards", {reward}}}.dump(),
                            "application/json");
                        status = result ? result->status : 0;
                    }
                    std::lock_guard lock(mutex);
                    ++statuses[status];
                }
            });
        for (auto &client : clients)
            client.join();
        const double took = secondsSince(start);
        std::printf("mine: 1000 solved POST /mine from 8 clients in %.2f s (%s): %d blocks added\n", took,
                    statusList(statuses).c_str(), length() - before);
    }
    fs::remove_all(dir);
}

void registrations(const std::string &binary)
{
    const fs::path dir = freshDir("register");
    {
        Devnet devnet(binary, dir);
        if (!devnet.ok())
            return (void)std::printf("register: the devnet did not start\n");
        // The honest node: answers GET /chain/tip with the devnet's tip, as node mode does.
        httplib::Server honest;
        const std::string upstream = devnet.urls[0];
        honest.Get("/chain/tip", [upstream](const httplib::Request &, httplib::Response &res) {
            httplib::Client client(upstream);
            const auto tip = client.Get("/chain/tip");
            res.set_content(tip ? tip->body : "", "application/json");
        });
        // bind_to_any_port already listens, so connections made before the thread's loop starts
        // wait in the backlog.
        const int honestPort = honest.bind_to_any_port("127.0.0.1");
        std::thread serving([&] { honest.listen_after_bind(); });
        const std::string honestUrl = "http://127.0.0.1:" + std::to_string(honestPort);

        httplib::Client client(devnet.urls[0]);
        client.set_keep_alive(true);
        std::map<int, int> statuses;
        const auto start = Clock::now();
        for (int i = 0; i < 1000; ++i) {
            // Nodes that never answer.
            const auto result = client.Post("/nodes/register",
                                            Json{{"node", "http://127.0.0.3:" + std::to_string(20000 + i)}}.dump(),
                                            "application/json");
            ++statuses[result ? result->status : 0];
        }
        std::printf("register: 1000 registrations from one address in %.2f s (%s)\n", secondsSince(start),
                    statusList(statuses).c_str());
        // The honest one, from the same address, as an operator would: again after Retry-After.
        const auto honestStart = Clock::now();
        int attempts = 0;
        int status = 0;
        std::string why;
        // Retries for up to 180 s, but only on 429 and 503. Any other status, including 0 for no
        // answer, ends the loop. So result is never null where Retry-After is read, and its
        // seconds are taken with a floor of 1.
        while (secondsSince(honestStart) < 180) {
            ++attempts;
            const auto result = client.Post("/nodes/register", Json{{"node", honestUrl}}.dump(), "application/json");
            status = result ? result->status : 0;
            why = result ? result->body : "";
            if (status == 201 || status == 202 || (status != 429 && status != 503))
                break;
            const int wait = result->has_header("Retry-After") ? std::stoi(result->get_header_value("Retry-After")) : 1;
            std::this_thread::sleep_for(std::chrono::seconds(std::max(wait, 1)));
        }
        bool listed = false;
        // Polled every 100 ms only after an accept (201 or 202), until 240 s after the first
        // attempt. The check looks for the URL as a substring of the dumped "nodes" array.
        while (!listed && (status == 201 || status == 202) && secondsSince(honestStart) < 240) {
            const auto nodes = client.Get("/nodes");
            listed = nodes && Json::parse(nodes->body)["nodes"].dump().find(honestUrl) != std::string::npos;
            if (!listed)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (listed)
            std::printf("register: the honest node is listed %.1f s later (%d attempt(s), last status %d)\n",
                        secondsSince(honestStart), attempts, status);
        else
            std::printf("register: the honest node is NOT listed after %.1f s (%d attempt(s), last status %d: %s)\n",
                        secondsSince(honestStart), attempts, status, why.c_str());
        // Stopping comes before the join: listen_after_bind returns only after stop.
        honest.stop();
        serving.join();
    }
    fs::remove_all(dir);
}

// The chain file is written before the devnet starts, so the devnet loads it from the data
// directory.
void chain(const std::string &binary, double megabytes)
{
    const fs::path dir = freshDir("chain");
    // A chain of blocks with 100 rewards each, written by the ledger itself.
    const auto faucet = orvan::devnet::KeyPair::generate();
    {
        std::ofstream key(dir / "faucet.key");
        key << faucet.seedHex() << "\n";
    }
    // The key file is made owner read/write only, replacing whatever mode it was created with.
    fs::permissions(dir / "faucet.key", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    {
        // The ledger's scope closes before the devnet opens the same chain file.
        orvan::devnet::Ledger ledger(dir / "chain.jsonl");
        ledger.open(faucet.addressHex(), 1e6);
        std::vector<std::string> rewards;
        for (int i = 0; i < 100; ++i)
            rewards.push_back(orvan::devnet::KeyPair::generate().addressHex());
        // File size is checked after each block against decimal megabytes: 100 means 100,000,000
        // bytes.
        while (static_cast<double>(fs::file_size(dir / "chain.jsonl")) < megabytes * 1e6) {
            const auto job = ledger.miningJob();
            ledger.submitMined(job.previousHash, *orvan::devnet::solveProof(job.previousHash, 1), rewards);
        }
    }
    const double chainMb = static_cast<double>(fs::file_size(dir / "chain.jsonl")) / 1e6;
    {
        // Timed before the constructor, which returns only after the four ready lines, so load
        // includes the devnet reading the chain.
        const auto started = Clock::now();
        Devnet devnet(binary, dir);
        if (!devnet.ok())
            return (void)std::printf("chain: the devnet did not start\n");
        const double load = secondsSince(started);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double before = rssMb(devnet.pid());
        PeakSampler sampler(devnet.pid());
        std::mutex mutex;
        std::map<int, int> statuses;
        std::size_t bytes = 0;
        std::vector<std::thread> clients;
        const auto start = Clock::now();
        for (int c = 0; c < 16; ++c)
            clients.emplace_back([&, c] {
                // Even clients fetch from node 0 and odd clients from node 1, each with up to 120
                // s per read.
                httplib::Client client(devnet.urls[static_cast<std::size_t>(c) % 2]);
                client.set_read_timeout(120);
                std::size_t got = 0;
                // Counted and dropped as it arrives: the client keeps no copy.
                const auto result = client.Get("/chain", [&got](const char *, std::size_t n) {
                    got += n;
                    return true;
                });
                std::lock_guard lock(mutex);
                ++statuses[result ? result->status : 0];
                bytes += got;
            });
        for (auto &client : clients)
            client.join();
        const double took = secondsSince(start);
        const double peak = sampler.stop();
        // Ratios divide the sampled RSS by the chain's size: a peak of 250 with a 100 MB chain
        // prints 2.50x.
        std::printf("chain: %.1f MB chain (devnet up in %.1f s), 16 concurrent GET /chain in %.2f s (%s, %.0f MB "
                    "sent); RSS %.1f MB before, peak %.1f MB = %.2fx the chain, growth %.1f MB = %.2fx the chain\n",
                    chainMb, load, took, statusList(statuses).c_str(), static_cast<double>(bytes) / 1e6, before,
                    peak, peak / chainMb, peak - before, (peak - before) / chainMb);
    }
    fs::remove_all(dir);
}

} // namespace

int main(int argc, char **argv)
{
    // argv[1] is the binary and argv[2] the test, "all" by default. argv[3] is the chain size,
    // used only by the chain test.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ORVAN_DEVNET [bodies|mine|register|chain|all] [chain MB=100]\n", argv[0]);
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    // Runs before the tests that generate keys and solve proofs.
    orvan::devnet::initCrypto();
    const std::string binary = argv[1];
    const std::string which = argc > 2 ? argv[2] : "all";
    const double megabytes = argc > 3 ? std::stod(argv[3]) : 100.0;
    // The tests run in this fixed order, each on its own devnet and directory. An unknown name
    // runs none of them and still returns 0.
    if (which == "bodies" || which == "all")
        bodies(binary);
    if (which == "mine" || which == "all")
        mine(binary);
    if (which == "register" || which == "all")
        registrations(binary);
    if (which == "chain" || which == "all")
        chain(binary, megabytes);
    return 0;
}

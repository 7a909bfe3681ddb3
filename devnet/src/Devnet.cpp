/*
 * Runs the local devnet. It claims a data folder (given or temporary), loads or creates the faucet
 * key, opens the ledger funding the faucet address, then serves node, key and phrase HTTP routes,
 * each on its own server thread, until a stop signal arrives. DataDir holds an exclusive flock for
 * its whole lifetime, so a second process on the same folder fails at startup, and it deletes the
 * folder on exit when it is temporary. The order matters: the folder is locked before the key is
 * read, the key must exist before the ledger is opened with its address, and every node URL is
 * added to the registry before its checker starts.
 */
#include "Devnet.h"

#include "Services.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvan::devnet {

namespace {

namespace fs = std::filesystem;

// Written whole or not at all: a temporary file beside it, synced, renamed over it, the
// folder synced. A crash leaves the old file or the new one, never an empty one.
bool writeFileAtomically(const fs::path &file, const std::string &text, mode_t mode)
{
    // The temporary file sits beside the target so that rename stays on one filesystem.
    const fs::path temp = file.string() + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // Interrupted writes are retried. A zero result or any other error leaves done short,
        // which then fails synced.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    // fchmod reapplies mode because open's mode only applies when the file is created, and only
    // after the umask.
    const bool synced = done == text.size() && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // close always runs before the other checks. errno is saved around unlink so the caller's
    // strerror reports the failing step.
    if (::close(fd) != 0 || !synced || ::rename(temp.c_str(), file.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        errno = err;
        return false;
    }
    // Syncing the folder makes the rename itself durable. If the folder cannot be opened, the
    // write still counts as done.
    const int dirFd = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// The data folder: the chain file, the faucet key and a lock that keeps a second devnet out.
class DataDir {
public:
    explicit DataDir(const std::optional<fs::path> &requested)
    {
        if (requested) {
            m_path = *requested;
            std::error_code ec;
            // Permissions are set only on a folder created here. An existing folder keeps its own.
            if (!fs::exists(m_path, ec)) {
                fs::create_directories(m_path);
                fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::replace);
            }
            if (!fs::is_directory(m_path))
                throw std::runtime_error(m_path.string() + " is not a folder");
        } else {
            // mkdtemp replaces the XXXXXX in place and creates the folder with mode 0700.
            std::string pattern = (fs::temp_directory_path() / "orvan-devnet-XXXXXX").string();
            if (!::mkdtemp(pattern.data()))
                throw std::runtime_error("cannot make a temporary folder: "
                                         + std::string(std::strerror(errno)));
            m_path = pattern;
            m_temporary = true;
        }
        const fs::path lockFile = m_path / "devnet.lock";
        m_lockFd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // LOCK_NB makes a held lock fail at once instead of waiting. The lock lasts until the
        // destructor closes m_lockFd.
        if (m_lockFd < 0 || ::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0)
            throw std::runtime_error("another orvan-devnet is using " + m_path.string());
        // Older devnets kept the whole chain as one document; the ledger converts it.
        std::error_code ec;
        // The old file is renamed only when no chain.jsonl exists, so a current chain is never
        // overwritten.
        if (!fs::exists(chainFile(), ec) && fs::exists(m_path / "chain.json", ec))
            fs::rename(m_path / "chain.json", chainFile());
    }

    ~DataDir()
    {
        // Closing the descriptor releases the flock.
        if (m_lockFd >= 0)
            ::close(m_lockFd);
        // Only folders made by mkdtemp are deleted, and errors are ignored through ec.
        if (m_temporary) {
            std::error_code ec;
            fs::remove_all(m_path, ec);
        }
    }

    const fs::path &path() const { return m_path; }
    bool temporary() const { return m_temporary; }
    fs::path chainFile() const { return m_path / "chain.jsonl"; }

    // The faucet's key: made at first start with mode 0600, never printed.
    KeyPair faucetKey() const
    {
        const fs::path file = m_path / "faucet.key";
        std::error_code ec;
        // A chain without its key is refused rather than paired with a freshly generated key.
        const bool chainExists = fs::exists(chainFile(), ec);
        if (!fs::exists(file, ec)) {
            if (chainExists)
                throw std::runtime_error("faucet.key in " + m_path.string()
                                         + " is missing while the chain exists; move "
                                         + chainFile().filename().string()
                                         + " away to start a new chain");
            const KeyPair key = KeyPair::generate();
            std::string text = key.seedHex() + "\n";
            const bool written = writeFileAtomically(file, text, 0600);
            // The file text holds the seed, so it is wiped whether or not the write succeeded.
            wipe(text);
            if (!written)
                throw std::runtime_error("cannot write faucet.key in " + m_path.string() + ": "
                                         + std::strerror(errno));
            return key;
        }
        // Access is tightened to owner read/write on every load, and a failure here is ignored.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace, ec);
        std::ifstream in(file);
        std::string text;
        std::getline(in, text);
        // Trailing carriage returns and spaces are dropped so that a 64-character seed followed by
        // "\r" still parses.
        while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        // Any other length or a non-hex character gives nullopt and the error below.
        auto key = KeyPair::fromSeedHex(text);
        wipe(text);
        if (!key)
            throw std::runtime_error(
                "faucet.key in " + m_path.string() + " is empty or damaged; "
                + (chainExists ? "move it and " + chainFile().filename().string()
                                     + " away to start a new chain"
                               : std::string("move it away to create a new faucet key")));
        return *key;
    }

private:
    fs::path m_path;
    bool m_temporary = false;
    int m_lockFd = -1;
};

} // namespace

int runDevnet(const DevnetOptions &options)
{
    DataDir dataDir(options.dataDir);
    // The key must exist before the ledger, because open needs the faucet address.
    const KeyPair faucet = dataDir.faucetKey();
    Ledger ledger(dataDir.chainFile());
    ledger.open(faucet.addressHex(), kFaucetFunding);
    // Reading the chain parsed every block once; hand that memory back.
    ::malloc_trim(0);
    // The registry is built with a probe of this ledger's tip.
    NodeRegistry registry(tipProbe(ledger));
    RouteLimiters limits(options.routes);

    if (!isLoopbackAddress(options.listenAddress))
        std::fprintf(stderr, "devnet: warning: listening on %s, reachable beyond this machine\n",
                     options.listenAddress.c_str());
    std::fprintf(stderr, "devnet: data in %s%s, %zu block(s)\n", dataDir.path().c_str(),
                 dataDir.temporary() ? " (temporary)" : "", ledger.length());

    std::vector<std::unique_ptr<ServerThread>> servers;
    // Each server gets the common handlers and its own thread. The returned URL uses the port that
    // start reports, not the one requested.
    auto serve = [&](std::unique_ptr<httplib::Server> server, int port) {
        installCommonHandlers(*server);
        // The server is stored before start so the shutdown loop also stops it.
        servers.push_back(std::make_unique<ServerThread>(std::move(server)));
        const int bound = servers.back()->start(options.listenAddress, port);
        // A negative port means the listen failed, which aborts startup.
        if (bound < 0)
            throw std::runtime_error("cannot listen on " + options.listenAddress + ":"
                                     + std::to_string(port) + " (in use?)");
        return baseUrl(options.listenAddress, bound);
    };

    std::vector<std::string> nodeUrls;
    // One node server is started per configured port, and each is registered as one of the
    // registry's own URLs.
    for (int port : options.nodePorts) {
        auto server = std::make_unique<GuardedServer>(connectionLimits(options.server));
        installNodeRoutes(*server, ledger, registry, nowSeconds, &limits);
        nodeUrls.push_back(serve(std::move(server), port));
        registry.addOwn(nodeUrls.back());
    }
    // The checker starts only after all own node URLs are registered.
    registry.startChecker();
    auto keyServer = std::make_unique<GuardedServer>(connectionLimits(options.server));
    installKeyRoutes(*keyServer, ledger, faucet, options.airdrop, &limits);
    const std::string keyUrl = serve(std::move(keyServer), options.keyPort);
    auto phraseServer = std::make_unique<GuardedServer>(connectionLimits(options.server));
    installPhraseRoutes(*phraseServer);
    const std::string phraseUrl = serve(std::move(phraseServer), options.phrasePort);

    for (const auto &url : nodeUrls)
        std::printf("node ready: %s\n", url.c_str());
    std::printf("key service ready: %s\n", keyUrl.c_str());
    std::printf("phrase service ready: %s\n", phraseUrl.c_str());
    // The flush makes the ready lines visible at once when stdout is a pipe.
    std::fflush(stdout);

    waitForStopSignal();
    // The servers are stopped before the registry's checker, and waitForStopSignal blocks until a
    // stop is requested.
    for (auto &server : servers)
        server->stop();
    registry.stopChecker();
    std::fprintf(stderr, "devnet: stopped\n");
    return 0;
}

} // namespace orvan::devnet

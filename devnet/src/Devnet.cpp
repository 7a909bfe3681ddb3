#include "Devnet.h"

#include "Services.h"

#include <fcntl.h>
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

// The data folder: the chain file, the faucet key and a lock that keeps a second devnet out.
class DataDir {
public:
    explicit DataDir(const std::optional<fs::path> &requested)
    {
        if (requested) {
            m_path = *requested;
            std::error_code ec;
            if (!fs::exists(m_path, ec)) {
                fs::create_directories(m_path);
                fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::replace);
            }
            if (!fs::is_directory(m_path))
                throw std::runtime_error(m_path.string() + " is not a folder");
        } else {
            std::string pattern = (fs::temp_directory_path() / "orvan-devnet-XXXXXX").string();
            if (!::mkdtemp(pattern.data()))
                throw std::runtime_error("cannot make a temporary folder: "
                                         + std::string(std::strerror(errno)));
            m_path = pattern;
            m_temporary = true;
        }
        const fs::path lockFile = m_path / "devnet.lock";
        m_lockFd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_lockFd < 0 || ::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0)
            throw std::runtime_error("another orvan-devnet is using " + m_path.string());
        // Older devnets kept the whole chain as one document; the ledger converts it.
        std::error_code ec;
        if (!fs::exists(chainFile(), ec) && fs::exists(m_path / "chain.json", ec))
            fs::rename(m_path / "chain.json", chainFile());
    }

    ~DataDir()
    {
        if (m_lockFd >= 0)
            ::close(m_lockFd);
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
        if (!fs::exists(file, ec)) {
            if (fs::exists(chainFile(), ec))
                throw std::runtime_error(file.string()
                                         + " is missing while the chain exists; remove "
                                         + chainFile().string() + " to start a new chain");
            const KeyPair key = KeyPair::generate();
            std::string text = key.seedHex() + "\n";
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            const bool written = fd >= 0
                && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())
                && ::fsync(fd) == 0;
            if (fd >= 0)
                ::close(fd);
            wipe(text);
            if (!written)
                throw std::runtime_error("cannot write " + file.string());
            return key;
        }
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace, ec);
        std::ifstream in(file);
        std::string text;
        std::getline(in, text);
        while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        auto key = KeyPair::fromSeedHex(text);
        wipe(text);
        if (!key)
            throw std::runtime_error(file.string() + " does not hold a 64-hex key");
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
    const KeyPair faucet = dataDir.faucetKey();
    Ledger ledger(dataDir.chainFile());
    ledger.open(faucet.addressHex(), kFaucetFunding);
    NodeRegistry registry;

    if (!isLoopbackAddress(options.listenAddress))
        std::fprintf(stderr, "devnet: warning: listening on %s, reachable beyond this machine\n",
                     options.listenAddress.c_str());
    std::fprintf(stderr, "devnet: data in %s%s, %zu block(s)\n", dataDir.path().c_str(),
                 dataDir.temporary() ? " (temporary)" : "", ledger.length());

    std::vector<std::unique_ptr<ServerThread>> servers;
    auto serve = [&](std::unique_ptr<httplib::Server> server, int port) {
        installCommonHandlers(*server);
        servers.push_back(std::make_unique<ServerThread>(std::move(server)));
        const int bound = servers.back()->start(options.listenAddress, port);
        if (bound < 0)
            throw std::runtime_error("cannot listen on " + options.listenAddress + ":"
                                     + std::to_string(port) + " (in use?)");
        return baseUrl(options.listenAddress, bound);
    };

    std::vector<std::string> nodeUrls;
    for (int port : options.nodePorts) {
        auto server = std::make_unique<GuardedServer>();
        installNodeRoutes(*server, ledger, registry);
        nodeUrls.push_back(serve(std::move(server), port));
        registry.add(nodeUrls.back());
    }
    auto keyServer = std::make_unique<GuardedServer>();
    installKeyRoutes(*keyServer, ledger, faucet, options.airdrop);
    const std::string keyUrl = serve(std::move(keyServer), options.keyPort);
    auto phraseServer = std::make_unique<GuardedServer>();
    installPhraseRoutes(*phraseServer);
    const std::string phraseUrl = serve(std::move(phraseServer), options.phrasePort);

    for (const auto &url : nodeUrls)
        std::printf("node ready: %s\n", url.c_str());
    std::printf("key service ready: %s\n", keyUrl.c_str());
    std::printf("phrase service ready: %s\n", phraseUrl.c_str());
    std::fflush(stdout);

    waitForStopSignal();
    for (auto &server : servers)
        server->stop();
    std::fprintf(stderr, "devnet: stopped\n");
    return 0;
}

} // namespace orvan::devnet

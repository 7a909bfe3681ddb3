// One raw HTTP request (request line, headers, body) to a devnet server with every route: node,
// key and phrase services on one ledger. httplib parses and routes it from memory, no socket.
#include "FuzzSupport.h"

#include "Crypto.h"
#include "Ledger.h"
#include "Services.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using namespace orvan::devnet;

// The input as the request's bytes; what the server answers is kept for the checks only.
class MemoryStream : public httplib::Stream {
public:
    explicit MemoryStream(std::string_view in) : m_in(in) {}

    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }

    ssize_t read(char *ptr, size_t size) override
    {
        const std::size_t n = std::min(size, m_in.size() - m_offset);
        std::memcpy(ptr, m_in.data() + m_offset, n);
        m_offset += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        m_out.append(ptr, size);
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        ip = "127.0.0.1";
        port = 40000;
    }

    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        ip = "127.0.0.1";
        port = 47101;
    }

    socket_t socket() const override { return INVALID_SOCKET; }

    const std::string &out() const { return m_out; }

private:
    std::string_view m_in;
    std::size_t m_offset = 0;
    std::string m_out;
};

class RequestServer : public httplib::Server {
public:
    // The answer's bytes; empty when the input held no request line.
    std::string answer(std::string_view request)
    {
        MemoryStream stream(request);
        bool closed = false;
        process_request(stream, false, closed, nullptr);
        return stream.out();
    }
};

// Made up for the fuzzer: the seeds hold transfers it signed.
constexpr std::string_view kFaucetSeedHex =
    "1111111111111111111111111111111111111111111111111111111111111111";
// The node's clock for the seeds' transfers, which were signed at this time: a real clock would
// refuse them for their age.
double seedClock()
{
    return 1700000000.25;
}
// The seeds' stand-in for the chain's last hash in a POST /mine, swapped before each run: the
// real one changes with every block.
const std::string kTipMarker(64, 'x');

// Removed at exit; a crash leaves it behind.
const fs::path &scratchFolder()
{
    static const fs::path folder = [] {
        // tmpfs where there is one: the ledger syncs every block.
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "orvan-fuzz-devnet-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

void removeScratchFolder()
{
    std::error_code ec;
    fs::remove_all(scratchFolder(), ec);
}

struct Devnet {
    explicit Devnet(const fs::path &folder) : ledger(folder / "chain.jsonl")
    {
        std::error_code ec;
        fs::remove(folder / "chain.jsonl", ec);
        ledger.open(faucet.addressHex(), 1e9);
        installCommonHandlers(server);
        installNodeRoutes(server, ledger, registry, seedClock);
        installKeyRoutes(server, ledger, faucet, 100.0);
        installPhraseRoutes(server);
    }

    KeyPair faucet = *KeyPair::fromSeedHex(kFaucetSeedHex);
    Ledger ledger;
    NodeRegistry registry;
    RequestServer server;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static std::unique_ptr<Devnet> devnet;
    if (!devnet) {
        scratchFolder();
        std::atexit(removeScratchFolder); // after the path is made, so it runs before that goes
        devnet = std::make_unique<Devnet>(scratchFolder());
    }

    std::string request(reinterpret_cast<const char *>(data), size);
    const std::string tip = devnet->ledger.miningJob().previousHash;
    for (std::size_t at = 0; (at = request.find(kTipMarker, at)) != std::string::npos; at += tip.size())
        request.replace(at, kTipMarker.size(), tip);

    const std::string answer = devnet->server.answer(request);
    // A run that added a block or a node starts the next one afresh, within itself: state kept
    // across runs would look like a leak to libFuzzer, whose leak checks then take all the time.
    if (devnet->ledger.length() > 1 || !devnet->registry.list().empty()) {
        devnet.reset();
        devnet = std::make_unique<Devnet>(scratchFolder());
    }
    if (answer.empty())
        return 0;
    // "Expect: 100-continue" gets an interim 100 or 417 before the answer itself.
    std::string_view rest = answer;
    std::string_view status;
    for (;;) {
        fuzzCheck(rest.rfind("HTTP/1.1 ", 0) == 0 && rest.size() >= 12, "an answer has a status line");
        status = rest.substr(9, 3);
        fuzzCheck(std::all_of(status.begin(), status.end(), [](char c) { return c >= '0' && c <= '9'; }),
                  "the status is three digits");
        const std::size_t next = rest.find("\r\n\r\nHTTP/1.1 ");
        if ((status != "100" && status != "417") || next == std::string_view::npos)
            break;
        rest.remove_prefix(next + 4);
    }
    // 500 is what the exception handler answers: a handler threw.
    fuzzCheck(status != "500", "no handler throws");
    return 0;
}

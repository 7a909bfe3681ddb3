/*
 * Turns the program's arguments into a CommandLine for devnet, node or help mode. Each value is
 * checked as it is read, and the first problem is returned in cl.error with the rest of the
 * arguments unread. The URL and address helpers here are shared with the services.
 */
#include "Options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <set>

namespace orvan::devnet {

namespace {

// Accepts only the whole text as a decimal int from 0 to 65535. Empty text, "+1" or a trailing
// space fail, and "-1" parses but falls outside the range. --difficulty reuses it with a narrower
// range.
std::optional<int> parsePort(const std::string &text)
{
    int value = -1;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || value < 0 || value > 65535)
        return std::nullopt;
    return value;
}

// strtod must consume all the text, and infinities and NaN are refused. strtod itself accepts
// leading spaces and hexadecimal forms such as "0x10".
std::optional<double> parseReal(const std::string &text)
{
    if (text.empty())
        return std::nullopt;
    char *end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// An unsigned from_chars refuses a minus sign, and a value past the type's range fails with
// result_out_of_range.
std::optional<std::size_t> parseCount(const std::string &text)
{
    std::size_t value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "N,M": per minute from one address, from all; 0 turns a side off.
std::optional<RateLimit> parseRate(const std::string &text)
{
    // Splits at the first comma, so "1,2,3" fails on "2,3". Either side may be 0 but at most
    // 1000000; for example, "60,240" gives 60 per address and 240 overall.
    const auto comma = text.find(',');
    if (comma == std::string::npos)
        return std::nullopt;
    const auto perSource = parseCount(text.substr(0, comma));
    const auto total = parseCount(text.substr(comma + 1));
    if (!perSource || !total || *perSource > 1000000 || *total > 1000000)
        return std::nullopt;
    return RateLimit{static_cast<double>(*perSource), static_cast<double>(*total)};
}

std::string trimSlash(std::string url)
{
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

} // namespace

bool isLoopbackAddress(const std::string &address)
{
    // A purely textual test with no name lookup: "localhost", "::1" or any "127." prefix.
    return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

std::string baseUrl(const std::string &listenAddress, int port)
{
    std::string host = listenAddress;
    if (host == "0.0.0.0")
        host = "127.0.0.1";
    else if (host == "::")
        host = "::1";
    if (host.find(':') != std::string::npos)
        host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(port);
}

bool isHttpUrl(const std::string &url)
{
    std::string rest;
    if (url.rfind("http://", 0) == 0)
        rest = url.substr(7);
    else if (url.rfind("https://", 0) == 0)
        rest = url.substr(8);
    else
        return false;
    // Needs something after the scheme that does not start with '/', and 256 characters at most
    // overall. The host itself is not checked further.
    if (rest.empty() || rest.front() == '/' || url.size() > 256)
        return false;
    // Refuses spaces, control bytes, any non-ASCII byte, quotes and backslashes anywhere in the
    // URL.
    for (unsigned char c : url)
        if (c <= ' ' || c >= 0x7f || c == '"' || c == '\\')
            return false;
    return true;
}

std::string usageText()
{
    return R"(Usage:
  orvan-devnet [options]        node, key and phrase services on loopback
  orvan-devnet node --url URL [options]
                                the mining dashboard's node: forwards to the devnet and mines

Devnet options:
  --node-ports P1,P2      node servers (default 47101,47102; 0 picks a free port)
  --key-port P            key service (default 47201)
  --phrase-port P         phrase service (default 47202)
  --listen-address ADDR   address to listen on (default 127.0.0.1)
  --data-dir DIR          keep the chain and the faucet key in DIR (default: a temporary
                          folder removed at exit)
  --airdrop AMOUNT        OVN credited to every created account (default 100.0; 0 turns it off)
  --mine-limit N,M        POST /mine per minute from one address, from all (default 60,240;
                          0 turns a side off)
  --account-limit N,M     GET /create_account per minute, likewise (default 120,600)
  --register-limit N,M    new node URLs per minute, likewise (default 60,240)

Node options:
  --url URL               public URL announced to the devnet (required)
  --port P                port to serve on (default 5000)
  --listen-address ADDR   address to listen on (default 127.0.0.1)
  --upstream URL          devnet node to forward to (default http://127.0.0.1:47101)
  --accounts FILE         accounts that earn rewards (default server/accounts.json)
  --mining-interval SEC   seconds between blocks (default 60)
  --difficulty N          leading zero hex digits of the puzzle (default 4, 1 to 16)
  --reward AMOUNT         accepted for older callers; the devnet decides the reward

Both:
  --max-connections N     open connections per server over all addresses (default 512)
  --connections-per-address N
                          open connections per server from one address (default 64)
  --body-budget BYTES     bytes of request bodies one server holds at once (default 8388608)
)";
}

CommandLine parseCommandLine(const std::vector<std::string> &args)
{
    CommandLine cl;
    std::size_t i = 0;
    // Only a first argument of "node" selects node mode; "node" anywhere else is an unexpected
    // argument.
    if (!args.empty() && args[0] == "node") {
        cl.mode = CommandLine::Mode::Node;
        i = 1;
    }
    const bool node = cl.mode == CommandLine::Mode::Node;
    auto fail = [&](std::string message) {
        cl.error = std::move(message);
        return cl;
    };

    for (; i < args.size(); ++i) {
        std::string flag = args[i];
        std::optional<std::string> inlineValue;
        // The --flag=value form is split only for flags starting with "--"; "-x=1" stays one word.
        if (const auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = flag.substr(eq + 1);
            flag.resize(eq);
        }
        // Help returns at once, ignoring later arguments; errors in earlier arguments have already
        // returned.
        if (flag == "--help" || flag == "-h") {
            cl.mode = CommandLine::Mode::Help;
            return cl;
        }
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return fail(flag.rfind("--", 0) == 0 ? flag + " needs a value"
                                                 : "unexpected argument " + flag);
        }
        if (flag == "--listen-address") {
            if (value.empty())
                return fail("--listen-address needs an address");
            // The listen address is written into both configurations, whichever mode is parsed.
            cl.devnet.listenAddress = cl.node.listenAddress = value;
        } else if (!node && flag == "--node-ports") {
            cl.devnet.nodePorts.clear();
            std::size_t start = 0;
            // The <= lets a trailing empty piece be read, so "1," or "" fails. For "47101,0" the
            // result is [47101, 0]; at the last piece comma is npos, and the substring runs to the
            // end.
            while (start <= value.size()) {
                const auto comma = value.find(',', start);
                const auto port = parsePort(value.substr(start, comma - start));
                if (!port)
                    return fail("--node-ports takes ports (0 to 65535) separated by commas");
                cl.devnet.nodePorts.push_back(*port);
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
            if (cl.devnet.nodePorts.size() > 8)
                return fail("--node-ports takes at most 8 ports");
        } else if (!node && (flag == "--key-port" || flag == "--phrase-port")) {
            const auto port = parsePort(value);
            if (!port)
                return fail(flag + " takes a port from 0 to 65535");
            (flag == "--key-port" ? cl.devnet.keyPort : cl.devnet.phrasePort) = *port;
        } else if (!node && flag == "--data-dir") {
            if (value.empty())
                return fail("--data-dir needs a folder");
            cl.devnet.dataDir = value;
        } else if (!node && flag == "--airdrop") {
            const auto amount = parseReal(value);
            if (!amount || *amount < 0)
                return fail("--airdrop takes a finite amount, 0 or more");
            cl.devnet.airdrop = *amount;
        } else if (!node && (flag == "--mine-limit" || flag == "--account-limit"
                              || flag == "--register-limit")) {
            const auto rate = parseRate(value);
            if (!rate)
                return fail(flag + " takes two counts per minute, N,M (0 turns one off)");
            (flag == "--mine-limit"      ? cl.devnet.routes.mine
             : flag == "--account-limit" ? cl.devnet.routes.accounts
                                         : cl.devnet.routes.registrations) = *rate;
        } else if (flag == "--max-connections" || flag == "--connections-per-address") {
            const auto count = parseCount(value);
            if (!count || *count < 1 || *count > 100000)
                return fail(flag + " takes a whole number from 1 to 100000");
            (flag == "--max-connections" ? cl.devnet.server.connections
                                         : cl.devnet.server.connectionsPerAddress) = *count;
            // The whole connection settings are copied to node mode, including any --body-budget
            // given earlier.
            cl.node.server = cl.devnet.server;
        } else if (flag == "--body-budget") {
            const auto bytes = parseCount(value);
            // 64u << 10 is 65536 bytes.
            if (!bytes || *bytes < (64u << 10))
                return fail("--body-budget takes bytes, at least 65536 (one largest body)");
            cl.devnet.server.bodyBudget = cl.node.server.bodyBudget = *bytes;
        } else if (node && flag == "--url") {
            if (!isHttpUrl(value))
                return fail("--url takes an http:// or https:// URL");
            cl.node.publicUrl = trimSlash(value);
        } else if (node && flag == "--port") {
            const auto port = parsePort(value);
            if (!port)
                return fail("--port takes a port from 0 to 65535");
            cl.node.port = *port;
        } else if (node && flag == "--upstream") {
            if (!isHttpUrl(value))
                return fail("--upstream takes an http:// or https:// URL");
            cl.node.upstream = trimSlash(value);
        } else if (node && flag == "--accounts") {
            if (value.empty())
                return fail("--accounts needs a file");
            cl.node.accounts = value;
        } else if (node && flag == "--mining-interval") {
            const auto seconds = parseReal(value);
            if (!seconds || *seconds <= 0 || *seconds > 86400)
                return fail("--mining-interval takes seconds, more than 0 and at most 86400");
            cl.node.miningInterval = *seconds;
        } else if (node && flag == "--difficulty") {
            const auto n = parsePort(value);
            if (!n || *n < 1 || *n > 16)
                return fail("--difficulty takes a whole number from 1 to 16");
            cl.node.difficulty = *n;
        } else if (node && flag == "--reward") {
            const auto amount = parseReal(value);
            if (!amount || *amount <= 0 || *amount > 1e6)
                return fail("--reward takes an amount greater than 0, at most 1e6");
            cl.node.reward = *amount;
        } else {
            return fail("unknown option " + flag + (node ? " for node mode" : ""));
        }
    }

    // Node mode needs only --url; none of the port checks below apply to it.
    if (node) {
        if (cl.node.publicUrl.empty())
            return fail("node mode needs --url PUBLIC_URL");
        return cl;
    }
    if (cl.devnet.nodePorts.empty())
        return fail("--node-ports needs at least one port");
    std::vector<int> all = cl.devnet.nodePorts;
    all.push_back(cl.devnet.keyPort);
    all.push_back(cl.devnet.phrasePort);
    std::set<int> seen;
    // The key and phrase ports are checked with the node ports. The dashboard node's port is
    // refused for every devnet server, while 0 may repeat because each 0 picks its own free port.
    for (int port : all) {
        if (port == kDashboardNodePort)
            return fail("port 5000 is kept for the dashboard's node (orvan-devnet node)");
        if (port != 0 && !seen.insert(port).second)
            return fail("port " + std::to_string(port) + " is given twice");
    }
    return cl;
}

} // namespace orvan::devnet

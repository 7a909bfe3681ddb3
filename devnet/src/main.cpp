/*
 * Parses the command line, prints the help text (exit 0) or an error (exit 2), then runs node or
 * devnet mode. Any exception that escapes is turned into exit code 1.
 */
#include "Devnet.h"
#include "NodeMode.h"
#include "Services.h"

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    using namespace orvan::devnet;
    const CommandLine cl = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (cl.mode == CommandLine::Mode::Help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (!cl.error.empty()) {
        std::fprintf(stderr, "orvan-devnet: %s (see orvan-devnet --help)\n", cl.error.c_str());
        return 2;
    }
    // Blocked here before any thread starts, so threads created later inherit the mask and the
    // stop signals reach only the waiting main thread.
    blockStopSignals();
    try {
        initCrypto();
        return cl.mode == CommandLine::Mode::Node ? runNode(cl.node) : runDevnet(cl.devnet);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "orvan-devnet: %s\n", e.what());
        return 1;
    }
}

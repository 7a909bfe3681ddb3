// The key service's "/create_account" answer and the phrase service's two answers.
#include "FuzzSupport.h"

#include "services/WalletClient.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body = fuzzBytes(data, size);
    // Every shape failure is an exception the callers turn into a message; anything else escaping
    // (or a sanitizer report) is a finding.
    try {
        (void)WalletClient::accountFromAnswer(body);
    } catch (const std::exception &) {
    }
    try {
        (void)WalletClient::mnemonicFromAnswer(body);
    } catch (const std::exception &) {
    }
    try {
        (void)WalletClient::keysFromAnswer(body);
    } catch (const std::exception &) {
    }
    return 0;
}

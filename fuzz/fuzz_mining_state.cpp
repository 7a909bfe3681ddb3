// The mining state file as a restart reads it.
#include "FuzzSupport.h"

#include "mining/ProcessState.h"
#include "platform/AppError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        const ProcessState state = ProcessState::fromStoredJson(fuzzBytes(data, size));
        // What was read is written back and reads as the same state.
        fuzzCheck(ProcessState::fromStoredJson(state.toStoredJson()) == state, "the stored form round-trips");
    } catch (const FormatError &) {
    }
    return 0;
}

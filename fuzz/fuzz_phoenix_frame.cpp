// Realtime socket frames: whatever the server (or anyone on the path) sends is decoded or refused,
// and what decodes survives a round trip unchanged.
#include "core/network/phoenix_frame.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    PhoenixFrame frame;
    try {
        frame = decodePhoenixFrame(fuzzBytes(data, size));
    } catch (const PhoenixFrameError &) {
        return 0;
    }
    const PhoenixFrame again = decodePhoenixFrame(encodePhoenixFrame(frame));
    FUZZ_CHECK(again == frame);
    return 0;
}

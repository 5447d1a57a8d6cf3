// The update feed comes over the network: scanning it for our platform's enclosure never crashes,
// whatever the feed holds.
#include "core/update/update_info.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString appcast = QString::fromUtf8(fuzzBytes(data, size));
    for (const QString os : {QStringLiteral("linux"), QStringLiteral("windows")}) {
        const std::optional<UpdateInfo> info = parseEnclosure(appcast, os);
        if (info)
            (void)installerArgumentsFor(*info, os);
    }
    return 0;
}

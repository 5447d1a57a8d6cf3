// Records read from the backend's JSON: a message (with its author, attachments, reactions and
// reply), a server, a channel, a user and a profile. Bad input must end in the typed format error,
// never a crash; a record that reads must write JSON that reads back to the same record.
#include "fuzz_support.h"
#include "shared/models/channel.h"
#include "shared/models/json_format_error.h"
#include "shared/models/message.h"
#include "shared/models/server.h"
#include "shared/models/user.h"
#include "shared/models/user_profile.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
template <typename Record>
void readAndRoundTrip(const QJsonObject &json)
{
    try {
        const Record record = Record::fromJson(json);
        FUZZ_CHECK(Record::fromJson(record.toJson()) == record);
    } catch (const JsonFormatError &) {
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(fuzzBytes(data, size));
    if (!document.isObject())
        return 0;
    const QJsonObject json = document.object();
    readAndRoundTrip<Message>(json);
    readAndRoundTrip<Server>(json);
    readAndRoundTrip<Channel>(json);
    readAndRoundTrip<User>(json);
    try {
        (void)UserProfile::fromJson(json);
    } catch (const JsonFormatError &) {
    }
    return 0;
}

// Game statistics are relayed from outside services: the roster and a player's detail read any
// JSON (numbers as text, missing blocks, wrong types) without throwing or crashing.
#include "features/gameroom/domain/game_room_models.h"
#include "fuzz_support.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(fuzzBytes(data, size));
    if (!document.isObject())
        return 0;
    const QJsonObject json = document.object();
    (void)GameRoomRoster::fromJson(json);
    (void)GameRoomPlayer::fromJson(json);
    (void)GameRoomPlayerDetail::fromJson(json);
    return 0;
}

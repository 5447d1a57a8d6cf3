// Opening a game room: time from creating the room to its first full frame, for a roster of 50
// players with ranks and headline numbers beside an empty text channel, in an offscreen window on the
// software renderer. Player ids change every round, so nothing is reused from the last round.
#include "screen_bench.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

const QString kEmptyChannel = uR"(
import QtQuick
import Ostrel
Item {
    anchors.fill: parent
    property var answer
    MessageListPreview { id: preview }
    ChannelScreen { anchors.fill: parent; channelId: "c"; channelName: "general"; store: preview }
}
)"_s;

const QString kGameRoom = uR"(
import QtQuick
import Ostrel
Item {
    anchors.fill: parent
    property var answer
    GameRoomView { anchors.fill: parent; serverId: "s"; channelId: "g"; fixedRoster: parent.answer }
}
)"_s;

QVariantMap roster(int count, int round)
{
    static const QStringList statuses{u"in_cs2"_s, u"in_game"_s, u"online"_s, u"offline"_s};
    QVariantList players;
    for (int i = 0; i < count; ++i) {
        QVariantMap player{{u"user_id"_s, u"r%1-u%2"_s.arg(round).arg(i)},
                           {u"username"_s, u"player%1"_s.arg(i)},
                           {u"persona_name"_s, u"Persona number %1"_s.arg(i)},
                           {u"status"_s, statuses.at(i % statuses.size())},
                           {u"game"_s, u"Deadlock"_s},
                           {u"premier"_s, 1000 + i * 617},
                           {u"leetify_rating"_s, (i % 7 - 3) * 0.71},
                           {u"faceit"_s, QVariantMap{{u"level"_s, i % 10 + 1}, {u"elo"_s, 800 + i * 37}}},
                           {u"headline"_s, QVariantMap{{u"kd"_s, 0.6 + i * 0.03}, {u"hs_pct"_s, 30 + i % 40},
                                                       {u"winrate_pct"_s, 40 + i % 20}}}};
        players << player;
    }
    return {{u"players"_s, players}, {u"member_count"_s, count + 10}, {u"linked_count"_s, count},
            {u"sources_available"_s, QVariantMap{{u"steam"_s, true}, {u"faceit"_s, true}}}};
}

} // namespace

int main(int argc, char **argv)
{
    ScreenBench::prepareEnvironment();
    ScreenBench bench(argc, argv);
    const auto channel = bench.component(kEmptyChannel, u"empty_channel.qml"_s);
    const auto room = bench.component(kGameRoom, u"game_room_open.qml"_s);
    auto openOnce = [&](QQmlComponent &component, const QVariant &answer) {
        return openToFirstFrame(bench.engine, component, "answer", answer);
    };

    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 15;
    // Warms fonts, the QML cache and the avatars' placeholders.
    openOnce(*channel, {});
    openOnce(*room, roster(50, -1));
    QList<double> empty, full;
    for (int r = 0; r < rounds; ++r) {
        empty.append(openOnce(*channel, {}));
        full.append(openOnce(*room, roster(50, r)));
    }
    std::printf("game_room_open rounds=%d empty_channel_ms=%.2f fifty_players_ms=%.2f ratio=%.2f\n", rounds,
                median(empty), median(full), median(full) / median(empty));
    std::fflush(stdout);
    ::_exit(0);
}

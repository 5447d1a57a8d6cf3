// Opening a channel: time from creating the channel screen to its first full frame, for a channel
// of 50 Markdown messages beside an empty channel, in an offscreen window on the software renderer.
// Message ids change every round, so each round parses its Markdown afresh (a cold open).
#include "screen_bench.h"

#include <QDateTime>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

const QString kScreen = uR"(
import QtQuick
import Ostrel
Item {
    anchors.fill: parent
    property alias messages: preview.messages
    MessageListPreview { id: preview }
    ChannelScreen { anchors.fill: parent; channelId: "c"; channelName: "general"; store: preview }
}
)"_s;

const QStringList kBodies = {
    u"Looking. One nit:\n\n```cpp\nif (query.trimmed().isEmpty())\n    return;\n```"_s,
    u"**Release 1.14** is out — see [the notes](https://ostrel.test/notes) and `CHANGELOG.md`."_s,
    u"- [x] search\n- [ ] faster switching\n- game room\n  - stats"_s,
    u"> quoted from the review\n\nAgreed, *shipping* it 🚀"_s,
    u"| Case | Result |\n|:--|--:|\n| empty | 0 |\n| `%` | 12 |"_s,
};

QVariantList messages(int count, int round)
{
    QVariantList list;
    const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
    for (int i = 0; i < count; ++i)
        list.append(QVariantMap{{u"id"_s, u"r%1-m%2"_s.arg(round).arg(i)},
                                {u"channel_id"_s, u"c"_s},
                                {u"author_id"_s, i % 3 ? u"u-a"_s : u"u-b"_s},
                                {u"author_display_name"_s, i % 3 ? u"Ada"_s : u"Bo"_s},
                                {u"content"_s, kBodies.at(i % kBodies.size()) + u" #%1"_s.arg(i)},
                                {u"created_at"_s, start.addSecs(i * 200).toString(Qt::ISODate)}});
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    ScreenBench::prepareEnvironment();
    ScreenBench bench(argc, argv);
    const auto component = bench.component(kScreen, u"channel_open.qml"_s);
    auto openOnce = [&](int count, int round) {
        return openToFirstFrame(bench.engine, *component, "messages", messages(count, round));
    };

    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 15;
    openOnce(50, -1); // warms fonts, the QML cache and the image of the skeleton
    QList<double> empty, full;
    for (int r = 0; r < rounds; ++r) {
        empty.append(openOnce(0, r));
        full.append(openOnce(50, r));
    }
    std::printf("channel_open rounds=%d empty_ms=%.2f fifty_markdown_ms=%.2f ratio=%.2f\n", rounds, median(empty),
                median(full), median(full) / median(empty));
    std::fflush(stdout);
    // Tearing down the engine after the container is not what this measures; leave at once.
    ::_exit(0);
}

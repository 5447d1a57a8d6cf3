// Opening a pull request's diff of 5,000 lines: time from creating the diff viewer to its first
// full frame, beside a diff of 20 lines; then frame times while scrolling through the long one,
// beside frames of the same window with nothing moving. Offscreen window, software renderer.
#include "screen_bench.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

const QString kScreen = u"import QtQuick\nimport Ostrel\nDiffViewer {}\n"_s;

// One file whose patch has `lines` lines in hunks of 50, mixed additions, deletions and context.
QVariantList filesOf(int lines, int round)
{
    QString patch;
    int written = 0;
    int oldLine = 1;
    int newLine = 1;
    while (written < lines) {
        QString body;
        int oldCount = 0;
        int newCount = 0;
        ++written;
        for (int i = 0; i < 49 && written < lines; ++i, ++written) {
            const QChar marker = i % 7 == 0 ? u'+' : i % 11 == 0 ? u'-' : u' ';
            oldCount += marker != u'+';
            newCount += marker != u'-';
            body += marker + u"    const auto value%1 = compute(%2, \"round %3\"); // keep the line long enough\n"_s
                                 .arg(written).arg(i).arg(round);
        }
        patch += u"@@ -%1,%2 +%3,%4 @@ section %5\n"_s.arg(oldLine).arg(oldCount).arg(newLine).arg(newCount).arg(round) + body;
        oldLine += oldCount + 10;
        newLine += newCount + 10;
    }
    return {QVariantMap{{u"filename"_s, u"src/generated/table.cpp"_s}, {u"status"_s, u"modified"_s},
                        {u"additions"_s, lines / 7}, {u"deletions"_s, lines / 11}, {u"hasPatch"_s, true},
                        {u"patch"_s, patch}}};
}

// The viewer's files go in after it completes: its own initial value (an empty list) would replace
// files given earlier.
double openOnce(QQmlEngine &engine, QQmlComponent &component, int lines, int round, QList<double> *scroll = nullptr,
                QList<double> *still = nullptr)
{
    return openToFirstFrame(engine, component, "files", filesOf(lines, round), true,
                            [&](QQuickWindow &window, QQuickItem &item) {
        if (!scroll || !still)
            return;
        auto *list = item.findChild<QQuickItem *>(u"diffList"_s);
        if (!list) {
            std::fprintf(stderr, "the diff list was not found\n");
            ::_exit(1);
        }
        for (int i = 0; i < 60; ++i)
            still->append(waitForFrame(window));
        // A wheel's worth (120 px) per frame, down through the whole file.
        // The list estimates its height from the rows it has made, so go until it says it is at the end.
        for (int step = 1; step <= 2000 && !list->property("atYEnd").toBool(); ++step) {
            list->setProperty("contentY", list->property("contentY").toDouble() + 120);
            scroll->append(waitForFrame(window));
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    ScreenBench::prepareEnvironment();
    ScreenBench bench(argc, argv);
    const auto component = bench.component(kScreen, u"diff_open.qml"_s);
    QQmlEngine &engine = bench.engine;

    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 9;
    openOnce(engine, *component, 5000, -1); // warms fonts and the QML cache
    QList<double> small, large, scroll, still;
    for (int r = 0; r < rounds; ++r) {
        small.append(openOnce(engine, *component, 20, r));
        large.append(openOnce(engine, *component, 5000, r, r == 0 ? &scroll : nullptr, r == 0 ? &still : nullptr));
    }
    std::printf("diff_open rounds=%d twenty_lines_ms=%.2f five_thousand_lines_ms=%.2f ratio=%.2f\n", rounds,
                percentile(small, 0.5), percentile(large, 0.5), percentile(large, 0.5) / percentile(small, 0.5));
    std::printf("diff_scroll frames=%lld median_ms=%.2f p95_ms=%.2f max_ms=%.2f still_median_ms=%.2f\n",
                qint64(scroll.size()), percentile(scroll, 0.5), percentile(scroll, 0.95), percentile(scroll, 1.0),
                percentile(still, 0.5));
    std::fflush(stdout);
    ::_exit(0);
}

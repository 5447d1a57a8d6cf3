// A shared screen drawn into its box: whole, centred, never stretched or cropped, from frames that
// arrive in the item's video sink.
#include "features/voice/media/video_frame_sink.h"
#include "features/voice/presentation/video_frame_item.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QtTest>
#include <thread>

namespace {

// RGB32 has no transparency, so the frame is opaque and every pixel has the given colour.
QImage solidFrame(QSize size, QColor colour)
{
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(colour);
    return frame;
}

} // namespace

class VideoFrameItemTest : public QObject {
    Q_OBJECT

private slots:
    void fitsTheFrameIntoTheBox_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QRectF>("drawn");
        // The smaller of the two ratios sets the scale: 400 / 1920 turns 1080 into 225, and the
        // 175 left over is split into two bands of 87.5.
        QTest::newRow("wide screen in a square: bands above and below")
            << QSize(1920, 1080) << QSize(400, 400) << QRectF(0, 87.5, 400, 225);
        QTest::newRow("wide screen in a tall box")
            << QSize(1280, 720) << QSize(200, 600) << QRectF(0, 243.75, 200, 112.5);
        // Here the height decides: 400 / 1200 gives a width of 200, which starts at (800 - 200) /
        // 2 = 300.
        QTest::newRow("tall window in a wide box: bands left and right")
            << QSize(600, 1200) << QSize(800, 400) << QRectF(300, 0, 200, 400);
        QTest::newRow("small frame in a large box is scaled up")
            << QSize(640, 360) << QSize(1280, 720) << QRectF(0, 0, 1280, 720);
    }
    void fitsTheFrameIntoTheBox()
    {
        QFETCH(QSize, frame);
        QFETCH(QSize, box);
        QFETCH(QRectF, drawn);

        QQuickWindow window;
        window.resize(box);
        window.setColor(Qt::black);
        VideoFrameItem item(window.contentItem());
        item.setSize(box);
        QCOMPARE(item.hasFrame(), false);
        auto *sink = qobject_cast<VideoFrameSink *>(item.videoSink());
        QVERIFY(sink);
        // Frames come from the media engine's threads.
        std::thread([sink, frame] { sink->present(solidFrame(frame, QColor(250, 30, 20))); }).join();
        // present() ran on another thread, so the item may take the frame only on a later turn of
        // the event loop; hence the wait.
        QTRY_COMPARE(item.frameSize(), frame);
        QCOMPARE(item.fittedRect(), drawn);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage shown = window.grabWindow();
        QVERIFY(!shown.isNull());
        // The grabbed image is in device pixels while `drawn` is in window units, so points are
        // scaled before they are looked up.
        const qreal scale = shown.width() / qreal(box.width());
        const auto at = [&](QPointF point) { return shown.pixelColor((point * scale).toPoint()); };
        const auto isFrame = [](QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; };
        QVERIFY(isFrame(at(drawn.center())));
        // Probed a little inside the corners, because an edge such as 87.5 falls between two
        // pixels.
        QVERIFY(isFrame(at(drawn.topLeft() + QPointF(2, 2))));
        QVERIFY(isFrame(at(drawn.bottomRight() - QPointF(3, 3))));
        // Outside the picture nothing is drawn: the window's black shows.
        if (drawn.top() > 4)
            QVERIFY(!isFrame(at(QPointF(box.width() / 2.0, drawn.top() / 2))));
        // A side without a band is skipped; in the last row the picture fills the box and neither
        // band is probed.
        if (drawn.left() > 4)
            QVERIFY(!isFrame(at(QPointF(drawn.left() / 2, box.height() / 2.0))));

        // An empty frame clears the picture.
        sink->present(QImage());
        QTRY_COMPARE(item.hasFrame(), false);
    }
};

int main(int argc, char **argv)
{
    // Qt Quick reads this when it sets up its renderer, so it must be set before any window
    // exists. The software renderer draws without a GPU.
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    VideoFrameItemTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_video_frame_item.moc"

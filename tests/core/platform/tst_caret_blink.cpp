/*
 * Checks that the caret stops blinking after a quiet period and resumes on input, by watching the
 * application-wide cursor flash time, where 0 means no blinking. Each limiter gets the desktop's
 * flash time and a short quiet period; the input tests install it as an event filter on the
 * application, so events sent to a plain window reach it. The last test covers reading the quiet
 * period from a GTK settings file.
 */
#include "core/platform/caret_blink.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

class TestCaretBlink : public QObject {
    Q_OBJECT

private slots:
    // The flash time is global and the tests change it, so it is reset before each test function
    // and data row.
    void init() { QGuiApplication::styleHints()->setCursorFlashTime(1000); }

    // The caret rests after the quiet period, blinks again on the window's next input, and rests again.
    void restsAndWakesWithInput()
    {
        auto *hints = QGuiApplication::styleHints();
        CaretBlinkLimiter limiter(1000, 60ms);
        qApp->installEventFilter(&limiter);
        QWindow window;
        window.show();

        // Polls while running the event loop, which lets the limiter's quiet period elapse.
        QTRY_COMPARE(hints->cursorFlashTime(), 0);
        QVERIFY(limiter.resting());

        QTest::keyClick(&window, Qt::Key_A);
        QCOMPARE(hints->cursorFlashTime(), 1000);
        QVERIFY(!limiter.resting());
        QTRY_COMPARE(hints->cursorFlashTime(), 0);

        QTest::mouseClick(&window, Qt::LeftButton);
        QCOMPARE(hints->cursorFlashTime(), 1000);
    }

    // Input keeps postponing the rest: a steady typist never sees the caret freeze mid-word.
    void inputPostponesTheRest()
    {
        CaretBlinkLimiter limiter(1000, 150ms);
        qApp->installEventFilter(&limiter);
        QWindow window;
        window.show();
        // Five presses 60 ms apart take about 300 ms, twice the 150 ms quiet period, yet no single
        // gap reaches it. A limiter that ignored input would already be resting at the check
        // below.
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(60);
            QTest::keyClick(&window, Qt::Key_B);
        }
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), 1000);
        QTRY_COMPARE(QGuiApplication::styleHints()->cursorFlashTime(), 0);
    }

    // A desktop that never blinks stays that way, input or not.
    void desktopWithoutBlinkIsLeftAlone()
    {
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        CaretBlinkLimiter limiter(0, 20ms);
        qApp->installEventFilter(&limiter);
        QWindow window;
        window.show();
        QTest::keyClick(&window, Qt::Key_C);
        // Well past the 20 ms quiet period, so a rest that was going to happen would have begun.
        QTest::qWait(50);
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), 0);
        QVERIFY(!limiter.resting());
    }

    void leavingRestoresTheDesktopValue()
    {
        {
            // The inner scope destroys the limiter while it rests, so the check after it sees what
            // destruction leaves behind.
            CaretBlinkLimiter limiter(1000, 10ms);
            QTRY_VERIFY(limiter.resting());
        }
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), 1000);
    }

    void desktopRest_data()
    {
        QTest::addColumn<QString>("settings"); // empty: no file
        QTest::addColumn<int>("seconds");
        // Ten seconds is the expected fallback for a missing file, a missing key, a non-number and
        // zero; only the value 4 is taken as given.
        QTest::newRow("no settings file") << QString() << 10;
        QTest::newRow("timeout set") << u"[Settings]\ngtk-cursor-blink-timeout=4\n"_s << 4;
        QTest::newRow("other settings only") << u"[Settings]\ngtk-theme-name=Adwaita\n"_s << 10;
        QTest::newRow("nonsense") << u"[Settings]\ngtk-cursor-blink-timeout=soon\n"_s << 10;
        QTest::newRow("zero") << u"[Settings]\ngtk-cursor-blink-timeout=0\n"_s << 10;
    }

    void desktopRest()
    {
        QFETCH(QString, settings);
        QFETCH(int, seconds);
        QTemporaryDir config;
        if (!settings.isEmpty()) {
            QDir(config.path()).mkpath(u"gtk-3.0"_s);
            QFile file(config.filePath(u"gtk-3.0/settings.ini"_s));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(settings.toUtf8());
        }
        // Set for the row without a file too, so the settings in the user's own configuration
        // directory do not decide the result.
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        QCOMPARE(CaretBlinkLimiter::desktopRest(), std::chrono::milliseconds(std::chrono::seconds(seconds)));
    }
};

QTEST_MAIN(TestCaretBlink)
#include "tst_caret_blink.moc"

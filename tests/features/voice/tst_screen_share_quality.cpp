/*
 * Checks the figures derived from a screen share quality, and how the voice settings keep that
 * quality, the brightness and the audio switches. A quality is a resolution and a frame rate, from
 * which the label, the bitrates and the capture and publish options follow. The settings take
 * their values from a key-value store when they are built and write to it from their setters. The
 * tests therefore fill a store before creating the settings, or build a second object on the same
 * store to see what was kept.
 */
#include "core/platform/key_value_store.h"
#include "features/voice/domain/screen_share_quality.h"
#include "features/voice/domain/voice_audio_settings.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Lets addColumn and QFETCH carry the enum through Qt's metatype system.
Q_DECLARE_METATYPE(ScreenShareResolution)
Q_DECLARE_METATYPE(ScreenShareFrameRate)

class TestScreenShareQuality : public QObject {
    Q_OBJECT

private slots:
    void derivedNumbers_data()
    {
        QTest::addColumn<ScreenShareResolution>("resolution");
        QTest::addColumn<ScreenShareFrameRate>("rate");
        QTest::addColumn<QSize>("top");
        QTest::addColumn<int>("topKbps");
        QTest::addColumn<QSize>("low");
        QTest::addColumn<int>("lowFps");
        QTest::addColumn<int>("lowKbps");
        QTest::addColumn<QString>("label");

        using R = ScreenShareResolution;
        using F = ScreenShareFrameRate;
        // The top bitrates fit a base at 30 fps (2500, 4000 or 6000) times (fps / 30) to the power
        // 0.7, rounded: 2500 * 2^0.7 = 4061 at 60 fps. The low layer has half the width and
        // height, half the frame rate but at least 15, and a quarter of the bitrate, cut to a
        // whole number but at least 400: 1539 / 4 = 384 is raised to 400, and 6598 / 4 = 1649.5
        // becomes 1649.
        QTest::newRow("720p 15") << R::p720 << F::fps15 << QSize(1280, 720) << 1539 << QSize(640, 360) << 15 << 400 << u"720p · 15 fps"_s;
        QTest::newRow("720p 30") << R::p720 << F::fps30 << QSize(1280, 720) << 2500 << QSize(640, 360) << 15 << 625 << u"720p · 30 fps"_s;
        QTest::newRow("720p 60") << R::p720 << F::fps60 << QSize(1280, 720) << 4061 << QSize(640, 360) << 30 << 1015 << u"720p · 60 fps"_s;
        QTest::newRow("720p 120") << R::p720 << F::fps120 << QSize(1280, 720) << 6598 << QSize(640, 360) << 60 << 1649 << u"720p · 120 fps"_s;
        QTest::newRow("1080p 15") << R::p1080 << F::fps15 << QSize(1920, 1080) << 2462 << QSize(960, 540) << 15 << 615 << u"1080p · 15 fps"_s;
        QTest::newRow("1080p 30") << R::p1080 << F::fps30 << QSize(1920, 1080) << 4000 << QSize(960, 540) << 15 << 1000 << u"1080p · 30 fps"_s;
        QTest::newRow("1080p 60") << R::p1080 << F::fps60 << QSize(1920, 1080) << 6498 << QSize(960, 540) << 30 << 1624 << u"1080p · 60 fps"_s;
        QTest::newRow("1080p 120") << R::p1080 << F::fps120 << QSize(1920, 1080) << 10556 << QSize(960, 540) << 60 << 2639 << u"1080p · 120 fps"_s;
        QTest::newRow("1440p 15") << R::p1440 << F::fps15 << QSize(2560, 1440) << 3693 << QSize(1280, 720) << 15 << 923 << u"1440p · 15 fps"_s;
        QTest::newRow("1440p 30") << R::p1440 << F::fps30 << QSize(2560, 1440) << 6000 << QSize(1280, 720) << 15 << 1500 << u"1440p · 30 fps"_s;
        QTest::newRow("1440p 60") << R::p1440 << F::fps60 << QSize(2560, 1440) << 9747 << QSize(1280, 720) << 30 << 2436 << u"1440p · 60 fps"_s;
        QTest::newRow("1440p 120") << R::p1440 << F::fps120 << QSize(2560, 1440) << 15834 << QSize(1280, 720) << 60 << 3958 << u"1440p · 120 fps"_s;
    }
    void derivedNumbers()
    {
        QFETCH(ScreenShareResolution, resolution);
        QFETCH(ScreenShareFrameRate, rate);
        QFETCH(QSize, top);
        QFETCH(int, topKbps);
        QFETCH(QSize, low);
        QFETCH(int, lowFps);
        QFETCH(int, lowKbps);
        QFETCH(QString, label);

        const ScreenShareQuality quality{resolution, rate};
        const int fps = quality.fps();
        QCOMPARE(quality.label(), label);
        QCOMPARE(quality.toString(), u"ScreenShareQuality("_s + label + u')');
        QCOMPARE(quality.maxBitrateKbps(), topKbps);

        const media::ScreenShareCaptureOptions capture = buildScreenShareCaptureOptions(u"screen-2"_s, quality);
        // The options carry bits per second while the quality gives kilobits: 2500 becomes
        // 2500000.
        QCOMPARE(capture.parameters, (media::VideoParameters{top.width(), top.height(), {fps, topKbps * 1000}}));
        QCOMPARE(capture.sourceId, std::optional<QString>(u"screen-2"_s));
        QCOMPARE(capture.maxFrameRate, double(fps));
        QVERIFY(!capture.captureSystemAudio);

        const media::ScreenSharePublishOptions publish = buildScreenSharePublishOptions(quality);
        QCOMPARE(publish.videoCodec, u"vp8"_s);
        QCOMPARE(publish.screenShareEncoding, (media::VideoEncoding{fps, topKbps * 1000}));
        // Exactly one layer below the top one; the full-size stream is described by
        // screenShareEncoding and is not repeated in this list.
        QCOMPARE(publish.screenShareSimulcastLayers,
                 (QList<media::VideoParameters>{{low.width(), low.height(), {lowFps, lowKbps * 1000}}}));
        QCOMPARE(publish.backupCodec, u"vp8"_s);
        QVERIFY(publish.backupCodecSimulcast && publish.backupCodecEnabled);
        // Up to 30 fps the resolution is kept when the connection is short of capacity; at 60 and
        // 120 fps the frame rate is kept instead.
        QCOMPARE(publish.degradationPreference, fps <= 30 ? media::DegradationPreference::MaintainResolution
                                                          : media::DegradationPreference::MaintainFramerate);
    }

    void equalityAndHash()
    {
        const ScreenShareQuality a{ScreenShareResolution::p720, ScreenShareFrameRate::fps60};
        // An absent argument keeps that part, so a copy with nothing set is an equal value.
        QCOMPARE(a, a.copyWith(std::nullopt));
        QCOMPARE(ScreenShareQuality().copyWith(ScreenShareResolution::p720, ScreenShareFrameRate::fps60), a);
        QVERIFY(a != a.copyWith(ScreenShareResolution::p1080));
        QVERIFY(a != a.copyWith(std::nullopt, ScreenShareFrameRate::fps30));
        QCOMPARE(qHash(a), qHash(ScreenShareQuality{ScreenShareResolution::p720, ScreenShareFrameRate::fps60}));
        // Different values may share a hash in general; this pair shows that the frame rate takes
        // part in it.
        QVERIFY(qHash(a) != qHash(ScreenShareQuality{ScreenShareResolution::p720, ScreenShareFrameRate::fps30}));
        QCOMPARE(ScreenShareQuality().label(), u"1080p · 30 fps"_s);
    }

    void readingStoredValues_data()
    {
        QTest::addColumn<QVariant>("resolution"); // invalid: absent
        QTest::addColumn<QVariant>("fps");
        QTest::addColumn<QString>("label");

        QTest::newRow("absent") << QVariant() << QVariant() << u"1080p · 30 fps"_s;
        QTest::newRow("both known") << QVariant(u"p1440"_s) << QVariant(qint64(60)) << u"1440p · 60 fps"_s;
        // Each part falls back by itself: the unknown resolution becomes 1080p while the stored
        // 120 fps is kept.
        QTest::newRow("unknown name") << QVariant(u"p4k"_s) << QVariant(qint64(120)) << u"1080p · 120 fps"_s;
        // The stored form is the name p720, so the text shown to the user is not recognised.
        QTest::newRow("label instead of name") << QVariant(u"720p"_s) << QVariant(qint64(15)) << u"1080p · 15 fps"_s;
        QTest::newRow("24 fps") << QVariant(u"p720"_s) << QVariant(qint64(24)) << u"720p · 30 fps"_s;
        // The type counts as well as the value: the text "60" is not taken as a number and gives
        // the default 30.
        QTest::newRow("fps as text") << QVariant(u"p720"_s) << QVariant(u"60"_s) << u"720p · 30 fps"_s;
    }
    void readingStoredValues()
    {
        QFETCH(QVariant, resolution);
        QFETCH(QVariant, fps);
        QFETCH(QString, label);

        MemoryStore store;
        // An invalid variant means the key is left out altogether, not stored as an empty value.
        // Both keys are in place before the settings are built.
        if (resolution.isValid())
            store.setValue(VoiceAudioSettings::resolutionKey, resolution);
        if (fps.isValid())
            store.setValue(VoiceAudioSettings::fpsKey, fps);
        VoiceAudioSettings settings(store);
        QCOMPARE(settings.screenShareQuality().label(), label);
    }

    void choosingAQualityStoresBothParts()
    {
        MemoryStore store;
        VoiceAudioSettings settings(store);
        QSignalSpy changed(&settings, &VoiceAudioSettings::qualityChanged);

        // None of these four calls may write or signal: two repeat the defaults and two name
        // values that are not offered.
        settings.setQualityFps(30); // the current value
        settings.setQualityResolution(u"p1080"_s);
        settings.setQualityFps(24); // not on offer
        settings.setQualityResolution(u"8k"_s);
        QCOMPARE(store.writeCount(), 0);
        QCOMPARE(changed.size(), 0);

        settings.setQualityFps(60);
        // The resolution was never changed, yet it is written along with the new rate.
        QCOMPARE(store.value(VoiceAudioSettings::resolutionKey), std::optional<QVariant>(u"p1080"_s));
        QCOMPARE(store.value(VoiceAudioSettings::fpsKey)->toInt(), 60);
        // Kept as an integer, because a rate stored as text would load as 30 fps.
        QCOMPARE(KeyValueStore::kindOf(*store.value(VoiceAudioSettings::fpsKey)), KeyValueStore::Kind::Int);
        settings.setQualityResolution(u"p720"_s);
        QCOMPARE(settings.qualityLabel(), u"720p · 60 fps"_s);
        // One signal for each accepted change: first the rate, then the resolution.
        QCOMPARE(changed.size(), 2);

        // What was stored comes back on the next run.
        VoiceAudioSettings nextRun(store);
        QCOMPARE(nextRun.screenShareQuality(), (ScreenShareQuality{ScreenShareResolution::p720, ScreenShareFrameRate::fps60}));
    }

    void brightnessIsClamped_data()
    {
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("kept");

        // The allowed range is 0.5 to 1.0: 0.2 is raised to 0.5 and 1.4 is lowered to 1.0.
        QTest::newRow("below") << 0.2 << 0.5;
        QTest::newRow("lowest") << 0.5 << 0.5;
        QTest::newRow("inside") << 0.75 << 0.75;
        QTest::newRow("above") << 1.4 << 1.0;
    }
    void brightnessIsClamped()
    {
        QFETCH(double, given);
        QFETCH(double, kept);

        MemoryStore store;
        VoiceAudioSettings settings(store);
        settings.setScreenShareBrightness(given);
        QCOMPARE(settings.screenShareBrightness(), kept);
        // The store receives the clamped value, not the one given.
        QCOMPARE(store.value(VoiceAudioSettings::brightnessKey)->toDouble(), kept);

        // A value stored out of range (by hand, or an older version) loads clamped.
        MemoryStore stored;
        stored.setValue(VoiceAudioSettings::brightnessKey, given);
        QCOMPARE(VoiceAudioSettings(stored).screenShareBrightness(), kept);
    }

    void audioSettingsLoadWithDefaults()
    {
        MemoryStore store;
        {
            VoiceAudioSettings fresh(store);
            QVERIFY(!fresh.inputDeviceId() && !fresh.outputDeviceId());
            QVERIFY(fresh.noiseSuppression() && fresh.echoCancellation() && fresh.autoGain());
            QCOMPARE(fresh.screenShareBrightness(), 1.0);
        }
        store.setValue(VoiceAudioSettings::inputKey, u"mic-1"_s);
        // Written under a literal key, so renaming that key in the settings fails here, just as it
        // would lose values already stored.
        store.setValue(u"echo_cancellation"_s, false);
        store.setValue(u"auto_gain_control"_s, u"no"_s); // mistyped: the default
        VoiceAudioSettings loaded(store);
        QCOMPARE(loaded.inputDeviceId(), std::optional<QString>(u"mic-1"_s));
        QVERIFY(!loaded.outputDeviceId());
        QVERIFY(loaded.noiseSuppression());
        QVERIFY(!loaded.echoCancellation());
        QVERIFY(loaded.autoGain());
        loaded.setProcessing(AudioProcessing::autoGain, false);
        // Setting the switch replaces the mistyped text with a real boolean.
        QCOMPARE(store.value(u"auto_gain_control"_s), std::optional<QVariant>(false));
    }
};

QTEST_GUILESS_MAIN(TestScreenShareQuality)
#include "tst_screen_share_quality.moc"

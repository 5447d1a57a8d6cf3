#include "core/platform/audio_plugin.h"
#include "core/platform/key_value_store.h"
#include "core/platform/notification_sound_service.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

// Sound lives in a plug-in beside the application's library: starting must not map the sound
// system, the first sound must find the plug-in, and the microphone level must either flow or fail
// in words (this machine may have no input at all).
namespace {

bool mapped(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(library);
}

} // namespace

class TestAudioPlugin : public QObject {
    Q_OBJECT

private slots:
    void theSoundSystemIsLoadedByTheFirstSoundOnly()
    {
        if (!QFile::exists(QStringLiteral("/proc/self/maps")))
            QSKIP("needs /proc to see what is mapped");
        QVERIFY2(!mapped("libQt6Multimedia"), "the application's library pulls in the sound system at start");
        QVERIFY(!mapped("libostrel-audio"));

        MemoryStore store;
        NotificationSoundService sounds(store);
        QVERIFY(!mapped("libostrel-audio"));
        sounds.playNotification();
        QVERIFY2(mapped("libostrel-audio"), "the first sound did not load the audio plug-in");
        QVERIFY(mapped("libQt6Multimedia"));
    }

    void theMicrophoneLevelFlowsOrFailsInWords()
    {
        QString error;
        AudioPlugin *audio = loadAudioPlugin(&error);
        QVERIFY2(audio, qPrintable(error));
        QCOMPARE(loadAudioPlugin(), audio);
        std::unique_ptr<MicLevelSource> source = audio->openMicLevels(1024);
        QVERIFY(source);
        QSignalSpy levels(source.get(), &MicLevelSource::levelMeasured);
        QSignalSpy failures(source.get(), &MicLevelSource::failed);
        QTRY_VERIFY_WITH_TIMEOUT(levels.size() + failures.size() > 0, 5000);
        if (!failures.isEmpty()) {
            QVERIFY(!failures.first().first().toString().isEmpty());
        } else {
            const double level = levels.first().first().toDouble();
            QVERIFY(level >= 0.0 && level <= 1.0);
        }
    }
};

QTEST_MAIN(TestAudioPlugin)
#include "tst_audio_plugin.moc"

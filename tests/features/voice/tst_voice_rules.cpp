/*
 * Pins down the small calculations behind the voice views: levels, meter colours, names and short
 * texts. The functions are called directly with plain values, without a server or a wait, and most
 * expected numbers sit in data tables. One function measures a level from raw samples, while
 * others turn a level into a bar, a meter value, a count of lit segments or a yes or no for
 * speaking.
 */
#include "features/voice/domain/voice_rules.h"

#include <QtTest>
#include <vector>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::vector<float>)

class TestVoiceRules : public QObject {
    Q_OBJECT

private slots:
    void levelBars_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<double>("bar");
        QTest::addColumn<double>("meter");
        QTest::addColumn<int>("lit");

        QTest::newRow("silence") << 0.0 << false << 0.0 << 0.0 << 0;
        QTest::newRow("at the floor") << 0.001 << false << 0.0 << 0.0 << 0;
        // Above the floor both values jump to a minimum and then grow with three times the level,
        // up to 1: the bar is 0.2 + 0.8 * 0.0033 = 0.20264 and the meter 0.3 + 0.7 * 0.0033 =
        // 0.30231. Of 30 segments, 0.30231 * 30 = 9.07 lights 9.
        QTest::newRow("just above the floor") << 0.0011 << false << 0.20264 << 0.30231 << 9;
        QTest::newRow("a tenth") << 0.1 << false << 0.44 << 0.51 << 15;
        QTest::newRow("a third fills") << 1.0 / 3 << false << 1.0 << 1.0 << 30;
        QTest::newRow("beyond one") << 2.5 << false << 1.0 << 1.0 << 30;
        // micMeterValue takes no mute flag, so the meter still moves while the bar is held at 0.
        QTest::newRow("muted shows nothing on the bar") << 0.5 << true << 0.0 << 1.0 << 30;
    }
    void levelBars()
    {
        QFETCH(double, level);
        QFETCH(bool, muted);
        QFETCH(double, bar);
        QFETCH(double, meter);
        QFETCH(int, lit);

        QVERIFY(qAbs(voice_rules::levelBarValue(level, muted) - bar) < 1e-4);
        QVERIFY(qAbs(voice_rules::micMeterValue(level) - meter) < 1e-4);
        QCOMPARE(voice_rules::micMeterLitSegments(level), lit);
    }

    void meterSegmentTones()
    {
        QStringList tones;
        for (int i = 0; i < voice_rules::kMeterSegments; ++i)
            tones << voice_rules::micMeterSegmentTone(i);
        // Counts and first positions together fix the runs: 0 to 17 ok, 18 to 25 warning, 26 to 29
        // danger.
        QCOMPARE(tones.count(u"ok"_s), 18);
        QCOMPARE(tones.indexOf(u"warning"_s), 18);
        QCOMPARE(tones.count(u"warning"_s), 8);
        QCOMPARE(tones.indexOf(u"danger"_s), 26);
        QCOMPARE(tones.count(u"danger"_s), 4);
    }

    void speaking()
    {
        // The threshold itself does not count as speaking.
        QVERIFY(!voice_rules::isSpeaking(0.02));
        QVERIFY(voice_rules::isSpeaking(0.0201));
    }

    void names_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("name");

        QTest::newRow("display name") << uR"({"user_id":"u1","display_name":"Ana","username":"ana"})"_s << u"Ana"_s;
        // An empty display name is treated like a missing one.
        QTest::newRow("user name") << uR"({"user_id":"u1","display_name":"","username":"ana"})"_s << u"ana"_s;
        // With no name at all, the first eight characters of the id are used.
        QTest::newRow("only the id") << uR"({"user_id":"0123456789abcdef"})"_s << u"01234567"_s;
    }
    void names()
    {
        QFETCH(QString, user);
        QFETCH(QString, name);
        QCOMPARE(voice_rules::participantName(QJsonDocument::fromJson(user.toUtf8()).object()), name);
    }

    void words()
    {
        QCOMPARE(voice_rules::connectedText(0), u"Connected"_s);
        QCOMPARE(voice_rules::connectedText(1), u"Connected · 1 person"_s);
        QCOMPARE(voice_rules::connectedText(2), u"Connected · 2 people"_s);
        QCOMPARE(voice_rules::volumeText(1.5), u"Volume: 150%"_s);
        // Half a percent is rounded up, not cut to 0.
        QCOMPARE(voice_rules::volumeText(0.005), u"Volume: 1%"_s);
        QCOMPARE(VoiceRules::initialOf(u"ana"_s), u"A"_s);
        QCOMPARE(VoiceRules::initialOf(QString()), u"?"_s);
    }

    void microphoneBufferLevel_data()
    {
        QTest::addColumn<std::vector<float>>("samples");
        QTest::addColumn<double>("level");

        std::vector<float> square(1024);
        for (size_t i = 0; i < square.size(); ++i)
            square[i] = i % 2 ? 1.0f : -1.0f;
        QTest::newRow("full-scale square wave") << square << 1.0;
        // The level is four times the root mean square, at most 1: 0.05 * 4 = 0.2, while the
        // square wave's 4 is cut to 1.
        QTest::newRow("constant 0.05") << std::vector<float>(1024, 0.05f) << 0.2;
        // There is no mean to take over zero samples, so the level is defined as 0.
        QTest::newRow("empty buffer") << std::vector<float>() << 0.0;
        QTest::newRow("silence") << std::vector<float>(512, 0.0f) << 0.0;
        QTest::newRow("half of it at 0.1") << std::vector<float>{0.1f, 0.0f, 0.1f, 0.0f} << 0.4 * std::sqrt(0.5);
    }
    void microphoneBufferLevel()
    {
        QFETCH(std::vector<float>, samples);
        QFETCH(double, level);
        const double measured = voice_rules::micBufferLevel(samples.data(), qsizetype(samples.size()));
        // The sum is kept in single precision, as the host measures it: 1024 squares drift a little.
        QVERIFY2(qAbs(measured - level) < 1e-5, qPrintable(QString::number(measured)));
    }
};

QTEST_GUILESS_MAIN(TestVoiceRules)
#include "tst_voice_rules.moc"

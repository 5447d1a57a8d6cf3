/*
 * Checks what Clock::pinLocalZone() does to the TZ environment variable and to the local times Qt
 * derives from it. TZ belongs to the whole process and both tests change it, so each puts it in
 * the state it needs before the call.
 */
#include "core/platform/clock.h"

#include <QDateTime>
#include <QFileInfo>
#include <QtTest>

// Pinning the zone file must not move any wall-clock time the client shows, and must leave a zone
// the user chose alone.
class TestLocalZone : public QObject {
    Q_OBJECT

private slots:
    void pinningKeepsEveryLocalTime()
    {
        if (!QFileInfo::exists(QStringLiteral("/etc/localtime")))
            QSKIP("this system names no local zone file");
        qunsetenv("TZ");
        // Midwinter and midsummer cover both offsets of a zone with daylight saving. The other two
        // lie half an hour either side of 01:00 UTC, when European zones change their clocks:
        // after the March change, before the October one.
        const QStringList instants{QStringLiteral("2026-01-15T12:00:00Z"), QStringLiteral("2026-07-15T12:00:00Z"),
                                   QStringLiteral("2026-03-29T01:30:00Z"), QStringLiteral("2026-10-25T00:30:00Z")};
        QStringList before;
        for (const QString &text : instants)
            before << QDateTime::fromString(text, Qt::ISODate).toLocalTime().toString(Qt::ISODate);

        Clock::pinLocalZone();
        QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
        QStringList after;
        for (const QString &text : instants)
            after << QDateTime::fromString(text, Qt::ISODate).toLocalTime().toString(Qt::ISODate);
        QCOMPARE(after, before);
    }

    void aZoneTheUserChoseStays()
    {
        qputenv("TZ", "Asia/Tokyo");
        Clock::pinLocalZone();
        QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Tokyo"));
        // Tokyo is nine hours ahead of UTC all year, so 12:00Z reads 21:00.
        QCOMPARE(QDateTime::fromString(QStringLiteral("2026-01-15T12:00:00Z"), Qt::ISODate).toLocalTime().time(),
                 QTime(21, 0));
    }
};

QTEST_GUILESS_MAIN(TestLocalZone)
#include "tst_local_zone.moc"

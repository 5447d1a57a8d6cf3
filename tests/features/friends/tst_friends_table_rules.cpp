/*
 * Checks the FriendsTable rules as plain functions over small in-memory lists, with no backend
 * behind them. Most tests write friends as short strings: friendsOf() turns them into records, the
 * rule under test runs, and idsOf() turns the result back into strings, so one comparison covers
 * membership, order and status together. Qt Test calls a slot once per row of the _data slot that
 * shares its name, and the slot fetches the columns by name. Time rules get a fixed "now", so
 * their results do not depend on when the test runs.
 */
#include "features/friends/domain/friends_table_rules.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// "id:status" or "id:status:Display Name"; the user name is the id.
QList<FriendInfo> friendsOf(const QStringList &layouts)
{
    QList<FriendInfo> list;
    for (const QString &layout : layouts) {
        // Splits at each colon, so a display name cannot contain one: "a:1:x:y" would give the
        // display name "x".
        const QStringList parts = layout.split(u':');
        FriendInfo info;
        // split() returns at least one part even for an empty string, so index 0 is valid here.
        info.userId = parts[0];
        info.username = parts[0];
        // A bare id gets status 0, and so does a status that is not a number, because toInt()
        // returns 0 on failure.
        info.status = parts.value(1, u"0"_s).toInt();
        if (parts.size() > 2)
            info.displayName = parts[2];
        list << info;
    }
    return list;
}

// The inverse of friendsOf() except for the display name, which is dropped: "amy:0:Zoe" comes back
// as "amy:0". Expected lists are therefore written without names.
QStringList idsOf(const QList<FriendInfo> &list)
{
    QStringList ids;
    for (const FriendInfo &f : list)
        ids << f.userId + u':' + QString::number(f.status);
    return ids;
}

using Presence = QHash<QString, int>;

} // namespace


class TestFriendsTableRules : public QObject {
    Q_OBJECT

private slots:
    // The decorated list, the online segment and the counts over it.
    void segments_data()
    {
        QTest::addColumn<QStringList>("friends");
        QTest::addColumn<Presence>("presence");
        QTest::addColumn<QStringList>("decorated");
        QTest::addColumn<QStringList>("online");
        // With no presence entry the stored status stands, so a stays at 1 and is the one online
        // row.
        QTest::newRow("stored status without presence") << QStringList{u"a:1"_s, u"b:0"_s} << Presence{}
            << QStringList{u"a:1"_s, u"b:0"_s} << QStringList{u"a:1"_s};
        QTest::newRow("presence online over stored offline") << QStringList{u"a:0"_s} << Presence{{u"a"_s, 1}}
            << QStringList{u"a:1"_s} << QStringList{u"a:1"_s};
        // An entry of 0 is not the same as no entry: it turns the stored 2 into 0. A lookup that
        // treated 0 as "unknown" would leave a online.
        QTest::newRow("presence offline over stored online") << QStringList{u"a:2"_s} << Presence{{u"a"_s, 0}}
            << QStringList{u"a:0"_s} << QStringList{};
        // The presence entry belongs to somebody who is not in the list, so it changes none of the
        // three rows and adds no fourth.
        QTest::newRow("idle and do not disturb count as online")
            << QStringList{u"a:2"_s, u"b:3"_s, u"c:0"_s} << Presence{{u"other"_s, 1}}
            << QStringList{u"a:2"_s, u"b:3"_s, u"c:0"_s} << QStringList{u"a:2"_s, u"b:3"_s};
        QTest::newRow("no friends") << QStringList{} << Presence{{u"a"_s, 1}} << QStringList{} << QStringList{};
    }
    void segments()
    {
        QFETCH(QStringList, friends);
        // The alias is needed here because QFETCH is a macro: the comma in QHash<QString, int>
        // would split its argument in two.
        QFETCH(Presence, presence);
        QFETCH(QStringList, decorated);
        QFETCH(QStringList, online);
        // Presence is merged in first, and both the online segment and the counts then read the
        // merged list. Given the raw records they would go by the stored status instead.
        const QList<FriendInfo> list = FriendsTable::decorated(friendsOf(friends), presence);
        QCOMPARE(idsOf(list), decorated);
        QCOMPARE(idsOf(FriendsTable::online(list)), online);
        // Pending and blocked are handed in from outside and passed through. Two different numbers
        // are used so that swapping them would show.
        const FriendsTable::SegmentCounts counts = FriendsTable::segmentCounts(list, 4, 7);
        QCOMPARE(counts.all, int(decorated.size()));
        QCOMPARE(counts.online, int(online.size()));
        QCOMPARE(counts.pending, 4);
        QCOMPARE(counts.blocked, 7);
    }

    void filterAndOrder_data()
    {
        QTest::addColumn<QStringList>("friends");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("rows");
        // The names used for sorting are zed, Zoe, bob, alice and dan. Statuses 1, 2 and 3 form
        // one online group, so cy leads as "alice" despite status 3, and amy comes last because
        // "zoe" sorts after "zed".
        const QStringList people{u"zed:0"_s, u"amy:0:Zoe"_s, u"bob:1"_s, u"cy:3:alice"_s, u"dan:2"_s};
        QTest::newRow("online first, then by lower-cased name")
            << people << QString() << QStringList{u"cy:3"_s, u"bob:1"_s, u"dan:2"_s, u"zed:0"_s, u"amy:0"_s};
        QTest::newRow("display name matches, any case") << people << u"ZO"_s << QStringList{u"amy:0"_s};
        QTest::newRow("user name matches too") << people << u"am"_s << QStringList{u"amy:0"_s};
        // "a" is found in the display name "alice", in the user name "dan", and in the user name
        // "amy" although that row is shown as Zoe.
        QTest::newRow("display name or user name") << people << u"a"_s
            << QStringList{u"cy:3"_s, u"dan:2"_s, u"amy:0"_s};
        QTest::newRow("nothing matches") << people << u"xq"_s << QStringList{};
        // All three names are "sam" in lower case, so the sort has to be stable. Breaking ties by
        // id would put a0 first and fail.
        QTest::newRow("equal names keep their order")
            << QStringList{u"b2:0:Sam"_s, u"b1:0:sam"_s, u"a0:0:SAM"_s} << QString()
            << QStringList{u"b2:0"_s, u"b1:0"_s, u"a0:0"_s};
    }
    void filterAndOrder()
    {
        QFETCH(QStringList, friends);
        QFETCH(QString, filter);
        QFETCH(QStringList, rows);
        QCOMPARE(idsOf(FriendsTable::friendRows(friendsOf(friends), filter)), rows);
    }

    void pendingFilter()
    {
        // The first request can match by its display name, the second has just a user name. "BER"
        // finds Kimberly, "e" finds both, and an empty filter lets both through.
        PendingRequest withName;
        withName.username = u"kim"_s;
        withName.displayName = u"Kimberly"_s;
        PendingRequest plain;
        plain.username = u"lee"_s;
        QCOMPARE(FriendsTable::filtered(QList<PendingRequest>{withName, plain}, u"BER"_s).size(), 1);
        QCOMPARE(FriendsTable::filtered(QList<PendingRequest>{withName, plain}, u"e"_s).size(), 2);
        QCOMPARE(FriendsTable::filtered(QList<PendingRequest>{withName, plain}, QString()).size(), 2);
    }

    void relativeTime_data()
    {
        QTest::addColumn<qint64>("secondsAgo"); // negative: no time
        QTest::addColumn<QString>("text");
        constexpr qint64 day = 24 * 3600;
        // The qint64 casts matter: Qt Test requires each value to have exactly the type its column
        // was declared with, and a plain literal would be an int.
        QTest::newRow("no time") << qint64(-1) << u"—"_s;
        QTest::newRow("59 seconds") << qint64(59) << u"just now"_s;
        QTest::newRow("one minute") << qint64(60) << u"1m ago"_s;
        QTest::newRow("59 minutes 59 seconds") << qint64(3599) << u"59m ago"_s;
        QTest::newRow("one hour") << qint64(3600) << u"1h ago"_s;
        QTest::newRow("exactly 24 hours") << day << u"1d ago"_s;
        QTest::newRow("29 days") << 29 * day << u"29d ago"_s;
        QTest::newRow("30 days") << 30 * day << u"1mo ago"_s;
        // A month counts as 30 days: 359 / 30 is 11 and 360 / 30 is 12, where years take over. A
        // year counts as 365 days but is shown as at least one: 360 / 365 would be 0 yet reads
        // "1y", 729 / 365 is 1 and 730 / 365 is 2.
        QTest::newRow("359 days") << 359 * day << u"11mo ago"_s;
        QTest::newRow("360 days") << 360 * day << u"1y ago"_s;
        QTest::newRow("729 days") << 729 * day << u"1y ago"_s;
        QTest::newRow("730 days") << 730 * day << u"2y ago"_s;
    }
    void relativeTime()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        const QDateTime now = QDateTime::fromString(u"2026-06-01T12:00:00Z"_s, Qt::ISODate);
        // A negative age stands for a missing time and must not reach addSecs(), where it would
        // produce a moment in the future.
        const std::optional<QDateTime> time = secondsAgo < 0 ? std::nullopt
                                                             : std::optional<QDateTime>(now.addSecs(-secondsAgo));
        QCOMPARE(FriendsTable::relativeTime(now, time), text);
    }

    void rowTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QVariant>("statusText"); // null: none
        QTest::addColumn<int>("mutual");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("mutualText");
        QTest::addColumn<QString>("lastSeen");
        QTest::newRow("online") << 1 << QVariant() << 0 << u"Online"_s << u"None"_s << u"now"_s;
        QTest::newRow("idle, one server") << 2 << QVariant() << 1 << u"Idle"_s << u"1 server"_s << u"now"_s;
        QTest::newRow("do not disturb") << 3 << QVariant() << 2 << u"Do not disturb"_s << u"2 servers"_s << u"now"_s;
        QTest::newRow("offline seen an hour ago") << 0 << QVariant() << 0 << u"Offline"_s << u"None"_s << u"1h ago"_s;
        // The two rules treat an unknown status differently: the label falls back to "Offline",
        // while the last-seen text stays "now" because only status 0 makes it look at the time.
        QTest::newRow("unknown status is offline") << 9 << QVariant() << 0 << u"Offline"_s << u"None"_s << u"now"_s;
        QTest::newRow("status text wins") << 0 << QVariant(u"Coding"_s) << 3 << u"Coding"_s << u"3 servers"_s << u"1h ago"_s;
        QTest::newRow("spaces are no status text") << 2 << QVariant(u"   "_s) << 0 << u"Idle"_s << u"None"_s << u"now"_s;
    }
    void rowTexts()
    {
        QFETCH(int, status);
        QFETCH(QVariant, statusText);
        QFETCH(int, mutual);
        QFETCH(QString, label);
        QFETCH(QString, mutualText);
        QFETCH(QString, lastSeen);
        const QDateTime now = QDateTime::fromString(u"2026-06-01T12:00:00Z"_s, Qt::ISODate);
        FriendInfo info;
        info.status = status;
        // Set for each row, so the rows expecting "now" also show that the stored time is ignored
        // unless the status is 0.
        info.lastSeen = now.addSecs(-3600);
        // An invalid QVariant becomes "no status text". A text of blanks is still valid and is
        // passed on, which leaves it to statusLabel() to ignore it.
        const std::optional<QString> text = statusText.isValid() ? std::optional<QString>(statusText.toString())
                                                                 : std::nullopt;
        QCOMPARE(FriendsTable::statusLabel(status, text), label);
        QCOMPARE(FriendsTable::mutualServersText(mutual), mutualText);
        QCOMPARE(FriendsTable::lastSeenText(now, info), lastSeen);
    }
};

QTEST_MAIN(TestFriendsTableRules)
#include "tst_friends_table_rules.moc"

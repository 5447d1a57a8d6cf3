/*
 * Builds message, channel, profile and member records from JSON and checks how they compare, hash,
 * copy, parse and appear in QML. Qt Test runs a slot once per row of the _data slot that shares
 * its name, and QFETCH reads that row's columns. Records are built inside the tests, so none
 * depends on another having run. The message tests do share the fullMessage() fixture, and several
 * expected values, such as the quoted content "hi", come from it.
 */
#include "record_fixtures.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QSet>
#include <QtTest>

using namespace Qt::StringLiterals;
using RecordFixtures::fullMessage;
using RecordFixtures::parse;

// Records as values: equality is deep, hashes agree with it, copies change one field and leave the
// original alone, and the tolerant records read what they can.
class TestRecordValues : public QObject {
    Q_OBJECT

private slots:
    void equalityIsDeep_data()
    {
        QTest::addColumn<QJsonObject>("changed");
        const QJsonObject base = fullMessage();
        // Works on a fresh copy of base for each row, so edits never pile up and a row differs
        // from the fixture by its own edit alone.
        const auto change = [&](const char *name, auto edit) {
            QJsonObject json = base;
            edit(json);
            QTest::newRow(name) << json;
        };
        // toArray() and toObject() return copies, so the edited object goes back into the array
        // and the array back into the message. Without both writes the row would equal the
        // fixture.
        change("one reaction's user list", [](QJsonObject &j) {
            QJsonArray reactions = j[u"reactions"_s].toArray();
            QJsonObject r = reactions[0].toObject();
            r[u"user_ids"_s] = QJsonArray{u"u1"_s, u"u3"_s};
            reactions[0] = r;
            j[u"reactions"_s] = reactions;
        });
        // Holds the same two attachments swapped, so a comparison that ignored order would fail
        // here.
        change("attachment order", [](QJsonObject &j) {
            QJsonArray a = j[u"attachments"_s].toArray();
            j[u"attachments"_s] = QJsonArray{a[1], a[0]};
        });
        // Touches only the content inside the quoted message, so equality has to descend into
        // replyTo.
        change("quoted message content", [](QJsonObject &j) {
            QJsonObject quoted = j[u"reply_to"_s].toObject();
            quoted[u"content"_s] = u"hello"_s;
            j[u"reply_to"_s] = quoted;
        });
        change("no quoted message", [](QJsonObject &j) { j.remove(u"reply_to"_s); });
        // The event stays "push", the value the QML test reads from the fixture, so the difference
        // has to be found elsewhere in the object.
        change("nested metadata", [](QJsonObject &j) {
            j[u"metadata"_s] = parse(R"({"kind":"event","event":"push","count":2,"nested":{"list":[1,"two"]}})");
        });
        change("client flag", [](QJsonObject &j) { j[u"is_sending"_s] = true; });
        // 10:05:01 at offset +05:30 is the instant 04:35:01 UTC.
        change("edit instant", [](QJsonObject &j) { j[u"edited_at"_s] = u"2024-03-01T10:05:01+05:30"_s; });
    }
    void equalityIsDeep()
    {
        QFETCH(QJsonObject, changed);
        const Message a = Message::fromJson(fullMessage());
        const Message b = Message::fromJson(fullMessage()); // separately built nested records
        QVERIFY(a == b);
        // Equal records must hash alike under any seed, because hash containers supply their own.
        // Unequal hashes for c are not demanded, since collisions are legal.
        QCOMPARE(qHash(a), qHash(b));
        QCOMPARE(qHash(a, 7), qHash(b, 7));
        const Message c = Message::fromJson(changed);
        QVERIFY(a != c);
        // a and b collapse into one entry and c stays, so three inserts leave two. The outer
        // parentheses keep the macro from splitting its arguments at the commas inside the braces.
        QCOMPARE((QSet<Message>{a, b, c}).size(), 2);
    }

    void copyWithReplacesOneField()
    {
        // The fixture starts failed and not sending. The chain flips both flags, so each with()
        // has a visible effect.
        const Message original = Message::fromJson(fullMessage());
        const Message failed = original.with(&Message::isFailed, false).with(&Message::isSending, true);
        QVERIFY(original.isFailed);
        QVERIFY(!original.isSending);
        QVERIFY(!failed.isFailed);
        QVERIFY(failed.isSending);
        // Flipping both flags back must restore equality, which shows that the copies disturbed no
        // other compared field.
        QCOMPARE(failed.with(&Message::isFailed, true).with(&Message::isSending, false), original);

        // std::nullopt clears an optional field. The quoted id and the quoted record are separate
        // fields, so each is cleared on its own.
        const Message unquoted = original.with(&Message::replyToId, std::nullopt).with(&Message::replyTo, std::nullopt);
        QVERIFY(!unquoted.replyToId);
        QVERIFY(!unquoted.replyTo);
        QVERIFY(original.replyTo); // the original still quotes

        const QList<Reaction> reactions{Reaction{u"🔥"_s, 1, true, {u"u1"_s}}};
        const Message reacted = original.with(&Message::reactions, reactions);
        QCOMPARE(reacted.reactions, reactions);
        QCOMPARE(reacted.with(&Message::reactions, original.reactions), original);

        // The JSON has no unread count, so it reads as 0, and setting 5 on a copy must leave that
        // 0 in place.
        const Channel channel = Channel::fromJson(parse(R"({"id":"c1","name":"a","created_at":"2024-03-01T10:00:00Z"})"));
        QCOMPARE(channel.with(&Channel::unreadCount, 5).unreadCount, 5);
        QCOMPARE(channel.unreadCount, 0);
    }

    void userProfileIsTolerant_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("mutualIds");
        QTest::addColumn<bool>("hasCreatedAt");
        QTest::newRow("empty") << QJsonObject() << 0 << QStringList() << false;
        QTest::newRow("status 3") << parse(R"({"status":3})") << 3 << QStringList() << false;
        // Status is held to 0 through 3: 7 becomes 3 and -1 becomes 0. A fraction loses its
        // decimals instead of rounding, so 2.9 gives 2.
        QTest::newRow("status 7 clamps to dnd") << parse(R"({"status":7})") << 3 << QStringList() << false;
        QTest::newRow("status -1 clamps to offline") << parse(R"({"status":-1})") << 0 << QStringList() << false;
        QTest::newRow("status 2.9 truncates") << parse(R"({"status":2.9})") << 2 << QStringList() << false;
        QTest::newRow("status null") << parse(R"({"status":null})") << 0 << QStringList() << false;
        // Of six elements, the number, the string and the null are skipped. The object without an
        // id is kept with an empty one, giving "s1", "", "s3".
        QTest::newRow("only objects in the list")
            << parse(R"({"mutual_server_list":[{"id":"s1"}, 4, "s2", null, {"name":"x"}, {"id":"s3"}]})") << 0
            << QStringList{u"s1"_s, u""_s, u"s3"_s} << false;
        QTest::newRow("unparsable created_at") << parse(R"({"created_at":"last year"})") << 0 << QStringList() << false;
        QTest::newRow("created_at") << parse(R"({"created_at":"2021-06-01T08:00:00Z"})") << 0 << QStringList() << true;
    }
    void userProfileIsTolerant()
    {
        QFETCH(QJsonObject, json);
        QFETCH(int, status);
        QFETCH(QStringList, mutualIds);
        QFETCH(bool, hasCreatedAt);
        const UserProfile profile = UserProfile::fromJson(json);
        QCOMPARE(int(profile.status), status);
        QStringList ids;
        for (const MutualServerInfo &s : profile.mutualServerList)
            ids << s.id;
        QCOMPARE(ids, mutualIds);
        QCOMPARE(profile.createdAt.has_value(), hasCreatedAt);
        // Holds for the row with three listed servers too: the count is not derived from the list.
        QCOMPARE(profile.mutualServers, 0);
        QVERIFY(!profile.bot);
        QCOMPARE(profile.displayName, QString());
    }

    // Unlike the profile's status, which is clamped, a member's status keeps an out-of-range 9. A
    // missing one reads as 0.
    void memberStatusStaysAnInteger()
    {
        const auto member = [](const char *json) { return ServerMemberInfo::fromJson(parse(json)); };
        QCOMPARE(member(R"({"user_id":"u1"})").status, 0);
        QCOMPARE(member(R"({"user_id":"u1","status":2})").status, 2);
        QCOMPARE(member(R"({"user_id":"u1","status":9})").status, 9); // kept; presence rules judge it
        const ServerMemberInfo m = member(R"({"user_id":"u1","nickname":"Captain","role_id":"r1"})");
        QCOMPARE(m.with(&ServerMemberInfo::status, 1).status, 1);
        // Pins the field order and the word null for absent values. The status of 0 also shows
        // that the with() call above left m alone.
        QCOMPARE(m.toString(), u"ServerMemberInfo(userId: u1, username: null, displayName: null, avatarUrl: null, "
                               "status: 0, nickname: Captain, roleId: r1)"_s);
    }

    void recordsReadFromQml()
    {
        QQmlEngine engine;
        const Message m = Message::fromJson(fullMessage());
        engine.globalObject().setProperty(u"m"_s, engine.toScriptValue(m));
        // A script error is logged with its code, then returned as a variant, so the comparison at
        // the call site reports the failure.
        const auto eval = [&](const QString &code) {
            const QJSValue v = engine.evaluate(code);
            if (v.isError())
                qWarning() << code << v.toString();
            return v.toVariant();
        };
        QCOMPARE(eval(u"m.content"_s).toString(), m.content);
        QCOMPARE(eval(u"m.type"_s).toString(), u"reply"_s);
        QCOMPARE(eval(u"m.replyTo.content"_s).toString(), u"hi"_s);
        // Strict comparison tells null from undefined: an absent optional must reach scripts as
        // null. The missing attachment width below follows the same rule and must not turn into 0.
        QCOMPARE(eval(u"m.replyTo.replyTo === null"_s).toBool(), true);
        QCOMPARE(eval(u"m.attachments.length"_s).toInt(), 2);
        QCOMPARE(eval(u"m.attachments[0].width"_s).toInt(), 640);
        QCOMPARE(eval(u"m.attachments[1].width === null"_s).toBool(), true);
        QCOMPARE(eval(u"m.reactions[0].userIds[1]"_s).toString(), u"u2"_s);
        QCOMPARE(eval(u"m.metadata.event"_s).toString(), u"push"_s);
        QCOMPARE(eval(u"m.editedAt instanceof Date"_s).toBool(), true);
        QCOMPARE(eval(u"m.authorDisplayName || m.authorUsername"_s).toString(), u"Bob"_s);
        // Records are read-only values in views.
        eval(u"m.content = 'changed'"_s);
        QCOMPARE(eval(u"m.content"_s).toString(), m.content);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the meta-object code would be missing at link time.
QTEST_MAIN(TestRecordValues)
#include "tst_record_values.moc"

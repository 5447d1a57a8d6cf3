/*
 * Checks how the record types read and write JSON, mostly as data tables in which a row names a
 * record, a key and a raw JSON value. The value is put into that record's minimal object, the
 * object is decoded, and the test looks at the resulting field, the text form or the
 * JsonFormatError. Later cases decode a full message, write records out and read them back, and
 * compare the text form literally. The expected local times depend on the time zone that
 * initTestCase sets before the other cases run.
 */
#include "record_fixtures.h"
#include "shared/models/instant.h"
#include "shared/models/json_format_error.h"

#include <QtTest>
#include <ctime>
#include <limits>

using namespace Qt::StringLiterals;
using RecordFixtures::decode;
using RecordFixtures::fullMessage;
using RecordFixtures::minimal;
using RecordFixtures::parse;

// The JSON rules of the records: which keys are required, how enums, numbers, timestamps and
// lists are read, and that what is written reads back as the same record.
class TestRecordJson : public QObject {
    Q_OBJECT

    // `minimal(record)` with `key` set to the JSON value written in `value` ("<absent>" removes it).
    static QJsonObject with(const QString &record, const QString &key, const QByteArray &value)
    {
        // A fresh copy for each call, so one row's change cannot reach the next row.
        QJsonObject json = minimal(record);
        // The marker is not JSON, so it has to be caught before the parser sees it.
        if (value == "<absent>")
            json.remove(key);
        else
            json.insert(key, QJsonDocument::fromJson("[" + value + "]").array().at(0));
        // The value was parsed inside brackets because a JSON document needs an array or object at
        // its top: 7 becomes [7], and element 0 is the number 7. Text that does not parse yields
        // an undefined value, and inserting that removes the key, so a mistyped row behaves like
        // an absent one.
        return json;
    }

private slots:
    void initTestCase()
    {
        // A fixed zone two hours east of UTC without daylight saving, so local conversion shows.
        qputenv("TZ", "Etc/GMT-2");
        // Makes the C library read TZ again, as it may already have cached the zone of the
        // machine. The sign in the Etc names is reversed, so GMT-2 lies two hours ahead of UTC.
        tzset();
        // 7200 seconds are the two hours. If the zone did not take effect, the failure here keeps
        // the remaining cases from running with wrong local times.
        QCOMPARE(QDateTime(QDate(2024, 3, 1), QTime(12, 0)).offsetFromUtc(), 7200);
    }

    void minimalObjectsDecode_data()
    {
        // The record name serves as the row title, as the key for the fixture and decoder, and as
        // the start of the expected text.
        QTest::addColumn<QString>("record");
        for (const char *record : {"User", "Server", "Channel", "ChannelCategory", "Message", "Attachment",
                                   "Reaction", "ServerMemberInfo", "UserProfile", "MutualServerInfo"})
            QTest::newRow(record) << QString::fromLatin1(record);
    }
    void minimalObjectsDecode()
    {
        QFETCH(QString, record);
        // Decoding must not throw, and the text form must open with the record's own name, for
        // example "User(" for a User.
        QVERIFY(decode(record, minimal(record)).startsWith(record + u"("_s));
    }

    // A row gives the record, the key to change, the raw JSON to put there, and the key the error
    // must report. The last one differs from the changed key when the fault sits deeper, inside a
    // list or a nested record.
    void badFieldFailsNamingTheKey_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("reportedKey");
        // Builds the row title from its parts, such as User.id=7, so a failure shows its input.
        // Without a fourth argument the reported key is the changed key itself.
        const auto row = [](const char *record, const char *key, const char *value, const char *reported = nullptr) {
            QTest::addRow("%s.%s=%s", record, key, value)
                << QString::fromLatin1(record) << QString::fromLatin1(key) << QByteArray(value)
                << QString::fromLatin1(reported ? reported : key);
        };
        // Every required key, missing and of the wrong type.
        const QList<std::pair<const char *, QList<const char *>>> required{
            {"User", {"id", "username", "display_name", "created_at"}},
            {"Server", {"id", "name", "owner_id", "created_at"}},
            {"Channel", {"id", "name", "created_at"}},
            {"ChannelCategory", {"id", "server_id", "name"}},
            {"Message", {"id", "channel_id", "author_id", "content", "created_at"}},
            {"Attachment", {"id", "filename", "content_type", "url"}},
            {"Reaction", {"emoji"}},
            {"ServerMemberInfo", {"user_id"}},
        };
        // Expands to two rows per key. The number 7 is a wrong type for all of these keys because
        // they hold text, timestamps included.
        for (const auto &[record, keys] : required) {
            for (const char *key : keys) {
                row(record, key, "<absent>");
                row(record, key, "7");
            }
        }
        // The numeric required keys stand apart from the table above, since 7 would be a valid
        // value for them. Their wrong type is a number written as text.
        row("Attachment", "size_bytes", "<absent>");
        row("Attachment", "size_bytes", "\"2048\"");
        row("Reaction", "count", "<absent>");
        row("Reaction", "count", "null");
        row("User", "id", "null"); // null is not text
        // Unparsable required timestamps.
        row("User", "created_at", "\"yesterday\"");
        // Has the shape of a timestamp, but month 13, day 45 and hour 99 do not exist, so matching
        // the pattern is not enough.
        row("Message", "created_at", "\"2024-13-45T99:00:00Z\"");
        // Optional and defaulted keys still reject a present value of another type.
        row("User", "email", "5");
        row("User", "last_seen_at", "\"soon\"");
        row("Server", "is_member", "\"yes\"");
        row("Server", "member_count", "\"12\"");
        row("Channel", "position", "\"2\"");
        row("Channel", "server_id", "false");
        row("Message", "attachments", "{}");
        row("Message", "reactions", "\"none\"");
        row("Message", "metadata", "[1]");
        row("Message", "reply_to", "\"m1\"");
        row("Message", "nonce", "1");
        // Numbers do not stand in for booleans: 0 is refused and not read as false.
        row("Message", "is_sending", "0");
        // A bad list element is reported by its position counted from zero, so the number 2 after
        // "u1" is user_ids[1].
        row("Reaction", "user_ids", "[\"u1\", 2]", "user_ids[1]");
        // Status picks an enum value, so a fraction is an error here, whereas counts and positions
        // drop theirs.
        row("ServerMemberInfo", "status", "1.5");
        row("ServerMemberInfo", "status", "\"1\"");
        // Nested records report the path to the failing key.
        row("Message", "attachments", R"([{"id":"a1","filename":"f","content_type":"t","size_bytes":1}])",
            "attachments[0].url");
        // The second element is not an object at all, so the path ends at the index, with no key
        // after it.
        row("Message", "reactions", R"([{"emoji":"x","count":1}, 3])", "reactions[1]");
        // The nested message is held to the same required keys as an outer one. It lacks
        // created_at, and the path joins both keys with a dot.
        row("Message", "reply_to", R"({"id":"m0","channel_id":"c1","author_id":"u1","content":"x"})",
            "reply_to.created_at");
        // The first channel is complete and the second lacks its name. The expected index 1 shows
        // that the path points at the failing element and not at the start of the list.
        row("ChannelCategory", "channels", R"([{"id":"c1","name":"a","created_at":"2024-03-01T10:00:00Z"},)"
                                           R"({"id":"c2","created_at":"2024-03-01T10:00:00Z"}])",
            "channels[1].name");
        // The tolerant records fail only on a present value of the wrong type.
        row("UserProfile", "id", "5");
        row("UserProfile", "bot", "\"yes\"");
        row("UserProfile", "status", "\"online\"");
        // A bare number is not taken as a date, even when its digits look like one.
        row("UserProfile", "created_at", "20240301");
        row("UserProfile", "mutual_server_list", "\"s1\"");
        // Being tolerant about missing keys does not carry over to wrong types further down: the
        // name inside the list entry is still checked and reported with its full path.
        row("UserProfile", "mutual_server_list", R"([{"id":"s1","name":3}])", "mutual_server_list[0].name");
        row("MutualServerInfo", "icon_url", "[]");
    }
    void badFieldFailsNamingTheKey()
    {
        QFETCH(QString, record);
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, reportedKey);
        // Only JsonFormatError is caught. An exception of another type leaves the function and
        // counts as a failure, so the decoders must report bad input with this one type.
        try {
            const QString decoded = decode(record, with(record, key, value));
            // Reached when the bad value was accepted. Showing the decoded text tells the
            // maintainer what it was read as.
            QFAIL(qPrintable(u"decoded as "_s + decoded));
        } catch (const JsonFormatError &e) {
            // The key is compared as a whole path, so attachments[0].url must not be shortened to
            // url.
            QCOMPARE(e.key(), reportedKey);
            // The error names the outer record even for a nested fault: a missing attachment url
            // inside a message must still say Message.
            QCOMPARE(e.record(), record);
            // The readable message has to contain the path in double quotes, so changing its
            // wording is fine as long as the quoted path stays.
            QVERIFY2(QString::fromUtf8(e.what()).contains(u"\""_s + reportedKey + u"\""_s), e.what());
        }
    }

    // Absent and null both fall back to text. Anything else must match a type name exactly, so an
    // unknown name, other capitals or a snake_case spelling fails instead of falling back.
    void channelType_data()
    {
        QTest::addColumn<QByteArray>("value");
        // The column is an int and not a ChannelType so that it can also hold -1, which is no
        // channel type.
        QTest::addColumn<int>("expected"); // -1: the conversion fails
        QTest::newRow("absent") << QByteArray("<absent>") << int(ChannelType::text);
        QTest::newRow("null") << QByteArray("null") << int(ChannelType::text);
        QTest::newRow("text") << QByteArray("\"text\"") << int(ChannelType::text);
        QTest::newRow("voice") << QByteArray("\"voice\"") << int(ChannelType::voice);
        QTest::newRow("announcement") << QByteArray("\"announcement\"") << int(ChannelType::announcement);
        QTest::newRow("forum") << QByteArray("\"forum\"") << int(ChannelType::forum);
        QTest::newRow("dm") << QByteArray("\"dm\"") << int(ChannelType::dm);
        QTest::newRow("groupDm") << QByteArray("\"groupDm\"") << int(ChannelType::groupDm);
        QTest::newRow("game") << QByteArray("\"game\"") << int(ChannelType::game);
        QTest::newRow("stage") << QByteArray("\"stage\"") << -1;
        QTest::newRow("wrong case") << QByteArray("\"Voice\"") << -1;
        QTest::newRow("group_dm") << QByteArray("\"group_dm\"") << -1;
        // Channel types travel by name, so a number is refused even though the enum converts to
        // int in this test.
        QTest::newRow("integer") << QByteArray("1") << -1;
    }
    void channelType()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        const QJsonObject json = with(u"Channel"_s, u"type"_s, value);
        if (expected < 0) {
            // Leaves before the comparisons below, as a failed conversion gives no channel to look
            // at.
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, Channel::fromJson(json));
            return;
        }
        const Channel channel = Channel::fromJson(json);
        QCOMPARE(int(channel.type), expected);
        // Writes the type and reads it again, which fails if the two directions use different
        // names for one value.
        QCOMPARE(Channel::fromJson(channel.toJson()).type, channel.type);
    }

    // Follows the same rules as the channel type: absent and null give the default, and other
    // values must be an exact name.
    void messageType_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("absent") << QByteArray("<absent>") << int(MessageType::defaultMsg);
        QTest::newRow("null") << QByteArray("null") << int(MessageType::defaultMsg);
        QTest::newRow("defaultMsg") << QByteArray("\"defaultMsg\"") << int(MessageType::defaultMsg);
        QTest::newRow("system") << QByteArray("\"system\"") << int(MessageType::system);
        QTest::newRow("reply") << QByteArray("\"reply\"") << int(MessageType::reply);
        // The name on the wire is defaultMsg. The shorter word is unknown and fails, and does not
        // quietly select the default type.
        QTest::newRow("default") << QByteArray("\"default\"") << -1;
        QTest::newRow("integer") << QByteArray("0") << -1;
    }
    void messageType()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        const QJsonObject json = with(u"Message"_s, u"type"_s, value);
        if (expected < 0) {
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, Message::fromJson(json));
            return;
        }
        const Message message = Message::fromJson(json);
        QCOMPARE(int(message.type), expected);
        // Compares with the name from enumName, so the writer and that helper cannot drift apart.
        QCOMPARE(message.toJson().value(u"type"_s).toString(), enumName(message.type));
    }

    // Unlike the two types above, the status travels as a number. Whole numbers from 0 to 3 are
    // valid, absent and null mean offline, and values outside that range fail instead of being
    // clamped.
    void userStatus_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("absent") << QByteArray("<absent>") << int(UserStatus::offline);
        QTest::newRow("null") << QByteArray("null") << int(UserStatus::offline);
        QTest::newRow("0") << QByteArray("0") << int(UserStatus::offline);
        QTest::newRow("1") << QByteArray("1") << int(UserStatus::online);
        QTest::newRow("2") << QByteArray("2") << int(UserStatus::idle);
        QTest::newRow("3") << QByteArray("3") << int(UserStatus::dnd);
        // JSON has one number type, so 3.0 is the same whole number as 3 and is accepted, while
        // 1.5 below is not.
        QTest::newRow("3.0") << QByteArray("3.0") << int(UserStatus::dnd);
        QTest::newRow("4") << QByteArray("4") << -1;
        QTest::newRow("-1") << QByteArray("-1") << -1;
        QTest::newRow("1.5") << QByteArray("1.5") << -1;
        QTest::newRow("text") << QByteArray("\"online\"") << -1;
    }
    void userStatus()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        const QJsonObject json = with(u"User"_s, u"status"_s, value);
        if (expected < 0) {
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, User::fromJson(json));
            return;
        }
        const User user = User::fromJson(json);
        QCOMPARE(int(user.status), expected);
        // The number written is the enumerator's own value, so renumbering UserStatus would change
        // what is sent to the backend.
        QCOMPARE(user.toJson().value(u"status"_s), QJsonValue(expected)); // written as an integer
    }

    // The key is the JSON spelling and the field is the name in the text form, for example
    // unread_count and unreadCount. Expected values are text because the result is looked up in
    // the decoded record's string.
    void numbersTruncateTowardZero_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("2.9") << u"Channel"_s << u"position"_s << QByteArray("2.9") << u"position"_s << u"2"_s;
        // Tells truncation from rounding down: -2.9 must give -2, where rounding down would give
        // -3.
        QTest::newRow("-2.9") << u"Channel"_s << u"position"_s << QByteArray("-2.9") << u"position"_s << u"-2"_s;
        // The result has to print as 0, without a leftover minus sign.
        QTest::newRow("-0.5") << u"Channel"_s << u"unread_count"_s << QByteArray("-0.5") << u"unreadCount"_s
                              << u"0"_s;
        QTest::newRow("absent") << u"Channel"_s << u"position"_s << QByteArray("<absent>") << u"position"_s
                                << u"0"_s;
        QTest::newRow("exponent") << u"ChannelCategory"_s << u"position"_s << QByteArray("1.5e2") << u"position"_s
                                  << u"150"_s;
        // A value too large for int stops at the largest int, 2147483647, and neither wraps around
        // nor fails.
        QTest::newRow("beyond int") << u"Channel"_s << u"position"_s << QByteArray("1e12") << u"position"_s
                                    << QString::number(std::numeric_limits<int>::max());
        // This lies far outside the 64-bit range as well, so narrowing through a 64-bit integer
        // first would not be enough. The result stops at the smallest int.
        QTest::newRow("far below int") << u"Channel"_s << u"position"_s << QByteArray("-1e300") << u"position"_s
                                       << QString::number(std::numeric_limits<int>::min());
        // This is 2 to the power 53 plus 1, the first whole number a double cannot hold. Reading
        // it through a double would give a value ending in 992, so the size must be taken as an
        // integer.
        QTest::newRow("size 64-bit exact") << u"Attachment"_s << u"size_bytes"_s << QByteArray("9007199254740993")
                                           << u"sizeBytes"_s << u"9007199254740993"_s;
        // A size with a fraction is still accepted and cut to 2047, so the exact integer path
        // cannot be the only one.
        QTest::newRow("size fraction") << u"Attachment"_s << u"size_bytes"_s << QByteArray("2047.99")
                                       << u"sizeBytes"_s << u"2047"_s;
        QTest::newRow("width") << u"Attachment"_s << u"width"_s << QByteArray("640.7") << u"width"_s << u"640"_s;
        QTest::newRow("count") << u"Reaction"_s << u"count"_s << QByteArray("-3.7") << u"count"_s << u"-3"_s;
        QTest::newRow("member count") << u"Server"_s << u"member_count"_s << QByteArray("12.9") << u"memberCount"_s
                                      << u"12"_s;
        // An absent member count stays unknown and prints as null, whereas an absent position
        // becomes 0.
        QTest::newRow("member count absent") << u"Server"_s << u"member_count"_s << QByteArray("<absent>")
                                             << u"memberCount"_s << u"null"_s;
        QTest::newRow("mutual servers") << u"UserProfile"_s << u"mutual_servers"_s << QByteArray("4.9")
                                        << u"mutualServers"_s << u"4"_s;
    }
    void numbersTruncateTowardZero()
    {
        QFETCH(QString, record);
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const QString text = decode(record, with(record, key, value));
        // Matches the separator before the field and the comma or bracket after the value. Without
        // the end mark, an expected 2 would also match 2.9 or 20. The field must not be the first
        // in the text form, since a comma is required ahead of it.
        QVERIFY2(text.contains(u", "_s + field + u": "_s + expected + u","_s) || text.contains(u", "_s + field + u": "_s + expected + u")"_s),
                 qPrintable(text));
    }

    // Message timestamps are converted to the local zone while decoding, whatever offset they
    // arrived with. The instant stays the same and the clock time changes.
    void localFieldsMoveToLocalTime()
    {
        QJsonObject json = minimal(u"Message"_s);
        // 10:30 at +05:30 is 05:00 UTC, which is 07:00 in the test zone.
        json.insert(u"edited_at"_s, u"2024-03-01T10:30:00+05:30"_s);
        const Message message = Message::fromJson(json); // created_at 10:00Z
        QCOMPARE(message.createdAt.timeSpec(), Qt::LocalTime);
        QCOMPARE(message.createdAt.time(), QTime(12, 0));
        // Guards against relabelling: the clock shows 12:00, but the instant must still be 10:00
        // UTC.
        QCOMPARE(message.createdAt.toUTC(), QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC));
        QCOMPARE(message.editedAt->timeSpec(), Qt::LocalTime);
        QCOMPARE(message.editedAt->time(), QTime(7, 0));
        // Written with the local offset, so it reads back as the same instant anywhere.
        QCOMPARE(message.toJson().value(u"created_at"_s).toString(), u"2024-03-01T12:00:00.000+02:00"_s);
    }

    // Timestamps of users, servers and channels keep the offset they were sent with, unlike those
    // of messages. Offsets are in seconds: +05:30 is 19800 and -08:00 is -28800. Writing always
    // gives three decimals, so a text without a fraction gains .000.
    void otherFieldsKeepTheirOffset_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("written");
        QTest::newRow("user created Z") << u"User"_s << u"created_at"_s << u"createdAt"_s
                                        << u"2024-03-01T10:00:00Z"_s << 0 << u"2024-03-01T10:00:00.000Z"_s;
        QTest::newRow("user last seen +05:30") << u"User"_s << u"last_seen_at"_s << u"lastSeenAt"_s
                                               << u"2024-03-01T10:00:00+05:30"_s << 19800
                                               << u"2024-03-01T10:00:00.000+05:30"_s;
        // QDateTime holds milliseconds, so the last three of the six decimals are dropped: .123456
        // is written as .123.
        QTest::newRow("server micros") << u"Server"_s << u"created_at"_s << u"createdAt"_s
                                       << u"2024-03-01T10:00:00.123456Z"_s << 0 << u"2024-03-01T10:00:00.123Z"_s;
        QTest::newRow("channel last message -08:00") << u"Channel"_s << u"last_message_at"_s << u"lastMessageAt"_s
                                                     << u"2024-03-01T02:00:00-08:00"_s << -28800
                                                     << u"2024-03-01T02:00:00.000-08:00"_s;
    }
    void otherFieldsKeepTheirOffset()
    {
        QFETCH(QString, record);
        QFETCH(QString, key);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(QString, written);
        QJsonObject json = minimal(record);
        // Replaces the fixture's created_at when that is the key under test, and adds the key
        // otherwise.
        json.insert(key, text);
        QDateTime instant;
        QJsonObject back;
        if (record == u"User"_s) {
            const User user = User::fromJson(json);
            // The dereference relies on the rows: a User row uses either created_at or
            // last_seen_at, and the latter has just been inserted. A row with another key needs
            // its own branch here.
            instant = key == u"created_at"_s ? user.createdAt : *user.lastSeenAt;
            back = user.toJson();
        } else if (record == u"Server"_s) {
            const Server server = Server::fromJson(json);
            instant = server.createdAt;
            back = server.toJson();
        } else {
            const Channel channel = Channel::fromJson(json);
            instant = *channel.lastMessageAt;
            back = channel.toJson();
        }
        // The offset comparison alone would miss a value converted to local time if the offsets
        // happened to agree, so the kind of time is checked as well.
        QVERIFY(instant.timeSpec() != Qt::LocalTime);
        QCOMPARE(instant.offsetFromUtc(), offset);
        QCOMPARE(back.value(key).toString(), written);
        QVERIFY(decode(record, json).contains(field + u": "_s + written));
    }

    // Tests the two conversion functions directly. Both turn 10:00 UTC into 12:00 local, and the
    // second one also accepts a missing value.
    void instantHelpers()
    {
        const QDateTime local = localInstant(u"2024-03-01T10:00:00Z"_s);
        QCOMPARE(local.timeSpec(), Qt::LocalTime);
        QCOMPARE(local.time(), QTime(12, 0));
        // A missing timestamp stays missing and raises no error, which is what optional keys need.
        QCOMPARE(localInstantOrNull(std::nullopt), std::nullopt);
        QCOMPARE(localInstantOrNull(u"2024-03-01T10:00:00Z"_s)->time(), QTime(12, 0));
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, localInstant(u"tomorrow"_s));
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, localInstantOrNull(u""_s));
    }

    // The three inputs must be indistinguishable after decoding, so code using a record can loop
    // over its lists without asking whether the key was there.
    void absentOrNullListsAreEmpty_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("absent") << QByteArray("<absent>");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("empty") << QByteArray("[]");
    }
    void absentOrNullListsAreEmpty()
    {
        QFETCH(QByteArray, value);
        QJsonObject json = with(u"Message"_s, u"attachments"_s, value);
        // Gives reactions the same case as attachments. For the absent row the lookup yields an
        // undefined value, and inserting that leaves the key out.
        json.insert(u"reactions"_s, json.value(u"attachments"_s));
        const Message message = Message::fromJson(json);
        QVERIFY(message.attachments.isEmpty());
        QVERIFY(message.reactions.isEmpty());
        QVERIFY(Reaction::fromJson(with(u"Reaction"_s, u"user_ids"_s, value)).userIds.isEmpty());
        QVERIFY(ChannelCategory::fromJson(with(u"ChannelCategory"_s, u"channels"_s, value)).channels.isEmpty());
        QVERIFY(UserProfile::fromJson(with(u"UserProfile"_s, u"mutual_server_list"_s, value)).mutualServerList.isEmpty());
    }

    // Decodes the fixture with all fields set and checks a selection of them, mainly those that
    // are optional, nested or converted.
    void fullMessageReadsEveryField()
    {
        const Message m = Message::fromJson(fullMessage());
        QCOMPARE(m.type, MessageType::reply);
        QCOMPARE(m.attachments.size(), 2);
        QCOMPARE(m.attachments.at(0).width, 640);
        // The second attachment was sent without a width, which must stay empty and not become 0.
        QCOMPARE(m.attachments.at(1).width, std::nullopt);
        QCOMPARE(m.reactions.at(0).userIds, (QStringList{u"u1"_s, u"u2"_s}));
        QVERIFY(m.reactions.at(0).reacted);
        QVERIFY(m.pinned);
        // Stops the case here if the nested message is missing, before the next lines dereference
        // it.
        QVERIFY(m.replyTo);
        QCOMPARE(m.replyTo->content, u"hi"_s);
        QCOMPARE(m.replyTo->createdAt.time(), QTime(11, 59)); // nested messages are local too
        QVERIFY(m.isFailed);
        QCOMPARE(m.nonce, u"n-1"_s);
        QCOMPARE(m.metadata->value(u"event"_s).toString(), u"push"_s);
        // 10:00:00.250 UTC moves two hours ahead and keeps its 250 milliseconds.
        QCOMPARE(m.createdAt.time(), QTime(12, 0, 0, 250));
    }

    // The rows mix filled and missing optional keys, enum names, a numeric status and several
    // offsets, so that a key lost or changed while writing shows up as a difference.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QJsonObject>("json");
        QTest::newRow("user") << u"User"_s << parse(R"({"id":"u1","username":"ada","email":"ada@example.org",)"
            R"("display_name":"Ada","avatar_url":"https://cdn.example/ada","status_text":"coding","status":2,)"
            R"("last_seen_at":"2024-03-01T10:00:00+01:00","created_at":"2023-01-01T00:00:00Z"})");
        QTest::newRow("server") << u"Server"_s << parse(R"({"id":"s1","name":"Games","icon_url":"https://i",)"
            R"("owner_id":"u1","invite_code":"abc","is_member":true,"member_count":12,)"
            R"("created_at":"2023-01-01T00:00:00Z"})");
        // The first channel sets its optional keys and the second leaves most of them out, so both
        // forms pass through the same list.
        QTest::newRow("category") << u"ChannelCategory"_s << parse(R"({"id":"k1","server_id":"s1","name":"Voice",)"
            R"("position":3,"channels":[{"id":"c1","server_id":"s1","name":"lounge","type":"voice",)"
            R"("category_id":"k1","topic":"chat","position":1,"unread_count":4,"last_message_id":"m9",)"
            R"("last_message_at":"2024-03-01T10:00:00-03:00","created_at":"2023-01-01T00:00:00Z"},)"
            R"({"id":"c2","name":"dm","type":"groupDm","created_at":"2023-01-01T00:00:00Z"}]})");
        QTest::newRow("message") << u"Message"_s << fullMessage();
        QTest::newRow("minimal message") << u"Message"_s << minimal(u"Message"_s);
    }
    void roundTrip()
    {
        QFETCH(QString, record);
        QFETCH(QJsonObject, json);
        // Generic, so that the four record types share one set of checks. A failed comparison
        // returns from the lambda alone, which is enough because nothing follows the call.
        const auto check = [](const auto &value) {
            using R = std::decay_t<decltype(value)>;
            // Compared with later in place of the input, because the first decoding may change the
            // text: the full message arrives with 10:00:00.250Z and is written as
            // 12:00:00.250+02:00. From then on the text must stay the same.
            const QJsonObject written = value.toJson();
            const R back = R::fromJson(written);
            QCOMPARE(back, value);
            // Equal records must have equal hashes, or lookups in a QHash or QSet would miss them.
            // A field that equality ignores must therefore stay out of the hash too.
            QCOMPARE(qHash(back), qHash(value));
            // Timestamps compare as instants; the written text also pins their offsets.
            QCOMPARE(back.toJson(), written);
            // Shows differences in fields that equality or the JSON form might leave out.
            QCOMPARE(back.toString(), value.toString());
        };
        if (record == u"User"_s)
            check(User::fromJson(json));
        else if (record == u"Server"_s)
            check(Server::fromJson(json));
        else if (record == u"ChannelCategory"_s)
            check(ChannelCategory::fromJson(json));
        else
            check(Message::fromJson(json));
    }

    // Pins the exact text form, which the table tests above search for names and values. Changing
    // the field order, the separators or the way null is printed breaks those searches as well.
    void textForm()
    {
        const Server server = Server::fromJson(parse(R"({"id":"s1","name":"Games","owner_id":"u1",)"
            R"("invite_code":"abc","is_member":true,"member_count":12,"created_at":"2024-03-01T10:00:00Z"})"));
        // The icon was not sent, yet it is still listed, as null. The creation time keeps its UTC
        // offset and gains milliseconds.
        QCOMPARE(server.toString(),
                 u"Server(id: s1, name: Games, iconUrl: null, ownerId: u1, inviteCode: abc, isMember: true, "
                 "memberCount: 12, createdAt: 2024-03-01T10:00:00.000Z)"_s);
        const Reaction reaction = Reaction::fromJson(parse(R"({"emoji":"🎉","count":2,"user_ids":["u1","u2"]})"));
        // The reacted key was not sent and shows its default, false. List entries are printed
        // without quotes.
        QCOMPARE(reaction.toString(), u"Reaction(emoji: 🎉, count: 2, reacted: false, userIds: [u1, u2])"_s);
        const Message message = Message::fromJson(fullMessage());
        // Looks at a fragment, since the full text contains local times. It shows that nested
        // records use their own text form inside square brackets.
        QVERIFY(message.toString().contains(
            u"attachments: [Attachment(id: a1, filename: shot.png, contentType: image/png, sizeBytes: 2048, "
            "url: https://cdn.example/a1, width: 640, height: 480), Attachment(id: a2, "_s));
        QVERIFY(message.toString().contains(u", replyTo: Message(id: m1, "_s));
        // Metadata is printed as compact JSON with sorted keys, because QJsonObject keeps them in
        // order: the fixture lists kind first, the text starts with count. It is also the last
        // field, hence the closing bracket.
        QVERIFY(message.toString().endsWith(u", nonce: n-1, metadata: {\"count\":2,\"event\":\"push\","
                                            "\"kind\":\"event\",\"nested\":{\"list\":[1,\"two\",null]}})"_s));
    }
};

// Runs with a QCoreApplication, as nothing here needs a window system. The include after it brings
// in the meta-object code for the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TestRecordJson)
#include "tst_record_json.moc"

/*
 * Pins down the small decision functions behind the server and channel views: wording of errors,
 * badges and markers, labels and icons, the choice of a feed channel, and the grouping and
 * updating of members. They are called directly with plain values, so no backend or event loop
 * takes part. Most cases are tables, where a _data slot lists inputs with the expected result and
 * its namesake feeds each row through the function. Helpers in the anonymous namespace build the
 * JSON and member values and turn member lists into strings that compare easily. No state is
 * shared between the tests, so their order does not matter.
 */
#include "core/network/request_error.h"
#include "features/channels/domain/channel_rules.h"
#include "features/channels/domain/channels_notifier.h"
#include "features/members/domain/members_notifier.h"
#include "features/servers/domain/server_rules.h"
#include "features/servers/domain/servers_notifier.h"

#include <QJsonDocument>
#include <QtTest>
#include <stdexcept>

using namespace Qt::StringLiterals;

// Lets an exception pointer be stored in a QVariant, which a test table column needs. It must come
// before the first addColumn or QFETCH with this type.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// Returns a QJsonValue because the type of a table cell must be exactly the type of its column.
// Text that does not parse ends up as an empty object, so a typo in a row would look like a tree
// without categories.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// The names are optional so that a row can leave them unset. They are passed in the order
// nickname, display name, username.
ServerMemberInfo member(const QString &id, int status, std::optional<QString> nickname = {},
                        std::optional<QString> displayName = {}, std::optional<QString> username = {})
{
    ServerMemberInfo m;
    m.userId = id;
    m.status = status;
    m.nickname = nickname;
    m.displayName = displayName;
    m.username = username;
    return m;
}

// Writes each member as "id:status", such as "b:2", so one comparison covers who is in the list,
// in which order and with which status.
QStringList idsOf(const QList<ServerMemberInfo> &members)
{
    QStringList ids;
    for (const ServerMemberInfo &m : members)
        ids << m.userId + u':' + QString::number(m.status);
    return ids;
}

} // namespace

class TestServerRules : public QObject {
    Q_OBJECT

private slots:
    void joinErrorWording_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("expected");
        // Wraps the error in an exception pointer without throwing it, the form in which a catch
        // block would hand it on.
        auto refused = [](int status) {
            return std::make_exception_ptr(RequestError(RequestErrorKind::BadResponse, "POST", u"/servers/join"_s, status));
        };
        QTest::newRow("unknown code") << refused(404) << u"Invalid invite code"_s;
        QTest::newRow("already a member") << refused(409) << u"You are already a member"_s;
        QTest::newRow("server failure") << refused(500) << u"Failed to join server"_s;
        // No status is passed here, so only the general wording is left.
        QTest::newRow("no answer") << std::make_exception_ptr(RequestError(RequestErrorKind::ConnectionError, "POST",
                                                                           u"/servers/join"_s))
                                   << u"Failed to join server"_s;
        // A path that merely contains the digits must not pass for the status.
        QTest::newRow("digits in the path only")
            << std::make_exception_ptr(RequestError(RequestErrorKind::BadResponse, "POST", u"/servers/404/join"_s, 500))
            << u"Failed to join server"_s;
        // An exception that is not a RequestError has no status field, so its text decides: the
        // 409 in "conflict 409" is enough. Compare the row above, where the 404 in the path loses
        // against the real status 500.
        QTest::newRow("other failure naming 409")
            << std::make_exception_ptr(std::runtime_error("conflict 409")) << u"You are already a member"_s;
    }
    void joinErrorWording()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, expected);
        QCOMPARE(joinErrorText(error), expected);
    }

    void badge_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("badge");
        QTest::newRow("none") << false << 0 << QString();
        QTest::newRow("one") << false << 1 << u"1"_s;
        // The boundary: 99 is still written out, 100 is the first count shown as "99+".
        QTest::newRow("99") << false << 99 << u"99"_s;
        QTest::newRow("100") << false << 100 << u"99+"_s;
        QTest::newRow("150") << false << 150 << u"99+"_s;
        // An open channel shows no badge, however large the count.
        QTest::newRow("150 while open") << true << 150 << QString();
    }
    void badge()
    {
        QFETCH(bool, selected);
        QFETCH(int, count);
        QFETCH(QString, badge);
        // The two rules work as a chain: unreadShown first reduces the count according to
        // selection, then badgeText words what is left. For 150 unread that gives "99+", or
        // nothing while the channel is selected.
        QCOMPARE(ChannelTileRule::badgeText(ChannelTileRule::unreadShown(selected, count)), badge);
    }

    void branchChannels_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("icon");
        // Inside the branch category the "branch-" prefix is dropped from the label and the icon
        // changes. The category is recognised regardless of case, as the next row shows with
        // "BRANCHES".
        QTest::newRow("branch") << u"Branches"_s << u"branch-feature-x"_s << u"text"_s << u"feature-x"_s << u"account_tree"_s;
        QTest::newRow("branch without prefix") << u"BRANCHES"_s << u"main"_s << u"text"_s << u"main"_s << u"account_tree"_s;
        // The same channel name in another category keeps its prefix and the ordinary text icon:
        // the category decides, not the name.
        QTest::newRow("elsewhere") << u"Development"_s << u"branch-feature-x"_s << u"text"_s << u"branch-feature-x"_s << u"tag"_s;
        QTest::newRow("voice") << u"Voice"_s << u"Lobby"_s << u"voice"_s << u"Lobby"_s << u"volume_up"_s;
        QTest::newRow("game") << u"Game"_s << u"cs2"_s << u"game"_s << u"cs2"_s << u"sports_esports"_s;
        QTest::newRow("announcement") << u"Info"_s << u"news"_s << u"announcement"_s << u"news"_s << u"campaign"_s;
        // Direct messages have no icon of their own here and share the one for text channels.
        QTest::newRow("dm") << u"x"_s << u"pal"_s << u"dm"_s << u"pal"_s << u"tag"_s;
    }
    void branchChannels()
    {
        QFETCH(QString, category);
        QFETCH(QString, name);
        QFETCH(QString, type);
        // The category is judged once and the result passed to both rules, so label and icon
        // cannot disagree about it.
        const bool branch = ChannelTileRule::isBranchCategory(category);
        // QTEST compares with the named column directly, which is why label and icon are not
        // fetched above.
        QTEST(ChannelTileRule::label(name, branch), "label");
        QTEST(ChannelTileRule::iconName(type, branch), "icon");
    }

    void feedChannel_data()
    {
        QTest::addColumn<QJsonValue>("tree");
        QTest::addColumn<QString>("expected"); // empty: none
        // General comes first in the tree, yet GitHub is chosen: the rank of the name counts
        // before the position, the search spans all categories, and capital letters make no
        // difference.
        QTest::newRow("github ranks before general")
            << json(R"({"categories":[{"channels":[{"id":"g","name":"General"}]},{"channels":[{"id":"h","name":"GitHub"}]}]})")
            << u"h"_s;
        QTest::newRow("github-feed first")
            << json(R"({"categories":[{"channels":[{"id":"c","name":"commits"},{"id":"f","name":"github-feed"}]}]})")
            << u"f"_s;
        // Without a preferred name the first channel in tree order is taken, here random.
        QTest::newRow("no preferred name")
            << json(R"({"categories":[{"channels":[{"id":"r","name":"random"},{"id":"c","name":"chat"}]}]})") << u"r"_s;
        // Covers both an empty channel list and a category that has no "channels" key at all.
        QTest::newRow("no channels") << json(R"({"categories":[{"channels":[]},{"name":"x"}]})") << QString();
        QTest::newRow("no categories") << json(R"({})") << QString();
    }
    void feedChannel()
    {
        QFETCH(QJsonValue, tree);
        QFETCH(QString, expected);
        // The function returns an optional. A missing id is folded into an empty string so it can
        // be compared with the table.
        QCOMPARE(feedChannelId(tree).value_or(QString()), expected);
    }

    void typeCodes()
    {
        // Forum shares code 0 with text, so a code cannot be turned back into a type without loss.
        const QList<std::pair<ChannelType, int>> codes{{ChannelType::text, 0},  {ChannelType::voice, 1},
                                                       {ChannelType::announcement, 2}, {ChannelType::forum, 0},
                                                       {ChannelType::dm, 3},    {ChannelType::groupDm, 4},
                                                       {ChannelType::game, 5}};
        for (const auto &[type, code] : codes)
            QCOMPARE(channelTypeCode(type), code);
    }

    void memberGroupsAndNames()
    {
        // The statuses 0, 2, 1, 3, 0 are deliberately unsorted, so a function that sorts by status
        // would be noticed.
        const QList<ServerMemberInfo> members{
            member(u"a"_s, 0, {}, u"Ann"_s), member(u"b"_s, 2, u"Bee"_s, u"Bob"_s, u"bob"_s),
            member(u"c"_s, 1, {}, {}, u"carol"_s), member(u"d"_s, 3), member(u"e"_s, 0, u""_s, u""_s, u"eve"_s)};
        // Every status here other than 0 counts as online. Both groups keep the order of the
        // input.
        QCOMPARE(idsOf(onlineMembers(members)), (QStringList{u"b:2"_s, u"c:1"_s, u"d:3"_s}));
        QCOMPARE(idsOf(offlineMembers(members)), (QStringList{u"a:0"_s, u"e:0"_s}));
        // Nickname comes before display name, display name before username, and "Unknown" is the
        // last resort. Bee wins over Bob for the second member, and the last one falls through to
        // the username eve.
        QCOMPARE(memberShownName(members[0]), u"Ann"_s);
        QCOMPARE(memberShownName(members[1]), u"Bee"_s);
        QCOMPARE(memberShownName(members[2]), u"carol"_s);
        QCOMPARE(memberShownName(members[3]), u"Unknown"_s);
        QCOMPARE(memberShownName(members[4]), u"eve"_s);
    }

    void presence_data()
    {
        QTest::addColumn<QJsonValue>("payload");
        QTest::addColumn<QStringList>("expected"); // empty: not applied
        // The user a is listed twice, and both entries change from 0 to 2.
        QTest::newRow("idle counts as online") << json(R"({"user_id":"a","status":2})") << QStringList{u"a:2"_s, u"b:1"_s, u"a:2"_s};
        QTest::newRow("goes offline") << json(R"({"user_id":"b","status":0})") << QStringList{u"a:0"_s, u"b:0"_s, u"a:0"_s};
        // A well-formed event about somebody who is not listed still counts as applied: the result
        // is the list with unchanged statuses, not an empty optional.
        QTest::newRow("unknown user") << json(R"({"user_id":"z","status":1})") << QStringList{u"a:0"_s, u"b:1"_s, u"a:0"_s};
        QTest::newRow("no user id") << json(R"({"status":1})") << QStringList();
        // The status has to be a whole JSON number. Neither the text "1" nor the fraction 1.5 is
        // converted; the event is refused as a whole.
        QTest::newRow("status as text") << json(R"({"user_id":"a","status":"1"})") << QStringList();
        QTest::newRow("fractional status") << json(R"({"user_id":"a","status":1.5})") << QStringList();
    }
    void presence()
    {
        QFETCH(QJsonValue, payload);
        QFETCH(QStringList, expected);
        // A user listed twice is updated everywhere; the order stays.
        const QList<ServerMemberInfo> members{member(u"a"_s, 0), member(u"b"_s, 1), member(u"a"_s, 0)};
        const auto next = applyPresence(members, payload.toObject());
        // An empty expectation can stand for "not applied" because an applied event always returns
        // all three members.
        QCOMPARE(next.has_value(), !expected.isEmpty());
        if (next)
            QCOMPARE(idsOf(*next), expected);
    }

    void railMarker_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("hasUnread");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<int>("bar");
        QTest::newRow("unread") << false << false << true << true << 8;
        // Muting hides the marker and with it the bar, although there are unread messages.
        QTest::newRow("muted with unread") << false << true << true << false << 0;
        // Selection takes the marker away as well, but the bar has its full height of 40, so the
        // two results must be checked separately.
        QTest::newRow("selected with unread") << true << false << true << false << 40;
        QTest::newRow("quiet") << false << false << false << false << 0;
    }
    void railMarker()
    {
        QFETCH(bool, selected);
        QFETCH(bool, muted);
        QFETCH(bool, hasUnread);
        // Another server, x, is muted in every row. A rule that only asked whether the list is
        // empty would fail the rows where s1 itself is not muted.
        const QStringList mutedServers = muted ? QStringList{u"x"_s, u"s1"_s} : QStringList{u"x"_s};
        const bool marker = ServerRailRule::showsUnreadMarker(u"s1"_s, selected, mutedServers, hasUnread);
        QTEST(marker, "marker");
        // The marker just computed is fed into the height: 40 when selected, 8 with a marker, 0
        // otherwise.
        QTEST(ServerRailRule::barHeight(selected, false, marker), "bar");
        // With the second flag set and no selection the bar is 20 high, whether or not there is a
        // marker.
        QCOMPARE(ServerRailRule::barHeight(false, true, marker), 20);
    }

    void directMessagesMarker()
    {
        // Needs both the flag and a count above zero: five unread with the flag off show nothing,
        // and neither does the flag with a count of 0.
        QVERIFY(!ServerRailRule::directMessagesMarker(false, 5));
        QVERIFY(ServerRailRule::directMessagesMarker(true, 1));
        QVERIFY(!ServerRailRule::directMessagesMarker(true, 0));
    }

    void dialogTexts()
    {
        QCOMPARE(ServerDialogRule::serverNameHint(QString()), u"My Awesome Server"_s);
        QCOMPARE(ServerDialogRule::serverNameHint(u"gaming"_s), u"My Gaming Server"_s);
        QCOMPARE(ServerDialogRule::serverNameHint(u"dev"_s), u"My Developer Server"_s);
        QCOMPARE(ServerDialogRule::leaveQuestion(false, u"Frag Squad"_s), u"Are you sure you want to leave \"Frag Squad\"?"_s);
        QCOMPARE(ServerDialogRule::leaveVerb(true), u"Delete"_s);
        // Status 0 is worded as "Invisible", while -1 gives "Offline", so callers must not treat
        // the two as the same value.
        QCOMPARE(ServerDialogRule::statusLabel(0), u"Invisible"_s);
        QCOMPARE(ServerDialogRule::statusLabel(3), u"Do Not Disturb"_s);
        QCOMPARE(ServerDialogRule::statusLabel(-1), u"Offline"_s);
        // Leading spaces are skipped and the letter is put in upper case: "  frag squad" gives F.
        QCOMPARE(ServerRailRule::initial(u"  frag squad"_s), u"F"_s);
        QCOMPARE(ServerRailRule::initial(u""_s), u"?"_s);
    }
};

// These rules need no window system, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestServerRules)
#include "tst_server_rules.moc"

// The decisions behind the person menu and the profile card: which menu lines appear, who can be
// sent a friend request, how a role colour reads, and what a card shows for a profile.
#include "features/presence/domain/person_rules.h"
#include "features/presence/domain/profile_card.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Feeds plain values to personMenuItems, canAddFriend, roleColor, mutualTiles and
// profileCardContent and compares what comes back with tables of expected results. No backend is
// involved: small helpers build a sample profile and numbered servers, and the tests pass them
// straight in. Except for the label check, a _data slot lists the rows and the slot of the same
// name fetches one row by column name, so names and types must agree between the two. The card
// test turns a named situation into a set of inputs and then looks at a single key of the
// resulting map.
QStringList keysOf(const QList<PersonMenuItem> &items)
{
    QStringList keys;
    for (const PersonMenuItem &item : items)
        keys << item.key;
    return keys;
}

// The number makes both id and name predictable: mutual(3) has the id "s3" and the name "Server
// 3", so a test can tell by id which servers were kept.
MutualServerInfo mutual(int n)
{
    MutualServerInfo server;
    server.id = u"s%1"_s.arg(n);
    server.name = u"Server %1"_s.arg(n);
    return server;
}

// The display name differs from both the username and the fallback "Bobby" used by the card test,
// so an expected name shows which source it came from. The count and the list agree at two
// servers; a test that changes one has to change the other, unless the mismatch is the point.
UserProfile bob()
{
    UserProfile profile;
    profile.id = u"bob"_s;
    profile.username = u"bob"_s;
    profile.displayName = u"Bob Stone"_s;
    profile.status = UserStatus::idle;
    profile.mutualServers = 2;
    profile.mutualServerList = {mutual(1), mutual(2)};
    // Noon in the middle of the month keeps the expected "Mar 2024" the same in every time zone.
    profile.createdAt = QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC);
    return profile;
}

} // namespace

// QtTest runs the private slots as tests and calls the plain slot once for each row its _data slot
// adds, so no state passes from one row to the next.
class TestPersonRules : public QObject {
    Q_OBJECT

private slots:
    void menuItems_data()
    {
        QTest::addColumn<bool>("self");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("changeRole");
        QTest::addColumn<bool>("kick");
        QTest::addColumn<bool>("ban");
        QTest::addColumn<QStringList>("keys");

        // Dividers are items with a key of their own, so the lists below also fix where they
        // stand. Every menu opens with one, and none is left trailing when a group is missing.
        const QString d = u"divider"_s;
        QTest::newRow("someone") << false << false << false << false << false
                                 << QStringList{d, u"viewProfile"_s, u"sendMessage"_s, d, u"copyId"_s, d, u"block"_s};
        QTest::newRow("someone blocked") << false << true << false << false << false
                                         << QStringList{d, u"viewProfile"_s, u"sendMessage"_s, d, u"copyId"_s, d, u"unblock"_s};
        QTest::newRow("oneself") << true << false << false << false << false
                                 << QStringList{d, u"viewProfile"_s, d, u"copyId"_s};
        // All three moderation rights are granted here, yet the result equals the row above: being
        // oneself outweighs them.
        QTest::newRow("oneself in a member list") << true << false << true << true << true
                                                  << QStringList{d, u"viewProfile"_s, d, u"copyId"_s};
        QTest::newRow("a member, all moderation")
            << false << false << true << true << true
            << QStringList{d, u"viewProfile"_s, u"sendMessage"_s, d, u"copyId"_s, d, u"block"_s,
                           d, u"changeRole"_s, u"kick"_s, u"ban"_s};
        QTest::newRow("a member, role and ban only")
            << false << false << true << false << true
            << QStringList{d, u"viewProfile"_s, u"sendMessage"_s, d, u"copyId"_s, d, u"block"_s,
                           d, u"changeRole"_s, u"ban"_s};
        // The role change right opens the moderation group. With it, kick and ban appear one by
        // one as granted; without it, neither appears, nor does the divider before them.
        QTest::newRow("kick and ban without a role change offer nothing more")
            << false << false << false << true << true
            << QStringList{d, u"viewProfile"_s, u"sendMessage"_s, d, u"copyId"_s, d, u"block"_s};
    }
    void menuItems()
    {
        QFETCH(bool, self);
        QFETCH(bool, blocked);
        QFETCH(bool, changeRole);
        QFETCH(bool, kick);
        QFETCH(bool, ban);
        QFETCH(QStringList, keys);
        // The braces fill the argument by position, in the order self, blocked, changeRole, kick,
        // ban. As all five are bool, a swapped pair would still compile.
        QCOMPARE(keysOf(personMenuItems({self, blocked, changeRole, kick, ban})), keys);
    }

    // The words and colours of the lines.
    void menuLabelsAndTones()
    {
        // Block and unblock never share a menu, so one call cannot give every line. The first
        // call, for someone not blocked with all rights, gives everything except unblock; the
        // second, for someone blocked, adds only that. Dividers land in the map too but are not
        // checked.
        QHash<QString, std::pair<QString, QString>> seen;
        for (const PersonMenuItem &item : personMenuItems({false, false, true, true, true}))
            seen.insert(item.key, {item.label, item.tone});
        seen.insert(u"unblock"_s, {});
        for (const PersonMenuItem &item : personMenuItems({false, true, false, false, false}))
            if (item.key == u"unblock"_s)
                seen.insert(item.key, {item.label, item.tone});
        using P = std::pair<QString, QString>;
        QCOMPARE(seen.value(u"viewProfile"_s), P(u"View profile"_s, u"normal"_s));
        QCOMPARE(seen.value(u"sendMessage"_s), P(u"Send a message"_s, u"normal"_s));
        QCOMPARE(seen.value(u"copyId"_s), P(u"Copy user ID"_s, u"normal"_s));
        QCOMPARE(seen.value(u"block"_s), P(u"Block"_s, u"danger"_s));
        QCOMPARE(seen.value(u"unblock"_s), P(u"Unblock"_s, u"normal"_s));
        QCOMPARE(seen.value(u"changeRole"_s), P(u"Change role"_s, u"normal"_s));
        QCOMPARE(seen.value(u"kick"_s), P(u"Kick from server"_s, u"warning"_s));
        QCOMPARE(seen.value(u"ban"_s), P(u"Ban"_s, u"danger"_s));
    }

    void addFriend_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("expected");
        // Signed in as "me"; "f" is a friend, "in" sent me a request, "out" was sent one, "x" is blocked.
        QTest::newRow("a stranger") << u"s"_s << u"sam"_s << true;
        QTest::newRow("oneself") << u"me"_s << u"me"_s << false;
        // The same id as the stranger above, so the missing username alone turns the answer to
        // false.
        QTest::newRow("username not known") << u"s"_s << QString() << false;
        QTest::newRow("a friend") << u"f"_s << u"fay"_s << false;
        QTest::newRow("request received") << u"in"_s << u"ina"_s << false;
        QTest::newRow("request sent") << u"out"_s << u"otto"_s << false;
        QTest::newRow("blocked") << u"x"_s << u"xavi"_s << false;
    }
    void addFriend()
    {
        QFETCH(QString, userId);
        QFETCH(QString, username);
        QFETCH(bool, expected);
        // Filled by position: the person, the signed-in user, the username, then the ids of
        // friends, of pending requests and of blocked people. Requests received and sent share one
        // list, so the direction plays no part in the decision.
        const FriendshipFacts facts{userId, u"me"_s, username, {u"f"_s}, {u"in"_s, u"out"_s}, {u"x"_s}};
        QCOMPARE(canAddFriend(facts), expected);
    }

    void roleColours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<quint32>("argb");
        QTest::newRow("six digits are opaque") << u"#FF0000"_s << true << 0xFFFF0000u;
        QTest::newRow("without the hash") << u"00ff88"_s << true << 0xFF00FF88u;
        // The digits are read as one hexadecimal number, not doubled as in CSS: F00 is 0x000F00, a
        // dark green, and full alpha is then added to give 0xFF000F00.
        QTest::newRow("three digits are not expanded") << u"#F00"_s << true << 0xFF000F00u;
        QTest::newRow("eight digits keep their alpha") << u"#80FF0000"_s << true << 0x80FF0000u;
        QTest::newRow("eight digits without hash") << u"80FF0000"_s << true << 0x80FF0000u;
        // With more than six digits nothing is added to the alpha. 1000000 is 0x01000000, so the
        // leading 1 becomes an alpha of 1 and the colour is almost transparent.
        QTest::newRow("seven digits carry alpha too") << u"#1000000"_s << true << 0x01000000u;
        // For text that does not parse, the last column is only a filler; the test does not
        // compare it.
        QTest::newRow("a word") << u"red"_s << false << 0u;
        QTest::newRow("empty") << QString() << false << 0u;
        QTest::newRow("only a hash") << u"#"_s << false << 0u;
        // This and the signed row below stay within eight characters, so a length check alone
        // would let them through. Number parsers often accept such prefixes, which is why both are
        // pinned as refused.
        QTest::newRow("a prefix the backend never writes") << u"0x00FF00"_s << false << 0u;
        QTest::newRow("a sign") << u"+FF0000"_s << false << 0u;
        QTest::newRow("too long") << u"#1FF00FF00"_s << false << 0u;
    }
    void roleColours()
    {
        QFETCH(QString, text);
        QFETCH(bool, parses);
        QFETCH(quint32, argb);
        const std::optional<QColor> colour = roleColor(text);
        // QCOMPARE leaves the function when it fails, so the optional is known to hold a colour
        // before it is dereferenced below.
        QCOMPARE(colour.has_value(), parses);
        if (parses)
            QCOMPARE(colour->rgba(), argb);
    }

    void mutualServerTiles_data()
    {
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("more");
        QTest::newRow("eleven") << 11 << 11 << 8 << 3;
        QTest::newRow("eight exactly") << 8 << 8 << 8 << 0;
        QTest::newRow("two") << 2 << 2 << 2 << 0;
        // The remainder is taken from the reported count, not from the list: 12 mutual servers
        // with 3 listed show 3 tiles and leave 9 more. In the first row the limit of eight tiles
        // applies, and 11 - 8 leaves 3.
        QTest::newRow("the count beyond the list") << 3 << 12 << 3 << 9;
        QTest::newRow("none") << 0 << 0 << 0 << 0;
    }
    void mutualServerTiles()
    {
        QFETCH(int, listed);
        QFETCH(int, count);
        QFETCH(int, shown);
        QFETCH(int, more);
        QList<MutualServerInfo> servers;
        for (int i = 0; i < listed; ++i)
            servers << mutual(i);
        const MutualTiles tiles = mutualTiles(servers, count);
        QCOMPARE(tiles.shown.size(), shown);
        QCOMPARE(tiles.more, more);
        // The ids start at s0, so this shows that the tiles are taken from the front of the list.
        // An empty result has no first element to ask for.
        if (shown > 0)
            QCOMPARE(tiles.shown.first().id, u"s0"_s);
    }

    void cardContent_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("loading: fallback name") << u"loading"_s << u"name"_s << QVariant(u"Bobby"_s);
        QTest::newRow("loading: no username") << u"loading"_s << u"username"_s << QVariant(QString());
        // -1 stands for a presence that is not known yet, apart from the real status numbers.
        QTest::newRow("loading: presence unknown") << u"loading"_s << u"presence"_s << QVariant(-1);
        QTest::newRow("loading: cannot add yet") << u"loading"_s << u"canAddFriend"_s << QVariant(false);
        QTest::newRow("loading: no message row") << u"loading"_s << u"messageLabel"_s << QVariant(QString());
        QTest::newRow("loaded: display name") << u"loaded"_s << u"name"_s << QVariant(u"Bob Stone"_s);
        QTest::newRow("loaded: profile presence") << u"loaded"_s << u"presence"_s << QVariant(2);
        QTest::newRow("loaded: can add") << u"loaded"_s << u"canAddFriend"_s << QVariant(true);
        QTest::newRow("loaded: since") << u"loaded"_s << u"since"_s << QVariant(u"Mar 2024"_s);
        QTest::newRow("loaded: message row") << u"loaded"_s << u"messageLabel"_s << QVariant(u"Message @bob"_s);
        QTest::newRow("loaded: mutual count") << u"loaded"_s << u"mutualCount"_s << QVariant(2);
        QTest::newRow("loaded: no role without a server") << u"loaded"_s << u"roleName"_s << QVariant(QString());
        QTest::newRow("blank display name falls back") << u"blank name"_s << u"name"_s << QVariant(u"Bobby"_s);
        // The member carries status 3 and the profile idle, expected as 2, so the number tells
        // which source won.
        QTest::newRow("member presence wins") << u"member"_s << u"presence"_s << QVariant(3);
        QTest::newRow("member role shown") << u"member"_s << u"roleName"_s << QVariant(u"Mods"_s);
        QTest::newRow("member role colour") << u"member"_s << u"roleColor"_s << QVariant(QColor(0x33, 0x66, 0x99));
        QTest::newRow("default role hidden") << u"default role"_s << u"roleName"_s << QVariant(QString());
        QTest::newRow("unknown role hidden") << u"unknown role"_s << u"roleName"_s << QVariant(QString());
        QTest::newRow("member status out of range: profile's") << u"odd member"_s << u"presence"_s << QVariant(2);
        // -1 means the row does not apply, which differs from 0 for a person with no servers in
        // common.
        QTest::newRow("self: no mutual servers") << u"self"_s << u"mutualCount"_s << QVariant(-1);
        QTest::newRow("self: no message row") << u"self"_s << u"messageLabel"_s << QVariant(QString());
        QTest::newRow("self: cannot add") << u"self"_s << u"canAddFriend"_s << QVariant(false);
        QTest::newRow("blocked: cannot add") << u"blocked"_s << u"canAddFriend"_s << QVariant(false);
        QTest::newRow("blocked: marked") << u"blocked"_s << u"isBlocked"_s << QVariant(true);
        QTest::newRow("eleven mutual: eight tiles") << u"eleven"_s << u"tileCount"_s << QVariant(8);
        QTest::newRow("eleven mutual: three more") << u"eleven"_s << u"moreCount"_s << QVariant(3);
        QTest::newRow("bio trimmed") << u"bio"_s << u"bio"_s << QVariant(u"Builds things."_s);
        QTest::newRow("blank status text dropped") << u"bio"_s << u"statusText"_s << QVariant(QString());
    }
    void cardContent()
    {
        QFETCH(QString, situation);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);

        ProfileCardInputs in;
        in.userId = u"bob"_s;
        in.fallbackName = u"Bobby"_s;
        // Only the own id is given here. The facts' user id and username stay unset, yet the
        // loaded card is expected to allow a request, so the card has to take them from the other
        // inputs.
        in.friendship.ownUserId = u"me"_s;
        in.roles = {{u"r-default"_s, u"everyone"_s, QString(), true}, {u"r-mod"_s, u"Mods"_s, u"#336699"_s, false}};
        // While loading there is no profile at all. The situations that edit the profile further
        // down rely on it having been set here.
        if (situation != u"loading"_s)
            in.profile = bob();
        ServerMemberInfo member;
        member.userId = u"bob"_s;
        member.status = 3;
        if (situation == u"blank name"_s)
            in.profile->displayName = QString();
        if (situation == u"member"_s) {
            member.roleId = u"r-mod"_s;
            in.member = member;
        }
        if (situation == u"default role"_s) {
            member.roleId = u"r-default"_s;
            in.member = member;
        }
        if (situation == u"unknown role"_s) {
            // This id matches none of the roles above, as when a role is gone but a member still
            // refers to it.
            member.roleId = u"r-gone"_s;
            in.member = member;
        }
        if (situation == u"odd member"_s) {
            // 7 is outside the known statuses, so the presence is expected to fall back to the
            // profile's 2.
            member.status = 7;
            in.member = member;
        }
        if (situation == u"self"_s)
            in.friendship.ownUserId = u"bob"_s;
        if (situation == u"blocked"_s)
            in.friendship.blockedIds = {u"bob"_s};
        if (situation == u"eleven"_s) {
            in.profile->mutualServers = 11;
            // The sample profile already lists two servers; without clearing them the list would
            // hold 13 against a count of 11.
            in.profile->mutualServerList.clear();
            for (int i = 0; i < 11; ++i)
                in.profile->mutualServerList << mutual(i);
        }
        if (situation == u"bio"_s) {
            in.profile->bio = u"  Builds things.\n"_s;
            in.profile->statusText = u"   "_s;
        }

        QVariantMap card = profileCardContent(in);
        // The card holds the tiles as a list, so their number is added under a key of its own and
        // can be checked like any other row.
        card.insert(u"tileCount"_s, int(card.value(u"mutualTiles"_s).toList().size()));
        // A missing key would otherwise yield an invalid QVariant and a puzzling mismatch; this
        // names the key instead.
        QVERIFY2(card.contains(key), qPrintable(key));
        QCOMPARE(card.value(key), expected);
    }
};

QTEST_MAIN(TestPersonRules)
#include "tst_person_rules.moc"

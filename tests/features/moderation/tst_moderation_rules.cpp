/*
 * Checks the rules behind role, permission, webhook and member moderation screens without a server
 * or a window. Most tests come in pairs: Qt Test runs the slot ending in _data first to fill a
 * table, then runs its partner once per row, which fetches the columns by name and compares one
 * result. Column names and types must therefore match the QFETCH lines exactly. The helpers at the
 * top turn short strings into JSON, flags and errors, and turn row states back into a string of
 * letters. No state is shared between tests, so they can run in any order.
 */
#include "core/network/request_error.h"
#include "features/moderation/domain/moderation_rules.h"
#include "features/moderation/domain/role_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// JSON written with single quotes, which reads better inside C++ strings.
QJsonObject parse(QByteArray json)
{
    // Works on the by-value copy. Every single quote is replaced, so a value in the test JSON
    // cannot hold an apostrophe. Text that fails to parse gives an empty object rather than an
    // error, so a typo here looks like an answer with all fields missing.
    return QJsonDocument::fromJson(json.replace('\'', '"')).object();
}

// "key=value" entries; the label is the key upper-cased.
QList<PermissionFlag> flagsOf(const QStringList &entries)
{
    QList<PermissionFlag> flags;
    for (const QString &entry : entries) {
        // An entry must contain "=", since parts[1] is read without a check. "kick=16" becomes key
        // "kick", label "KICK", value 16; a value that is no decimal number would become 0.
        const QStringList parts = entry.split(u'=');
        flags << PermissionFlag{parts[0], parts[0].toUpper(), parts[1].toLongLong()};
    }
    return flags;
}

// One letter per flag: C checked and enabled, c checked and disabled, U unchecked and enabled,
// u unchecked and disabled.
QString rowsOf(const QList<PermissionFlag> &flags, qint64 mask)
{
    QString rows;
    for (const PermissionFlag &flag : flags) {
        // The whole list goes in along with the flag, because a row's state also depends on
        // whether the list has an administrator flag that the mask satisfies.
        const PermissionRowState state = permissionRowState(flag, flags, mask);
        rows += state.checked ? (state.enabled ? u'C' : u'c') : (state.enabled ? u'U' : u'u');
    }
    return rows;
}

// Wraps an error answer without throwing it. Method and body are fixed, so a row varies just the
// status and, where it matters, the path.
std::exception_ptr refused(int status, const QString &path = u"/servers/s1/members/u1"_s)
{
    return std::make_exception_ptr(RequestError(RequestErrorKind::BadResponse, "DELETE", path, status,
                                                QJsonObject{{u"error"_s, u"nope"_s}}));
}

} // namespace

// Makes the type known to Qt's meta type system so that a test data column can carry a ready-made
// exception. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::exception_ptr)

class TestModerationRules : public QObject {
    Q_OBJECT

private slots:
    void permissionRows_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<qint64>("mask");
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QString>("rows");

        const QStringList adminAndKick{u"administrator=8"_s, u"kick=16"_s};
        // Mask 8 holds the administrator bit and not kick's 16, yet kick is expected as checked
        // and locked. The administrator row itself stays enabled, so it can be switched off again.
        QTest::newRow("administrator checks and locks the rest") << adminAndKick << qint64(8) << true << u"Cc"_s;
        QTest::newRow("administrator with the other bit too") << adminAndKick << qint64(24) << true << u"Cc"_s;
        QTest::newRow("no administrator bit") << adminAndKick << qint64(16) << false << u"UC"_s;
        QTest::newRow("empty mask") << adminAndKick << qint64(0) << false << u"UU"_s;
        // Without an administrator flag from the backend, no bit stands for everything.
        QTest::newRow("backend lists no administrator")
            << QStringList{u"manage=8"_s, u"kick=16"_s} << qint64(8) << false << u"CU"_s;
        // A flag of several bits counts only when all of them are set.
        QTest::newRow("partial multi-bit flag")
            << QStringList{u"administrator=1"_s, u"moderate=48"_s, u"ban=32"_s} << qint64(32) << false << u"UUC"_s;
        // 48 is 16 + 32, so moderate is complete, and ban, whose bit 32 lies inside it, counts as
        // checked as well. In the row before, 32 & 48 gives 32, not 48, so moderate stays
        // unchecked.
        QTest::newRow("complete multi-bit flag")
            << QStringList{u"administrator=1"_s, u"moderate=48"_s, u"ban=32"_s} << qint64(48) << false << u"UCC"_s;
        // The mask is 5. Of administrator's bits 1 and 2 just bit 1 is set, so kick is checked
        // through its own bit 4 and remains enabled.
        QTest::newRow("administrator of two bits, one set")
            << QStringList{u"administrator=3"_s, u"kick=4"_s} << qint64(1 | 4) << false << u"UC"_s;
        // With 3 both administrator bits are present, and kick is locked as checked although bit 4
        // is missing.
        QTest::newRow("administrator of two bits, both set")
            << QStringList{u"administrator=3"_s, u"kick=4"_s} << qint64(3) << true << u"Cc"_s;
    }
    void permissionRows()
    {
        QFETCH(QStringList, flags);
        QFETCH(qint64, mask);
        QFETCH(bool, administrator);
        QFETCH(QString, rows);
        const QList<PermissionFlag> list = flagsOf(flags);
        QCOMPARE(hasAdministrator(list, mask), administrator);
        QCOMPARE(rowsOf(list, mask), rows);
    }

    void toggling_data()
    {
        QTest::addColumn<qint64>("mask");
        QTest::addColumn<qint64>("flag");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<qint64>("expected");

        QTest::newRow("check sets the bit") << qint64(0b0001) << qint64(0b0100) << true << qint64(0b0101);
        // Checking must set bits, not flip them: 0101 with 0100 stays 0101, where a flip would
        // give 0001.
        QTest::newRow("check an already set bit") << qint64(0b0101) << qint64(0b0100) << true << qint64(0b0101);
        QTest::newRow("uncheck clears only that bit") << qint64(0b1111) << qint64(0b0100) << false << qint64(0b1011);
        QTest::newRow("uncheck a multi-bit flag") << qint64(0b1111) << qint64(0b0110) << false << qint64(0b1001);
        // Unchecking clears every bit of the flag, whether it was set or not: 1010 without 0110 is
        // 1000. Flipping would give 1100 and switch on a bit that was off.
        QTest::newRow("uncheck a partly set flag") << qint64(0b1010) << qint64(0b0110) << false << qint64(0b1000);
        QTest::newRow("uncheck administrator of the example") << qint64(8) << qint64(8) << false << qint64(0);
        // Guards against masks being cut to 32 bits. The cast to qint64 must come before the
        // shift, and the outer parentheses keep the shift from being read as streaming into the
        // row.
        QTest::newRow("bits above 32") << (qint64(1) << 40 | 1) << (qint64(1) << 40) << false << qint64(1);
    }
    void toggling()
    {
        QFETCH(qint64, mask);
        QFETCH(qint64, flag);
        QFETCH(bool, checked);
        QFETCH(qint64, expected);
        QCOMPARE(toggledMask(mask, flag, checked), expected);
    }

    // Rights implied by administrator are not written into the mask. Going from 8 to 0 leaves both
    // rows unchecked and enabled, and checking kick then gives 16, which sets that row alone.
    void uncheckingAdministratorReleasesTheOthers()
    {
        const QList<PermissionFlag> flags = flagsOf({u"administrator=8"_s, u"kick=16"_s});
        const qint64 mask = toggledMask(8, 8, false);
        QCOMPARE(mask, qint64(0));
        QCOMPARE(rowsOf(flags, mask), u"UU"_s);
        QCOMPARE(rowsOf(flags, toggledMask(mask, 16, true)), u"UC"_s);
    }

    void numbersAreTruncated_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("permissions");
        QTest::addColumn<int>("position");

        QTest::newRow("integers") << QByteArray("{'permissions': 24, 'position': 3}") << qint64(24) << 3;
        QTest::newRow("fractions cut off") << QByteArray("{'permissions': 24.9, 'position': 2.5}") << qint64(24) << 2;
        // Tells truncation from rounding down: -1.7 becomes -1, where a floor would give -2.
        QTest::newRow("negative fraction toward zero") << QByteArray("{'permissions': 0, 'position': -1.7}") << qint64(0) << -1;
        // 1099511627776 is 2 to the power 40, too wide for an int but exact as a JSON double. The
        // missing position reads as 0.
        QTest::newRow("wide mask") << QByteArray("{'permissions': 1099511627776}") << (qint64(1) << 40) << 0;
        // Numbers sent as strings are not parsed; they fall back to 0 just like missing fields.
        QTest::newRow("text is not a number") << QByteArray("{'permissions': '24', 'position': '3'}") << qint64(0) << 0;
        QTest::newRow("missing") << QByteArray("{}") << qint64(0) << 0;
    }
    void numbersAreTruncated()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, permissions);
        QFETCH(int, position);
        const ServerRole role = ServerRole::fromJson(parse(json));
        QCOMPARE(role.permissions, permissions);
        QCOMPARE(role.position, position);
        // Feeds the same JSON value to PermissionFlag, so both records must convert alike. In the
        // "missing" row the value is undefined, and QJsonObject drops such a key, so this also
        // covers an absent value.
        QCOMPARE(PermissionFlag::fromJson(QJsonObject{{u"value"_s, parse(json).value(u"permissions"_s)}}).value,
                 permissions);
    }

    void recordsReadPartialAnswers()
    {
        const ServerRole bare = ServerRole::fromJson({});
        QCOMPARE(bare.id, QString());
        // A missing name gets a fallback text, while a missing color stays nullopt so that "no
        // color" can be told apart from a color string.
        QCOMPARE(bare.name, u"Role"_s);
        QCOMPARE(bare.color, std::nullopt);
        QVERIFY(!bare.isDefault);

        const ServerRole full = ServerRole::fromJson(parse(
            "{'id': 'r1', 'server_id': 's1', 'name': 'Mods', 'color': '#FF0000', 'permissions': 16, 'position': 2, 'is_default': true}"));
        QCOMPARE(full, (ServerRole{u"r1"_s, u"Mods"_s, u"#FF0000"_s, 16, 2, true}));
        // Writing and reading back must agree on key names and lose none of the compared fields.
        QCOMPARE(ServerRole::fromJson(full.toJson()), full);

        // The label falls back to the key, and with no key either it stays empty.
        QCOMPARE(PermissionFlag::fromJson(parse("{'key': 'kick_members', 'value': 16}")).label, u"kick_members"_s);
        QCOMPARE(PermissionFlag::fromJson(parse("{'value': 16}")).label, QString());
        QCOMPARE(PermissionFlag::fromJson(parse("{'key': 'k', 'label': 'Kick', 'value': 16}")).label, u"Kick"_s);

        const WebhookInfo listed = WebhookInfo::fromJson(parse("{'id': 'w1', 'channel_id': 'c1', 'created_at': 'x'}"));
        QCOMPARE(listed.name, u"Webhook"_s);
        // An entry without a url keeps it as nullopt rather than an empty string.
        QCOMPARE(listed.url, std::nullopt);
        const WebhookInfo created = WebhookInfo::fromJson(
            parse("{'id': 'w1', 'name': 'CI', 'channel_id': 'c1', 'token': 't', 'url': 'http://h/api/webhooks/w1/t'}"));
        QCOMPARE(created.url, u"http://h/api/webhooks/w1/t"_s);
        // The url ends in "/t", with the token as its last part, so this fails if toString prints
        // the whole url.
        QVERIFY(!created.toString().contains(u"/t"_s));
    }

    void payloadSortsRolesHighestFirst()
    {
        const RolesPayload payload = RolesPayload::fromJson(parse(
            "{'server_id': 's1',"
            " 'roles': [{'id': 'a', 'position': 1}, {'id': 'b', 'position': 5}, {'id': 'c', 'position': 3},"
            "           {'id': 'd', 'position': 3}],"
            " 'permissions': [{'key': 'z', 'value': 2}, {'key': 'a', 'value': 1}]}"));
        QStringList ids;
        for (const ServerRole &role : payload.roles)
            ids << role.id;
        // Sorted by position, descending: 5, 3, 3, 1. The two roles at position 3 are expected in
        // the order they were sent.
        QCOMPARE(ids, (QStringList{u"b"_s, u"c"_s, u"d"_s, u"a"_s}));
        QCOMPARE(payload.flags.size(), 2);
        // Flags keep the order of the answer; sorting them by key or by value would put "a" first.
        QCOMPARE(payload.flags.first().key, u"z"_s);

        // A null list and an absent one both read as empty.
        const RolesPayload empty = RolesPayload::fromJson(parse("{'roles': null}"));
        QVERIFY(empty.roles.isEmpty());
        QVERIFY(empty.flags.isEmpty());
    }

    void roleSelection_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("shown");

        QTest::newRow("nothing selected yet") << QStringList{u"a"_s, u"b"_s} << QString() << u"a"_s;
        QTest::newRow("selection kept") << QStringList{u"a"_s, u"b"_s} << u"b"_s << u"b"_s;
        // When the selected id is no longer in the list, the choice falls to the first role; with
        // an empty list it becomes an empty string.
        QTest::newRow("selected role was deleted") << QStringList{u"a"_s, u"c"_s} << u"b"_s << u"a"_s;
        QTest::newRow("last role deleted") << QStringList{} << u"b"_s << QString();
    }
    void roleSelection()
    {
        QFETCH(QStringList, roles);
        QFETCH(QString, selected);
        QFETCH(QString, shown);
        QList<ServerRole> list;
        // Every role gets position 0, so the expected choice rests on list order and id alone.
        for (const QString &id : roles)
            list << ServerRole{id, id, std::nullopt, 0, 0, false};
        QCOMPARE(roleToSelect(list, selected), shown);
    }

    void modified_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("mask");
        QTest::addColumn<bool>("modified");

        QTest::newRow("unchanged") << u"Mods"_s << qint64(16) << false;
        // The name is compared without its surrounding spaces, so padding alone is no change. A
        // blank name, however, trims to an empty text that differs from "Mods" and does count.
        QTest::newRow("surrounding spaces only") << u"  Mods "_s << qint64(16) << false;
        QTest::newRow("new name") << u"Moderators"_s << qint64(16) << true;
        QTest::newRow("blank name") << u"  "_s << qint64(16) << true;
        QTest::newRow("mask differs") << u"Mods"_s << qint64(48) << true;
    }
    void modified()
    {
        QFETCH(QString, name);
        QFETCH(qint64, mask);
        QFETCH(bool, modified);
        const ServerRole role{u"r"_s, u"Mods"_s, std::nullopt, 16, 1, false};
        QCOMPARE(roleModified(role, name, mask), modified);
    }

    void swatch_data()
    {
        // QVariant columns let a row say "missing" through an invalid variant, both for the input
        // color and for the expected swatch.
        QTest::addColumn<QVariant>("color");
        QTest::addColumn<QVariant>("rgba");

        QTest::newRow("opaque red") << QVariant(u"#FF0000"_s) << QVariant(QColor(255, 0, 0, 255));
        // With eight digits the first pair is the opacity: 80 hex is 128, followed by red, green
        // and blue. The leading # is optional.
        QTest::newRow("half red with #") << QVariant(u"#80FF0000"_s) << QVariant(QColor(255, 0, 0, 128));
        QTest::newRow("half red without #") << QVariant(u"80FF0000"_s) << QVariant(QColor(255, 0, 0, 128));
        // Fewer digits are read as one hex number: 00ff is 255, which lands in the lowest byte,
        // blue, and the opacity is filled up to 255.
        QTest::newRow("short digits get full opacity") << QVariant(u"#00ff"_s) << QVariant(QColor(0, 0, 255, 255));
        QTest::newRow("a word") << QVariant(u"red"_s) << QVariant();
        QTest::newRow("empty") << QVariant(QString()) << QVariant();
        QTest::newRow("only #") << QVariant(u"#"_s) << QVariant();
        QTest::newRow("missing") << QVariant() << QVariant();
    }
    void swatch()
    {
        QFETCH(QVariant, color);
        QFETCH(QVariant, rgba);
        // A variant holding an empty QString is still valid, so the "empty" row passes an empty
        // string and the "missing" row passes nullopt.
        const std::optional<QString> text = color.isValid() ? std::optional<QString>(color.toString()) : std::nullopt;
        const std::optional<QColor> swatch = roleSwatch(text);
        // QCOMPARE leaves the function when it fails, so past this point a present swatch means
        // the row also has an expected color.
        QCOMPARE(swatch.has_value(), rgba.isValid());
        if (swatch)
            QCOMPARE(swatch->rgba(), rgba.value<QColor>().rgba());
    }

    void moderationMessages_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<int>("verb");
        QTest::addColumn<QString>("message");

        // The verb travels through the table as an int, which needs no meta type of its own, and
        // is cast back in the test.
        const auto kick = int(ModerationVerb::kick);
        const auto ban = int(ModerationVerb::ban);
        const auto role = int(ModerationVerb::changeRole);
        QTest::newRow("kick 403") << refused(403) << kick << u"You don't have permission to kick members"_s;
        QTest::newRow("ban 403") << refused(403) << ban << u"You don't have permission to ban members"_s;
        QTest::newRow("role 403") << refused(403) << role << u"You don't have permission to change the role of members"_s;
        QTest::newRow("kick 404") << refused(404) << kick << u"That member is no longer in this server"_s;
        QTest::newRow("ban 404") << refused(404) << ban << u"That member is no longer in this server"_s;
        QTest::newRow("role 404") << refused(404) << role << u"That member is no longer in this server"_s;
        // Statuses other than 403 and 404 get the general text, which names the member; the 403
        // and 404 texts do not.
        QTest::newRow("kick 500") << refused(500) << kick << u"Could not kick Carol"_s;
        QTest::newRow("ban 409") << refused(409) << ban << u"Could not ban Carol"_s;
        QTest::newRow("role 422") << refused(422) << role << u"Could not change the role of Carol"_s;
        // Ids are free text: a path holding "403" says nothing about the answer.
        QTest::newRow("digits in the path") << refused(500, u"/servers/403/members/404"_s) << kick
                                            << u"Could not kick Carol"_s;
        QTest::newRow("no answer at all")
            << std::make_exception_ptr(RequestError(RequestErrorKind::ConnectionError, "POST", u"/servers/s/bans"_s))
            << ban << u"Could not ban Carol"_s;
        // For an exception that is not a RequestError there is no status to read, and a 403 in its
        // message text is enough to select the permission text.
        QTest::newRow("other failure naming 403")
            << std::make_exception_ptr(std::runtime_error("upstream said 403")) << kick
            << u"You don't have permission to kick members"_s;
    }
    void moderationMessages()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(int, verb);
        QFETCH(QString, message);
        QCOMPARE(moderationErrorText(error, ModerationVerb(verb), u"Carol"_s), message);
    }

    void webhookTexts()
    {
        // The adjacent literals join into one string before the suffix applies. The expected
        // command spans three lines, each of the first two ending in a backslash so that a shell
        // reads them as one.
        QCOMPARE(webhookUsageSnippet(u"http://h/api/webhooks/w/t"_s),
                 u"curl -X POST http://h/api/webhooks/w/t \\\n"
                 "  -H 'Content-Type: application/json' \\\n"
                 "  -d '{\"content\": \"Build passed\"}'"_s);

        ChannelCategory text;
        // The type of general and news is left at its default, and the checks below expect that
        // default to count as a text channel.
        Channel general;
        general.id = u"c1"_s;
        general.name = u"general"_s;
        Channel lobby;
        lobby.id = u"c2"_s;
        lobby.name = u"Lobby"_s;
        lobby.type = ChannelType::voice;
        Channel news;
        news.id = u"c3"_s;
        news.name = u"news"_s;
        text.channels = {general, lobby};
        ChannelCategory other;
        other.channels = {news};
        const QList<ChannelCategory> tree{text, other};

        // The channel sits in the second category, so the lookup has to go through all of the
        // tree.
        QCOMPARE(webhookChannelLabel(u"c3"_s, tree), u"#news"_s);
        QCOMPARE(webhookChannelLabel(u"gone"_s, tree), u"Unknown channel"_s);
        QStringList targets;
        for (const Channel &channel : webhookTargetChannels(tree))
            targets << channel.id;
        // The voice channel c2 is left out, and the rest keep their order across categories.
        QCOMPARE(targets, (QStringList{u"c1"_s, u"c3"_s}));
        // The tree holds its own copies, so changing lobby here affects just the category built
        // next. A game channel is no webhook target either, which leaves that category with
        // nothing to offer.
        lobby.type = ChannelType::game;
        ChannelCategory noText;
        noText.channels = {lobby};
        QVERIFY(webhookTargetChannels({noText}).isEmpty());
    }
};

// Runs the tests under QCoreApplication, so no display is needed; QColor is a plain value type and
// works without a GUI application. The moc include after it is required because the Q_OBJECT class
// is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestModerationRules)
#include "tst_moderation_rules.moc"

/*
 * Tests the module behind the command palette and the window shortcuts without any window. Free
 * functions are checked on plain tables first: the shortcut table, the channel id in a path and
 * the channel to cycle to. The other tests build a Rig, set its fields, move its router to a
 * starting page and call perform(), search() or runResult(). The effects are then read from the
 * router's location, the recorded calls, the selected server or the emitted signals.
 */
#include "core/router/app_router.h"
#include "core/shortcuts/app_intents.h"
#include "features/command_palette/domain/command_palette_module.h"

#include <QKeySequence>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
Channel channel(const QString &id, const QString &name)
{
    Channel c;
    c.id = id;
    c.name = name;
    return c;
}

// Builds channels in the given order, which is the order cycling follows; an empty id list gives a
// category without channels. Names are derived, so id "a" is named "name-a" and a mix-up of id and
// name shows.
ChannelCategory category(const QString &id, const QStringList &channelIds)
{
    ChannelCategory c;
    c.id = id;
    for (const QString &channelId : channelIds)
        c.channels.append(channel(channelId, u"name-"_s + channelId));
    return c;
}

Server server(const QString &id, const QString &name)
{
    Server s;
    s.id = id;
    s.name = name;
    return s;
}

// What the application would hold: a router, a server list, channel trees and a pane layout,
// with every action recorded.
struct Rig {
    AppRouter router;
    // nullopt stands for a list that is not loaded yet, which differs from a loaded list with no
    // servers in it.
    std::optional<QList<Server>> servers;
    QString selected;
    QHash<QString, QList<ChannelCategory>> trees; // loaded trees only
    QList<Channel> cache;
    QList<PaletteItem> people;
    QStringList calls;
    // Declared last so that it is destroyed first: the module's context points at the router and
    // its callbacks use the fields above.
    std::unique_ptr<CommandPaletteModule> module;

    // The callbacks capture this and read the fields when they are called, so a test may fill
    // servers, trees or cache after construction. For the same reason a Rig has to stay at the
    // address where it was built.
    Rig()
    {
        router.setLoggedIn(true);
        PaletteContext ctx;
        ctx.router = &router;
        ctx.toggleSidebar = [this] { calls << u"toggleSidebar"_s; };
        ctx.toggleMembers = [this] { calls << u"toggleMembers"_s; };
        ctx.openSettings = [this] { calls << u"openSettings"_s; };
        ctx.servers = [this] { return servers; };
        ctx.selectedServerId = [this] { return selected; };
        // Changes the state as well as recording the call, so one test can compare rig.selected
        // and another the exact list of calls.
        ctx.selectServer = [this](const QString &id) {
            selected = id;
            calls << u"select:"_s + id;
        };
        ctx.categories = [this](const QString &id) -> std::optional<QList<ChannelCategory>> {
            // value() alone would return an empty list for an unknown id and hide the difference
            // between "not loaded" and "has no channels".
            if (!trees.contains(id))
                return std::nullopt;
            return trees.value(id);
        };
        ctx.cachedChannels = [this] { return cache; };
        ctx.people = [this] { return people; };
        module = std::make_unique<CommandPaletteModule>(std::move(ctx));
    }
};
} // namespace

class TestCommandPaletteModule : public QObject {
    Q_OBJECT

private slots:
    // The value column depends on the kind: a step of -1 or 1 for cycling, a zero-based server
    // index for jumping, and 0 for the intents that need no number.
    void chords_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("value");

        QTest::newRow("palette") << u"Ctrl+K"_s << int(IntentKind::openCommandPalette) << 0;
        QTest::newRow("settings") << u"Ctrl+,"_s << int(IntentKind::openSettings) << 0;
        QTest::newRow("sidebar") << u"Ctrl+B"_s << int(IntentKind::toggleSidebar) << 0;
        QTest::newRow("members") << u"Ctrl+Shift+M"_s << int(IntentKind::toggleMembers) << 0;
        QTest::newRow("search") << u"Ctrl+F"_s << int(IntentKind::searchChannel) << 0;
        QTest::newRow("sheet") << u"Ctrl+/"_s << int(IntentKind::showShortcuts) << 0;
        QTest::newRow("mute") << u"Ctrl+Shift+D"_s << int(IntentKind::toggleMute) << 0;
        QTest::newRow("deafen") << u"Ctrl+Shift+H"_s << int(IntentKind::toggleDeafen) << 0;
        QTest::newRow("previous") << u"Ctrl+Alt+Up"_s << int(IntentKind::cycleChannel) << -1;
        QTest::newRow("next") << u"Ctrl+Alt+Down"_s << int(IntentKind::cycleChannel) << 1;
        QTest::newRow("page up") << u"Ctrl+PgUp"_s << int(IntentKind::cycleChannel) << -1;
        QTest::newRow("page down") << u"Ctrl+PgDown"_s << int(IntentKind::cycleChannel) << 1;
        QTest::newRow("first server") << u"Ctrl+1"_s << int(IntentKind::jumpToServer) << 0;
        // The digit on the key counts from one and the index from zero, so Ctrl+5 carries 4.
        QTest::newRow("fifth server") << u"Ctrl+5"_s << int(IntentKind::jumpToServer) << 4;
        QTest::newRow("ninth server") << u"Ctrl+9"_s << int(IntentKind::jumpToServer) << 8;
    }
    // The table the shortcut layer binds, read back as key sequences: Control, never Meta.
    void chords()
    {
        QFETCH(QString, keys);
        QFETCH(int, kind);
        QFETCH(int, value);
        // PortableText keeps the parsing of names such as "Ctrl+PgUp" independent of the user's
        // language and platform.
        const QKeySequence wanted = QKeySequence::fromString(keys, QKeySequence::PortableText);
        QVERIFY(!wanted.isEmpty());
        // The loop counts matches instead of stopping at the first: 0 means the chord is not bound
        // and 2 means it is bound twice, and both fail.
        int found = 0;
        for (const GlobalShortcut &s : kGlobalShortcuts()) {
            // Runs over the whole table in each row, not just on the wanted entry, so a Meta chord
            // fails even when no row names it.
            QVERIFY(!(s.chord.keyboardModifiers() & Qt::MetaModifier));
            if (QKeySequence(s.chord) == wanted) {
                ++found;
                QCOMPARE(int(s.intent.kind), kind);
                QCOMPARE(s.intent.value, value);
            }
        }
        QCOMPARE(found, 1);
    }

    void openChannel_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("id"); // empty: none

        QTest::newRow("channel") << u"/channel/42"_s << u"42"_s;
        QTest::newRow("conversation") << u"/dm/d7"_s << u"d7"_s;
        // Just one segment may follow the prefix; "/channel/42/thread" gives no id rather than
        // "42" or "42/thread".
        QTest::newRow("deeper path") << u"/channel/42/thread"_s << QString();
        QTest::newRow("no id") << u"/channel/"_s << QString();
        QTest::newRow("home") << u"/home"_s << QString();
        QTest::newRow("settings") << u"/settings"_s << QString();
        // Shares the letters "/channel" with a real path, so a prefix test that forgets the slash
        // would be caught here.
        QTest::newRow("prefix only") << u"/channels/42"_s << QString();
    }
    void openChannel()
    {
        QFETCH(QString, path);
        QFETCH(QString, id);
        const auto got = openChannelIdOf(path);
        // value_or() turns a missing id into an empty string, so this line alone would accept an
        // optional holding "". The has_value() check below tells the two apart, which matters for
        // "/channel/".
        QCOMPARE(got.value_or(QString()), id);
        QCOMPARE(got.has_value(), !id.isEmpty());
    }

    // The rows walk the order a, b, c, d, e that cycle() spreads over its categories. A step of 1
    // from b gives c in another category, 1 from e wraps to a, and -1 from a wraps to e.
    void cycle_data()
    {
        QTest::addColumn<QString>("open"); // empty: none open
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("target"); // empty: none

        QTest::newRow("next inside a category") << u"a"_s << 1 << u"b"_s;
        QTest::newRow("next across categories") << u"b"_s << 1 << u"c"_s;
        QTest::newRow("previous across categories") << u"c"_s << -1 << u"b"_s;
        QTest::newRow("last wraps to first") << u"e"_s << 1 << u"a"_s;
        QTest::newRow("first wraps to last") << u"a"_s << -1 << u"e"_s;
        // An open id that is not in the tree has no neighbours, so the direction picks the end to
        // start from: -1 the last channel, 1 the first.
        QTest::newRow("elsewhere, previous: the last") << u"dm-1"_s << -1 << u"e"_s;
        QTest::newRow("elsewhere, next: the first") << u"dm-1"_s << 1 << u"a"_s;
        QTest::newRow("nothing open, next: the first") << QString() << 1 << u"a"_s;
    }
    void cycle()
    {
        QFETCH(QString, open);
        QFETCH(int, step);
        QFETCH(QString, target);
        // An empty category between two others is skipped over.
        const QList<ChannelCategory> tree{category(u"k1"_s, {u"a"_s, u"b"_s}), category(u"k2"_s, {}),
                                          category(u"k3"_s, {u"c"_s, u"d"_s, u"e"_s})};
        // An empty column has to become nullopt, because an empty string would be passed on as the
        // id of an open channel.
        const auto got = cycleChannelTarget(tree, open.isEmpty() ? std::nullopt : std::optional(open), step);
        QCOMPARE(got.value_or(QString()), target);
        // When no category holds a channel there is nothing to wrap around to, so the result is no
        // target. The check does not depend on the row and simply repeats.
        QVERIFY(!cycleChannelTarget({category(u"k"_s, {})}, std::nullopt, 1));
    }

    // The keys go through the module as the shortcut layer sends them.
    void cycleThroughModule_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("to");

        QTest::newRow("last channel, next: first") << u"/channel/c3"_s << 1 << u"s1"_s << true << u"/channel/c1"_s;
        QTest::newRow("conversation open, previous: the server's last")
            << u"/dm/d1"_s << -1 << u"s1"_s << true << u"/channel/c3"_s;
        // The tree is loaded here and only the selection is missing, so the row shows that the
        // module does not fall back to a tree it happens to have.
        QTest::newRow("no server selected: nothing") << u"/channel/c3"_s << 1 << QString() << true << u"/channel/c3"_s;
        QTest::newRow("tree not loaded: nothing") << u"/channel/c3"_s << 1 << u"s1"_s << false << u"/channel/c3"_s;
    }
    void cycleThroughModule()
    {
        QFETCH(QString, from);
        QFETCH(int, step);
        QFETCH(QString, selected);
        QFETCH(bool, loaded);
        QFETCH(QString, to);
        // The starting page is opened before the cycle, since the module works out the current
        // channel from the router's location. From "/channel/c3" with step 1 the order c1, c2, c3
        // wraps and the router ends at "/channel/c1".
        Rig rig;
        QVERIFY(rig.router.go(from));
        rig.selected = selected;
        // Leaving the tree out makes the categories callback return nullopt for "s1" although that
        // server is selected.
        if (loaded)
            rig.trees.insert(u"s1"_s, {category(u"k"_s, {u"c1"_s, u"c2"_s, u"c3"_s})});
        rig.module->perform(int(IntentKind::cycleChannel), step);
        QCOMPARE(rig.router.location(), to);
    }

    void jumpToServer_data()
    {
        QTest::addColumn<int>("serverCount"); // -1: list not loaded
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("location");

        QTest::newRow("first of four") << 4 << 0 << u"s0"_s << u"/home"_s;
        QTest::newRow("fourth of four") << 4 << 3 << u"s3"_s << u"/home"_s;
        // With four servers the valid indexes are 0 to 3, so 4 is the first one past the end. It
        // must neither select nor navigate.
        QTest::newRow("fifth of four: nothing") << 4 << 4 << u"before"_s << u"/channel/x"_s;
        QTest::newRow("list not loaded: nothing") << -1 << 0 << u"before"_s << u"/channel/x"_s;
    }
    void jumpToServer()
    {
        QFETCH(int, serverCount);
        QFETCH(int, index);
        QFETCH(QString, selected);
        QFETCH(QString, location);
        Rig rig;
        // The page and the selection start at values that no jump produces. A jump that works
        // moves both, to "/home" and "s0" for instance, so finding the old values proves that
        // nothing happened.
        QVERIFY(rig.router.go(u"/channel/x"_s));
        rig.selected = u"before"_s;
        // A count of -1 leaves servers as nullopt, while 0 would build a loaded but empty list.
        if (serverCount >= 0) {
            rig.servers = QList<Server>();
            for (int i = 0; i < serverCount; ++i)
                rig.servers->append(server(u"s%1"_s.arg(i), u"Server %1"_s.arg(i)));
        }
        rig.module->perform(int(IntentKind::jumpToServer), index);
        QCOMPARE(rig.selected, selected);
        QCOMPARE(rig.router.location(), location);
    }

    void simpleIntents_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("searched"); // the channel search asked for, empty: none

        QTest::newRow("sidebar") << int(IntentKind::toggleSidebar) << u"/home"_s << QStringList{u"toggleSidebar"_s} << QString();
        QTest::newRow("members") << int(IntentKind::toggleMembers) << u"/home"_s << QStringList{u"toggleMembers"_s} << QString();
        QTest::newRow("settings") << int(IntentKind::openSettings) << u"/home"_s << QStringList{u"openSettings"_s} << QString();
        QTest::newRow("search in a channel") << int(IntentKind::searchChannel) << u"/channel/c9"_s << QStringList() << u"c9"_s;
        QTest::newRow("search in a conversation") << int(IntentKind::searchChannel) << u"/dm/d2"_s << QStringList() << u"d2"_s;
        QTest::newRow("search on the friends page") << int(IntentKind::searchChannel) << u"/friends"_s << QStringList() << QString();
        // No voice session is connected: muting and deafening do nothing at all.
        QTest::newRow("mute without voice") << int(IntentKind::toggleMute) << u"/channel/c9"_s << QStringList() << QString();
        QTest::newRow("deafen without voice") << int(IntentKind::toggleDeafen) << u"/channel/c9"_s << QStringList() << QString();
        // perform() takes a plain int, so a number that belongs to no intent can reach it and has
        // to be ignored.
        QTest::newRow("unknown intent number") << 99 << u"/home"_s << QStringList() << QString();
    }
    // Each row checks callbacks, location and signal together, so an intent that does its own job
    // and something else besides still fails.
    void simpleIntents()
    {
        QFETCH(int, kind);
        QFETCH(QString, path);
        QFETCH(QStringList, calls);
        QFETCH(QString, searched);
        Rig rig;
        QVERIFY(rig.router.go(path));
        // The spy has to be attached before perform(), because it records only the signals emitted
        // after its construction.
        QSignalSpy search(rig.module.get(), &CommandPaletteModule::channelSearchRequested);
        rig.module->perform(kind, 0);
        QCOMPARE(rig.calls, calls);
        // None of these intents navigates by itself; even opening the settings is left to the
        // callback.
        QCOMPARE(rig.router.location(), path);
        // Also guards the access below: a failed comparison leaves the test function, so at(0) is
        // not reached on an empty spy.
        QCOMPARE(search.size(), searched.isEmpty() ? 0 : 1);
        if (!searched.isEmpty())
            QCOMPARE(search.at(0).at(0).toString(), searched);
    }

    void voiceOnlyWhenConnected()
    {
        Rig rig;
        bool connected = false;
        QStringList voice;
        // The three callbacks are the connection test, mute and deafen, in that order. They refer
        // to locals, and connected is asked again on each intent, so flipping the variable is
        // enough to change what the module does next.
        rig.module->setVoiceControls({[&] { return connected; }, [&] { voice << u"mute"_s; }, [&] { voice << u"deafen"_s; }});
        rig.module->perform(int(IntentKind::toggleMute));
        QVERIFY(voice.isEmpty());
        connected = true;
        rig.module->perform(int(IntentKind::toggleMute));
        rig.module->perform(int(IntentKind::toggleDeafen));
        QCOMPARE(voice, (QStringList{u"mute"_s, u"deafen"_s}));
    }

    // Ctrl+K twice: the second request finds the palette open and shows nothing more.
    void onePaletteAtATime()
    {
        // perform() only asks for a palette. It counts as open from the claim that succeeds until
        // releasePalette(), and in between further requests emit nothing, so whoever shows the
        // palette has to claim it and give it back.
        Rig rig;
        QSignalSpy requested(rig.module.get(), &CommandPaletteModule::paletteRequested);
        rig.module->perform(int(IntentKind::openCommandPalette));
        QCOMPARE(requested.size(), 1);
        QVERIFY(rig.module->claimPalette());
        rig.module->perform(int(IntentKind::openCommandPalette));
        QCOMPARE(requested.size(), 1);
        // A refused claim leaves the first one in force and adds nothing to it, so a single
        // release is enough to free the palette.
        QVERIFY(!rig.module->claimPalette());
        rig.module->releasePalette();
        QVERIFY(!rig.module->isPaletteOpen());
        QVERIFY(rig.module->claimPalette());
    }

    // What the palette offers and what choosing an entry does.
    void entriesRun_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QStringList>("calls");

        QTest::newRow("channel") << u"rand"_s << u"random"_s << u"/channel/c2"_s << QStringList();
        QTest::newRow("server") << u"gaming"_s << u"Gaming"_s << u"/home"_s << QStringList{u"select:s2"_s};
        QTest::newRow("conversation") << u"ada"_s << u"Ada"_s << u"/dm/d1"_s << QStringList();
        // Bob is in the friend list but has no conversation item, so choosing him leads to the
        // friends page. Ada has one, and her row ends in "/dm/d1".
        QTest::newRow("friend without conversation") << u"bob"_s << u"Bob"_s << u"/friends"_s << QStringList();
        QTest::newRow("toggle sidebar") << u"toggle side"_s << u"Toggle sidebar"_s << u"/channel/c1"_s
                                        << QStringList{u"toggleSidebar"_s};
        QTest::newRow("members panel") << u"members"_s << u"Toggle members panel"_s << u"/channel/c1"_s
                                       << QStringList{u"toggleMembers"_s};
        // Two differently named commands may share one callback: editing the profile is recorded
        // as opening the settings.
        QTest::newRow("edit profile opens the settings") << u"edit prof"_s << u"Edit profile"_s << u"/channel/c1"_s
                                                         << QStringList{u"openSettings"_s};
    }
    void entriesRun()
    {
        QFETCH(QString, query);
        QFETCH(QString, label);
        QFETCH(QString, location);
        QFETCH(QStringList, calls);
        Rig rig;
        // Starts on a page that differs from the targets of the navigating rows, so entries that
        // only call a callback must leave this location as it is.
        QVERIFY(rig.router.go(u"/channel/c1"_s));
        rig.cache = {channel(u"c1"_s, u"general"_s), channel(u"c2"_s, u"random"_s)};
        rig.servers = QList<Server>{server(u"s1"_s, u"Work"_s), server(u"s2"_s, u"Gaming"_s)};
        // The empty braces are the action: a person from this list brings none, so what happens on
        // choosing one is up to the module.
        rig.people = {{PaletteItemKind::person, u"Ada"_s, std::nullopt, u"person"_s, {}, u"u1"_s},
                      {PaletteItemKind::person, u"Bob"_s, std::nullopt, u"person"_s, {}, u"u2"_s}};
        const QString router = u"/dm/d1"_s;
        // Same kind, label and final id "u1" as the friend entry for Ada, but with an action of
        // its own. The captured string named router is the target path, not the rig's router.
        rig.module->setConversationSource([&rig, router] {
            return QList<PaletteItem>{{PaletteItemKind::person, u"Ada"_s, std::nullopt, u"chat"_s,
                                       [&rig, router] { rig.router.go(router); }, u"u1"_s}};
        });
        rig.module->search(query);
        const QList<PaletteItem> &results = rig.module->currentResults();
        QVERIFY(!results.isEmpty());
        QCOMPARE(results.first().label, label);
        // Ada is a friend and has a conversation: offered once, as the conversation.
        int adas = 0;
        // Counts in everything collected rather than in the results, where a filter or a cap could
        // hide a duplicate.
        for (const PaletteItem &i : rig.module->collectItems())
            adas += i.label == u"Ada"_s ? 1 : 0;
        QCOMPARE(adas, 1);
        // Index 0 is the entry whose label was compared above, so the effects below belong to that
        // entry.
        QVERIFY(rig.module->runResult(0));
        QCOMPARE(rig.router.location(), location);
        QCOMPARE(rig.calls, calls);
    }

    void headingsAndEmptyResults()
    {
        // A heading is set on the first row of a group and left empty on the rest. Two channels,
        // one server and three commands give six rows, and the people group, having no entries,
        // adds neither row nor heading.
        Rig rig;
        rig.cache = {channel(u"c1"_s, u"general"_s), channel(u"c2"_s, u"gaming"_s)};
        rig.servers = QList<Server>{server(u"s1"_s, u"Guild"_s)};
        rig.module->search(u"g"_s);
        QStringList headings;
        for (const QVariant &row : rig.module->resultList())
            headings << row.toMap().value(u"heading"_s).toString();
        // Commands with a "g": Toggle sidebar, Toggle members panel, Open settings.
        QCOMPARE(headings, (QStringList{u"CHANNELS"_s, QString(), u"SERVERS"_s, u"COMMANDS"_s, QString(), QString()}));

        rig.module->search(u"zzzz"_s);
        QVERIFY(rig.module->resultList().isEmpty());
        // Enter with no results runs nothing.
        QVERIFY(!rig.module->runResult(0));
        QVERIFY(rig.calls.isEmpty());
    }

    // The selection may point past the end after the results shrank: the last entry runs.
    void runClampsTheSelection()
    {
        Rig rig;
        rig.module->search(u"Open settings"_s);
        // One result makes index 0 the last valid one, so 7 is surely past the end and the clamped
        // choice can only be this command.
        QCOMPARE(rig.module->currentResults().size(), 1);
        QVERIFY(rig.module->runResult(7));
        QCOMPARE(rig.calls, QStringList{u"openSettings"_s});
    }
};

QTEST_GUILESS_MAIN(TestCommandPaletteModule)
#include "tst_command_palette_module.moc"

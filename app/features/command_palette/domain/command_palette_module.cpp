/*
 * Turns shortcuts and palette choices into actions on the rest of the application, which it
 * reaches through the callbacks in its context. An intent goes through perform to a callback, a
 * navigation or a signal for the views. For the palette, a view claims it, search collects entries
 * from all sources and ranks them, and runResult calls the closure stored in the chosen entry.
 * Results outlast the closing and are cleared by the next claim, so an entry can still be run
 * after the palette is released.
 */
#include "features/command_palette/domain/command_palette_module.h"

#include "core/router/app_router.h"
#include "core/state/app_container.h"

#include <QKeySequence>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

CommandPaletteModule::CommandPaletteModule(PaletteContext context, QObject *parent)
    : QObject(parent)
    , m_ctx(std::move(context))
{
    // Ignores the user id and stands until setPersonOpener replaces it.
    m_openPerson = [this](const QString &) { go(u"/friends"_s); };
}

CommandPaletteModule::~CommandPaletteModule() = default;

CommandPaletteModule *CommandPaletteModule::create(QQmlEngine *, QJSEngine *)
{
    auto *module = AppContainer::instance().commandPalette();
    // The QML engine would otherwise take ownership of the singleton and delete an object the
    // container still holds.
    QJSEngine::setObjectOwnership(module, QJSEngine::CppOwnership);
    return module;
}

bool CommandPaletteModule::claimPalette()
{
    // The flag works as a lock: of two views asking, the second gets false and the first one's
    // query and results stay untouched.
    if (m_paletteOpen)
        return false;
    m_paletteOpen = true;
    m_query.clear();
    m_results.clear();
    emit paletteOpenChanged();
    emit resultsChanged();
    return true;
}

void CommandPaletteModule::releasePalette()
{
    if (!m_paletteOpen)
        return;
    // The results stay until the next opening: the chosen entry may run after the palette closed.
    m_paletteOpen = false;
    emit paletteOpenChanged();
}

void CommandPaletteModule::go(const QString &location)
{
    if (m_ctx.router)
        m_ctx.router->go(location);
}

std::optional<QString> CommandPaletteModule::openChannelId() const
{
    if (!m_ctx.router)
        return std::nullopt;
    return openChannelIdOf(m_ctx.router->location());
}

void CommandPaletteModule::perform(int kind, int value)
{
    // A plain number is checked before the cast. The test relies on these two being the lowest and
    // highest IntentKind values, so a new kind has to lie between them.
    if (kind < int(IntentKind::openCommandPalette) || kind > int(IntentKind::jumpToServer))
        return;
    perform(AppIntent{IntentKind(kind), value});
}

void CommandPaletteModule::perform(const AppIntent &intent)
{
    // Calling an empty std::function throws, so hooks that were not supplied are skipped here.
    const auto call = [](const std::function<void()> &f) {
        if (f)
            f();
    };
    switch (intent.kind) {
    case IntentKind::openCommandPalette:
        // This just asks for a palette; the flag changes when the view that answers calls
        // claimPalette.
        if (!m_paletteOpen)
            emit paletteRequested();
        return;
    case IntentKind::openSettings:
        call(m_ctx.openSettings);
        return;
    case IntentKind::toggleSidebar:
        call(m_ctx.toggleSidebar);
        return;
    case IntentKind::toggleMembers:
        call(m_ctx.toggleMembers);
        return;
    case IntentKind::searchChannel:
        if (const auto id = openChannelId())
            emit channelSearchRequested(*id);
        return;
    case IntentKind::showShortcuts:
        emit shortcutSheetRequested();
        return;
    case IntentKind::toggleMute:
    case IntentKind::toggleDeafen:
        // Only a connected voice session has anything to mute.
        if (m_voice.connected && m_voice.connected())
            call(intent.kind == IntentKind::toggleMute ? m_voice.toggleMute : m_voice.toggleDeafen);
        return;
    case IntentKind::cycleChannel:
        // Only the sign counts: -3 becomes -1, while 0 and 4 become 1.
        cycleChannel(intent.value < 0 ? -1 : 1);
        return;
    case IntentKind::jumpToServer:
        jumpToServer(intent.value);
        return;
    }
}

void CommandPaletteModule::cycleChannel(int step)
{
    if (!m_ctx.selectedServerId || !m_ctx.categories)
        return;
    const QString serverId = m_ctx.selectedServerId();
    if (serverId.isEmpty())
        return;
    const auto categories = m_ctx.categories(serverId);
    // A tree that is not loaded yet makes the shortcut do nothing, as does a missing target below.
    if (!categories)
        return;
    if (const auto target = cycleChannelTarget(*categories, openChannelId(), step))
        go(u"/channel/"_s + *target);
}

void CommandPaletteModule::jumpToServer(int index)
{
    if (!m_ctx.servers || !m_ctx.selectServer || index < 0)
        return;
    const auto servers = m_ctx.servers();
    // The index counts from zero: with three servers, 2 picks the last one and 3 does nothing.
    if (!servers || servers->size() <= index)
        return;
    m_ctx.selectServer(servers->at(index).id);
    go(u"/home"_s);
}

QList<PaletteItem> CommandPaletteModule::collectItems() const
{
    QList<PaletteItem> items;
    // The entries' closures can be kept longer than this call, so they hold a guarded pointer and
    // do nothing once the module is gone. The cast is needed because go is not const.
    QPointer<CommandPaletteModule> self(const_cast<CommandPaletteModule *>(this));
    const auto goTo = [self](QString location) {
        return [self, location] {
            if (self)
                self->go(location);
        };
    };

    if (m_ctx.cachedChannels) {
        // The cache has no order of its own; by name reads best in a list.
        QList<Channel> channels = m_ctx.cachedChannels();
        std::sort(channels.begin(), channels.end(), [](const Channel &a, const Channel &b) {
            const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
            // The id settles equal names, so that channels named alike keep the same order from
            // one search to the next.
            return byName != 0 ? byName < 0 : a.id < b.id;
        });
        for (const Channel &channel : channels)
            items.append({PaletteItemKind::channel, channel.name, std::nullopt, u"tag"_s, goTo(u"/channel/"_s + channel.id),
                          channel.id});
    }
    if (m_ctx.servers) {
        // A server list that is not loaded counts as empty.
        for (const Server &server : m_ctx.servers().value_or(QList<Server>{})) {
            // The id, the callback and the navigation are copied into the closure, which runs long
            // after this loop has ended.
            const QString id = server.id;
            auto select = m_ctx.selectServer;
            auto home = goTo(u"/home"_s);
            items.append({PaletteItemKind::server, server.name, u"Server"_s, u"dns"_s,
                          [select, id, home] {
                              if (select)
                                  select(id);
                              home();
                          },
                          id});
        }
    }

    // One entry per person: a conversation beats a friend, who beats a fellow member.
    QSet<QString> seen;
    const auto addPeople = [&](const QList<PaletteItem> &people) {
        for (PaletteItem person : people) {
            // The first entry with a key wins, so the order of the addPeople calls below sets the
            // precedence. Entries without a key cannot be compared and are all kept.
            if (!person.key.isEmpty() && seen.contains(person.key))
                continue;
            seen.insert(person.key);
            person.kind = PaletteItemKind::person;
            // An entry that brings its own action keeps it. The others get the opener as it is
            // now; a later setPersonOpener shows up at the next collection.
            if (!person.run) {
                auto open = m_openPerson;
                const QString userId = person.key;
                person.run = [open, userId] {
                    if (open)
                        open(userId);
                };
            }
            items.append(person);
        }
    };
    if (m_conversations)
        addPeople(m_conversations());
    if (m_ctx.people)
        addPeople(m_ctx.people());

    const auto command = [&](const QString &label, std::optional<QString> hint, const QString &icon,
                             std::function<void()> run) {
        // A command's label doubles as its key. With an empty callback the command is still
        // listed, but choosing it has no effect.
        items.append({PaletteItemKind::command, label, std::move(hint), icon, std::move(run), label});
    };
    command(u"Toggle sidebar"_s, u"Ctrl B"_s, u"view_sidebar"_s, m_ctx.toggleSidebar);
    command(u"Toggle members panel"_s, u"Ctrl ⇧ M"_s, u"group"_s, m_ctx.toggleMembers);
    command(u"Open settings"_s, u"Ctrl ,"_s, u"settings"_s, m_ctx.openSettings);
    command(u"Edit profile"_s, std::nullopt, u"person"_s, m_ctx.openSettings);
    return items;
}

void CommandPaletteModule::search(const QString &query)
{
    m_query = query;
    // The ranking sort is stable, so entries with equal scores stay in the order collectItems gave
    // them.
    m_results = paletteResults(collectItems(), query);
    emit resultsChanged();
}

void CommandPaletteModule::refreshResults()
{
    // Once the palette is closed the results must stay as they are, since the chosen entry may
    // still be run by its index.
    if (m_paletteOpen)
        search(m_query);
}

bool CommandPaletteModule::runResult(int index)
{
    if (m_results.isEmpty())
        return false;
    // Copied out of the list, because the action may lead to a new search or claim that replaces
    // m_results while it runs. With five results, index 9 runs the last one and -1 the first.
    const PaletteItem item = m_results.at(std::clamp<qsizetype>(index, 0, m_results.size() - 1));
    if (item.run)
        item.run();
    // True says that there was an entry to choose, even if it had no action.
    return true;
}

QVariantList CommandPaletteModule::shortcutList() const
{
    QVariantList out;
    // The portable form spells chords the same on every platform and in every language.
    for (const GlobalShortcut &shortcut : kGlobalShortcuts())
        out.append(QVariantMap{{u"sequence"_s, QKeySequence(shortcut.chord).toString(QKeySequence::PortableText)},
                               {u"kind"_s, int(shortcut.intent.kind)},
                               {u"value"_s, shortcut.intent.value}});
    return out;
}

QVariantList CommandPaletteModule::referenceList() const
{
    QVariantList out;
    for (const ShortcutReference &line : shortcutReference())
        out.append(QVariantMap{{u"group"_s, line.group}, {u"label"_s, line.label}, {u"keys"_s, line.keys}});
    return out;
}

QVariantList CommandPaletteModule::resultList() const
{
    // Indexed by the numeric value of PaletteItemKind, so the order here must match that enum and
    // a new kind needs its own title.
    static const QString headings[] = {u"CHANNELS"_s, u"PEOPLE"_s, u"SERVERS"_s, u"COMMANDS"_s};
    QVariantList out;
    std::optional<PaletteItemKind> previous;
    for (const PaletteItem &item : m_results) {
        // This relies on the results arriving grouped by kind, as groupAndCap leaves them. Two
        // channels and a person get CHANNELS, an empty heading and PEOPLE.
        const bool first = !previous || *previous != item.kind;
        previous = item.kind;
        out.append(QVariantMap{{u"kind"_s, int(item.kind)},
                               {u"label"_s, item.label},
                               {u"hint"_s, item.hint.value_or(QString())},
                               {u"icon"_s, item.icon},
                               {u"heading"_s, first ? headings[int(item.kind)] : QString()}});
    }
    return out;
}

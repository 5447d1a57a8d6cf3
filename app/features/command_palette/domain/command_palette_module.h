#pragma once

#include "core/shortcuts/app_intents.h"
#include "features/command_palette/domain/palette_scoring.h"
#include "shared/models/channel.h"
#include "shared/models/server.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>
#include <functional>
#include <optional>

class AppRouter;

// Where the palette and the shortcuts find what they act on. Each piece may be left empty: the
// action that needs it then does nothing.
struct PaletteContext {
    QPointer<AppRouter> router;
    std::function<void()> toggleSidebar;
    std::function<void()> toggleMembers;
    std::function<void()> openSettings;
    // The server list; none until it is loaded.
    std::function<std::optional<QList<Server>>()> servers;
    std::function<QString()> selectedServerId;
    std::function<void(const QString &serverId)> selectServer;
    // A server's channel tree; none until it is loaded.
    std::function<std::optional<QList<ChannelCategory>>(const QString &serverId)> categories;
    // Every channel the client knows.
    std::function<QList<Channel>()> cachedChannels;
    // People reachable without a conversation yet (friends, members of the selected server), by
    // user id; the signed-in user is left out by the provider.
    std::function<QList<PaletteItem>()> people;
};

// A voice session, as far as the shortcuts need one.
struct VoiceControls {
    std::function<bool()> connected;
    std::function<void()> toggleMute;
    std::function<void()> toggleDeafen;
};

// The keyboard's way through the application: the window-wide shortcuts and what their intents do,
// and the command palette's entries and results. The palette itself and the shortcut sheet are QML;
// they ask this module what to show and to run what was chosen.
class CommandPaletteModule : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // True while a palette is open: there is never a second one.
    Q_PROPERTY(bool paletteOpen READ isPaletteOpen NOTIFY paletteOpenChanged)
    // The chords for the shortcut layer: { sequence, kind, value } each.
    Q_PROPERTY(QVariantList shortcuts READ shortcutList CONSTANT)
    // The reference for the shortcut sheet: { group, label, keys } each, in order.
    Q_PROPERTY(QVariantList reference READ referenceList CONSTANT)
    // The entries of the last `search`: { kind, label, hint, icon, heading } each; `heading` is the
    // group's title on the first entry of each kind, else empty.
    Q_PROPERTY(QVariantList results READ resultList NOTIFY resultsChanged)

public:
    explicit CommandPaletteModule(PaletteContext context, QObject *parent = nullptr);
    ~CommandPaletteModule() override;
    static CommandPaletteModule *create(QQmlEngine *, QJSEngine *);

    // The direct conversations, once that feature provides them; each entry carries its own run.
    void setConversationSource(std::function<QList<PaletteItem>()> source) { m_conversations = std::move(source); }
    // What choosing a person without a conversation does (by user id). By default the friends page.
    void setPersonOpener(std::function<void(const QString &userId)> open) { m_openPerson = std::move(open); }
    void setVoiceControls(VoiceControls voice) { m_voice = std::move(voice); }

    bool isPaletteOpen() const { return m_paletteOpen; }
    // Marks the palette open; false when one is open already (the caller then shows nothing).
    Q_INVOKABLE bool claimPalette();
    // The palette closed (also when showing it failed).
    Q_INVOKABLE void releasePalette();

    // Asks for the palette as Ctrl+K does (the title bar's search button).
    Q_INVOKABLE void requestPalette() { perform(AppIntent{IntentKind::openCommandPalette}); }
    // Carries out an intent (an IntentKind and its number).
    Q_INVOKABLE void perform(int kind, int value = 0);
    void perform(const AppIntent &intent);

    // Every entry the palette offers now, in collection order: channels, servers, conversations,
    // people, commands.
    QList<PaletteItem> collectItems() const;
    // Collects afresh and keeps the results for `query`.
    Q_INVOKABLE void search(const QString &query);
    // A source changed (a list finished loading): an open palette searches again, so that what
    // arrived late is offered too.
    void refreshResults();
    const QList<PaletteItem> &currentResults() const { return m_results; }
    // Runs the result at `index` clamped to the results; false when there are none.
    Q_INVOKABLE bool runResult(int index);

    // The channel in the router's current location, if any.
    std::optional<QString> openChannelId() const;

    QVariantList shortcutList() const;
    QVariantList referenceList() const;
    QVariantList resultList() const;

signals:
    void paletteOpenChanged();
    void resultsChanged();
    // For the QML around the shell: open the palette, the shortcut sheet, a channel's search.
    void paletteRequested();
    void shortcutSheetRequested();
    void channelSearchRequested(const QString &channelId);

private:
    void go(const QString &location);
    void cycleChannel(int step);
    void jumpToServer(int index);

    PaletteContext m_ctx;
    std::function<QList<PaletteItem>()> m_conversations;
    std::function<void(const QString &)> m_openPerson;
    VoiceControls m_voice;
    bool m_paletteOpen = false;
    QString m_query;
    QList<PaletteItem> m_results;
};

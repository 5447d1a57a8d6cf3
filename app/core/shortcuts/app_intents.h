#pragma once

#include "shared/models/channel.h"

#include <QKeyCombination>
#include <QList>
#include <QString>
#include <optional>

// What an application-wide key chord asks for. Two intents carry a number: the step of
// `cycleChannel` (-1 previous, +1 next) and the index of `jumpToServer` (0 to 8).
enum class IntentKind {
    openCommandPalette,
    openSettings,
    toggleSidebar,
    toggleMembers,
    searchChannel,
    showShortcuts,
    toggleMute,
    toggleDeafen,
    cycleChannel,
    jumpToServer,
};

struct AppIntent {
    IntentKind kind = IntentKind::openCommandPalette;
    int value = 0;
    bool operator==(const AppIntent &) const = default;
};

struct GlobalShortcut {
    QKeyCombination chord;
    AppIntent intent;
};

// The window-wide chords. Ctrl is the Control key everywhere, never Meta/Command.
const QList<GlobalShortcut> &kGlobalShortcuts();

// One line of the shortcut reference (the shortcut sheet and the keybinds settings show the same).
struct ShortcutReference {
    QString group;
    QString label;
    QString keys;
};
const QList<ShortcutReference> &shortcutReference();

// The channel or conversation id in "/channel/<id>" or "/dm/<id>"; none for any other path.
std::optional<QString> openChannelIdOf(const QString &path);

// Where cycling by `step` goes from the open channel through a server's channels (every channel of
// every category, in order, wrapping around). When the open channel is not among them, the first
// (step +1) or the last (step -1). None when the server has no channels.
std::optional<QString> cycleChannelTarget(const QList<ChannelCategory> &categories,
                                          const std::optional<QString> &openChannelId, int step);

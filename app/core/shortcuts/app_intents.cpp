/*
 * Maps window-wide key chords to the intents they ask for, supplies the texts that describe the
 * chords, and works out the channel a cycling intent leads to. For that last step openChannelIdOf
 * turns a route path into an optional id, the form in which cycleChannelTarget takes the open
 * channel. The functions keep no state beyond two tables and a pattern, built on first call.
 */
#include "core/shortcuts/app_intents.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

const QList<GlobalShortcut> &kGlobalShortcuts()
{
    static const QList<GlobalShortcut> table = [] {
        const auto ctrl = Qt::ControlModifier;
        const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        const auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
        QList<GlobalShortcut> t{
            {QKeyCombination(ctrl, Qt::Key_K), {IntentKind::openCommandPalette}},
            {QKeyCombination(ctrl, Qt::Key_Comma), {IntentKind::openSettings}},
            {QKeyCombination(ctrl, Qt::Key_B), {IntentKind::toggleSidebar}},
            {QKeyCombination(ctrlShift, Qt::Key_M), {IntentKind::toggleMembers}},
            {QKeyCombination(ctrl, Qt::Key_F), {IntentKind::searchChannel}},
            {QKeyCombination(ctrl, Qt::Key_Slash), {IntentKind::showShortcuts}},
            {QKeyCombination(ctrlShift, Qt::Key_D), {IntentKind::toggleMute}},
            {QKeyCombination(ctrlShift, Qt::Key_H), {IntentKind::toggleDeafen}},
            {QKeyCombination(ctrlAlt, Qt::Key_Up), {IntentKind::cycleChannel, -1}},
            {QKeyCombination(ctrlAlt, Qt::Key_Down), {IntentKind::cycleChannel, +1}},
            {QKeyCombination(ctrl, Qt::Key_PageUp), {IntentKind::cycleChannel, -1}},
            {QKeyCombination(ctrl, Qt::Key_PageDown), {IntentKind::cycleChannel, +1}},
        };
        // Qt numbers the digit keys consecutively, so Key_1 + i walks from 1 to 9. The intent
        // carries a zero-based index: Ctrl+1 gives 0 and Ctrl+9 gives 8.
        for (int i = 0; i < 9; ++i)
            t.append({QKeyCombination(ctrl, Qt::Key(Qt::Key_1 + i)), {IntentKind::jumpToServer, i}});
        return t;
    }();
    return table;
}

const QList<ShortcutReference> &shortcutReference()
{
    // Written by hand and not derived from the chord table, so a changed chord has to be changed
    // here too. The composer rows have no entry in that table.
    static const QList<ShortcutReference> table{
        {u"Navigate"_s, u"Command palette"_s, u"Ctrl K"_s},
        {u"Navigate"_s, u"Search in channel"_s, u"Ctrl F"_s},
        {u"Navigate"_s, u"Previous / next channel"_s, u"Ctrl Alt ↑ ↓"_s},
        {u"Navigate"_s, u"Jump to server"_s, u"Ctrl 1-9"_s},
        {u"Layout"_s, u"Toggle sidebar"_s, u"Ctrl B"_s},
        {u"Layout"_s, u"Toggle members"_s, u"Ctrl ⇧ M"_s},
        {u"Layout"_s, u"Settings"_s, u"Ctrl ,"_s},
        {u"Voice"_s, u"Mute / unmute"_s, u"Ctrl ⇧ D"_s},
        {u"Voice"_s, u"Deafen"_s, u"Ctrl ⇧ H"_s},
        {u"Composer"_s, u"Send"_s, u"Enter"_s},
        {u"Composer"_s, u"Newline"_s, u"⇧ Enter"_s},
        {u"Composer"_s, u"Cancel reply / close"_s, u"Esc"_s},
    };
    return table;
}

std::optional<QString> openChannelIdOf(const QString &path)
{
    // Exactly one segment may follow the prefix: "/dm/42" gives "42", while "/dm/" and
    // "/dm/42/info" give none.
    static const QRegularExpression pattern(u"^/(?:channel|dm)/([^/]+)$"_s);
    const auto match = pattern.match(path);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

std::optional<QString> cycleChannelTarget(const QList<ChannelCategory> &categories,
                                          const std::optional<QString> &openChannelId, int step)
{
    QStringList ids;
    for (const ChannelCategory &category : categories) {
        for (const Channel &channel : category.channels)
            ids.append(channel.id);
    }
    if (ids.isEmpty())
        return std::nullopt;
    const qsizetype at = openChannelId ? ids.indexOf(*openChannelId) : -1;
    if (at < 0)
        return step < 0 ? ids.last() : ids.first();
    const qsizetype n = ids.size();
    // In C++ % keeps the sign of its left operand, so n is added before the second %. With three
    // channels, stepping -1 from index 0 gives -1, then 2, the last one.
    return ids.at(((at + step) % n + n) % n);
}

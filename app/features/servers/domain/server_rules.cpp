/*
 * Holds the display decisions of the server rail and the server dialogs as plain functions of
 * their arguments, so they can be called without any QML object. The QML singleton mostly forwards
 * to them; the template list it owns is also what the name hint is looked up in.
 */
#include "features/servers/domain/server_rules.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace ServerRailRule {

bool showsUnreadMarker(const QString &serverId, bool selected, const QStringList &mutedServers, bool hasUnread)
{
    return hasUnread && !selected && !mutedServers.contains(serverId);
}

int barHeight(bool selected, bool hovered, bool showsUnread)
{
    // The order is the priority: a selected icon under the pointer gets 40, a hovered one with
    // unread messages 20, and 8 is left for unread alone.
    if (selected)
        return 40;
    if (hovered)
        return 20;
    return showsUnread ? 8 : 0;
}

bool directMessagesMarker(bool serverSelected, int totalUnreadDms)
{
    return serverSelected && totalUnreadDms >= 1;
}

QString initial(const QString &serverName)
{
    // Trimmed first so that leading blanks are not taken for the letter: "  cafe club" gives "C",
    // and a name of blanks alone gives "?".
    const QString trimmed = serverName.trimmed();
    if (trimmed.isEmpty())
        return u"?"_s;
    // A letter outside the basic plane is two code units; keep it whole.
    const qsizetype length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length).toUpper();
}

} // namespace ServerRailRule

namespace ServerDialogRule {

QString serverNameHint(const QString &templateType)
{
    for (const QVariant &entry : ServerRules::templates()) {
        const QVariantMap row = entry.toMap();
        // Matches on the type but shows the name: "dev" gives "My Developer Server". An empty or
        // unknown type falls through to the general hint.
        if (row[u"type"_s].toString() == templateType)
            return u"My %1 Server"_s.arg(row[u"name"_s].toString());
    }
    return u"My Awesome Server"_s;
}

QString leaveVerb(bool owner)
{
    return owner ? u"Delete"_s : u"Leave"_s;
}

QString leaveQuestion(bool owner, const QString &serverName)
{
    // Both values go into one arg call, which fills the places in a single pass; chained calls
    // would also replace a "%2" typed into the server's name.
    return u"Are you sure you want to %1 \"%2\"?"_s.arg(leaveVerb(owner).toLower(), serverName);
}

QString statusLabel(int status)
{
    switch (status) {
    case 0: return u"Invisible"_s;
    case 1: return u"Online"_s;
    case 2: return u"Idle"_s;
    case 3: return u"Do Not Disturb"_s;
    default: return u"Offline"_s;
    }
}

} // namespace ServerDialogRule

QVariantList ServerRules::templates()
{
    auto row = [](const QString &type, const QString &name, const QString &description, const QString &icon) {
        return QVariantMap{{u"type"_s, type}, {u"name"_s, name}, {u"description"_s, description}, {u"icon"_s, icon}};
    };
    return {
        row(u"dev"_s, u"Developer"_s, u"GitHub integration, CI/CD, code review channels"_s, u"code"_s),
        row(u"gaming"_s, u"Gaming"_s, u"Voice channels, LFG, team coordination"_s, u"sports_esports"_s),
        row(u"community"_s, u"Community"_s, u"Moderation tools, events, engagement"_s, u"groups"_s),
    };
}

void ServerRules::copyToClipboard(const QString &text) const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

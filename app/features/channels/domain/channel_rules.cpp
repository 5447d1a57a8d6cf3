/*
 * Pure functions that turn a channel's name, type and unread count into what its row shows.
 */
#include "features/channels/domain/channel_rules.h"

using namespace Qt::StringLiterals;

namespace ChannelTileRule {

QString badgeText(int unreadCount)
{
    if (unreadCount <= 0)
        return QString();
    return unreadCount >= 100 ? u"99+"_s : QString::number(unreadCount);
}

int unreadShown(bool selected, int unreadCount)
{
    // A negative count is raised to 0.
    return selected ? 0 : std::max(0, unreadCount);
}

bool isBranchCategory(const QString &categoryName)
{
    return categoryName.toUpper() == u"BRANCHES"_s;
}

QString label(const QString &channelName, bool branch)
{
    const QString prefix = u"branch-"_s;
    // "branch-main" becomes "main"; without the branch flag it stays whole.
    return branch && channelName.startsWith(prefix) ? channelName.mid(prefix.size()) : channelName;
}

QString iconName(const QString &typeName, bool branch)
{
    // Tested first, so a voice channel among branches still gets the branch icon. Text and unknown
    // types fall through to "tag".
    if (branch)
        return u"account_tree"_s;
    if (typeName == u"voice"_s)
        return u"volume_up"_s;
    if (typeName == u"announcement"_s)
        return u"campaign"_s;
    if (typeName == u"forum"_s)
        return u"forum"_s;
    if (typeName == u"game"_s)
        return u"sports_esports"_s;
    return u"tag"_s;
}

} // namespace ChannelTileRule

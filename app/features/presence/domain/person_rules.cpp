/*
 * Decides what a person's menu offers, whether a friend request is possible, which colour a role
 * text means and how mutual servers split into tiles and a remainder. The free functions work only
 * on the facts passed in. The PersonRules methods look up the signed-in user and the block list in
 * the app container, hand the facts to those functions and wrap the results for QML. Without a
 * container the lookups answer false.
 */
#include "features/presence/domain/person_rules.h"

#include "core/state/app_container.h"
#include "features/friends/domain/friends_module.h"

#include <cctype>

using namespace Qt::StringLiterals;

QList<PersonMenuItem> personMenuItems(const PersonMenuFacts &facts)
{
    // The tone is left out and so keeps its default "normal".
    const PersonMenuItem divider{u"divider"_s, {}, {}};
    QList<PersonMenuItem> items{divider, {u"viewProfile"_s, u"View profile"_s, u"person"_s}};
    if (!facts.isSelf)
        items << PersonMenuItem{u"sendMessage"_s, u"Send a message"_s, u"chat_bubble"_s};
    items << divider << PersonMenuItem{u"copyId"_s, u"Copy user ID"_s, u"content_copy"_s};
    // One's own menu ends after "Copy user ID", so blocking and moderation are out of reach there
    // even when the role flags are set.
    if (facts.isSelf)
        return items;
    items << divider;
    if (facts.isBlocked)
        items << PersonMenuItem{u"unblock"_s, u"Unblock"_s, u"lock_open"_s};
    else
        items << PersonMenuItem{u"block"_s, u"Block"_s, u"block"_s, u"danger"_s};
    // Moderation is offered as a whole only where a role can be changed (a member list).
    if (!facts.hasChangeRole)
        return items;
    items << divider << PersonMenuItem{u"changeRole"_s, u"Change role"_s, u"shield"_s};
    if (facts.hasKick)
        items << PersonMenuItem{u"kick"_s, u"Kick from server"_s, u"logout"_s, u"warning"_s};
    if (facts.hasBan)
        items << PersonMenuItem{u"ban"_s, u"Ban"_s, u"gavel"_s, u"danger"_s};
    return items;
}

bool canAddFriend(const FriendshipFacts &facts)
{
    if (facts.userId == facts.ownUserId || facts.username.isEmpty())
        return false;
    return !facts.friendIds.contains(facts.userId) && !facts.pendingIds.contains(facts.userId)
           && !facts.blockedIds.contains(facts.userId);
}

std::optional<QColor> roleColor(const QString &text)
{
    QStringView digits(text);
    if (digits.startsWith(u'#'))
        digits = digits.mid(1);
    // Eight digits fill the 32 bits of a colour; QString's own parser would also take signs, spaces
    // and a "0x" prefix, which the backend never means.
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    // The range test has to come first: a character above 0x7f could reach isxdigit as a negative
    // value, which is undefined.
    for (const QChar c : digits)
        if (c.unicode() > 0x7f || !std::isxdigit(c.toLatin1()))
            return std::nullopt;
    bool ok = false;
    quint32 value = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // "1A2B3C" becomes 0xFF1A2B3C, while the seven digits "1234567" stay 0x01234567, with alpha
    // 0x01.
    if (digits.size() <= 6)
        value |= 0xff000000u;
    return QColor::fromRgba(value);
}

MutualTiles mutualTiles(const QList<MutualServerInfo> &servers, int count)
{
    MutualTiles tiles;
    tiles.shown = servers.mid(0, kMutualTilesShown);
    // A count of 12 with eight tiles gives 4. A count below the number of tiles gives 0, not a
    // negative rest.
    tiles.more = std::max(0, count - int(tiles.shown.size()));
    return tiles;
}

QVariantList PersonRules::userMenuItems(const QString &userId, bool hasChangeRole, bool hasKick, bool hasBan) const
{
    QVariantList list;
    const PersonMenuFacts facts{isSelf(userId), isBlocked(userId), hasChangeRole, hasKick, hasBan};
    for (const PersonMenuItem &item : personMenuItems(facts))
        list << QVariantMap{{u"key"_s, item.key}, {u"label"_s, item.label}, {u"icon"_s, item.icon}, {u"tone"_s, item.tone}};
    return list;
}

bool PersonRules::isSelf(const QString &userId) const
{
    return AppContainer::exists() && !userId.isEmpty() && AppContainer::instance().signedInUserId() == userId;
}

bool PersonRules::isBlocked(const QString &userId) const
{
    if (!AppContainer::exists() || AppContainer::instance().signedInUserId().isEmpty())
        return false;
    for (const FriendInfo &person : AppContainer::instance().friends()->blockedUsersProvider()->blocked())
        if (person.userId == userId)
            return true;
    return false;
}

QVariant PersonRules::roleColor(const QString &text) const
{
    // The leading "::" picks the free function; without it this method would call itself.
    const auto colour = ::roleColor(text);
    return colour ? QVariant(*colour) : QVariant();
}

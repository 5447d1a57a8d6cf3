#include "features/notifications/presentation/notification_look.h"

using namespace Qt::StringLiterals;

QString NotificationLook::iconFor(const QString &type, bool toast)
{
    if (type == u"friend_request"_s)
        return u"person_add"_s;
    if (type == u"friend_accepted"_s)
        return u"people"_s;
    if (type == u"mention"_s)
        return u"alternate_email"_s;
    if (toast && type == u"new_dm_message"_s)
        return u"chat_bubble"_s;
    return u"notifications"_s;
}

QString NotificationLook::colorRoleFor(const QString &type, bool toast)
{
    if (type == u"friend_request"_s)
        return u"accent"_s;
    if (type == u"friend_accepted"_s)
        return u"statusOnline"_s;
    if (type == u"mention"_s)
        return u"warning"_s;
    if (toast && type == u"new_dm_message"_s)
        return u"info"_s;
    return u"textSecondary"_s;
}

QString NotificationLook::routeFor(const QString &type, const QVariantMap &payload)
{
    const QString channel = payload.value(u"channel_id"_s).toString();
    if (type == u"new_dm_message"_s)
        return channel.isEmpty() ? QString() : u"/dm/"_s + channel;
    if (type == u"friend_request"_s || type == u"friend_accepted"_s)
        return u"/home"_s;
    if (type == u"mention"_s)
        return channel.isEmpty() ? QString() : u"/channel/"_s + channel;
    return {};
}

QString NotificationLook::badgeLabel(int count)
{
    return count >= 100 ? u"99+"_s : QString::number(count);
}

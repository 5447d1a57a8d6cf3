/*
 * Stateless rules behind the role editor, the toasts of failed member actions and the webhooks
 * dialog: values go in, values come out. Permission masks are tested against the flag list handed
 * in, so the look of one row depends on the whole list as well as on its own bits. The channel
 * helpers walk the category tree front to back and keep its order.
 */
#include "features/moderation/domain/moderation_rules.h"

#include "core/network/request_error.h"

using namespace Qt::StringLiterals;

// The first flag with the administrator key decides; without one in the list the answer is false
// whatever the mask holds.
bool hasAdministrator(const QList<PermissionFlag> &flags, qint64 mask)
{
    for (const PermissionFlag &flag : flags)
        if (flag.key == kAdministratorKey)
            return (mask & flag.value) == flag.value;
    return false;
}

// With administrator worth 8 and a mask of 8, a flag worth 1 gives {true, false}: shown granted
// although its own bit is clear. The mask itself is untouched, so clearing administrator brings
// the individual bits back into view.
PermissionRowState permissionRowState(const PermissionFlag &flag, const QList<PermissionFlag> &flags, qint64 mask)
{
    const bool administrator = hasAdministrator(flags, mask);
    // This row stays enabled even when granted, otherwise administrator could not be unticked
    // again.
    if (flag.key == kAdministratorKey)
        return {administrator, true};
    // Administrator already grants the rest, so the others are shown granted and left alone.
    return {administrator || (mask & flag.value) == flag.value, !administrator};
}

// Mask 5 with flag 4 unchecked becomes 1; checking it again gives 5.
qint64 toggledMask(qint64 mask, qint64 flagValue, bool checked)
{
    return checked ? (mask | flagValue) : (mask & ~flagValue);
}

bool roleModified(const ServerRole &role, const QString &nameText, qint64 mask)
{
    return nameText.trimmed() != role.name || mask != role.permissions;
}

QString roleToSelect(const QList<ServerRole> &roles, const QString &selectedId)
{
    for (const ServerRole &role : roles)
        if (role.id == selectedId)
            return selectedId;
    return roles.isEmpty() ? QString() : roles.first().id;
}

std::optional<QColor> roleSwatch(const std::optional<QString> &color)
{
    if (!color || color->isEmpty())
        return std::nullopt;
    QString digits = *color;
    const qsizetype hash = digits.indexOf(u'#');
    if (hash >= 0)
        digits.remove(hash, 1);
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // Up to six digits carry no alpha, so full opacity is added: "#FF8800" becomes 0xFFFF8800,
    // while "#80FF8800" keeps its 0x80.
    const QRgb argb = digits.size() > 6 ? value : (0xFF000000u | value);
    return QColor::fromRgba(argb);
}

QString verbPhrase(ModerationVerb verb)
{
    switch (verb) {
    case ModerationVerb::changeRole: return u"change the role of"_s;
    case ModerationVerb::kick: return u"kick"_s;
    case ModerationVerb::ban: break;
    }
    return u"ban"_s;
}

QString moderationErrorText(const std::exception_ptr &error, ModerationVerb verb, const QString &memberName)
{
    // A refused request speaks through its status alone: ids in its path may hold any digits.
    QString text;
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const RequestError &requestError) {
        text = QString::number(requestError.statusCode());
    } catch (const std::exception &other) {
        text = QString::fromUtf8(other.what());
    } catch (...) {
    }
    // A null error leaves the text empty, which ends in the general wording below.
    const QString phrase = verbPhrase(verb);
    if (text.contains(u"403"_s))
        return u"You don't have permission to %1 members"_s.arg(phrase);
    if (text.contains(u"404"_s))
        return u"That member is no longer in this server"_s;
    // Both values are filled in by one arg call, so a member name containing "%1" is not expanded
    // again.
    return u"Could not %1 %2"_s.arg(phrase, memberName);
}

QString webhookUsageSnippet(const QString &url)
{
    return u"curl -X POST %1 \\\n  -H 'Content-Type: application/json' \\\n  -d '{\"content\": \"Build passed\"}'"_s.arg(url);
}

QString webhookChannelLabel(const QString &channelId, const QList<ChannelCategory> &categories)
{
    for (const ChannelCategory &category : categories)
        for (const Channel &channel : category.channels)
            if (channel.id == channelId)
                return u"#"_s + channel.name;
    return u"Unknown channel"_s;
}

QList<Channel> webhookTargetChannels(const QList<ChannelCategory> &categories)
{
    QList<Channel> channels;
    for (const ChannelCategory &category : categories)
        for (const Channel &channel : category.channels)
            if (channel.type == ChannelType::text)
                channels << channel;
    return channels;
}

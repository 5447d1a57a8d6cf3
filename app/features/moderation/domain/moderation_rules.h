#pragma once

#include "features/moderation/domain/role_records.h"
#include "shared/models/channel.h"

#include <QColor>
#include <QList>
#include <QString>
#include <exception>
#include <optional>

// The key of the flag that stands for every other one in the role editor.
inline const QString kAdministratorKey = QStringLiteral("administrator");

// A role has administrator when the backend lists that flag and every bit of it is in the mask.
bool hasAdministrator(const QList<PermissionFlag> &flags, qint64 mask);

// How one permission row of the role editor is drawn for a working mask.
struct PermissionRowState {
    bool checked = false;
    bool enabled = true;
    bool operator==(const PermissionRowState &) const = default;
};
PermissionRowState permissionRowState(const PermissionFlag &flag, const QList<PermissionFlag> &flags, qint64 mask);

// The mask after a row was checked (its bits set) or unchecked (only its bits cleared).
qint64 toggledMask(qint64 mask, qint64 flagValue, bool checked);

// Whether the editor holds changes to save: the trimmed name or the mask differ from the role.
bool roleModified(const ServerRole &role, const QString &nameText, qint64 mask);

// The role the dialog shows: the selected one while it exists, else the first of the list
// (none for an empty list).
QString roleToSelect(const QList<ServerRole> &roles, const QString &selectedId);

// The colour dot of a role: "#RRGGBB" opaque, "#AARRGGBB" with its alpha, the "#" optional;
// none when missing or unreadable (the view then uses the muted text colour).
std::optional<QColor> roleSwatch(const std::optional<QString> &color);

// The moderation actions, named by the phrase their messages use.
enum class ModerationVerb { changeRole, kick, ban };
QString verbPhrase(ModerationVerb verb);
// The toast for a failed moderation action, chosen by what the failure says of itself.
QString moderationErrorText(const std::exception_ptr &error, ModerationVerb verb, const QString &memberName);

// The three-line curl call shown in the webhooks dialog.
QString webhookUsageSnippet(const QString &url);
// The line under a webhook's name: "#<channel>" from the server's tree, or "Unknown channel".
QString webhookChannelLabel(const QString &channelId, const QList<ChannelCategory> &categories);
// The channels a webhook can post into, in tree order.
QList<Channel> webhookTargetChannels(const QList<ChannelCategory> &categories);

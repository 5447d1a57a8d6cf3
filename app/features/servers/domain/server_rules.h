#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <algorithm>

// How the server rail, the add-server dialog, the server menu and the user panel decide what to draw.
namespace ServerRailRule {
// A server's unread marker: never while selected, never for a muted server.
bool showsUnreadMarker(const QString &serverId, bool selected, const QStringList &mutedServers, bool hasUnread);
// The height of the bar at the icon's left edge.
int barHeight(bool selected, bool hovered, bool showsUnread);
// The "Direct Messages" marker shows only while a server is selected.
bool directMessagesMarker(bool serverSelected, int totalUnreadDms);
// The one letter an icon without a picture shows.
QString initial(const QString &serverName);
} // namespace ServerRailRule

namespace ServerDialogRule {
// The hint of the server name field for a template type ("" for none).
QString serverNameHint(const QString &templateType);
// "Delete" for the owner, else "Leave".
QString leaveVerb(bool owner);
QString leaveQuestion(bool owner, const QString &serverName);
// The user panel's label for a status index; anything outside 0..3 is "Offline".
QString statusLabel(int status);
} // namespace ServerDialogRule

class ServerRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The server templates in the order the dialog shows them: { type, name, description, icon }.
    Q_PROPERTY(QVariantList templates READ templates CONSTANT)

public:
    using QObject::QObject;
    static ServerRules *create(QQmlEngine *, QJSEngine *) { return new ServerRules; }

    static QVariantList templates();

    Q_INVOKABLE bool showsUnreadMarker(const QString &serverId, bool selected, const QStringList &mutedServers,
                                       bool hasUnread) const
    {
        return ServerRailRule::showsUnreadMarker(serverId, selected, mutedServers, hasUnread);
    }
    Q_INVOKABLE int barHeight(bool selected, bool hovered, bool showsUnread) const
    {
        return ServerRailRule::barHeight(selected, hovered, showsUnread);
    }
    Q_INVOKABLE bool directMessagesMarker(bool serverSelected, int totalUnreadDms) const
    {
        return ServerRailRule::directMessagesMarker(serverSelected, totalUnreadDms);
    }
    Q_INVOKABLE QString initial(const QString &name) const { return ServerRailRule::initial(name); }
    Q_INVOKABLE QString serverNameHint(const QString &templateType) const { return ServerDialogRule::serverNameHint(templateType); }
    Q_INVOKABLE QString leaveVerb(bool owner) const { return ServerDialogRule::leaveVerb(owner); }
    Q_INVOKABLE QString leaveQuestion(bool owner, const QString &name) const { return ServerDialogRule::leaveQuestion(owner, name); }
    Q_INVOKABLE QString statusLabel(int status) const { return ServerDialogRule::statusLabel(status); }
    // A member's status index as the avatar draws it: limited to 0 (offline) ... 3 (do not disturb).
    Q_INVOKABLE int clampedStatus(int status) const { return std::clamp(status, 0, 3); }
    Q_INVOKABLE void copyToClipboard(const QString &text) const;
};

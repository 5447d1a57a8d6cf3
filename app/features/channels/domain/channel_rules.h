#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// How a channel row is drawn: its badge, label and icon.
namespace ChannelTileRule {
// "" without unread messages, the count up to 99, "99+" from 100 on.
QString badgeText(int unreadCount);
// A selected (open) channel counts as read.
int unreadShown(bool selected, int unreadCount);
// Channels of a category called "branches" (in any case) stand for branches of a repository.
bool isBranchCategory(const QString &categoryName);
// A branch channel drops its "branch-" prefix.
QString label(const QString &channelName, bool branch);
// The Material icon for a channel type name ("text", "voice", ...), a branch icon for branches.
QString iconName(const QString &typeName, bool branch);
} // namespace ChannelTileRule

class ChannelRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    static ChannelRules *create(QQmlEngine *, QJSEngine *) { return new ChannelRules; }

    Q_INVOKABLE QString badgeText(int unreadCount) const { return ChannelTileRule::badgeText(unreadCount); }
    Q_INVOKABLE int unreadShown(bool selected, int unreadCount) const { return ChannelTileRule::unreadShown(selected, unreadCount); }
    Q_INVOKABLE bool isBranchCategory(const QString &name) const { return ChannelTileRule::isBranchCategory(name); }
    Q_INVOKABLE QString label(const QString &name, bool branch) const { return ChannelTileRule::label(name, branch); }
    Q_INVOKABLE QString iconName(const QString &typeName, bool branch) const { return ChannelTileRule::iconName(typeName, branch); }
    // The route of a channel, and whether a location shows it.
    Q_INVOKABLE QString location(const QString &channelId) const { return QStringLiteral("/channel/") + channelId; }
    Q_INVOKABLE QString deleteQuestion(const QString &name) const
    {
        return QStringLiteral("Are you sure you want to delete #%1? This cannot be undone.").arg(name);
    }
};

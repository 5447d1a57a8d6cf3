#pragma once

#include "shared/models/user_profile.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <optional>

// One line of the person menu. `key` names the action ("divider" for a separating line); `tone` is
// "normal", "warning" or "danger".
struct PersonMenuItem {
    QString key;
    QString label;
    QString icon;
    QString tone = QStringLiteral("normal");

    bool operator==(const PersonMenuItem &) const = default;
};

// What the person menu depends on besides the person.
struct PersonMenuFacts {
    bool isSelf = false;
    bool isBlocked = false;
    bool hasChangeRole = false;
    bool hasKick = false;
    bool hasBan = false;
};

// The person menu's lines below its header, in order.
QList<PersonMenuItem> personMenuItems(const PersonMenuFacts &facts);

// Whom a friend request can go to: not oneself, someone with a known user name, and nobody already a
// friend, in a pending request either way, or blocked.
struct FriendshipFacts {
    QString userId;
    QString ownUserId;
    QString username;
    QSet<QString> friendIds;
    QSet<QString> pendingIds;
    QSet<QString> blockedIds;
};
bool canAddFriend(const FriendshipFacts &facts);

// A role colour as the backend writes it: an optional "#", then hexadecimal digits read as one
// number. More than six digits carry their own alpha (AARRGGBB); six or fewer are made opaque as they
// are, so a short "#F00" is a very dark green and not red. None for empty or unreadable text.
std::optional<QColor> roleColor(const QString &text);

// The mutual server tiles of a profile card: the first eight servers, and how many more the count
// says there are beyond the tiles shown.
struct MutualTiles {
    QList<MutualServerInfo> shown;
    int more = 0;
};
MutualTiles mutualTiles(const QList<MutualServerInfo> &servers, int count);
inline constexpr int kMutualTilesShown = 8;

// The person rules for views. Who is signed in and whom they blocked are read from the running
// client.
class PersonRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    static PersonRules *create(QQmlEngine *, QJSEngine *) { return new PersonRules; }

    // The menu lines for `userId` as maps { key, label, icon, tone }.
    Q_INVOKABLE QVariantList userMenuItems(const QString &userId, bool hasChangeRole, bool hasKick, bool hasBan) const;
    Q_INVOKABLE bool isSelf(const QString &userId) const;
    Q_INVOKABLE bool isBlocked(const QString &userId) const;
    // The role colour, or undefined.
    Q_INVOKABLE QVariant roleColor(const QString &text) const;
};

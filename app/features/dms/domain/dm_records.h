#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

// One direct conversation: a channel of its own with two or more members and no server. Members are
// kept as the backend sent them, since the views read only a few keys of each.
struct DmInfo {
    QString id;
    QString name = QStringLiteral("Direct Message");
    QList<QJsonObject> members;

    // Throws JsonFormatError when "id" is missing or not text, or "type" is present and not a number.
    static DmInfo fromJson(const QJsonObject &json);

    // The member the conversation is "with": the first one who is not `selfId`, else the first
    // member, else an empty object.
    QJsonObject peer(const QString &selfId) const;

    // The keys the views read, with the peer seen from `selfId`.
    QVariantMap toVariant(const QString &selfId) const;
    bool operator==(const DmInfo &) const = default;
};

// The peer's presence for the avatar: the live entry when there is one, else the peer's own
// "status" when it is a whole number 0..3, else -1 (no presence dot). Without "user_id", -1.
int dmPeerPresence(const QJsonObject &peer, const QVariantMap &livePresence);

// The name for the peer's initials: display name, else username, else "?".
QString dmPeerInitialsName(const QJsonObject &peer);

#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// One friend, or one blocked person, as the friends lists deliver them.
struct FriendInfo {
    QString friendshipId;
    QString userId;
    QString username;
    std::optional<QString> displayName;
    std::optional<QString> avatarUrl;
    int status = 0; // UserStatus index: 0 offline, 1 online, 2 idle, 3 do not disturb
    std::optional<QDateTime> since;
    std::optional<QDateTime> lastSeen;
    std::optional<QString> statusText;
    int mutualServers = 0;

    // Never throws: every missing or mistyped field takes its default.
    static FriendInfo fromJson(const QJsonObject &json);
    QString name() const { return displayName ? *displayName : username; }
    FriendInfo withStatus(int next) const
    {
        FriendInfo copy = *this;
        copy.status = next;
        return copy;
    }
    // The keys the views read.
    QVariantMap toVariant() const;
    bool operator==(const FriendInfo &) const = default;
};

// One friend request, received or sent.
struct PendingRequest {
    QString friendshipId;
    QString userId;
    QString username;
    std::optional<QString> displayName;
    std::optional<QString> avatarUrl;
    QString direction = QStringLiteral("incoming");
    std::optional<QDateTime> sentAt;

    static PendingRequest fromJson(const QJsonObject &json);
    QString name() const { return displayName ? *displayName : username; }
    // Every direction but "incoming" is a request the user sent.
    bool incoming() const { return direction == QStringLiteral("incoming"); }
    QVariantMap toVariant() const;
    bool operator==(const PendingRequest &) const = default;
};

// One hit of the user search.
struct SearchResult {
    QString id;
    QString username;
    std::optional<QString> displayName;
    std::optional<QString> avatarUrl;
    QString friendshipStatus = QStringLiteral("none");

    static SearchResult fromJson(const QJsonObject &json);
    QString name() const { return displayName ? *displayName : username; }
    QVariantMap toVariant() const;
    bool operator==(const SearchResult &) const = default;
};

template <typename R>
QVariantList variantsOf(const QList<R> &records)
{
    QVariantList out;
    out.reserve(records.size());
    for (const R &record : records)
        out << record.toVariant();
    return out;
}

/*
 * Holds a server and a member entry as plain copyable values that QML can read but not write. C++
 * uses the public fields directly, while QML reads optional ones through private getters that turn
 * them into a QVariant. The properties are CONSTANT and have no change signal, so an update means
 * building a changed copy using with() and putting it in place of the old value.
 */
#pragma once

#include "shared/models/record_support.h"

#include <QDateTime>
#include <QJsonObject>
#include <QQmlEngine>
#include <QString>
#include <optional>

// A community the user can belong to.
struct Server {
    // Q_GADGET gives the struct properties without making it a QObject, which is what keeps it
    // copyable. The macro ends in private access, so the `public:` before the fields is needed
    // even in a struct.
    Q_GADGET
    QML_VALUE_TYPE(server)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QVariant iconUrl READ iconUrlOrNull CONSTANT)
    Q_PROPERTY(QString ownerId MEMBER ownerId CONSTANT)
    Q_PROPERTY(QVariant inviteCode READ inviteCodeOrNull CONSTANT)
    Q_PROPERTY(bool isMember MEMBER isMember CONSTANT)
    Q_PROPERTY(QVariant memberCount READ memberCountOrNull CONSTANT)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt CONSTANT)

public:
    QString id;
    QString name;
    // No value and an empty string are different states, and operator== tells them apart.
    std::optional<QString> iconUrl;
    QString ownerId;
    std::optional<QString> inviteCode;
    bool isMember = false;
    // None means the count is not known, which differs from a count of 0.
    std::optional<int> memberCount;
    QDateTime createdAt;

    static Server fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;

    // T comes from the field and V from the value, so the two types need not match, as long as one
    // can be assigned to the other. For example, server.with(&Server::memberCount, 5) stores an
    // int in a std::optional<int>, and passing std::nullopt clears it. The original is left
    // unchanged.
    template <typename T, typename V>
    Server with(T Server::*field, V &&value) const
    {
        Server copy = *this;
        copy.*field = std::forward<V>(value);
        return copy;
    }

    // Compares each field in declaration order, so a field added above takes part without any
    // change here.
    bool operator==(const Server &) const = default;

private:
    QVariant iconUrlOrNull() const { return RecordQml::of(iconUrl); }
    QVariant inviteCodeOrNull() const { return RecordQml::of(inviteCode); }
    QVariant memberCountOrNull() const { return RecordQml::of(memberCount); }
};

// One entry of a server's member list. `status` stays the backend's integer (0 offline, 1 online,
// 2 idle, 3 do not disturb) because presence events replace it with whatever integer they carry.
struct ServerMemberInfo {
    Q_GADGET
    QML_VALUE_TYPE(serverMemberInfo)
    Q_PROPERTY(QString userId MEMBER userId CONSTANT)
    Q_PROPERTY(QVariant username READ usernameOrNull CONSTANT)
    Q_PROPERTY(QVariant displayName READ displayNameOrNull CONSTANT)
    Q_PROPERTY(QVariant avatarUrl READ avatarUrlOrNull CONSTANT)
    Q_PROPERTY(int status MEMBER status CONSTANT)
    Q_PROPERTY(QVariant nickname READ nicknameOrNull CONSTANT)
    Q_PROPERTY(QVariant roleId READ roleIdOrNull CONSTANT)

public:
    QString userId;
    std::optional<QString> username;
    std::optional<QString> displayName;
    std::optional<QString> avatarUrl;
    int status = 0;
    std::optional<QString> nickname;
    std::optional<QString> roleId;

    // Read-only: the client never sends a member entry back.
    static ServerMemberInfo fromJson(const QJsonObject &json);
    QString toString() const;

    // Works as Server::with does; a presence update can be applied as
    // member.with(&ServerMemberInfo::status, 2).
    template <typename T, typename V>
    ServerMemberInfo with(T ServerMemberInfo::*field, V &&value) const
    {
        ServerMemberInfo copy = *this;
        copy.*field = std::forward<V>(value);
        return copy;
    }

    bool operator==(const ServerMemberInfo &) const = default;

private:
    QVariant usernameOrNull() const { return RecordQml::of(username); }
    QVariant displayNameOrNull() const { return RecordQml::of(displayName); }
    QVariant avatarUrlOrNull() const { return RecordQml::of(avatarUrl); }
    QVariant nicknameOrNull() const { return RecordQml::of(nickname); }
    QVariant roleIdOrNull() const { return RecordQml::of(roleId); }
};

// The default seed is given only here, as C++ does not allow the definitions to repeat it. QHash
// and QSet find these overloads through the argument type.
size_t qHash(const Server &server, size_t seed = 0);
size_t qHash(const ServerMemberInfo &member, size_t seed = 0);

#pragma once

#include "shared/models/record_enums.h"
#include "shared/models/record_support.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QQmlEngine>
#include <QString>
#include <optional>

// One server shared with the person on a profile card.
struct MutualServerInfo {
    Q_GADGET
    QML_VALUE_TYPE(mutualServerInfo)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QVariant iconUrl READ iconUrlOrNull CONSTANT)

public:
    QString id;
    QString name;
    std::optional<QString> iconUrl;

    // Tolerant: missing keys take their defaults; only a present value of the wrong type fails.
    static MutualServerInfo fromJson(const QJsonObject &json);
    QString toString() const;

    template <typename T, typename V>
    MutualServerInfo with(T MutualServerInfo::*field, V &&value) const
    {
        MutualServerInfo copy = *this;
        copy.*field = std::forward<V>(value);
        return copy;
    }

    bool operator==(const MutualServerInfo &) const = default;

private:
    QVariant iconUrlOrNull() const { return RecordQml::of(iconUrl); }
};

// The richer profile a profile card loads. Its reading is tolerant, because the card must show
// what it can of a profile rather than an error.
struct UserProfile {
    Q_GADGET
    QML_VALUE_TYPE(userProfile)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString username MEMBER username CONSTANT)
    Q_PROPERTY(QString displayName MEMBER displayName CONSTANT)
    Q_PROPERTY(QVariant avatarUrl READ avatarUrlOrNull CONSTANT)
    Q_PROPERTY(QVariant bannerUrl READ bannerUrlOrNull CONSTANT)
    Q_PROPERTY(QVariant bio READ bioOrNull CONSTANT)
    Q_PROPERTY(int status READ statusIndex CONSTANT)
    Q_PROPERTY(QVariant statusText READ statusTextOrNull CONSTANT)
    Q_PROPERTY(bool bot MEMBER bot CONSTANT)
    Q_PROPERTY(int mutualServers MEMBER mutualServers CONSTANT)
    Q_PROPERTY(QVariantList mutualServerList READ mutualServerVariants CONSTANT)
    Q_PROPERTY(QVariant createdAt READ createdAtOrNull CONSTANT)

public:
    QString id;
    QString username;
    QString displayName;
    std::optional<QString> avatarUrl;
    std::optional<QString> bannerUrl;
    std::optional<QString> bio;
    UserStatus status = UserStatus::offline;
    std::optional<QString> statusText;
    bool bot = false;
    // How many servers are shared with the signed-in user; the list may hold only some of them.
    int mutualServers = 0;
    QList<MutualServerInfo> mutualServerList;
    std::optional<QDateTime> createdAt;

    // Tolerant: missing keys take their defaults, a status outside 0..3 is clamped, list elements
    // that are not objects are skipped and an unparsable creation time reads as none.
    static UserProfile fromJson(const QJsonObject &json);
    QString toString() const;

    template <typename T, typename V>
    UserProfile with(T UserProfile::*field, V &&value) const
    {
        UserProfile copy = *this;
        copy.*field = std::forward<V>(value);
        return copy;
    }

    bool operator==(const UserProfile &) const = default;

private:
    QVariant avatarUrlOrNull() const { return RecordQml::of(avatarUrl); }
    QVariant bannerUrlOrNull() const { return RecordQml::of(bannerUrl); }
    QVariant bioOrNull() const { return RecordQml::of(bio); }
    int statusIndex() const { return static_cast<int>(status); }
    QVariant statusTextOrNull() const { return RecordQml::of(statusText); }
    QVariantList mutualServerVariants() const { return RecordQml::listOf(mutualServerList); }
    QVariant createdAtOrNull() const { return RecordQml::of(createdAt); }
};

size_t qHash(const MutualServerInfo &server, size_t seed = 0);
size_t qHash(const UserProfile &profile, size_t seed = 0);

/*
 * Holds a user as a copyable value with read-only QML properties. C++ reads the fields directly,
 * and QML gets optional ones as a QVariant and the status as an int. Since no property has a
 * change signal, a change is made by replacing the whole value with a copy from with().
 */
#pragma once

#include "shared/models/record_enums.h"
#include "shared/models/record_support.h"

#include <QDateTime>
#include <QJsonObject>
#include <QQmlEngine>
#include <QString>
#include <optional>

// A person as the backend returns them: the signed-in user, message authors, friends.
struct User {
    Q_GADGET
    QML_VALUE_TYPE(user)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString username MEMBER username CONSTANT)
    Q_PROPERTY(QVariant email READ emailOrNull CONSTANT)
    Q_PROPERTY(QString displayName MEMBER displayName CONSTANT)
    Q_PROPERTY(QVariant avatarUrl READ avatarUrlOrNull CONSTANT)
    Q_PROPERTY(QVariant statusText READ statusTextOrNull CONSTANT)
    Q_PROPERTY(int status READ statusIndex CONSTANT)
    Q_PROPERTY(QVariant lastSeenAt READ lastSeenAtOrNull CONSTANT)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt CONSTANT)

public:
    QString id;
    QString username;
    std::optional<QString> email;
    QString displayName;
    std::optional<QString> avatarUrl;
    std::optional<QString> statusText;
    // The initial value keeps a default-made User from holding an indeterminate status.
    UserStatus status = UserStatus::offline;
    // None when no last-seen time was given, while createdAt is a plain QDateTime that fromJson
    // reads as a required value.
    std::optional<QDateTime> lastSeenAt;
    QDateTime createdAt;

    static User fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;

    // A copy with one field replaced: user.with(&User::status, UserStatus::online).
    template <typename T, typename V>
    User with(T User::*field, V &&value) const
    {
        User copy = *this;
        copy.*field = std::forward<V>(value);
        return copy;
    }

    bool operator==(const User &) const = default;

private:
    QVariant emailOrNull() const { return RecordQml::of(email); }
    QVariant avatarUrlOrNull() const { return RecordQml::of(avatarUrl); }
    QVariant statusTextOrNull() const { return RecordQml::of(statusText); }
    // QML sees the enumerator's number, so renumbering UserStatus would change what views compare
    // against.
    int statusIndex() const { return static_cast<int>(status); }
    QVariant lastSeenAtOrNull() const { return RecordQml::of(lastSeenAt); }
};

// Declared beside User so that QHash finds it by argument type; the default seed belongs here and
// not in the definition.
size_t qHash(const User &user, size_t seed = 0);

#pragma once

#include "shared/models/record_support.h"

#include <QJsonObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

// One emoji on one message, aggregated over the users who reacted with it.
struct Reaction {
    Q_GADGET
    QML_VALUE_TYPE(reaction)
    Q_PROPERTY(QString emoji MEMBER emoji CONSTANT)
    Q_PROPERTY(int count MEMBER count CONSTANT)
    Q_PROPERTY(bool reacted MEMBER reacted CONSTANT)
    Q_PROPERTY(QStringList userIds MEMBER userIds CONSTANT)

public:
    QString emoji;
    int count = 0;
    // Whether the signed-in user is among the reactors, as the backend saw it.
    bool reacted = false;
    QStringList userIds;

    static Reaction fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;

    template <typename T, typename V>
    Reaction with(T Reaction::*field, V &&value) const
    {
        Reaction copy = *this;
        copy.*field = std::forward<V>(value);
        return copy;
    }

    bool operator==(const Reaction &) const = default;
};

size_t qHash(const Reaction &reaction, size_t seed = 0);

#pragma once

#include <QJsonObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

// One entry of the notification feed, and one toast.
struct AppNotification {
    Q_GADGET
    QML_VALUE_TYPE(appNotification)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString type MEMBER type CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString body MEMBER body CONSTANT)
    Q_PROPERTY(QVariantMap payload READ payloadMap CONSTANT)
    Q_PROPERTY(bool read MEMBER read CONSTANT)

public:
    QString id;
    QString type;
    QString title;
    QString body;
    QJsonObject payload;
    bool read = false;

    // A new unread entry with a fresh id: "<ms since the epoch>-<n>", n counting every id this
    // process made, so two entries made in the same millisecond still differ.
    static AppNotification make(QString type, QString title, QString body, QJsonObject payload = {});
    static QString nextId(qint64 nowMs);

    QVariantMap payloadMap() const { return payload.toVariantMap(); }
    bool operator==(const AppNotification &) const = default;
};

#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// What the connection banner says and when it shows: only while the socket is lost (reconnecting
// or disconnected), naming the attempt once more than one has failed.
class ConnectionBannerRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // `state` is the realtime connection state's name ("reconnecting", ...).
    Q_INVOKABLE static bool shown(const QString &state);
    Q_INVOKABLE static QString text(int reconnectAttempt);
};

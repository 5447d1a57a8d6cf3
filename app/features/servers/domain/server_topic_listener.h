#pragma once

#include <QMetaObject>
#include <QString>
#include <functional>

class QObject;
class RealtimeManager;
struct RealtimeFrame;

// A holder's presence on one "server:<id>" topic: joined, subscribed, and told when the
// connection comes back (missed events are never replayed, so the holder reloads then).
class ServerTopicListener {
public:
    // Joins and subscribes; `onReconnected` runs each time the connection is back. `context` bounds
    // the reconnect watch. Nothing happens without a realtime manager.
    void start(RealtimeManager *realtime, const QString &serverId, QObject *context,
               std::function<void(const RealtimeFrame &)> onEvent, std::function<void()> onReconnected);
    // Unsubscribes, leaves the topic and stops watching; harmless when not started.
    void stop();

private:
    RealtimeManager *m_realtime = nullptr;
    QString m_topic;
    std::function<void()> m_unsubscribe;
    QMetaObject::Connection m_connectionWatch;
};

#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class RealtimeManager;
class ServersNotifier;
struct RealtimeFrame;

// Listens on the user's own topic and on the topic of every server in their list, following the
// list as it grows, for state any of those topics may report (presence, games being played).
// Topics of servers that leave the list stay until the next start: their members may still be
// heard of elsewhere, and an idle topic costs nothing.
class OwnAndServerTopics {
public:
    OwnAndServerTopics(RealtimeManager *realtime, ServersNotifier *servers);
    ~OwnAndServerTopics();
    OwnAndServerTopics(const OwnAndServerTopics &) = delete;
    OwnAndServerTopics &operator=(const OwnAndServerTopics &) = delete;

    // Stops first; nothing is listened to without a user. `context` bounds the server list watch.
    void start(const QString &ownUserId, QObject *context, std::function<void(const RealtimeFrame &)> onEvent);
    // Unsubscribes and leaves every topic.
    void stop();
    QStringList topics() const;

private:
    struct Topic {
        QString name;
        std::function<void()> unsubscribe;
    };
    void listenToServers();
    void listen(const QString &topic);

    QPointer<RealtimeManager> m_realtime;
    QPointer<ServersNotifier> m_servers;
    std::function<void(const RealtimeFrame &)> m_onEvent;
    QList<Topic> m_topics;
    QMetaObject::Connection m_serversWatch;
};

/*
 * Ties one holder to one server topic: starting joins, subscribes and watches the connection, and
 * stopping undoes all three. The manager is held by plain pointer and must still exist when stop
 * runs after a start.
 */
#include "features/servers/domain/server_topic_listener.h"

#include "core/network/realtime_manager.h"

using namespace Qt::StringLiterals;

void ServerTopicListener::start(RealtimeManager *realtime, const QString &serverId, QObject *context,
                                std::function<void(const RealtimeFrame &)> onEvent, std::function<void()> onReconnected)
{
    if (!realtime)
        return;
    m_realtime = realtime;
    m_topic = u"server:"_s + serverId;
    m_realtime->joinTopic(m_topic);
    m_unsubscribe = m_realtime->subscribe(m_topic, std::move(onEvent));
    m_connectionWatch = QObject::connect(realtime, &RealtimeManager::connectionStateChanged, context,
                                         [onReconnected = std::move(onReconnected)](RealtimeManager::ConnectionState state) {
                                             // Other state changes pass unheeded; only reaching
                                             // the connected state calls the holder.
                                             if (state == RealtimeManager::ConnectionState::connected)
                                                 onReconnected();
                                         });
}

void ServerTopicListener::stop()
{
    if (m_unsubscribe) {
        m_unsubscribe();
        // Cleared, like the manager pointer below, so that a second stop neither unsubscribes nor
        // leaves again.
        m_unsubscribe = nullptr;
    }
    if (m_realtime)
        m_realtime->leaveTopic(m_topic);
    m_realtime = nullptr;
    QObject::disconnect(m_connectionWatch);
}

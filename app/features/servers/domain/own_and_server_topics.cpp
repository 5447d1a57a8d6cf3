/*
 * Keeps a list of joined realtime topics, one for the user and one per listed server, and passes
 * their frames to a single callback. Starting stops the previous round first, joins the user's
 * topic and then walks the server list; a later change of that list walks it again and adds only
 * what is new.
 */
#include "features/servers/domain/own_and_server_topics.h"

#include "core/network/realtime_manager.h"
#include "features/servers/domain/servers_notifier.h"

using namespace Qt::StringLiterals;

OwnAndServerTopics::OwnAndServerTopics(RealtimeManager *realtime, ServersNotifier *servers)
    : m_realtime(realtime)
    , m_servers(servers)
{
}

OwnAndServerTopics::~OwnAndServerTopics() { stop(); }

void OwnAndServerTopics::start(const QString &ownUserId, QObject *context,
                               std::function<void(const RealtimeFrame &)> onEvent)
{
    stop();
    if (ownUserId.isEmpty())
        return;
    m_onEvent = std::move(onEvent);
    listen(u"user:"_s + ownUserId);
    if (m_servers) {
        // Connected before loading so that a change raised by the load is not missed. The direct
        // walk afterwards covers a list that was requested earlier, for which ensureLoaded emits
        // nothing.
        m_serversWatch = QObject::connect(m_servers, &ServersNotifier::changed, context, [this] { listenToServers(); });
        m_servers->ensureLoaded();
        listenToServers();
    }
}

void OwnAndServerTopics::stop()
{
    QObject::disconnect(m_serversWatch);
    // Emptied before the callbacks run, so anything they call already sees no topics.
    const QList<Topic> topics = std::exchange(m_topics, {});
    for (const Topic &topic : topics) {
        if (topic.unsubscribe)
            topic.unsubscribe();
        if (m_realtime)
            m_realtime->leaveTopic(topic.name);
    }
}

QStringList OwnAndServerTopics::topics() const
{
    QStringList names;
    for (const Topic &topic : m_topics)
        names << topic.name;
    return names;
}

void OwnAndServerTopics::listenToServers()
{
    if (!m_servers)
        return;
    for (const Server &server : m_servers->servers())
        listen(u"server:"_s + server.id);
}

void OwnAndServerTopics::listen(const QString &topic)
{
    if (!m_realtime)
        return;
    // Each list change offers all servers again; without this check a topic would be joined and
    // subscribed twice.
    for (const Topic &known : std::as_const(m_topics))
        if (known.name == topic)
            return;
    m_realtime->joinTopic(topic);
    m_topics.append({topic, m_realtime->subscribe(topic, [this](const RealtimeFrame &frame) {
                         if (m_onEvent)
                             m_onEvent(frame);
                     })});
}

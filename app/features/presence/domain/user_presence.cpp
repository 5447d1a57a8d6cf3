/*
 * Turns realtime frames into a map from user id to last known status. rebuild() starts the topics
 * for one user with _onEvent as the handler; presenceChangeOf filters and checks each frame, and
 * _onEvent stores what is new and emits changed. Entries are dropped only by the next rebuild.
 */
#include "features/presence/domain/user_presence.h"

#include "core/network/realtime_manager.h"

using namespace Qt::StringLiterals;

std::optional<std::pair<QString, UserStatus>> presenceChangeOf(const RealtimeFrame &frame)
{
    if (frame.event != u"presence_update"_s)
        return std::nullopt;
    const QJsonValue userId = frame.payload[u"user_id"_s];
    const QJsonValue status = frame.payload[u"status"_s];
    // The types are tested before converting, since a missing status would otherwise read as 0,
    // which means offline.
    if (!userId.isString() || !status.isDouble())
        return std::nullopt;
    // JSON has one number type: 1.5 is not a status, 1.0 is.
    const double number = status.toDouble();
    if (number != double(qint64(number)))
        return std::nullopt;
    const std::optional<UserStatus> parsed = userStatusFromIndex(qint64(number));
    if (!parsed)
        return std::nullopt;
    return std::make_pair(userId.toString(), *parsed);
}

UserPresenceNotifier::UserPresenceNotifier(RealtimeManager *realtime, ServersNotifier *servers, QObject *parent)
    : QObject(parent)
    , m_topics(realtime, servers)
{
}

UserPresenceNotifier::~UserPresenceNotifier() = default;

int UserPresenceNotifier::statusOf(const QString &userId) const
{
    const auto found = m_presence.constFind(userId);
    return found == m_presence.cend() ? -1 : int(*found);
}

QStringList UserPresenceNotifier::topics() const { return m_topics.topics(); }

void UserPresenceNotifier::rebuild(const QString &ownUserId)
{
    // Listening stops before the map is cleared, so that no frame meant for the previous user
    // fills it again.
    m_topics.stop();
    const bool hadEntries = !m_presence.isEmpty();
    m_presence.clear();
    if (hadEntries)
        emit changed();
    m_topics.start(ownUserId, this, [this](const RealtimeFrame &frame) { _onEvent(frame); });
}

void UserPresenceNotifier::_onEvent(const RealtimeFrame &frame)
{
    const auto change = presenceChangeOf(frame);
    if (!change)
        return;
    const auto found = m_presence.constFind(change->first);
    // A repeated status stays silent, because every changed signal makes bindings on the property
    // build the whole map again.
    if (found != m_presence.cend() && *found == change->second)
        return;
    QHash<QString, UserStatus> next = m_presence;
    next.insert(change->first, change->second);
    m_presence = std::move(next);
    emit changed();
}

QVariantMap UserPresenceNotifier::presenceMap() const
{
    QVariantMap map;
    for (auto it = m_presence.cbegin(); it != m_presence.cend(); ++it)
        map.insert(it.key(), int(it.value()));
    return map;
}

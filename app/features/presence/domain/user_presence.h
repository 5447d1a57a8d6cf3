#pragma once

#include "shared/models/record_enums.h"

#include "features/servers/domain/own_and_server_topics.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <utility>

class RealtimeManager;
class ServersNotifier;
struct RealtimeFrame;

// The presence change a realtime frame announces: a "presence_update" with a text "user_id" and an
// integer "status" from 0 to 3. None for every other frame.
std::optional<std::pair<QString, UserStatus>> presenceChangeOf(const RealtimeFrame &frame);

// The live presence of everyone the client hears about, by user id. It listens on the topic of every
// server the signed-in user belongs to and on the user's own topic; entries are only added or
// changed while the same user stays signed in. Signed out, it is empty and listens to nothing.
class UserPresenceNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the presence module")
    // User id to status index (0 offline, 1 online, 2 idle, 3 do not disturb).
    Q_PROPERTY(QVariantMap presence READ presenceMap NOTIFY changed)

public:
    // `servers` is the signed-in user's server list; either may be null (then only what exists is used).
    UserPresenceNotifier(RealtimeManager *realtime, ServersNotifier *servers, QObject *parent = nullptr);
    ~UserPresenceNotifier() override;

    const QHash<QString, UserStatus> &value() const { return m_presence; }
    // The status index known for `userId`, or -1 when nothing was heard of them.
    Q_INVOKABLE int statusOf(const QString &userId) const;
    // The topics listened to now, in the order they were joined.
    QStringList topics() const;

    // Starts over for `ownUserId` (empty: nobody is signed in): every subscription of the previous
    // build is removed and its topic left, and the map is emptied.
    void rebuild(const QString &ownUserId);

signals:
    void changed();

private:
    void _onEvent(const RealtimeFrame &frame);
    QVariantMap presenceMap() const;

    QHash<QString, UserStatus> m_presence;
    OwnAndServerTopics m_topics;
};

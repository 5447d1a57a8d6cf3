#pragma once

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

// The change a realtime frame announces: a "game_activity" with a text "user_id"; the game is empty
// when the user stopped playing. None for every other frame.
std::optional<std::pair<QString, QString>> gameActivityOf(const RealtimeFrame &frame);

// Which game each user plays right now, by user id, as heard on the topics of the signed-in user's
// servers and on the user's own topic. Signed out, it is empty and listens to nothing.
class GameActivityNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the game room module")
    // User id to game name; a user playing nothing has no entry.
    Q_PROPERTY(QVariantMap activity READ activityMap NOTIFY changed)

public:
    GameActivityNotifier(RealtimeManager *realtime, ServersNotifier *servers, QObject *parent = nullptr);
    ~GameActivityNotifier() override;

    const QHash<QString, QString> &value() const { return m_games; }
    QStringList topics() const;
    // Starts over for `ownUserId` (empty: nobody is signed in).
    void rebuild(const QString &ownUserId);

signals:
    void changed();

private:
    void _onEvent(const RealtimeFrame &frame);
    QVariantMap activityMap() const;

    QHash<QString, QString> m_games;
    OwnAndServerTopics m_topics;
};

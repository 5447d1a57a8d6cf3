#pragma once

#include "features/servers/domain/server_topic_listener.h"

#include "features/servers/domain/load_status.h"
#include "shared/models/channel.h"

#include <QJSValue>
#include <QJsonValue>
#include <QObject>
#include <QQmlEngine>
#include <QCoro/QCoroTask>
#include <functional>

class ApiClient;
class ChannelCacheNotifier;
class RealtimeManager;
struct RealtimeFrame;

// The integer the backend takes for a channel type when one is created.
int channelTypeCode(ChannelType type);

// One server's categories with their channels, in the backend's order. While it lives it keeps the
// server's topic joined and fetches the tree again whenever the backend announces a channel change
// there and whenever the connection comes back (events missed meanwhile are not replayed).
class ChannelsNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    Q_PROPERTY(QString serverId READ serverId CONSTANT)
    Q_PROPERTY(QString status READ statusName NOTIFY changed)
    Q_PROPERTY(CaughtError error READ error NOTIFY changed)
    Q_PROPERTY(QVariantList categories READ categoryList NOTIFY changed)

public:
    // `cache` (may be null) receives every channel of each tree that is published. With
    // `signedIn` false the tree is empty and nothing is joined or fetched.
    ChannelsNotifier(QString serverId, ApiClient &api, RealtimeManager *realtime, ChannelCacheNotifier *cache,
                     bool signedIn, QObject *parent = nullptr);
    ~ChannelsNotifier() override;

    static QList<ChannelCategory> decodeTree(const QJsonValue &answer);

    QString serverId() const { return m_serverId; }
    LoadStatus status() const { return m_status; }
    QString statusName() const { return loadStatusName(m_status); }
    CaughtError error() const { return m_error; }
    const QList<ChannelCategory> &categories() const { return m_categories; }
    bool isDisposed() const { return m_disposed; }

    // Tears the instance down and builds it again: a fresh subscription and a first fetch.
    Q_INVOKABLE void rebuild();
    // Ends the subscription for good; answers still on their way are dropped.
    void dispose();

    // Creates the channel, then rebuilds the instance; returns the new channel.
    QCoro::Task<Channel> createChannel(QString categoryId, QString name, ChannelType type);
    // For views: `typeName` is "text", "voice" or "game". Returns a Promise (see ViewOperation).
    Q_INVOKABLE QJSValue createChannelFromView(const QString &categoryId, const QString &name,
                                               const QString &typeName);
    // Channel id to count for the channels of this tree that have unread messages.
    Q_INVOKABLE QVariantMap unreadCounts() const;

signals:
    void changed();

private:
    void _build();
    void _tearDown();
    void _listenForServerChanges();
    void _onServerEvent(const RealtimeFrame &frame);
    QCoro::Task<QList<ChannelCategory>> _fetch();
    QCoro::Task<> _firstLoad(quint64 generation);
    QCoro::Task<> _reload();
    void _publish(QList<ChannelCategory> tree);
    QVariantList categoryList() const;

    const QString m_serverId;
    ApiClient &m_api;
    RealtimeManager *m_realtime;
    ChannelCacheNotifier *m_cache;
    const bool m_signedIn;

    LoadStatus m_status = LoadStatus::loading;
    CaughtError m_error;
    QList<ChannelCategory> m_categories;
    // Each build has its own number; an answer for an earlier build is dropped.
    quint64 m_generation = 0;
    bool m_disposed = false;
    ServerTopicListener m_listener;
};

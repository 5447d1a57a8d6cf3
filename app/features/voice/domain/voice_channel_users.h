#pragma once

#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>
#include <QCoro/QCoroTask>
#include <functional>
#include <map>
#include <memory>

class ApiClient;
class RealtimeManager;

// Who is in one voice channel, as the backend lists them (raw user objects, in its order). Kept
// current by "voice_state_update" on the channel's topic and by every reconnect of the socket.
class VoiceChannelUsersNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("get it from VoiceModule")
    Q_PROPERTY(QString channelId READ channelId CONSTANT)
    Q_PROPERTY(QVariantList users READ usersVariant NOTIFY usersChanged)
    Q_PROPERTY(int count READ count NOTIFY usersChanged)

public:
    VoiceChannelUsersNotifier(ApiClient &api, RealtimeManager *realtime, QString channelId, QObject *parent = nullptr);
    ~VoiceChannelUsersNotifier() override;

    QString channelId() const { return m_channelId; }
    const QJsonArray &users() const { return m_users; }
    QVariantList usersVariant() const { return m_users.toVariantList(); }
    int count() const { return int(m_users.size()); }
    QCoro::Task<> refresh();

signals:
    void usersChanged();

private:
    ApiClient &m_api;
    QPointer<RealtimeManager> m_realtime;
    QString m_channelId;
    QString m_topic;
    QJsonArray m_users;
    std::function<void()> m_unsubscribe;
    bool m_wasConnected = false;
    // A refresh started before a newer one must not overwrite its answer.
    quint64 m_generation = 0;
};

// One users list per channel id, alive while some view holds it.
class VoiceChannelUsersFamily {
public:
    VoiceChannelUsersFamily(ApiClient &api, RealtimeManager *realtime);
    ~VoiceChannelUsersFamily();
    VoiceChannelUsersNotifier *acquire(const QString &channelId);
    void release(const QString &channelId);
    // Without taking a hold; null when nobody holds it.
    VoiceChannelUsersNotifier *peek(const QString &channelId) const;

private:
    struct Entry {
        std::unique_ptr<VoiceChannelUsersNotifier> notifier;
        int holders = 0;
    };
    ApiClient &m_api;
    QPointer<RealtimeManager> m_realtime;
    std::map<QString, Entry> m_entries;
};

// A view's hold on one channel's users list: set the channel id, read `users`.
class VoiceChannelUsersHandle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString channelId READ channelId WRITE setChannelId NOTIFY channelIdChanged)
    Q_PROPERTY(VoiceChannelUsersNotifier *notifier READ notifier NOTIFY notifierChanged)
    Q_PROPERTY(QVariantList users READ users NOTIFY usersChanged)

public:
    using QObject::QObject;
    ~VoiceChannelUsersHandle() override;
    QString channelId() const { return m_channelId; }
    void setChannelId(const QString &channelId);
    VoiceChannelUsersNotifier *notifier() const { return m_notifier; }
    QVariantList users() const { return m_notifier ? m_notifier->usersVariant() : QVariantList(); }

signals:
    void channelIdChanged();
    void notifierChanged();
    void usersChanged();

private:
    void releaseHeld();
    QString m_channelId;
    QPointer<VoiceChannelUsersNotifier> m_notifier;
    // The family the hold was taken from: a signed-in user change replaces the module's family.
    quint64 m_familyGeneration = 0;
};

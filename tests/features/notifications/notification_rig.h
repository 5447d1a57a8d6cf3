#pragma once

#include "core/network/manual_clock.h"
#include "core/network/realtime_manager.h"
#include "core/network/scripted_phoenix_peer.h"
#include "core/platform/key_value_store.h"
#include "core/platform/native_notification_service.h"
#include "core/platform/notification_sound_service.h"
#include "core/settings/prefs_controller.h"
#include "features/notifications/domain/notifications_notifier.h"
#include "features/notifications/domain/toast_queue_notifier.h"

#include "core/platform/network_reachability.h"

#include <QCoro/QCoroTimer>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

// Records what it was asked to play.
class RecordingPlayer final : public SoundPlayer {
public:
    explicit RecordingPlayer(QStringList *log, QString name) : m_log(log), m_name(std::move(name)) {}
    void stop() override { *m_log << m_name + QStringLiteral(":stop"); }
    void play(const QUrl &source) override { *m_log << m_name + QStringLiteral(":") + source.fileName(); }

private:
    QStringList *m_log;
    QString m_name;
};

// A notification centre that answers on a later turn, ready or failing as told.
class FakeNotificationCenter final : public NotificationCenter {
public:
    QList<NativeNotification> *posted;
    QString initError;
    explicit FakeNotificationCenter(QList<NativeNotification> *sink, QString error = {})
        : posted(sink), initError(std::move(error)) {}
    void initialize(Done done) override
    {
        QTimer::singleShot(0, &m_context, [done, e = initError] { done(e); });
    }
    void post(const NativeNotification &n, Done done) override
    {
        QTimer::singleShot(0, &m_context, [this, n, done] { *posted << n; done({}); });
    }

private:
    QObject m_context;
};

// The notification store wired to a scripted realtime peer, a manual clock (reconnects happen when
// the test moves it), recording sound players and notification centre, and an unread endpoint the
// test scripts.
struct NotificationRig {
    ScriptedPhoenixPeer peer;
    ManualClock clock;
    MemoryStore store;
    PrefsController prefs{store};
    ToastQueueNotifier toasts;
    QStringList sounds;
    NotificationSoundService soundService{store, [this] {
        return std::make_unique<RecordingPlayer>(&sounds, QString::number(++players));
    }};
    int players = 0;
    QList<NativeNotification> native;
    NativeNotificationService nativeService{std::make_unique<FakeNotificationCenter>(&native)};
    RealtimeManager realtime{peer.baseUrl(), [] { return QStringLiteral("tok"); }, clock};

    QList<QStringList> unreadRequests;
    QJsonValue unreadAnswer;
    bool unreadFails = false;
    int unreadAnswered = 0;
    QHash<QString, QHash<QString, int>> serverUnreads;
    QStringList serverUnreadRequests;
    int serverUnreadAnswered = 0;
    std::unique_ptr<NotificationsNotifier> notifier;
    QStringList seen; // every event the test's own handler saw, after the store's handlers ran

    NotificationRig()
    {
        prefs.load();
        nativeService.init();
        notifier = std::make_unique<NotificationsNotifier>(NotificationsNotifier::Services{
            realtime, prefs, toasts, soundService, nativeService,
            [this](QStringList ids) { return fetchUnread(this, std::move(ids)); },
            [this](QString serverId) { return fetchServerUnread(this, std::move(serverId)); }});
        realtime.connect();
        QVERIFY(QTest::qWaitFor([&] { return realtime.state() == ConnectionState::connected; }));
    }

    static QCoro::Task<QJsonValue> fetchUnread(NotificationRig *rig, QStringList ids)
    {
        rig->unreadRequests << ids;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0);
        co_await timer;
        ++rig->unreadAnswered;
        if (rig->unreadFails)
            throw std::runtime_error("offline");
        co_return rig->unreadAnswer;
    }

    // The channel counts of one server, as its channel list delivers them; unknown servers fail.
    static QCoro::Task<QHash<QString, int>> fetchServerUnread(NotificationRig *rig, QString serverId)
    {
        rig->serverUnreadRequests << serverId;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0);
        co_await timer;
        ++rig->serverUnreadAnswered;
        if (!rig->serverUnreads.contains(serverId))
            throw std::runtime_error("no such server");
        co_return rig->serverUnreads.value(serverId);
    }

    void signIn(const QString &userId)
    {
        notifier->setUserId(userId);
        watch(QStringLiteral("user:") + userId);
    }
    // Subscribed after the store, so once this handler saw a frame the store has handled it too.
    void watch(const QString &topic)
    {
        m_unsubscribers << realtime.subscribe(topic, [this](const RealtimeFrame &f) { seen << f.event; });
    }
    void deliver(const QString &topic, const QString &event, const QJsonObject &payload)
    {
        const int before = int(seen.count(event));
        peer.send(QJsonArray{QJsonValue::Null, QJsonValue::Null, topic, event, payload});
        QVERIFY(QTest::qWaitFor([&] { return seen.count(event) > before; }));
    }
    // Cuts the socket and lets the back-off run out, so the client connects again.
    void reconnect()
    {
        peer.dropClients();
        QVERIFY(QTest::qWaitFor([&] { return realtime.state() == ConnectionState::reconnecting; }));
        clock.advance(std::chrono::milliseconds(1000));
        QVERIFY(QTest::qWaitFor([&] { return realtime.state() == ConnectionState::connected; }));
    }
    ~NotificationRig()
    {
        for (auto &u : m_unsubscribers)
            u();
        notifier.reset();
    }

private:
    QList<std::function<void()>> m_unsubscribers;
};

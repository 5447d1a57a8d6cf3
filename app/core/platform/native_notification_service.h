#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

// What the desktop's notification centre is asked to show.
struct NativeNotification {
    quint32 id = 0;
    QString title;
    QString body;
    QString type; // the notification's type, handed over as its payload
};

// The operating system's notification centre. Both calls answer later through `done`, with an
// empty text on success and the reason otherwise.
class NotificationCenter {
public:
    using Done = std::function<void(const QString &error)>;
    virtual ~NotificationCenter() = default;
    virtual void initialize(Done done) = 0;
    virtual void post(const NativeNotification &notification, Done done) = 0;
};

// The freedesktop notification service (org.freedesktop.Notifications) on the session bus. Calls
// are asynchronous: the UI thread never waits for the bus.
class FreedesktopNotificationCenter final : public NotificationCenter {
public:
    explicit FreedesktopNotificationCenter(QDBusConnection bus = QDBusConnection::sessionBus());
    void initialize(Done done) override;
    void post(const NativeNotification &notification, Done done) override;

private:
    QDBusConnection m_bus;
    QObject m_context; // owns the watchers, so their answers end with this object
};

// Native notifications with their own readiness: `init` asks the centre once; `show` posts only
// once the centre is known to be ready, and waits for an `init` still on its way.
class NativeNotificationService : public QObject {
    Q_OBJECT

public:
    explicit NativeNotificationService(std::unique_ptr<NotificationCenter> center, QObject *parent = nullptr);
    ~NativeNotificationService() override;

    void init();
    void show(const QString &body, const QString &type, const QString &title);
    bool isReady() const { return m_state == State::ready; }

    // The id of a notification made at `nowMs`.
    static quint32 idFor(qint64 nowMs) { return quint32(nowMs % 100000); }

private:
    enum class State { idle, initializing, ready, failed };
    void post(const NativeNotification &notification);

    std::unique_ptr<NotificationCenter> m_center;
    State m_state = State::idle;
    QList<NativeNotification> m_waiting;
};

/*
 * Sends notifications over D-Bus and holds back those made before the centre has answered. init
 * moves the state from idle to initializing, and the centre's answer moves it on to ready or
 * failed; show queues while initializing, posts at once when ready and otherwise drops the
 * notification. Both D-Bus calls go through callAsync, which reports back through the event loop.
 */
#include "core/platform/native_notification_service.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDateTime>
#include <QDebug>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;
const QString kInterface = u"org.freedesktop.Notifications"_s;
}

FreedesktopNotificationCenter::FreedesktopNotificationCenter(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

namespace {
void callAsync(const QDBusConnection &bus, const QDBusMessage &message, QObject *context,
               NotificationCenter::Done done)
{
    // The failure is queued rather than reported on the spot, so `done` runs after the caller has
    // returned, just as it does for a real reply. Destroying the context first cancels it.
    if (!bus.isConnected()) {
        QMetaObject::invokeMethod(context, [done, error = bus.lastError().message()] {
            done(error.isEmpty() ? u"no session bus"_s : error);
        }, Qt::QueuedConnection);
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, done] {
        watcher->deleteLater();
        done(watcher->isError() ? watcher->error().message() : QString());
    });
}
}

void FreedesktopNotificationCenter::initialize(Done done)
{
    // The freedesktop service asks for no permission; being able to reach it is what ready means.
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, u"GetServerInformation"_s);
    callAsync(m_bus, message, &m_context, std::move(done));
}

void FreedesktopNotificationCenter::post(const NativeNotification &notification, Done done)
{
    // Notify's arguments are positional and typed: the id has to travel as quint32 and the timeout
    // as qint32, or the call's signature no longer matches. A timeout of -1 leaves the expiry to
    // the server.
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, u"Notify"_s);
    QVariantMap hints{{u"x-ostrel-type"_s, notification.type}, {u"x-ostrel-id"_s, notification.id}};
    // The server numbers its notifications itself; 0 asks for a new one rather than replacing one.
    message << u"Ostrel"_s << quint32(0) << QString() << notification.title << notification.body
            << QStringList() << hints << qint32(-1);
    callAsync(m_bus, message, &m_context, std::move(done));
}

NativeNotificationService::NativeNotificationService(std::unique_ptr<NotificationCenter> center, QObject *parent)
    : QObject(parent)
    , m_center(std::move(center))
{
}

NativeNotificationService::~NativeNotificationService() = default;

void NativeNotificationService::init()
{
    // Only idle lets a call through, so a second init does nothing and a failed one is not
    // retried.
    if (m_state != State::idle)
        return;
    m_state = State::initializing;
    m_center->initialize([self = QPointer(this)](const QString &error) {
        // The answer may arrive after this service is gone; the guarded pointer then turns it into
        // a no-op.
        if (!self)
            return;
        if (error.isEmpty()) {
            self->m_state = State::ready;
        } else {
            self->m_state = State::failed;
            qDebug().noquote() << u"[NativeNotification] init failed: "_s + error;
        }
        // Emptied on either outcome: a failed init discards what was waiting, a successful one
        // posts it in the order it was shown.
        const QList<NativeNotification> waiting = std::exchange(self->m_waiting, {});
        if (self->m_state == State::ready) {
            for (const NativeNotification &n : waiting)
                self->post(n);
        }
    });
}

void NativeNotificationService::show(const QString &body, const QString &type, const QString &title)
{
    // The id is the time in milliseconds modulo 100000, so 1700000123456 gives 23456 and values
    // repeat every 100 seconds. The D-Bus centre passes it only as a hint, so a repeat replaces
    // nothing.
    const NativeNotification notification{idFor(QDateTime::currentMSecsSinceEpoch()), title, body, type};
    switch (m_state) {
    case State::initializing:
        m_waiting << notification;
        break;
    case State::ready:
        post(notification);
        break;
    case State::idle:
    case State::failed:
        break;
    }
}

void NativeNotificationService::post(const NativeNotification &notification)
{
    m_center->post(notification, [](const QString &error) {
        if (!error.isEmpty())
            qDebug().noquote() << u"[NativeNotification] show failed: "_s + error;
    });
}

/*
 * Gives notification tests a bus and a service under their control. PrivateBus starts its own
 * dbus-daemon, reads the address it prints and opens named connections to it;
 * FakeNotificationServer is registered on such a connection and answers calls by hand, keeping
 * each Notify in a list for the test to read.
 */
#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

// A private session bus of its own, so tests never reach the desktop's real notification service.
class PrivateBus {
public:
    PrivateBus()
    {
        // Without forking, the daemon stays this QProcess's child, so the destructor's kill
        // reaches it. The address goes to standard output, where readLine picks it up.
        m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address=1")});
        // A daemon that fails to start or stays silent for ten seconds leaves the address empty,
        // which isUp() reports as false.
        if (m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // Qt keeps named connections in a global table, so they are dropped here, before their
        // daemon goes away.
        for (const QString &name : std::as_const(m_names))
            QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    bool isUp() const { return !m_address.isEmpty(); }
    QDBusConnection connect(const QString &name)
    {
        m_names << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

// A tiny org.freedesktop.Notifications service that records what it is asked to show. Answers the
// bus directly, so it needs no generated code.
class FakeNotificationServer : public QDBusVirtualObject {
public:
    struct Shown {
        QString appName;
        QString summary;
        QString body;
        QVariantMap hints;
    };
    QList<Shown> shown;

    bool registerOn(QDBusConnection bus)
    {
        // The object goes first, so a client that sees the service name finds something to answer
        // it. If that fails, the name is not claimed.
        return bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this)
            && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != QStringLiteral("org.freedesktop.Notifications"))
            return false;
        if (message.member() == QStringLiteral("GetServerInformation")) {
            connection.send(message.createReply(QVariantList{QStringLiteral("fake"), QStringLiteral("test"),
                                                             QStringLiteral("1"), QStringLiteral("1.2")}));
            return true;
        }
        if (message.member() == QStringLiteral("Notify")) {
            // Positions follow the Notify signature; value() turns a missing argument into an
            // empty one. Hints arrive still marshalled, hence qdbus_cast.
            const QVariantList a = message.arguments();
            shown << Shown{a.value(0).toString(), a.value(3).toString(), a.value(4).toString(),
                           qdbus_cast<QVariantMap>(a.value(6))};
            // The id is the list size after appending: 1 for the first notification, 2 for the
            // second.
            connection.send(message.createReply(QVariant::fromValue(uint(shown.size()))));
            return true;
        }
        // Returning false leaves the call unhandled, and QtDBus replies with an error.
        return false;
    }
};

#pragma once

#include <QObject>
#include <QQmlEngine>

// Raised when a session ends because its tokens could not be renewed; the sign-in session watches
// it, returns the user to the sign-in screen and lowers it again.
class SessionExpiredNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the state container")
    Q_PROPERTY(bool expired READ expired NOTIFY expiredChanged)

public:
    using QObject::QObject;

    bool expired() const { return m_expired; }
    void raise() { set(true); }
    Q_INVOKABLE void reset() { set(false); }

signals:
    void expiredChanged();

private:
    void set(bool expired)
    {
        if (expired == m_expired)
            return;
        m_expired = expired;
        emit expiredChanged();
    }
    bool m_expired = false;
};

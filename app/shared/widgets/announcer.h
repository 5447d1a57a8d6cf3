#pragma once

#include <QObject>
#include <QQmlEngine>

// Things a screen reader should say without the keyboard moving: a message arriving in the open
// channel, a toast, the connection dropping, a send failing. The window's LiveAnnouncer turns each
// into an accessibility event of a notification (polite) or an alert (urgent), the pre-6.8 Qt way of
// a live region. A new text bumps its serial so the same words said twice are still announced.
class Announcer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString politeText READ politeText NOTIFY politeChanged)
    Q_PROPERTY(int politeSerial READ politeSerial NOTIFY politeChanged)
    Q_PROPERTY(QString urgentText READ urgentText NOTIFY urgentChanged)
    Q_PROPERTY(int urgentSerial READ urgentSerial NOTIFY urgentChanged)

public:
    using QObject::QObject;

    // Longer texts are cut: a listener wants the gist, the row itself holds the rest.
    static constexpr int maxLength = 240;

    QString politeText() const { return m_politeText; }
    int politeSerial() const { return m_politeSerial; }
    QString urgentText() const { return m_urgentText; }
    int urgentSerial() const { return m_urgentSerial; }

    Q_INVOKABLE void say(const QString &text, bool urgent = false);

signals:
    void politeChanged();
    void urgentChanged();

private:
    QString m_politeText;
    int m_politeSerial = 0;
    QString m_urgentText;
    int m_urgentSerial = 0;
};

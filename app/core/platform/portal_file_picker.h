#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantMap>

// The desktop's own file chooser, through the freedesktop portal (org.freedesktop.portal.FileChooser)
// that GNOME, KDE and sandboxes offer: users get the dialog they know, with its bookmarks and previews.
// Where no portal answers, `unavailable` asks the caller to show its own dialog instead.
class PortalFilePicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit PortalFilePicker(QObject *parent = nullptr);

    // Tests hand in a connection to a private bus.
    void setBus(const QDBusConnection &bus) { m_bus = bus; }

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool busy() const { return !m_requestPath.isEmpty(); }

    // Asks for one file; answers with exactly one of `accepted`, `rejected` or `unavailable`.
    Q_INVOKABLE void open();

signals:
    void titleChanged();
    void busyChanged();
    void accepted(const QList<QUrl> &urls);
    void rejected();
    void unavailable();

private slots:
    void _onResponse(uint response, const QVariantMap &results);

private:
    void _watch(const QString &path);
    void _unwatch();

    QDBusConnection m_bus;
    QString m_title;
    QString m_requestPath;
    int m_serial = 0;
};

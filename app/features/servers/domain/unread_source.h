#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantMap>

// What the navigation reads of the unread counters: counts per channel, whether a server has
// unread channels and the direct-message total; and where a loaded channel tree delivers the counts
// the backend sent with it. `revision` changes whenever any answer may have changed, so that a
// view's bindings that read it are evaluated again.
class UnreadSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("an interface")
    Q_PROPERTY(int revision READ revision NOTIFY unreadChanged)

public:
    using QObject::QObject;

    Q_INVOKABLE virtual int channelUnread(const QString &channelId) const = 0;
    Q_INVOKABLE virtual bool serverHasUnread(const QString &serverId) const = 0;
    Q_INVOKABLE virtual int totalUnreadDms() const = 0;
    // `counts` maps channel ids to the counts delivered with the server's channel tree.
    Q_INVOKABLE virtual void setServerChannelUnreads(const QVariantMap &counts, const QString &serverId) = 0;

    int revision() const { return m_revision; }

signals:
    void unreadChanged();

protected:
    void announceChange()
    {
        ++m_revision;
        emit unreadChanged();
    }

private:
    int m_revision = 0;
};

// Counts given outright, for previews and tests of the views.
class FixedUnreadSource : public UnreadSource {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap channelCounts READ channelCounts WRITE setChannelCounts NOTIFY unreadChanged)
    Q_PROPERTY(QStringList unreadServers READ unreadServers WRITE setUnreadServers NOTIFY unreadChanged)
    Q_PROPERTY(int dmTotal READ dmTotal WRITE setDmTotal NOTIFY unreadChanged)

public:
    using UnreadSource::UnreadSource;

    int channelUnread(const QString &channelId) const override { return m_channelCounts.value(channelId).toInt(); }
    bool serverHasUnread(const QString &serverId) const override { return m_unreadServers.contains(serverId); }
    int totalUnreadDms() const override { return m_dmTotal; }
    void setServerChannelUnreads(const QVariantMap &, const QString &) override {}

    QVariantMap channelCounts() const { return m_channelCounts; }
    void setChannelCounts(const QVariantMap &counts) { m_channelCounts = counts; announceChange(); }
    QStringList unreadServers() const { return m_unreadServers; }
    void setUnreadServers(const QStringList &servers) { m_unreadServers = servers; announceChange(); }
    int dmTotal() const { return m_dmTotal; }
    void setDmTotal(int total) { m_dmTotal = total; announceChange(); }

private:
    QVariantMap m_channelCounts;
    QStringList m_unreadServers;
    int m_dmTotal = 0;
};

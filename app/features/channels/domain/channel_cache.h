#pragma once

#include "shared/models/channel.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <optional>

// Every channel the client has seen in a channel tree, by id, for screens that only have an id.
// Entries are added or overwritten, never removed, for the whole run.
class ChannelCacheNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    using QObject::QObject;

    const QHash<QString, Channel> &channels() const { return m_channels; }
    std::optional<Channel> find(const QString &channelId) const;
    void merge(const QList<ChannelCategory> &tree);

    // The channel as a record value, or undefined when unknown.
    Q_INVOKABLE QVariant channel(const QString &channelId) const;
    int revision() const { return m_revision; }

signals:
    void changed();

private:
    QHash<QString, Channel> m_channels;
    int m_revision = 0;
};

#pragma once

#include "features/servers/domain/keyed_list_model.h"
#include "shared/models/server.h"

#include <QPointer>
#include <QQmlEngine>

class ServersNotifier;
Q_MOC_INCLUDE("features/servers/domain/servers_notifier.h")

namespace ServerRows {
struct Row {
    Server server;
    QString key() const { return server.id; }
    bool operator==(const Row &) const = default;
};
} // namespace ServerRows

// The server rail's rows: the servers of the list, in its order, one row per server for as long as
// the server stays in the list. Nothing while the first answer is awaited or the list failed; a
// list being fetched again keeps showing what it held.
class ServerListModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ServersNotifier *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { ServerIdRole = Qt::UserRole + 1, NameRole, IconUrlRole, ServerRole };

    explicit ServerListModel(QObject *parent = nullptr);

    ServersNotifier *source() const { return m_source; }
    void setSource(ServersNotifier *source);
    int count() const { return rowCount(); }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void sourceChanged();
    void countChanged();

private:
    QList<ServerRows::Row> m_rows;
    void _follow();

    QPointer<ServersNotifier> m_source;
    QMetaObject::Connection m_watch;
};

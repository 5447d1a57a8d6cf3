/*
 * Turns the server list of an exchangeable source into rows for QML. Setting a source moves the
 * change watch to it and rebuilds the rows at once; after that each change of the source rebuilds
 * them.
 */
#include "features/servers/domain/server_list_model.h"

#include "features/servers/domain/servers_notifier.h"

ServerListModel::ServerListModel(QObject *parent)
    : KeyedListModel(parent)
{
}

void ServerListModel::setSource(ServersNotifier *source)
{
    if (source == m_source)
        return;
    disconnect(m_watch);
    m_source = source;
    if (source)
        m_watch = connect(source, &ServersNotifier::changed, this, &ServerListModel::_follow);
    emit sourceChanged();
    _follow();
}

void ServerListModel::_follow()
{
    const int before = rowCount();
    QList<ServerRows::Row> rows;
    // Loading is let through on purpose: a refresh keeps the old servers, so the rows stay, while
    // a reset has emptied the list, so they go.
    if (m_source && m_source->status() != LoadStatus::error)
        for (const Server &server : m_source->servers())
            rows << ServerRows::Row{server};
    publishRows(m_rows, rows);
    if (rowCount() != before)
        emit countChanged();
}

QVariant ServerListModel::data(const QModelIndex &index, int role) const
{
    const ServerRows::Row *row = rowAt(m_rows, index);
    if (!row)
        return {};
    switch (role) {
    case ServerIdRole: return row->server.id;
    case NameRole: return row->server.name;
    // A missing icon becomes an empty string, so QML gets a string either way.
    case IconUrlRole: return row->server.iconUrl.value_or(QString());
    case ServerRole: return QVariant::fromValue(row->server);
    default: return {};
    }
}

QHash<int, QByteArray> ServerListModel::roleNames() const
{
    return {{ServerIdRole, "serverId"}, {NameRole, "serverName"}, {IconUrlRole, "serverIconUrl"}, {ServerRole, "server"}};
}

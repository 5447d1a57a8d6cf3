#pragma once

#include "features/servers/domain/keyed_list_model.h"
#include "shared/models/channel.h"

#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QVariantList>

class ChannelsNotifier;
Q_MOC_INCLUDE("features/channels/domain/channels_notifier.h")

namespace ChannelTreeRows {
struct Row {
    bool isCategory = false;
    QString categoryId;
    QString name;
    // Set on channel rows.
    Channel channel;
    bool branch = false;
    // Set on category rows: whether its channels follow.
    bool expanded = true;
    QString key() const { return (isCategory ? QStringLiteral("category:") : QStringLiteral("channel:")) + (isCategory ? categoryId : channel.id); }
    bool operator==(const Row &) const = default;
};
} // namespace ChannelTreeRows

// A server's channel tree as one list: each category's header row, followed by its channels while
// it is expanded. Rows keep their identity across every new tree (a channel event reloads the whole
// tree from the backend; only what differs is announced), and which categories are folded is kept
// here, by category id, for as long as the model lives.
class ChannelTreeModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    // The server's tree to follow.
    Q_PROPERTY(ChannelsNotifier *source READ source WRITE setSource NOTIFY sourceChanged)
    // A tree given directly (category records, or objects in the backend's JSON form); used while no
    // source is set.
    Q_PROPERTY(QVariantList tree READ tree WRITE setTree NOTIFY treeChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        KindRole = Qt::UserRole + 1, // "category" or "channel"
        CategoryIdRole,
        NameRole,
        ChannelRole, // the channel record; null on category rows
        ChannelIdRole,
        BranchRole,
        ExpandedRole,
    };

    explicit ChannelTreeModel(QObject *parent = nullptr);

    ChannelsNotifier *source() const { return m_source; }
    void setSource(ChannelsNotifier *source);
    QVariantList tree() const { return m_given; }
    void setTree(const QVariantList &tree);
    int count() const { return rowCount(); }

    void setCategories(const QList<ChannelCategory> &categories);

    Q_INVOKABLE bool isExpanded(const QString &categoryId) const { return !m_folded.contains(categoryId); }
    Q_INVOKABLE void setExpanded(const QString &categoryId, bool expanded);
    Q_INVOKABLE void toggle(const QString &categoryId) { setExpanded(categoryId, !isExpanded(categoryId)); }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void sourceChanged();
    void treeChanged();
    void countChanged();

private:
    QList<ChannelTreeRows::Row> m_rows;
    void _follow();
    void _publish();

    QPointer<ChannelsNotifier> m_source;
    QMetaObject::Connection m_watch;
    QVariantList m_given;
    QList<ChannelCategory> m_categories;
    QSet<QString> m_folded;
};

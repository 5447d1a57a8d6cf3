/*
 * Flattens a category tree into the rows a list view shows. The tree comes from a followed
 * notifier or, while none is set, from a list handed over directly. Both inputs end in
 * setCategories, which stores the tree, and then in _publish, which derives the complete row list
 * from the tree and the folded ids and lets publishRows bring the current rows up to it. Folding
 * takes the same last step, so no method here patches single rows.
 */
#include "features/channels/domain/channel_tree_model.h"

#include "features/channels/domain/channel_rules.h"
#include "features/channels/domain/channels_notifier.h"

#include <QDebug>
#include <QJSValue>
#include <QJsonObject>
#include <exception>

using namespace Qt::StringLiterals;

ChannelTreeModel::ChannelTreeModel(QObject *parent)
    : KeyedListModel(parent)
{
}

void ChannelTreeModel::setSource(ChannelsNotifier *source)
{
    if (source == m_source)
        return;
    // Without this the previous source would go on triggering _follow after it was replaced.
    disconnect(m_watch);
    m_source = source;
    if (source)
        m_watch = connect(source, &ChannelsNotifier::changed, this, &ChannelTreeModel::_follow);
    emit sourceChanged();
    // Runs for a null source too, which brings back the tree last given through setTree.
    _follow();
}

void ChannelTreeModel::setTree(const QVariantList &tree)
{
    // Kept even while a source is set, so that it is there when the source is cleared.
    m_given = tree;
    emit treeChanged();
    if (!m_source)
        _follow();
}

void ChannelTreeModel::_follow()
{
    if (m_source) {
        setCategories(m_source->categories());
        return;
    }
    QList<ChannelCategory> categories;
    // Taken by value, because a wrapped script value is replaced by its plain content below.
    for (QVariant element : std::as_const(m_given)) {
        if (element.canConvert<QJSValue>())
            element = element.value<QJSValue>().toVariant();
        if (element.metaType() == QMetaType::fromType<ChannelCategory>()) {
            categories << element.value<ChannelCategory>();
            continue;
        }
        // An entry that cannot be decoded is logged and left out; the remaining ones still show.
        try {
            categories << ChannelCategory::fromJson(QJsonObject::fromVariantMap(element.toMap()));
        } catch (const std::exception &error) {
            qWarning().noquote() << u"[Channels] a given category is not one: %1"_s.arg(QString::fromUtf8(error.what()));
        }
    }
    setCategories(categories);
}

void ChannelTreeModel::setCategories(const QList<ChannelCategory> &categories)
{
    m_categories = categories;
    _publish();
}

void ChannelTreeModel::setExpanded(const QString &categoryId, bool expanded)
{
    // Only folded ids are stored, so an id not seen before counts as expanded.
    if (expanded == isExpanded(categoryId))
        return;
    if (expanded)
        m_folded.remove(categoryId);
    else
        m_folded.insert(categoryId);
    _publish();
}

void ChannelTreeModel::_publish()
{
    // Read before publishRows changes the rows. Two expanded categories of three channels make 8
    // rows; folding one leaves 5 and announces the count, while a renamed channel keeps 8 and does
    // not.
    const int before = rowCount();
    QList<ChannelTreeRows::Row> rows;
    for (const ChannelCategory &category : std::as_const(m_categories)) {
        ChannelTreeRows::Row header;
        header.isCategory = true;
        header.categoryId = category.id;
        header.name = category.name;
        header.expanded = isExpanded(category.id);
        rows << header;
        if (!header.expanded)
            continue;
        const bool branch = ChannelTileRule::isBranchCategory(category.name);
        for (const Channel &channel : category.channels) {
            ChannelTreeRows::Row row;
            row.categoryId = category.id;
            row.name = channel.name;
            row.channel = channel;
            row.branch = branch;
            rows << row;
        }
    }
    publishRows(m_rows, rows);
    if (rowCount() != before)
        emit countChanged();
}

QVariant ChannelTreeModel::data(const QModelIndex &index, int role) const
{
    const ChannelTreeRows::Row *row = rowAt(m_rows, index);
    if (!row)
        return {};
    switch (role) {
    case KindRole: return row->isCategory ? u"category"_s : u"channel"_s;
    case CategoryIdRole: return row->categoryId;
    case NameRole: return row->name;
    // An explicit null lets a view tell a header from a channel, which a default Channel would
    // not.
    case ChannelRole: return row->isCategory ? QVariant::fromValue(nullptr) : QVariant::fromValue(row->channel);
    case ChannelIdRole: return row->isCategory ? QString() : row->channel.id;
    case BranchRole: return row->branch;
    case ExpandedRole: return row->expanded;
    default: return {};
    }
}

QHash<int, QByteArray> ChannelTreeModel::roleNames() const
{
    return {{KindRole, "kind"},         {CategoryIdRole, "categoryId"}, {NameRole, "name"},
            {ChannelRole, "channel"},   {ChannelIdRole, "channelId"},   {BranchRole, "branch"},
            {ExpandedRole, "expanded"}};
}

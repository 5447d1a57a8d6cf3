/*
 * Builds the rows, counts and view name that QML reads for the friends table. All triggers lead to
 * rebuild: new presence, a changed list, replaced providers, another segment or another filter
 * make it start from scratch, apply the FriendsTable rules and emit changed once. watch ties the
 * list signals to the module's current providers, so it runs before rebuild when those are
 * replaced. Without an AppContainer the object stays in its initial, empty state.
 */
#include "features/friends/presentation/friends_table_state.h"

#include "core/state/app_container.h"
#include "features/friends/domain/friends_module.h"
#include "features/presence/domain/presence_module.h"

using namespace Qt::StringLiterals;

namespace {

QVariantMap friendRow(const QDateTime &now, const FriendInfo &info)
{
    // The worded texts are added on top of toVariant, so they win over a key of the same name. The
    // caller passes now so that all rows of one rebuild are measured from the same moment.
    QVariantMap row = info.toVariant();
    row[u"statusLabel"_s] = FriendsTable::statusLabel(info.status, info.statusText);
    row[u"mutualText"_s] = FriendsTable::mutualServersText(info.mutualServers);
    row[u"lastSeenText"_s] = FriendsTable::lastSeenText(now, info);
    return row;
}

QVariantMap requestRow(const QDateTime &now, const PendingRequest &request)
{
    QVariantMap row = request.toVariant();
    row[u"statusLabel"_s] = request.incoming() ? u"Wants to be friends"_s : u"Request sent"_s;
    row[u"lastSeenText"_s] = FriendsTable::relativeTime(now, request.sentAt);
    return row;
}

} // namespace

FriendsTableState::FriendsTableState(QObject *parent)
    : QObject(parent)
{
    if (!AppContainer::exists())
        return;
    m_module = AppContainer::instance().friends();
    m_presence = AppContainer::instance().presence()->userPresenceProvider();
    // Connected once and kept out of m_watches, so watch leaves this connection alone and renews
    // only those of the three lists.
    connect(m_presence, &UserPresenceNotifier::changed, this, &FriendsTableState::rebuild);
    connect(m_module, &FriendsModule::providersChanged, this, [this] {
        watch();
        rebuild();
    });
    watch();
    rebuild();
}

void FriendsTableState::watch()
{
    // The old connections are cut first: if a holder is still the same one, connecting it a second
    // time would run rebuild twice for each of its changes.
    for (const auto &c : std::as_const(m_watches))
        disconnect(c);
    m_watches.clear();
    if (!m_module)
        return;
    for (FetchedListHolder *holder : std::initializer_list<FetchedListHolder *>{
             m_module->friendsProvider(), m_module->pendingRequestsProvider(), m_module->blockedUsersProvider()})
        m_watches << connect(holder, &FetchedListHolder::changed, this, &FriendsTableState::rebuild);
}

void FriendsTableState::setSegment(const QString &segment)
{
    if (segment == m_segment)
        return;
    m_segment = segment;
    rebuild();
}

void FriendsTableState::setFilter(const QString &filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    rebuild();
}

QString FriendsTableState::relativeAge(const QVariant &time)
{
    // A value that holds no date converts to an invalid QDateTime, which is passed on as nullopt
    // and reads "—".
    const QDateTime value = time.toDateTime();
    return FriendsTable::relativeTime(QDateTime::currentDateTimeUtc(),
                                      value.isValid() ? std::optional<QDateTime>(value) : std::nullopt);
}

void FriendsTableState::rebuild()
{
    // The lists are emptied up front because each branch below fills only its own; rows of the
    // segment shown before would otherwise stay.
    m_friendRows.clear();
    m_incomingRows.clear();
    m_sentRows.clear();
    m_blockedRows.clear();
    m_view = u"empty"_s;
    if (!m_module) {
        emit changed();
        return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    FriendsNotifier *friends = m_module->friendsProvider();
    PendingRequestsNotifier *pending = m_module->pendingRequestsProvider();
    BlockedUsersNotifier *blocked = m_module->blockedUsersProvider();
    // Live presence is laid over the statuses the list was fetched with.
    QHash<QString, int> presence;
    if (m_presence)
        for (auto it = m_presence->value().cbegin(); it != m_presence->value().cend(); ++it)
            presence.insert(it.key(), int(it.value()));
    // online works on the decorated list, so a friend stored as offline but live right now is
    // included in both its rows and its count.
    const QList<FriendInfo> decorated = FriendsTable::decorated(friends->friends(), presence);
    const QList<FriendInfo> online = FriendsTable::online(decorated);
    const FriendsTable::SegmentCounts counts =
        FriendsTable::segmentCounts(decorated, int(pending->requests().size()), int(blocked->blocked().size()));
    m_counts = {{u"all"_s, counts.all}, {u"online"_s, counts.online}, {u"pending"_s, counts.pending},
                {u"blocked"_s, counts.blocked}};

    // A failed load counts as an error only while there is no data at hand. When a refresh fails
    // but the holder still has a value, those rows go on being shown.
    auto failed = [](const FetchedListHolder *holder) { return holder->status() == LoadStatus::error && !holder->hasValue(); };
    if (m_segment == u"pending"_s) {
        for (const PendingRequest &request : FriendsTable::filtered(pending->requests(), m_filter))
            (request.incoming() ? m_incomingRows : m_sentRows) << requestRow(now, request);
        m_view = failed(pending) ? u"error"_s : m_incomingRows.isEmpty() && m_sentRows.isEmpty() ? u"empty"_s : u"list"_s;
    } else if (m_segment == u"blocked"_s) {
        for (const FriendInfo &info : FriendsTable::filtered(blocked->blocked(), m_filter))
            m_blockedRows << info.toVariant();
        m_view = failed(blocked) ? u"error"_s : m_blockedRows.isEmpty() ? u"empty"_s : u"list"_s;
    } else {
        // A segment name other than "pending", "blocked" and "online" is treated as "all".
        const bool all = m_segment != u"online"_s;
        for (const FriendInfo &info : FriendsTable::friendRows(all ? decorated : online, m_filter))
            m_friendRows << friendRow(now, info);
        // Incoming requests join the friends in the "all" segment only, and they bypass the
        // filter. A filter that matches no friend therefore still gives the view "list" while a
        // request is waiting.
        if (all)
            for (const PendingRequest &request : pending->requests())
                if (request.incoming())
                    m_incomingRows << requestRow(now, request);
        m_view = failed(friends) ? u"error"_s : m_friendRows.isEmpty() && m_incomingRows.isEmpty() ? u"empty"_s : u"list"_s;
    }
    emit changed();
}

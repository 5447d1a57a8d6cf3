/*
 * Keeps the conversation list on top of the shared fetch-and-publish base, which calls the store
 * step with each accepted answer. Opening a conversation posts to the server, then adds the answer
 * to the local list only if its id is not there yet.
 */
#include "features/dms/domain/dms_notifier.h"

#include "core/network/api_client.h"

#include <QJsonArray>
#include <QPointer>

using namespace Qt::StringLiterals;

DmsNotifier::DmsNotifier(ApiClient &api, std::function<QString()> selfId, QObject *parent)
    : FetchedListHolder(api, u"/dms"_s, u"dms"_s, parent)
    , m_selfId(std::move(selfId))
{
}

QVariantList DmsNotifier::items() const
{
    // Asked on each read, so the peers follow whoever is signed in now; without a callback the id
    // is empty.
    const QString self = m_selfId ? m_selfId() : QString();
    QVariantList out;
    out.reserve(m_dms.size());
    for (const DmInfo &dm : m_dms)
        out << dm.toVariant(self);
    return out;
}

void DmsNotifier::store(const QJsonArray &elements)
{
    // One bad conversation fails the whole load; the previous list stays until then.
    QList<DmInfo> next;
    next.reserve(elements.size());
    for (const QJsonValue &element : elements)
        next << DmInfo::fromJson(element.toObject());
    m_dms = std::move(next);
}

QCoro::Task<DmInfo> DmsNotifier::openDm(QString userId)
{
    QPointer<DmsNotifier> self(this);
    const QJsonObject body{{u"user_id"_s, userId}};
    const ApiResponse response = co_await m_api.post(u"/dms"_s, body);
    const DmInfo dm = DmInfo::fromJson(response.data[u"dm"_s].toObject());
    // The list was destroyed during the request, but the caller still gets its conversation from
    // the coroutine's own copy.
    if (!self)
        co_return dm;
    // Looked up after the await, so a reload that finished meanwhile and already brought the
    // conversation does not lead to a duplicate.
    const bool listed = std::any_of(m_dms.cbegin(), m_dms.cend(), [&](const DmInfo &d) { return d.id == dm.id; });
    if (!listed) {
        m_dms.prepend(dm);
        publishEdit();
    }
    co_return dm;
}

QString DmsNotifier::nameOf(const QString &channelId) const
{
    for (const DmInfo &dm : m_dms) {
        if (dm.id == channelId)
            return dm.name;
    }
    return {};
}

/*
 * Holds the one conversation list that QML and C++ share, building and loading it when it is first
 * asked for. Opening a conversation goes through the same getter, so it can also be what creates
 * the list. A reset destroys the list and announces the change, after which the next read builds
 * another.
 */
#include "features/dms/domain/dms_module.h"

#include "core/network/api_client.h"
#include "core/state/app_container.h"
#include "features/notifications/domain/notifications_notifier.h"
#include "features/servers/domain/view_operation.h"

#include <QJSEngine>
#include <QJsonObject>
#include <QPointer>

DmsModule::DmsModule(ApiClient &api, std::function<QString()> selfId, NotificationsNotifier *events, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_selfId(std::move(selfId))
{
    if (!events)
        return;
    // A list nobody has looked at yet is not fetched for an event; it loads fresh on first use.
    connect(events, &NotificationsNotifier::conversationsInvalidated, this, [this] {
        if (m_dms)
            m_dms->refresh();
    });
}

DmsModule::~DmsModule() = default;

DmsModule *DmsModule::create(QQmlEngine *, QJSEngine *)
{
    auto *module = AppContainer::instance().dms();
    // An object returned to QML may otherwise be claimed and deleted by the engine, but this one
    // belongs to the container.
    QJSEngine::setObjectOwnership(module, QJSEngine::CppOwnership);
    return module;
}

DmsNotifier *DmsModule::dmsProvider()
{
    if (!m_dms) {
        m_dms = std::make_unique<DmsNotifier>(m_api, m_selfId);
        m_dms->refresh();
    }
    return m_dms.get();
}

QCoro::Task<DmInfo> DmsModule::openDm(QString userId)
{
    return dmsProvider()->openDm(std::move(userId));
}

void DmsModule::reset()
{
    if (!m_dms)
        return;
    // The list goes before the signal, so bindings that read the property again get a new one.
    m_dms.reset();
    emit providersChanged();
}

QJSValue DmsModule::openDmFromView(const QString &userId)
{
    // A reset can destroy the list while the operation still holds on to it; the guarded pointer
    // then reads null, and the view gets an error instead of a conversation id.
    QPointer<DmsNotifier> dms = dmsProvider();
    return ViewOperation::start(this, [dms, userId]() -> QCoro::Task<QVariant> {
        if (!dms)
            throw std::runtime_error("signed out");
        const DmInfo dm = co_await dms->openDm(userId);
        co_return QVariant(dm.id);
    });
}

int DmsModule::peerPresence(const QVariantMap &peer, const QVariantMap &livePresence) const
{
    return dmPeerPresence(QJsonObject::fromVariantMap(peer), livePresence);
}

/*
 * Follows the desktop's colour scheme over the session bus: it subscribes to the portal's change
 * signal and also asks once for the current value. Both answers go through unwrap and
 * fromPortalValue into apply, which emits schemeChanged only when the scheme differs. A failed
 * read leaves the scheme as it was.
 */
#include "core/platform/system_appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

using namespace Qt::StringLiterals;

namespace {
const auto kService = u"org.freedesktop.portal.Desktop"_s;
const auto kPath = u"/org/freedesktop/portal/desktop"_s;
const auto kInterface = u"org.freedesktop.portal.Settings"_s;
const auto kNamespace = u"org.freedesktop.appearance"_s;
const auto kKey = u"color-scheme"_s;

// The portal wraps the answer in one or two variants depending on its version.
uint unwrap(QVariant value)
{
    // Peels variants off until a plain value is left: a 1 inside two variants comes out as 1. A
    // value that is no number gives 0, which maps to NoPreference.
    while (value.canConvert<QDBusVariant>() && value.typeId() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value.toUInt();
}
} // namespace

SystemAppearance::SystemAppearance(QObject *parent)
    : QObject(parent)
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the read is sent, so a change made in between is not missed.
    bus.connect(kService, kPath, kInterface, u"SettingChanged"_s, this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    // Asked asynchronously: the first frame must never wait for the desktop.
    auto msg = QDBusMessage::createMethodCall(kService, kPath, kInterface, u"Read"_s);
    msg << kNamespace << kKey;
    // After 2000 ms without an answer the watcher finishes with an error.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(msg, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        QDBusPendingReply<QVariant> reply = *w;
        if (!reply.isError())
            apply(fromPortalValue(unwrap(reply.value())));
        w->deleteLater();
    });
}

SystemAppearance::Scheme SystemAppearance::fromPortalValue(uint value)
{
    switch (value) {
    case 1: return Scheme::Dark;
    case 2: return Scheme::Light;
    default: return Scheme::NoPreference;
    }
}

void SystemAppearance::onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value)
{
    // The signal reports other settings too, so they are filtered out here.
    if (ns == kNamespace && key == kKey)
        apply(fromPortalValue(unwrap(value.variant())));
}

void SystemAppearance::apply(Scheme scheme)
{
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    emit schemeChanged();
}

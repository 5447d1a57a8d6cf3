#include "core/platform/portal_file_picker.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>

using namespace Qt::StringLiterals;

namespace {
const QString kService = u"org.freedesktop.portal.Desktop"_s;
const QString kPath = u"/org/freedesktop/portal/desktop"_s;
const QString kRequest = u"org.freedesktop.portal.Request"_s;
// The call only hands back a request handle; the dialog's answer comes later as a signal. A portal
// that is activatable but has no back end would otherwise keep the button dead for the bus's 25 s.
constexpr int kCallTimeoutMs = 5000;
} // namespace

PortalFilePicker::PortalFilePicker(QObject *parent)
    : QObject(parent)
    , m_bus(QDBusConnection::sessionBus())
{
}

void PortalFilePicker::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged();
}

void PortalFilePicker::open()
{
    if (busy())
        return;
    if (!m_bus.isConnected()) {
        emit unavailable();
        return;
    }
    // The portal names the request object after our unique bus name and a token of ours; watching
    // that path before calling means a fast answer cannot slip past us.
    const QString token = u"ostrel%1"_s.arg(++m_serial);
    QString sender = m_bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    _watch(u"%1/request/%2/%3"_s.arg(kPath, sender, token));

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, u"org.freedesktop.portal.FileChooser"_s,
                                                       u"OpenFile"_s);
    const QVariantMap options{{u"handle_token"_s, token}, {u"modal"_s, true}, {u"multiple"_s, false}};
    call << QString() << m_title << options;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            qDebug().noquote() << "[FilePicker] no desktop file chooser:" << reply.error().message();
            _unwatch();
            emit unavailable();
            return;
        }
        // Portals older than version 0.9 choose the path themselves.
        const QString path = reply.value().path();
        if (path != m_requestPath && busy()) {
            _unwatch();
            _watch(path);
        }
    });
}

void PortalFilePicker::_watch(const QString &path)
{
    m_requestPath = path;
    m_bus.connect(kService, path, kRequest, u"Response"_s, this, SLOT(_onResponse(uint, QVariantMap)));
    emit busyChanged();
}

void PortalFilePicker::_unwatch()
{
    if (m_requestPath.isEmpty())
        return;
    m_bus.disconnect(kService, m_requestPath, kRequest, u"Response"_s, this, SLOT(_onResponse(uint, QVariantMap)));
    m_requestPath.clear();
    emit busyChanged();
}

void PortalFilePicker::_onResponse(uint response, const QVariantMap &results)
{
    _unwatch();
    QList<QUrl> urls;
    for (const QString &uri : results.value(u"uris"_s).toStringList()) {
        const QUrl url(uri);
        if (url.isValid() && url.isLocalFile())
            urls << url;
    }
    // 0 is a choice, 1 a cancel, anything else a failure the portal already showed.
    if (response == 0 && !urls.isEmpty())
        emit accepted(urls);
    else
        emit rejected();
}

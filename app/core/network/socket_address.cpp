/*
 * Derives the socket address, its loggable form and the WebSocket base; the first two share one
 * helper, so they differ only in the token part.
 */
#include "core/network/socket_address.h"

using namespace Qt::StringLiterals;

namespace {

QString addressWithToken(const QString &websocketBase, const QString &encodedToken)
{
    QString base = websocketBase.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + u"/socket/websocket?token="_s + encodedToken + u"&vsn=2.0.0"_s;
}

} // namespace

QUrl realtimeSocketUrl(const QString &websocketBase, const QString &token)
{
    return QUrl(addressWithToken(websocketBase, QString::fromLatin1(QUrl::toPercentEncoding(token))),
                QUrl::StrictMode);
}

QString redactedRealtimeSocketUrl(const QString &websocketBase)
{
    return addressWithToken(websocketBase, u"<redacted>"_s);
}

QString websocketBaseFor(const QString &httpBase)
{
    QUrl url(httpBase.trimmed());
    // Any other scheme, "wss" included, passes through unchanged.
    if (url.scheme() == u"https"_s)
        url.setScheme(u"wss"_s);
    else if (url.scheme() == u"http"_s)
        url.setScheme(u"ws"_s);
    return url.toString();
}

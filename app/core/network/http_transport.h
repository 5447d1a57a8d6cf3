#pragma once

#include "core/network/request_error.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>

class QNetworkAccessManager;

// Lets a caller give up on a request it no longer needs; the request then fails as cancelled.
class CancelToken : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void cancel();
    bool isCancelled() const { return m_cancelled; }

signals:
    void cancelled();

private:
    bool m_cancelled = false;
};

struct HttpRequest {
    QByteArray method;
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    void setHeader(const QByteArray &name, const QByteArray &value);
    void removeHeader(const QByteArray &name);
    QByteArray header(const QByteArray &name) const;
};

// Zero means no limit. The connect limit runs until the request has gone out; the receive limit
// is the longest silence allowed after that.
struct HttpTimeouts {
    std::chrono::milliseconds connect{0};
    std::chrono::milliseconds receive{0};
};

struct HttpResponse {
    int statusCode = 0;
    QJsonValue data;
};

// Sends one request and waits for the whole answer. A status from 200 to 299 is the result;
// anything else throws a RequestError of the matching kind.
QCoro::Task<HttpResponse> sendHttp(QNetworkAccessManager &nam, HttpRequest request, HttpTimeouts timeouts = {},
                                   QPointer<CancelToken> cancel = {},
                                   std::function<void(qint64 sent, qint64 total)> onUploadProgress = {});

// For an owner's tear-down: fails every request still running on the manager as cancelled and
// deletes the manager on a later turn of the event loop. Qt releases a finished reply's upload
// buffer only on such a later turn; deleting the manager before would free it under its owner.
void retireManager(QNetworkAccessManager *nam);

// The body as JSON when it is JSON (any value, not only objects and lists), as text otherwise,
// undefined when empty.
QJsonValue decodeBody(const QByteArray &body);

/*
 * Composes the text of a failed request once, at construction, so that what() can return a pointer
 * into a stored UTF-8 buffer that lives as long as the exception.
 */
#include "core/network/request_error.h"

using namespace Qt::StringLiterals;

// m_what comes from description(), which reads the kind, method, path and status, so it has to
// stay declared after those members.
RequestError::RequestError(RequestErrorKind kind, QByteArray method, QString path, int statusCode, QJsonValue data)
    : m_kind(kind)
    , m_method(std::move(method))
    , m_path(std::move(path))
    , m_statusCode(statusCode)
    , m_data(std::move(data))
    , m_what(description().toUtf8())
{
}

QString RequestError::description() const
{
    QString text = QString::fromLatin1(m_method) + u' ' + m_path + u" failed: "_s + kindName(m_kind);
    // Status 0 means there was no answer, so the text ends with the kind: "GET /me failed: send
    // time-out".
    if (m_statusCode != 0)
        text += u' ' + QString::number(m_statusCode);
    return text;
}

QString RequestError::kindName(RequestErrorKind kind)
{
    switch (kind) {
    case RequestErrorKind::ConnectionTimeout: return u"connection time-out"_s;
    case RequestErrorKind::SendTimeout: return u"send time-out"_s;
    case RequestErrorKind::ReceiveTimeout: return u"receive time-out"_s;
    case RequestErrorKind::BadCertificate: return u"bad certificate"_s;
    case RequestErrorKind::BadResponse: return u"bad response"_s;
    case RequestErrorKind::Cancelled: return u"cancelled"_s;
    case RequestErrorKind::ConnectionError: return u"connection error"_s;
    case RequestErrorKind::Unknown: break;
    }
    return u"unknown error"_s;
}

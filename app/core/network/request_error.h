#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <exception>

// Why a request failed. A status outside 200-299 is a bad response; the others have no answer.
enum class RequestErrorKind {
    ConnectionTimeout,
    SendTimeout,
    ReceiveTimeout,
    BadCertificate,
    BadResponse,
    Cancelled,
    ConnectionError,
    Unknown,
};

// The failure of one backend request, thrown from the request's task. It carries what the backend
// answered (for a bad response) so the screen can word it later; it never carries request headers,
// so no credential can leak into a message built from it.
class RequestError : public std::exception {
public:
    RequestError(RequestErrorKind kind, QByteArray method, QString path, int statusCode = 0,
                 QJsonValue data = QJsonValue(QJsonValue::Undefined));

    RequestErrorKind kind() const { return m_kind; }
    // The HTTP status of the answer, 0 when there was none.
    int statusCode() const { return m_statusCode; }
    bool hasResponse() const { return m_statusCode != 0; }
    // The answer's body: decoded JSON, the raw text when it was not JSON, undefined when empty.
    const QJsonValue &data() const { return m_data; }
    const QByteArray &method() const { return m_method; }
    const QString &path() const { return m_path; }

    // A technical one-line description ("POST /auth/login failed: bad response 401").
    QString description() const;
    const char *what() const noexcept override { return m_what.constData(); }

    static QString kindName(RequestErrorKind kind);

private:
    RequestErrorKind m_kind;
    QByteArray m_method;
    QString m_path;
    int m_statusCode;
    QJsonValue m_data;
    QByteArray m_what;
};

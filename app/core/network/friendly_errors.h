#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>
#include <exception>
#include <optional>

// A caught failure, kept as a value so that a load state can hold it and a view can word it when
// it is shown.
class CaughtError {
    Q_GADGET
    QML_VALUE_TYPE(caughtError)
    Q_PROPERTY(bool isError READ isError)

public:
    CaughtError() = default;
    explicit CaughtError(std::exception_ptr error)
        : m_error(std::move(error))
    {
    }
    // The exception being handled; call inside a catch block.
    static CaughtError current() { return CaughtError(std::current_exception()); }

    bool isError() const { return static_cast<bool>(m_error); }
    const std::exception_ptr &exception() const { return m_error; }
    bool operator==(const CaughtError &other) const { return m_error == other.m_error; }

private:
    std::exception_ptr m_error;
};

inline const QString kDefaultErrorFallback = QStringLiteral("Request failed — please try again.");

// The one sentence shown for a failure: fixed wordings for sessions, permissions, rate limits and
// network trouble, then the backend's own "error" text, then the caller's fallback.
QString friendlyApiError(const std::exception_ptr &error, const QString &fallback = kDefaultErrorFallback);
QString friendlyApiError(const CaughtError &error, const QString &fallback = kDefaultErrorFallback);
// The backend's own "error" text of a refused request, when it gave a non-empty one.
std::optional<QString> apiServerMessage(const std::exception_ptr &error);
// The backend's "details" object of a refused request (field name to a list of messages).
std::optional<QVariantMap> apiErrorDetails(const std::exception_ptr &error);

// The wording functions for views.
class FriendlyErrors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QString friendlyApiError(const CaughtError &error, const QString &fallback = kDefaultErrorFallback) const
    {
        return ::friendlyApiError(error, fallback);
    }
    // Empty when the backend gave no text of its own.
    Q_INVOKABLE QString apiServerMessage(const CaughtError &error) const
    {
        return ::apiServerMessage(error.exception()).value_or(QString());
    }
    Q_INVOKABLE QVariantMap apiErrorDetails(const CaughtError &error) const
    {
        return ::apiErrorDetails(error.exception()).value_or(QVariantMap());
    }
};

/*
 * Turns a caught exception into text or data for the user interface. requestErrorOf() extracts the
 * RequestError, and friendlyApiError() then picks fixed wording by status, next by kind of
 * failure, then the server's own text, and last the caller's fallback. The other two functions
 * return the server's message or details as sent, or none.
 */
#include "core/network/friendly_errors.h"

#include "core/network/request_error.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// The request error inside, or none for any other failure.
std::optional<RequestError> requestErrorOf(const std::exception_ptr &error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so it is sorted out first.
    if (!error)
        return std::nullopt;
    try {
        // An exception_ptr reveals its type only by being rethrown; the catch-all below keeps
        // other types from escaping.
        std::rethrow_exception(error);
    } catch (const RequestError &requestError) {
        return requestError;
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<QString> serverText(const RequestError &error)
{
    if (!error.hasResponse() || !error.data().isObject())
        return std::nullopt;
    // A body of {"error": "Name is taken"} gives "Name is taken". A missing, empty or non-text
    // value gives none, so the fallback applies.
    const QJsonValue text = error.data().toObject().value(u"error"_s);
    if (!text.isString() || text.toString().isEmpty())
        return std::nullopt;
    return text.toString();
}

} // namespace

QString friendlyApiError(const std::exception_ptr &error, const QString &fallback)
{
    const std::optional<RequestError> request = requestErrorOf(error);
    if (!request)
        return fallback;
    // The status is tested before the body, so a 403 gets this wording even if the server sent its
    // own text; a 422 falls through to serverText().
    switch (request->statusCode()) {
    case 401: return u"Your session has expired — please log out and back in."_s;
    case 403: return u"You don't have permission to do that here."_s;
    case 429: return u"Slow down a little — too many requests."_s;
    default: break;
    }
    switch (request->kind()) {
    case RequestErrorKind::ConnectionTimeout:
    case RequestErrorKind::SendTimeout:
    case RequestErrorKind::ReceiveTimeout:
    case RequestErrorKind::ConnectionError:
        return u"Could not reach the server — check your connection."_s;
    default:
        break;
    }
    return serverText(*request).value_or(fallback);
}

QString friendlyApiError(const CaughtError &error, const QString &fallback)
{
    return friendlyApiError(error.exception(), fallback);
}

std::optional<QString> apiServerMessage(const std::exception_ptr &error)
{
    const std::optional<RequestError> request = requestErrorOf(error);
    // Unlike friendlyApiError(), this also returns the server's text for 401, 403 and 429.
    return request ? serverText(*request) : std::nullopt;
}

std::optional<QVariantMap> apiErrorDetails(const std::exception_ptr &error)
{
    const std::optional<RequestError> request = requestErrorOf(error);
    if (!request || !request->hasResponse() || !request->data().isObject())
        return std::nullopt;
    const QJsonValue details = request->data().toObject().value(u"details"_s);
    // An empty details object yields an empty map, which differs from none.
    if (!details.isObject())
        return std::nullopt;
    return details.toObject().toVariantMap();
}

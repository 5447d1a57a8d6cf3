/*
 * Runs a coroutine on behalf of a script and turns its outcome into a promise: start builds the
 * promise in the caller's engine, and a detached coroutine resolves it once the work returns or
 * throws.
 */
#include "features/servers/domain/view_operation.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {

// Taken by value, so the coroutine frame keeps `run` and its captures alive while it is suspended.
QCoro::Task<> settle(QPointer<QJSEngine> engine, QJSValue resolve, std::function<QCoro::Task<QVariant>()> run)
{
    QVariantMap outcome;
    try {
        const QVariant value = co_await run();
        outcome.insert(u"ok"_s, true);
        outcome.insert(u"value"_s, value);
    } catch (...) {
        outcome.insert(u"ok"_s, false);
        outcome.insert(u"error"_s, QVariant::fromValue(CaughtError::current()));
    }
    // The view may be gone with its engine by now; then nobody is waiting.
    if (engine)
        resolve.call({engine->toScriptValue(outcome)});
}

} // namespace

QJSValue ViewOperation::start(const QObject *context, std::function<QCoro::Task<QVariant>()> run)
{
    QJSEngine *engine = qjsEngine(context);
    // Without an engine `run` is never called and the caller gets undefined instead of a promise.
    if (!engine)
        return QJSValue();
    QJSValue deferred = engine->evaluate(
        u"(function() { const d = {}; d.promise = new Promise(function(resolve) { d.resolve = resolve; }); return d; })()"_s);
    settle(engine, deferred.property(u"resolve"_s), std::move(run));
    return deferred.property(u"promise"_s);
}

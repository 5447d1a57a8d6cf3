#pragma once

#include "core/network/friendly_errors.h"

#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QCoro/QCoroTask>
#include <functional>

// Hands the outcome of an operation started from a view back to it as a Promise that always
// resolves, with `{ ok: true, value }` or `{ ok: false, error }` (a caughtError). Views branch on
// `ok` instead of catching, so a failure never turns into an unhandled rejection.
//
//   notifier.joinFromView(code).then(result => { if (result.ok) dialog.close() })
class ViewOperation {
public:
    // `run` produces the value handed to the view; the engine is `context`'s QML engine.
    static QJSValue start(const QObject *context, std::function<QCoro::Task<QVariant>()> run);
};

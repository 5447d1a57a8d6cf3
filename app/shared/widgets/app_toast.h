#pragma once

#include <QObject>
#include <QQmlEngine>
#include <chrono>

class QObject;

// The kind of a toast, which picks its icon and colour. QML reads them as ToastKind.Info,
// ToastKind.Success and ToastKind.Error.
namespace ToastKind {
Q_NAMESPACE
QML_ELEMENT
enum Kind { Info, Success, Error };
Q_ENUM_NS(Kind)
} // namespace ToastKind

inline constexpr std::chrono::milliseconds kToastDuration{4000};

// Lays a toast over the window that `context` (an item, or the window itself) is shown in. Returns
// false, and does nothing else, when that window has no overlay to lay it on.
bool showToast(const QObject *context, const QString &message, ToastKind::Kind kind = ToastKind::Info,
               std::chrono::milliseconds duration = kToastDuration);

// Lays a toast over the application's window (the newest overlay of any window), for code that
// has no item of its own, such as a holder called from a screen or a service reporting a fallback.
// A toast asked for before any overlay exists waits for the first one.
void showApplicationToast(const QString &message, ToastKind::Kind kind = ToastKind::Info,
                          std::chrono::milliseconds duration = kToastDuration);

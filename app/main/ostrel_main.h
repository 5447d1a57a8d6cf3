#pragma once

class QQmlEngine;

namespace ostrel {

// Process-wide switches, fixed for a build. Desktop Linux has no native updater framework, so
// updates are found by the in-app checker.
inline constexpr bool kIsDesktop = true;
inline constexpr bool kHasAutoUpdate = false;
inline constexpr bool kUseInAppUpdater = true;

// The client's entry: prepares the window at its remembered size, creates the state container,
// loads the preferences and starts the root view. The host must have created the application object
// and registered the platform services. Returns once the root view is running; the host then runs
// the event loop.
void main();

// The engine that runs the root view (none before `main`).
QQmlEngine *engine();

// The single orderly exit: tray, then window, then the process with exit code 0.
[[noreturn]] void quitOstrel();
bool isQuitting();

} // namespace ostrel

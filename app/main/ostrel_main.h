#pragma once

class QQmlEngine;
class QUrl;
class KeyValueStore;
struct WindowOptions;

namespace ostrel {

// Process-wide switches, fixed for a build. Desktop Linux has no native updater framework, so
// updates are found by the in-app checker.
inline constexpr bool kIsDesktop = true;
inline constexpr bool kHasAutoUpdate = false;
inline constexpr bool kUseInAppUpdater = true;

// The root view the client starts with.
const QUrl &rootViewUrl();

// The client's entry: prepares the window at its remembered size, creates the state container,
// loads the preferences and starts the root view. The host must have created the application object
// and registered the platform services. Returns true once the root view is running (the host then
// runs the event loop); false, after logging why, when the root view could not be loaded, and
// the host must then end the process with an error.
[[nodiscard]] bool main(const QUrl &rootView = rootViewUrl());

// The options the window opens with: the remembered size when both width and height are stored,
// else 1280 x 800; never smaller than 1000 x 640; black, titled "Ostrel", without the system title bar.
WindowOptions initialWindowOptions(const KeyValueStore &store);

// The engine that runs the root view (none before `main`).
QQmlEngine *engine();

// The single orderly exit: tray, then window, then the process with exit code 0.
[[noreturn]] void quitOstrel();
bool isQuitting();

} // namespace ostrel

#pragma once

#include <functional>

class QQuickWindow;

// Creates the application, registers the platform services and starts the client, then runs the
// event loop. `onStarted` (for benchmarks) is called with the window once the client has started.
int runOstrelHost(int &argc, char **argv, const std::function<void(QQuickWindow *)> &onStarted = {});

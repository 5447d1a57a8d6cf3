#pragma once

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>

// A scheduled callback; destroying the handle cancels it.
class ScheduledCall {
public:
    virtual ~ScheduledCall() = default;
};

// Time and timers for logic whose timing is part of its rules (heartbeats, back-off). Holders take a
// Clock instead of using QTimer directly so that tests can step through minutes of waiting at once.
class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds since the Unix epoch.
    virtual qint64 nowMs() const = 0;
    // Runs `callback` on the event loop after `delay`, and again every `delay` when `repeating`,
    // until the returned handle is destroyed.
    virtual std::unique_ptr<ScheduledCall> schedule(std::chrono::milliseconds delay, bool repeating,
                                                    std::function<void()> callback) = 0;

    // The wall clock and QTimer of the running process.
    static Clock &system();

    // Every local-time conversion re-reads the system's zone file when TZ is unset (a stat per
    // timestamp: about a fifth of decoding a message). Naming the same file in TZ makes the C
    // library read it once. Call before any thread starts; a zone changed while the client runs then applies at
    // the next start.
    static void pinLocalZone();
};

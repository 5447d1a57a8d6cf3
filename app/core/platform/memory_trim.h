#pragma once

class QJSEngine;

// Gives memory back to the system once the client has let go of a screen's worth of objects.
// Leaving a channel frees its rows, and the QML engine's garbage and the allocator's free lists
// would otherwise keep those pages resident: a long session grew by megabytes that were free.
// A request is served a few seconds after the last one, so switching through channels costs one
// collection, not one per channel; nothing runs while the client is idle.
namespace MemoryTrim {

// The engine whose garbage is collected; without one only the allocator is trimmed.
void install(QJSEngine *engine);
void request();

} // namespace MemoryTrim

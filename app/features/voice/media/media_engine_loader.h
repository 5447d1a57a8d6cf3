#pragma once

#include <QString>

namespace media {
class MediaEngine;

// The process's media engine, loading its plug-in library on the first call. Null when the
// library is missing or refuses to load; `error` then says why, in words for a toast.
// The library is looked for in $OSTREL_MEDIA_PLUGIN (a file), then beside the executable's
// library directories (../lib/ostrel, the build tree's media/ folder).
MediaEngine *loadMediaEngine(QString *error = nullptr);
} // namespace media

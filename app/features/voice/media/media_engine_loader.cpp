/*
 * Turns a plug-in library into the process's single MediaEngine and remembers only a success, so a
 * failed call searches again the next time.
 */
#include "features/voice/media/media_engine_loader.h"

#include "features/voice/media/media_room.h"

#include "core/platform/plugin_loading.h"

namespace media {

MediaEngine *loadMediaEngine(QString *error)
{
    static MediaEngine *engine = nullptr;
    static QString lastError;
    if (engine)
        return engine;
    QObject *instance = loadFirstPlugin(pluginCandidates("OSTREL_MEDIA_PLUGIN", QStringLiteral("libostrel-media.so")),
                                        QStringLiteral("the media engine"), &lastError);
    auto *plugin = qobject_cast<MediaEnginePlugin *>(instance);
    if (plugin && plugin->engine()) {
        engine = plugin->engine();
        return engine;
    }
    // An instance gets this far only when its cast failed or its engine() was null.
    if (instance)
        lastError = QStringLiteral("the media engine could not be loaded (not a media engine)");
    if (error)
        *error = lastError;
    return nullptr;
}

} // namespace media

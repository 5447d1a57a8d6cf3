/*
 * Loads the audio plug-in on the first call and keeps the outcome, good or bad, in function
 * statics for later calls.
 */
#include "core/platform/audio_plugin.h"

#include "core/platform/plugin_loading.h"

AudioPlugin *loadAudioPlugin(QString *error)
{
    static AudioPlugin *plugin = nullptr;
    static QString lastError;
    static bool tried = false;
    if (!tried) {
        // Set before loading, so a failed attempt is not repeated; later calls report the same
        // stored reason.
        tried = true;
#if defined(Q_OS_WIN)
        const QString name = QStringLiteral("ostrel-audio.dll");
#else
        const QString name = QStringLiteral("libostrel-audio.so");
#endif
        plugin = qobject_cast<AudioPlugin *>(
            loadFirstPlugin(pluginCandidates("OSTREL_AUDIO_PLUGIN", name), QStringLiteral("the audio plug-in"), &lastError));
        // Covers a null result that came without a reason, such as an object that fails the cast.
        if (!plugin && lastError.isEmpty())
            lastError = QStringLiteral("the audio plug-in could not be loaded (not an audio plug-in)");
    }
    if (!plugin && error)
        *error = lastError;
    return plugin;
}

#include "features/voice/media/media_engine_loader.h"

#include "features/voice/media/media_room.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QStringList>

namespace media {
namespace {

QStringList candidates()
{
    QStringList files;
    const QString fromEnv = qEnvironmentVariable("OSTREL_MEDIA_PLUGIN");
    if (!fromEnv.isEmpty())
        files << fromEnv;
    const QString name = QStringLiteral("libostrel-media.so");
    const QDir bin(QCoreApplication::applicationDirPath());
    // Installed: /usr/bin/ostrel beside /usr/lib/ostrel; built: build/bin beside build/media.
    files << bin.filePath(QStringLiteral("../lib/ostrel/") + name) << bin.filePath(QStringLiteral("../media/") + name)
          << bin.filePath(name);
    return files;
}

} // namespace

MediaEngine *loadMediaEngine(QString *error)
{
    static MediaEngine *engine = nullptr;
    static QString lastError;
    if (engine)
        return engine;
    for (const QString &file : candidates()) {
        if (!QFileInfo::exists(file))
            continue;
        // The loader stays alive with the engine: unloading would pull code from under it.
        auto *loader = new QPluginLoader(QFileInfo(file).canonicalFilePath(), qApp);
        auto *plugin = qobject_cast<MediaEnginePlugin *>(loader->instance());
        if (plugin && plugin->engine()) {
            engine = plugin->engine();
            return engine;
        }
        lastError = QStringLiteral("the media engine could not be loaded (%1)").arg(loader->errorString());
        delete loader;
        if (error)
            *error = lastError;
        return nullptr;
    }
    lastError = QStringLiteral("the media engine is not installed");
    if (error)
        *error = lastError;
    return nullptr;
}

} // namespace media

#include "core/platform/audio_plugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QStringList>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

namespace {

// The folder of the application's own library: the plug-in is built and installed beside it,
// whichever folder the executable sits in.
QString libraryFolder()
{
#if defined(Q_OS_UNIX)
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&loadAudioPlugin), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
    return QCoreApplication::applicationDirPath();
}

QStringList candidates()
{
    QStringList files;
    const QString fromEnv = qEnvironmentVariable("OSTREL_AUDIO_PLUGIN");
    if (!fromEnv.isEmpty())
        files << fromEnv;
#if defined(Q_OS_WIN)
    const QString name = QStringLiteral("ostrel-audio.dll");
#else
    const QString name = QStringLiteral("libostrel-audio.so");
#endif
    files << QDir(libraryFolder()).filePath(name) << QDir(QCoreApplication::applicationDirPath()).filePath(name);
    return files;
}

} // namespace

AudioPlugin *loadAudioPlugin(QString *error)
{
    static AudioPlugin *plugin = nullptr;
    static QString lastError;
    static bool tried = false;
    if (!tried) {
        tried = true;
        lastError = QStringLiteral("the audio plug-in is not installed");
        for (const QString &file : candidates()) {
            if (!QFileInfo::exists(file))
                continue;
            // The loader stays alive with the plug-in: unloading would pull code from under it.
            auto *loader = new QPluginLoader(QFileInfo(file).canonicalFilePath(), qApp);
            plugin = qobject_cast<AudioPlugin *>(loader->instance());
            if (plugin)
                break;
            lastError = QStringLiteral("the audio plug-in could not be loaded (%1)").arg(loader->errorString());
            delete loader;
        }
    }
    if (!plugin && error)
        *error = lastError;
    return plugin;
}

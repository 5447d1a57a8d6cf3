#include "core/platform/plugin_loading.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

namespace {

// The folder of the application's own library, whichever folder the executable sits in.
QString libraryFolder()
{
#if defined(Q_OS_UNIX)
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&pluginCandidates), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
    return QCoreApplication::applicationDirPath();
}

} // namespace

QStringList pluginCandidates(const char *environmentVariable, const QString &fileName)
{
    QStringList files;
    const QString fromEnv = qEnvironmentVariable(environmentVariable);
    if (!fromEnv.isEmpty())
        files << fromEnv;
    const QDir bin(QCoreApplication::applicationDirPath());
    // Installed: /usr/bin/ostrel and /usr/lib/ostrel; built: build/bin beside build/media.
    files << QDir(libraryFolder()).filePath(fileName) << bin.filePath(QStringLiteral("../lib/ostrel/") + fileName)
          << bin.filePath(QStringLiteral("../media/") + fileName) << bin.filePath(fileName);
    files.removeDuplicates();
    return files;
}

QObject *loadFirstPlugin(const QStringList &candidates, const QString &what, QString *error)
{
    for (const QString &file : candidates) {
        if (!QFileInfo::exists(file))
            continue;
        // The loader stays alive with the plug-in: unloading would pull code from under it.
        auto *loader = new QPluginLoader(QFileInfo(file).canonicalFilePath(), qApp);
        if (QObject *instance = loader->instance())
            return instance;
        if (error)
            *error = QStringLiteral("%1 could not be loaded (%2)").arg(what, loader->errorString());
        delete loader;
        return nullptr;
    }
    if (error)
        *error = QStringLiteral("%1 is not installed").arg(what);
    return nullptr;
}

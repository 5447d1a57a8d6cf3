/*
 * Chooses a path in the temporary folder for an installer, and starts a given file as a detached
 * process.
 */
#include "core/update/installer_launcher_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

std::optional<QString> installerSavePath(const QString &fileName)
{
    const QString dir = QDir::tempPath();
    const QFileInfo info(dir);
    if (dir.isEmpty() || !info.isDir() || !info.isWritable())
        return std::nullopt;
    return dir + u'/' + fileName;
}

bool launchInstaller(const QString &path, const QStringList &arguments)
{
    QFile file(path);
    if (!file.exists())
        return false;
    // Adds to the existing permission bits instead of replacing them, and must come before the
    // start, which needs the execute bit on Linux.
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    return QProcess::startDetached(path, arguments);
}

#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Where a downloaded installer is saved: the system's temporary folder + "/" + the name; none when
// there is no usable temporary folder.
std::optional<QString> installerSavePath(const QString &fileName);

// Starts the installer as a process of its own (made executable first: a self-extracting Linux
// installer arrives as a plain file). False when it could not be started.
bool launchInstaller(const QString &path, const QStringList &arguments);

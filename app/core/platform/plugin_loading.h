#pragma once

#include <QString>
#include <QStringList>

class QObject;

// Where a plug-in of ours may be: the file the environment variable names, beside the
// application's library, then the places an installed or a built tree puts it near the executable.
QStringList pluginCandidates(const char *environmentVariable, const QString &fileName);

// The instance of the first candidate that exists. Null when none does ("<what> is not installed")
// or the one found does not load ("<what> could not be loaded (<reason>)"); the reason in *error.
// A loaded plug-in stays loaded for the life of the process.
QObject *loadFirstPlugin(const QStringList &candidates, const QString &what, QString *error);

#pragma once

#include <QStringList>
#include <optional>

// The title bar's breadcrumb: at most two segments, the selected server's name and what the path
// shows. Names are given only when the server or channel was found.
QStringList breadcrumbSegments(const QString &path, const std::optional<QString> &serverName,
                               const std::optional<QString> &channelName);

/*
 * Builds the breadcrumb from the start of the path: the server name if there is one, then at most
 * one segment for the page. A path such as "/home" adds nothing, so the list can be empty.
 */
#include "core/router/breadcrumb.h"

using namespace Qt::StringLiterals;

QStringList breadcrumbSegments(const QString &path, const std::optional<QString> &serverName,
                               const std::optional<QString> &channelName)
{
    QStringList segments;
    if (serverName)
        segments << *serverName;
    if (path.startsWith("/channel/"_L1)) {
        // For server "Dev" and channel "general" this gives "Dev", "#general"; without a channel
        // name only "Dev" remains.
        if (channelName)
            segments << u"#"_s + *channelName;
    } else if (path.startsWith("/dm/"_L1)) {
        segments << u"Direct messages"_s;
    } else if (path == "/friends"_L1) {
        segments << u"Friends"_s;
    } else if (path.startsWith("/settings"_L1)) {
        segments << u"Settings"_s;
    } else if (path.startsWith("/server/"_L1)) {
        segments << u"Pull requests"_s;
    }
    return segments;
}

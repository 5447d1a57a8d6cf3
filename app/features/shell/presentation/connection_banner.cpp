/*
 * Picks the banner's visibility by exact state name and its wording by attempt count, keeping
 * nothing between calls.
 */
#include "features/shell/presentation/connection_banner.h"

using namespace Qt::StringLiterals;

bool ConnectionBannerRules::shown(const QString &state)
{
    return state == u"reconnecting"_s || state == u"disconnected"_s;
}

QString ConnectionBannerRules::text(int reconnectAttempt)
{
    // 0 and 1 get the plain text; 2 is the first number shown.
    if (reconnectAttempt < 2)
        return u"Connection lost — reconnecting…"_s;
    return u"Connection lost — reconnecting (attempt %1)…"_s.arg(reconnectAttempt);
}

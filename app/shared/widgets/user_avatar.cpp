#include "shared/widgets/user_avatar.h"

using namespace Qt::StringLiterals;

double avatarDotSize(double avatarSize) { return avatarSize * 0.35; }

QColor presenceDotColor(const QString &status, const KorvaColors &colors)
{
    if (status == u"online"_s)
        return colors.statusOnline;
    if (status == u"idle"_s)
        return colors.statusIdle;
    if (status == u"dnd"_s)
        return colors.statusDnd;
    if (status == u"offline"_s)
        return colors.statusOffline;
    return {};
}

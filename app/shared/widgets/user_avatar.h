#pragma once

#include "core/theme/korva_colors.h"

#include <QObject>
#include <QQmlEngine>

// The presence dot of an avatar: its diameter (ring included) for an avatar size, and its colour for
// a presence status ("online", "idle", "dnd", "offline"); an invalid colour means no dot.
double avatarDotSize(double avatarSize);
QColor presenceDotColor(const QString &status, const KorvaColors &colors);

class UserAvatarRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE double dotSize(double avatarSize) const { return avatarDotSize(avatarSize); }
    // The colours are passed in so that a binding follows the theme.
    Q_INVOKABLE QColor dotColor(const QString &status, const KorvaColors &colors) const
    {
        return presenceDotColor(status, colors);
    }
};

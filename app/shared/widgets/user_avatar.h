#pragma once

#include "core/theme/korva_colors.h"
#include "shared/models/record_enums.h"

#include <QObject>
#include <QQmlEngine>
#include <optional>

// The presence dot of an avatar: its diameter (ring included) for an avatar size, and its colour for
// a presence status; no status, no dot (an invalid colour).
double avatarDotSize(double avatarSize);
QColor presenceDotColor(std::optional<UserStatus> status, const KorvaColors &colors);
// A status as views hand it over: its name ("online", "idle", "dnd", "offline") or the backend's
// index; none for anything else (no status given).
std::optional<UserStatus> presenceOf(const QVariant &status);

class UserAvatarRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE double dotSize(double avatarSize) const { return avatarDotSize(avatarSize); }
    Q_INVOKABLE bool hasDot(const QVariant &status) const { return presenceOf(status).has_value(); }
    // The colours are passed in so that a binding follows the theme.
    Q_INVOKABLE QColor dotColor(const QVariant &status, const KorvaColors &colors) const
    {
        return presenceDotColor(presenceOf(status), colors);
    }
};

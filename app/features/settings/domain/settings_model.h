#pragma once

#include "core/settings/pref.h"

#include <QList>
#include <optional>

// The general preferences, in the order "Reset all settings" resets them.
namespace GeneralPrefs {
extern const Pref groupingWindowMinutes;
extern const Pref clock24h;
extern const Pref alwaysShowTimestamps;
extern const Pref enterSends;
extern const Pref autoEmbedImages;
extern const Pref imageEmbedWidth;
extern const Pref reducedMotion;
extern const Pref desktopNotifications;
extern const Pref suppressInDnd;
extern const Pref suppressInVoice;
extern const Pref mutedServers;
extern const Pref windowMaximized;
// Beyond the registry: on the settings page, but not reset by "Reset all settings".
extern const Pref increaseContrast;
} // namespace GeneralPrefs

const QList<Pref> &generalPrefs();
// The registry and the preferences beyond it that the settings page edits by key.
const QList<Pref> &settingsPagePrefs();
std::optional<Pref> findGeneralPref(const QString &key);

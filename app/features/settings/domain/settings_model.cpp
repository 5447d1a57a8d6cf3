/*
 * Defines the general preferences, each a key with its default, and gathers them into two lists.
 * The registry drives the reset; the settings page list extends it and is the one searched by key.
 */
#include "features/settings/domain/settings_model.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace GeneralPrefs {
// Whole-number defaults are qint64, the type SettingsModule::setIntPref writes.
const Pref groupingWindowMinutes{u"appearance.grouping_window_minutes"_s, qint64(2)};
const Pref clock24h{u"appearance.clock_24h"_s, true};
const Pref alwaysShowTimestamps{u"appearance.always_show_timestamps"_s, false};
const Pref enterSends{u"messages.enter_sends"_s, true};
const Pref autoEmbedImages{u"messages.auto_embed_images"_s, true};
const Pref imageEmbedWidth{u"messages.image_embed_width"_s, qint64(400)};
const Pref reducedMotion{u"a11y.reduced_motion"_s, false};
const Pref desktopNotifications{u"notifications.desktop"_s, true};
const Pref suppressInDnd{u"notifications.suppress_in_dnd"_s, true};
const Pref suppressInVoice{u"notifications.suppress_in_voice"_s, false};
const Pref mutedServers{u"notifications.muted_servers"_s, QStringList{}};
const Pref windowMaximized{u"window.maximized"_s, false};
const Pref increaseContrast{u"a11y.increase_contrast"_s, false};
} // namespace GeneralPrefs

const QList<Pref> &generalPrefs()
{
    using namespace GeneralPrefs;
    // Copied on the first call, so the constants above must be initialised by then; a static
    // initialiser in another source file could call too early.
    static const QList<Pref> all{groupingWindowMinutes, clock24h, alwaysShowTimestamps, enterSends,
                                 autoEmbedImages, imageEmbedWidth, reducedMotion, desktopNotifications,
                                 suppressInDnd, suppressInVoice, mutedServers, windowMaximized};
    return all;
}

const QList<Pref> &settingsPagePrefs()
{
    static const QList<Pref> all = generalPrefs() + QList<Pref>{GeneralPrefs::increaseContrast};
    return all;
}

std::optional<Pref> findGeneralPref(const QString &key)
{
    // Keys are compared exactly, case included, and an unknown key gives nullopt.
    for (const auto &pref : settingsPagePrefs())
        if (pref.key == key)
            return pref;
    return std::nullopt;
}

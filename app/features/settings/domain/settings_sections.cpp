/*
 * Describes the settings pages as data and searches them. Builder functions assemble groups of
 * rows from small helpers, and buildSettingsSections() runs the builders in the order of the
 * section enum. A row does not hold its current value: it names a kind of binding and a key under
 * which the value is found. A search runs from matchCount() through rowMatches() to matches(),
 * with query and text both folded by foldForSearch(). Section titles, icons and keys sit in a
 * separate table that is indexed by the enum and also covers sections without a builder, and
 * toVariant() flattens a row for QML.
 */
#include "features/settings/domain/settings_sections.h"

#include "features/settings/domain/settings_model.h"

#include <QRegularExpression>
#include <map>

using namespace Qt::StringLiterals;

namespace {

using Builder = SectionDef (*)();

// Fills in the parts rows have in common and leaves control, binding and range at their SettingDef
// defaults; callers set those afterwards or through action() and toggle(). The description is
// std::nullopt where the text depends on state, as with descriptionOn and descriptionOff, or where
// there is none.
SettingDef row(QString id, QString icon, QString label, std::optional<QString> description, QStringList keywords)
{
    SettingDef def;
    def.id = std::move(id);
    def.icon = std::move(icon);
    def.label = std::move(label);
    def.description = std::move(description);
    def.keywords = std::move(keywords);
    return def;
}

// Takes the row by value and hands it back, so it can be wrapped around row() inside an
// initialiser list. Only the action name is set; the control stays as it was.
SettingDef action(SettingDef def, QString what)
{
    def.action = std::move(what);
    return def;
}

// `on` and `off` stay empty for a row whose fixed description is enough. What `key` refers to
// depends on `binding`: a GeneralPrefs key for a pref, a name such as "closeToTray" for a holder,
// a store key such as "auto_gain_control" for a stored value.
SettingDef toggle(SettingDef def, SettingBinding binding, QString key, QString on = {}, QString off = {})
{
    def.control = SettingControl::toggle;
    def.binding = binding;
    def.bindingKey = std::move(key);
    def.descriptionOn = std::move(on);
    def.descriptionOff = std::move(off);
    return def;
}

SectionDef account()
{
    // Built as a local because neither row() nor action() takes a dynamicDescription; it has to be
    // set before the row is copied into the section below.
    SettingDef email = action(row(u"account.email"_s, u"alternate_email"_s, u"Email"_s, std::nullopt,
                                   {u"address"_s, u"mail"_s, u"login"_s, u"sign in"_s}),
                               u"changeEmail"_s);
    email.dynamicDescription = u"email"_s;
    SettingDef userId = action(row(u"account.user_id"_s, u"badge"_s, u"Copy user ID"_s, std::nullopt,
                                    {u"id"_s, u"identifier"_s, u"developer"_s}),
                                u"copyUserId"_s);
    userId.dynamicDescription = u"userId"_s;
    // The three parts are the section, its panels and its groups, and each group is a title
    // followed by its rows. Screen order is the order written here.
    return {SettingsSection::account,
            {},
            {{u"Account"_s,
              {action(row(u"account.edit_profile"_s, u"edit"_s, u"Edit profile"_s,
                          u"Display name, avatar, banner and about me"_s,
                          {u"avatar"_s, u"banner"_s, u"bio"_s, u"about"_s, u"name"_s}),
                      u"editProfile"_s),
               email,
               action(row(u"account.password"_s, u"key"_s, u"Password"_s, u"Change the password you sign in with"_s,
                          {u"credential"_s, u"security"_s, u"change"_s}),
                      u"changePassword"_s),
               userId}},
             {u"Connections"_s,
              {action(row(u"account.github"_s, u"code"_s, u"GitHub"_s, u"Connect your GitHub account for dev servers"_s,
                          {u"git"_s, u"repo"_s, u"integration"_s, u"oauth"_s}),
                      u"github"_s)}}}};
}

// Has a panel and no groups, so there are no rows here to restore or to mark as modified.
SectionDef privacy()
{
    return {SettingsSection::privacy, {u"blockedUsers"_s}, {}};
}

SectionDef appearance()
{
    SettingDef theme = row(u"appearance.theme"_s, u"palette"_s, u"Theme"_s, u"Follows your system when set to System"_s,
                            {u"dark"_s, u"light"_s, u"colour"_s, u"color"_s, u"night"_s});
    theme.control = SettingControl::segmented;
    // A holder binding keeps the theme out of the modified keys, so restoring the "Theme" group
    // leaves it alone.
    theme.binding = SettingBinding::holder;
    theme.bindingKey = u"themeMode"_s;
    theme.options = {{u"dark"_s, u"Dark"_s}, {u"light"_s, u"Light"_s}, {u"system"_s, u"System"_s}};

    SettingDef window = row(u"appearance.grouping_window"_s, u"timer"_s, u"Grouping window"_s,
                             u"How close together messages must be to group"_s,
                             {u"minutes"_s, u"time"_s, u"gap"_s, u"run"_s});
    window.control = SettingControl::stepper;
    window.binding = SettingBinding::pref;
    // The key is read from the preference's own definition instead of being typed again, because
    // findGeneralPref() and the list of modified keys work with that exact string. A misspelt copy
    // would leave the row without a reset.
    window.bindingKey = GeneralPrefs::groupingWindowMinutes.key;
    window.minimum = 1;
    window.maximum = 60;
    window.step = 1;
    window.unit = u"min"_s;

    SettingDef clock = row(u"appearance.clock"_s, u"schedule"_s, u"Clock"_s, u"How times are written on messages"_s,
                            {u"24 hour"_s, u"12 hour"_s, u"am"_s, u"pm"_s, u"time"_s});
    clock.control = SettingControl::segmented;
    clock.binding = SettingBinding::pref;
    clock.bindingKey = GeneralPrefs::clock24h.key;
    // The option values are booleans, not strings: picking "13:30" stands for true. Any comparison
    // with the current value has to keep that type.
    clock.options = {{false, u"1:30 pm"_s}, {true, u"13:30"_s}};

    return {SettingsSection::appearance,
            {},
            {{u"Theme"_s, {theme}},
             {u"Messages"_s,
              {toggle(row(u"appearance.compact_grouping"_s, u"view_agenda"_s, u"Compact message grouping"_s, std::nullopt,
                          {u"cozy"_s, u"compact"_s, u"density"_s, u"avatars"_s}),
                      SettingBinding::holder, u"compactGrouping"_s,
                      u"Repeated avatars are hidden within the grouping window"_s,
                      u"Every message shows its own avatar and time"_s),
               window, clock}},
             {u"Panels"_s,
              {toggle(row(u"appearance.remember_widths"_s, u"view_column"_s, u"Remember panel widths"_s, std::nullopt,
                          {u"sidebar"_s, u"members"_s, u"layout"_s, u"resize"_s}),
                      SettingBinding::holder, u"rememberPanelWidths"_s,
                      u"Dragged pane widths are restored on the next launch"_s,
                      u"Every launch starts from the default widths"_s)}}}};
}

// All rows here are bound to general preferences, so each group can be marked as modified and
// restored by SettingsScreenState.
SectionDef accessibility()
{
    return {SettingsSection::accessibility,
            {},
            {{u"Motion"_s,
              {toggle(row(u"a11y.reduced_motion"_s, u"motion_photos_off"_s, u"Reduce motion"_s, std::nullopt,
                          {u"animation"_s, u"motion"_s, u"transition"_s, u"vestibular"_s}),
                      SettingBinding::pref, GeneralPrefs::reducedMotion.key,
                      u"Transitions and control animations are switched off"_s,
                      u"Panels, menus and toggles animate as they change"_s)}},
             {u"Contrast"_s,
              {toggle(row(u"a11y.increase_contrast"_s, u"contrast"_s, u"Increase contrast"_s, std::nullopt,
                          {u"contrast"_s, u"legibility"_s, u"vision"_s, u"wcag"_s, u"readability"_s}),
                      SettingBinding::pref, GeneralPrefs::increaseContrast.key,
                      u"Quiet text is drawn darker or brighter so that it is easy to read"_s,
                      u"Timestamps, hints and headings use the theme's quiet colours"_s)}},
             {u"Reading"_s,
              {toggle(row(u"a11y.always_timestamps"_s, u"schedule"_s, u"Always show timestamps"_s,
                          u"Grouped messages show their time without hovering first"_s,
                          {u"time"_s, u"hover"_s, u"pointer"_s}),
                      SettingBinding::pref, GeneralPrefs::alwaysShowTimestamps.key)}}}};
}

// The "Always show timestamps" row here and the one in Accessibility have different ids but share
// one preference key. A change or reset made in either section therefore counts in both, and a
// search for "hover" lists both.
SectionDef textImages()
{
    SettingDef width = row(u"text.embed_width"_s, u"photo_size_select_large"_s, u"Largest image size"_s,
                            u"How wide an inline image is allowed to be"_s,
                            {u"width"_s, u"size"_s, u"thumbnail"_s, u"big"_s});
    width.control = SettingControl::slider;
    width.binding = SettingBinding::pref;
    width.bindingKey = GeneralPrefs::imageEmbedWidth.key;
    // From 200 to 800 in steps of 50 gives 13 positions. Keep the span a multiple of the step, or
    // the maximum falls between two positions.
    width.minimum = 200;
    width.maximum = 800;
    width.step = 50;
    width.unit = u"px"_s;

    return {SettingsSection::textImages,
            {},
            {{u"Composer"_s,
              {toggle(row(u"text.enter_sends"_s, u"keyboard_return"_s, u"Enter sends the message"_s, std::nullopt,
                          {u"newline"_s, u"return"_s, u"send"_s, u"shift"_s}),
                      SettingBinding::pref, GeneralPrefs::enterSends.key, u"Shift + Enter starts a new line"_s,
                      u"Enter starts a new line, Ctrl + Enter sends"_s)}},
             {u"Timestamps"_s,
              {toggle(row(u"text.always_timestamps"_s, u"schedule"_s, u"Always show timestamps"_s,
                          u"Grouped messages show their time without hovering first"_s,
                          {u"time"_s, u"hover"_s, u"date"_s}),
                      SettingBinding::pref, GeneralPrefs::alwaysShowTimestamps.key)}},
             {u"Images"_s,
              {toggle(row(u"text.auto_embed"_s, u"image"_s, u"Show images in the message list"_s, std::nullopt,
                          {u"embed"_s, u"inline"_s, u"preview"_s, u"attachment"_s}),
                      SettingBinding::pref, GeneralPrefs::autoEmbedImages.key, u"Image attachments are drawn inline"_s,
                      u"Image attachments appear as files to open"_s),
               width}}}};
}

// The two groups behave differently on restore: "Interruptions" is bound to preferences and can be
// reset, while "Sounds" is bound to holders, so groupModified() stays false for it and
// restoreGroup() passes over its rows.
SectionDef notifications()
{
    return {SettingsSection::notifications,
            {u"mutedServers"_s},
            {{u"Interruptions"_s,
              {toggle(row(u"notifications.desktop"_s, u"notifications"_s, u"Desktop notifications"_s,
                          u"The system toast, outside the Ostrel window"_s,
                          {u"native"_s, u"os"_s, u"windows"_s, u"toast"_s, u"popup"_s}),
                      SettingBinding::pref, GeneralPrefs::desktopNotifications.key),
               toggle(row(u"notifications.dnd"_s, u"do_not_disturb_on"_s, u"Quiet while Do Not Disturb"_s,
                          u"Nothing pings while your status is Do Not Disturb"_s,
                          {u"dnd"_s, u"busy"_s, u"status"_s, u"silence"_s, u"mute"_s}),
                      SettingBinding::pref, GeneralPrefs::suppressInDnd.key),
               toggle(row(u"notifications.in_voice"_s, u"headset_mic"_s, u"Quiet while in voice"_s,
                          u"Nothing pings while you are in a voice channel"_s,
                          {u"call"_s, u"voice"_s, u"streaming"_s, u"game"_s, u"mute"_s}),
                      SettingBinding::pref, GeneralPrefs::suppressInVoice.key)}},
             {u"Sounds"_s,
              {toggle(row(u"notifications.message_sounds"_s, u"volume_up"_s, u"Notification sounds"_s,
                          u"Play a sound for new messages"_s, {u"sound"_s, u"audio"_s, u"ping"_s, u"chime"_s}),
                      SettingBinding::holder, u"notificationSounds"_s),
               toggle(row(u"notifications.voice_sounds"_s, u"record_voice_over"_s, u"Join & leave sounds"_s,
                          u"Play a sound when someone joins or leaves voice"_s,
                          {u"voice"_s, u"join"_s, u"leave"_s, u"sound"_s}),
                      SettingBinding::holder, u"voiceSounds"_s)}}}};
}

// All rows of this section are stored values, addressed by their store key and not by a
// GeneralPrefs key. They never show up among the modified keys, and restoring a group here changes
// nothing.
SectionDef voice()
{
    SettingDef quality = row(u"voice.share_quality"_s, u"screen_share"_s, u"Quality"_s, std::nullopt,
                              {u"resolution"_s, u"fps"_s, u"bitrate"_s, u"stream"_s});
    quality.control = SettingControl::shareQuality;
    quality.binding = SettingBinding::stored;
    quality.bindingKey = u"screen_share_quality"_s;
    quality.dynamicDescription = u"shareQuality"_s;

    SettingDef brightness = row(u"voice.share_brightness"_s, u"brightness_medium"_s, u"Brightness"_s, std::nullopt,
                                 {u"dim"_s, u"exposure"_s, u"bright"_s});
    brightness.control = SettingControl::slider;
    brightness.binding = SettingBinding::stored;
    brightness.bindingKey = u"screen_share_brightness"_s;
    // These limits are fractions, unlike the whole numbers of the other ranged rows. Passing them
    // through an integer would turn 0.5 into 0 and lose the lower limit.
    brightness.minimum = 0.5;
    brightness.maximum = 1.0;
    brightness.step = 0;
    brightness.dynamicDescription = u"brightness"_s;

    return {SettingsSection::voice,
            {u"voiceDevices"_s},
            {{u"Processing"_s,
              {toggle(row(u"voice.noise_suppression"_s, u"blur_on"_s, u"Noise suppression"_s,
                          u"Cuts background noise from your microphone"_s,
                          {u"krisp"_s, u"background"_s, u"fan"_s, u"keyboard"_s}),
                      SettingBinding::stored, u"noise_suppression"_s),
               toggle(row(u"voice.echo_cancellation"_s, u"hearing"_s, u"Echo cancellation"_s,
                          u"Stops your speakers feeding back into the channel"_s,
                          {u"feedback"_s, u"speakers"_s, u"loop"_s}),
                      SettingBinding::stored, u"echo_cancellation"_s),
               toggle(row(u"voice.auto_gain"_s, u"graphic_eq"_s, u"Automatic gain"_s, u"Evens out your microphone level"_s,
                          {u"agc"_s, u"volume"_s, u"level"_s, u"quiet"_s, u"loud"_s}),
                      SettingBinding::stored, u"auto_gain_control"_s)}},
             {u"Screen share"_s, {quality, brightness}}}};
}

SectionDef keybinds()
{
    struct Bind {
        const char16_t *group;
        const char16_t *label;
        const char16_t *keys;
    };
    // Entries of one group must stand next to each other, because the loop below compares an entry
    // only with the group opened last. A "Navigate" entry added at the end would open a second
    // group with the same title.
    static const Bind table[] = {
        {u"Navigate", u"Command palette", u"Ctrl K"},
        {u"Navigate", u"Search in channel", u"Ctrl F"},
        {u"Navigate", u"Previous / next channel", u"Ctrl Alt ↑ ↓"},
        {u"Navigate", u"Jump to server", u"Ctrl 1-9"},
        {u"Layout", u"Toggle sidebar", u"Ctrl B"},
        {u"Layout", u"Toggle members", u"Ctrl ⇧ M"},
        {u"Layout", u"Settings", u"Ctrl ,"},
        {u"Voice", u"Mute / unmute", u"Ctrl ⇧ D"},
        {u"Voice", u"Deafen", u"Ctrl ⇧ H"},
        {u"Composer", u"Send", u"Enter"},
        {u"Composer", u"Newline", u"⇧ Enter"},
        {u"Composer", u"Cancel reply / close", u"Esc"},
    };
    // Needs an entry for every group name used in the table: the lookup is by at(), which throws
    // std::out_of_range for a missing one and so would stop the whole list of sections from being
    // built.
    static const std::map<QString, QString> icons{{u"Navigate"_s, u"explore"_s},
                                                  {u"Layout"_s, u"dashboard"_s},
                                                  {u"Voice"_s, u"mic"_s},
                                                  {u"Composer"_s, u"edit_note"_s}};
    SectionDef def{SettingsSection::keybinds, {}, {}};
    for (const auto &bind : table) {
        const QString group = QString::fromUtf16(bind.group);
        const QString label = QString::fromUtf16(bind.label);
        const QString keys = QString::fromUtf16(bind.keys);
        // Opens a group whenever the title changes. The first four entries share "Navigate", the
        // fifth opens "Layout", and the twelve entries end up in four groups.
        if (def.groups.isEmpty() || def.groups.last().title != group)
            def.groups.append({group, {}});
        // The chip text itself is not searched, so the key combination is added as a keyword, next
        // to three general words and the words of the label. "Mute / unmute" yields "shortcut",
        // "hotkey", "keybind", "ctrl ⇧ d", "mute", "/" and "unmute".
        QStringList keywords{u"shortcut"_s, u"hotkey"_s, u"keybind"_s, keys.toLower()};
        keywords += label.toLower().split(u' ', Qt::SkipEmptyParts);
        SettingDef r = row(keybindRowId(group, label), icons.at(group), label, std::nullopt, keywords);
        // A chip only displays its text. The row gets no binding or action, so it takes no part in
        // modified keys or resets.
        r.control = SettingControl::chip;
        r.chipText = keys;
        def.groups.last().rows.append(r);
    }
    return def;
}

SectionDef appWindow()
{
    SettingDef version = row(u"app.version"_s, u"system_update"_s, u"Version 1.14.0"_s,
                              u"Checks hourly and when the window regains focus"_s,
                              {u"update"_s, u"version"_s, u"release"_s, u"upgrade"_s});
    // The control alone marks this row as the update check; it carries no binding key and no
    // action name.
    version.control = SettingControl::updateCheck;
    return {SettingsSection::appWindow,
            {},
            {{u"Window"_s,
              {toggle(row(u"app.close_to_tray"_s, u"move_to_inbox"_s, u"Keep running in the tray"_s, std::nullopt,
                          {u"tray"_s, u"close"_s, u"background"_s, u"minimise"_s}),
                      SettingBinding::holder, u"closeToTray"_s, u"Closing the window keeps Ostrel in the system tray"_s,
                      u"Closing the window quits Ostrel completely"_s),
               toggle(row(u"app.start_maximized"_s, u"fullscreen"_s, u"Start maximized"_s, std::nullopt,
                          {u"fullscreen"_s, u"window"_s, u"startup"_s, u"launch"_s}),
                      SettingBinding::pref, GeneralPrefs::windowMaximized.key, u"Ostrel opens filling the screen"_s,
                      u"Ostrel opens at the size you last left it"_s)}},
             {u"Updates"_s, {version}}}};
}

// The row only names the "resetAll" action and resets nothing itself. Being an action without a
// preference binding, it is also skipped by restoreGroup().
SectionDef advanced()
{
    SettingDef reset = action(row(u"advanced.reset_all"_s, u"restart_alt"_s, u"Reset all settings"_s,
                                   u"Put every preference on this page back to its default"_s,
                                   {u"reset"_s, u"default"_s, u"clear"_s, u"factory"_s}),
                               u"resetAll"_s);
    // Passed on by toVariant(), so that QML can tell this action from the harmless ones.
    reset.destructive = true;
    return {SettingsSection::advanced, {}, {{u"Preferences"_s, {reset}}}};
}

// The map is sorted by enum value, and buildSettingsSections() walks it, so the enum decides the
// order of the navigation; moving lines in this list has no effect. On a platform outside the
// three desktop ones "appWindow" has no builder and is left out.
const std::map<SettingsSection, Builder> &sectionBuilders()
{
    // No builder for "profile": the profile editor opens from the account section instead.
    static const std::map<SettingsSection, Builder> builders{
        {SettingsSection::account, &account},
        {SettingsSection::privacy, &privacy},
        {SettingsSection::appearance, &appearance},
        {SettingsSection::accessibility, &accessibility},
        {SettingsSection::textImages, &textImages},
        {SettingsSection::notifications, &notifications},
        {SettingsSection::voice, &voice},
        {SettingsSection::keybinds, &keybinds},
#if defined(Q_OS_LINUX) || defined(Q_OS_WIN) || defined(Q_OS_MACOS)
        {SettingsSection::appWindow, &appWindow},
#endif
        {SettingsSection::advanced, &advanced},
    };
    return builders;
}

// Gives the names that toVariant() hands to QML. Renaming one changes what QML receives, even
// where the enum stays the same.
QString controlName(SettingControl control)
{
    // There is no default case, so that a compiler with switch warnings can point out a newly
    // added control that has no name yet. The return after the switch covers values outside the
    // enum.
    switch (control) {
    case SettingControl::none: return u"none"_s;
    case SettingControl::toggle: return u"toggle"_s;
    case SettingControl::segmented: return u"segmented"_s;
    case SettingControl::stepper: return u"stepper"_s;
    case SettingControl::slider: return u"slider"_s;
    case SettingControl::chip: return u"chip"_s;
    case SettingControl::shareQuality: return u"shareQuality"_s;
    case SettingControl::updateCheck: return u"updateCheck"_s;
    }
    return u"none"_s;
}

// Follows the same pattern as controlName(): no default case, with "none" as the answer for a
// value outside the enum.
QString bindingName(SettingBinding binding)
{
    switch (binding) {
    case SettingBinding::none: return u"none"_s;
    case SettingBinding::pref: return u"pref"_s;
    case SettingBinding::holder: return u"holder"_s;
    case SettingBinding::stored: return u"stored"_s;
    }
    return u"none"_s;
}

} // namespace

QString foldForSearch(const QString &text)
{
    // Lower case without accents, so that "réglage" finds "reglage" and the other way round.
    const QString decomposed = text.toLower().normalized(QString::NormalizationForm_KD);
    // After the decomposition "é" is a plain "e" followed by a combining accent, and dropping the
    // accent leaves "e". A letter that does not decompose, such as "ø", stays as it is. Marks are
    // only removed, so the decomposed length is enough to reserve.
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    return out;
}

// Looks for the whole query as one piece of text and does not split it into words: "sounds" finds
// the "Notification sounds" row, "message sounds" does not. Label, fixed description and keywords
// are searched; descriptionOn, descriptionOff, dynamicDescription and chipText are not, so words
// that should be found there need a keyword.
bool SettingDef::matches(const QString &query) const
{
    if (query.isEmpty())
        return true;
    // Both sides must be folded the same way, otherwise an accent or capital on one side would
    // prevent a match.
    const QString q = foldForSearch(query);
    if (foldForSearch(label).contains(q))
        return true;
    if (description && foldForSearch(*description).contains(q))
        return true;
    for (const auto &keyword : keywords)
        if (foldForSearch(keyword).contains(q))
            return true;
    return false;
}

// The title test uses the section and not the row, so when it succeeds it does so for all rows:
// "appear" matches all five rows of Appearance, though not every row contains it. matchCount() and
// the screen's shownGroups() both go through here, which keeps the counts in the navigation equal
// to the rows displayed.
bool SectionDef::rowMatches(const SettingDef &row, const QString &query) const
{
    // Typing a section's name finds all of it, as people look for "Appearance" or "Privacy".
    return row.matches(query) || (!query.isEmpty() && foldForSearch(sectionMeta(section).title).contains(foldForSearch(query)));
}

// A missing description becomes an empty string, so QML finds the same set of entries for each
// row. "prefKey" repeats the binding key for general preferences only and is empty otherwise; it
// is the key that isModified() and resetPref() of the screen state expect.
QVariantMap SettingDef::toVariant() const
{
    QVariantList optionList;
    for (const auto &option : options)
        optionList.append(QVariantMap{{u"value"_s, option.value}, {u"label"_s, option.label}});
    return {{u"id"_s, id},
            {u"icon"_s, icon},
            {u"label"_s, label},
            {u"description"_s, description.value_or(QString())},
            {u"descriptionOn"_s, descriptionOn},
            {u"descriptionOff"_s, descriptionOff},
            {u"dynamicDescription"_s, dynamicDescription},
            {u"control"_s, controlName(control)},
            {u"binding"_s, bindingName(binding)},
            {u"bindingKey"_s, bindingKey},
            {u"prefKey"_s, binding == SettingBinding::pref ? bindingKey : QString()},
            {u"options"_s, optionList},
            {u"minimum"_s, minimum},
            {u"maximum"_s, maximum},
            {u"step"_s, step},
            {u"unit"_s, unit},
            {u"chipText"_s, chipText},
            {u"action"_s, action},
            {u"destructive"_s, destructive}};
}

// Counts rows, not groups. With an empty query every row matches, so the result is the section's
// total, and a section made of panels alone gives 0.
int SectionDef::matchCount(const QString &query) const
{
    int count = 0;
    for (const auto &group : groups)
        for (const auto &def : group.rows)
            count += rowMatches(def, query) ? 1 : 0;
    return count;
}

// The list is built on first use and lives until the program ends, so references to its entries
// can be kept.
const QList<SectionMeta> &settingsSectionMetas()
{
    using S = SettingsSection;
    using G = SettingsNavGroup;
    // The position of an entry must equal the enum value of its section, since sectionMeta() uses
    // that value as an index. "profile" keeps its place although it has no builder: taking it out
    // would shift the later entries and give each of those sections its neighbour's title and
    // icon.
    static const QList<SectionMeta> metas{
        {S::account, u"account"_s, u"person"_s, u"My Account"_s, u"Your sign-in details and how you reach this account."_s, G::user},
        {S::profile, u"profile"_s, u"account_circle"_s, u"Profile"_s, u"How you appear to everyone else."_s, G::user},
        {S::privacy, u"privacy"_s, u"shield"_s, u"Privacy & Safety"_s, u"Who can reach you, and who cannot."_s, G::user},
        {S::appearance, u"appearance"_s, u"palette"_s, u"Appearance"_s, u"How Ostrel looks on this machine."_s, G::app},
        {S::accessibility, u"accessibility"_s, u"accessibility_new"_s, u"Accessibility"_s, u"Motion, contrast and timing."_s, G::app},
        {S::textImages, u"textImages"_s, u"chat"_s, u"Text & Images"_s, u"What the message list renders, and how you send."_s, G::app},
        {S::notifications, u"notifications"_s, u"notifications"_s, u"Notifications"_s, u"What interrupts you, and when."_s, G::app},
        {S::voice, u"voice"_s, u"mic"_s, u"Voice & Video"_s, u"Devices, processing and screen share."_s, G::app},
        {S::keybinds, u"keybinds"_s, u"keyboard"_s, u"Keybinds"_s, u"Every shortcut, and what it is bound to."_s, G::app},
        {S::appWindow, u"appWindow"_s, u"desktop_windows"_s, u"App & Window"_s, u"Startup, the tray, and updates."_s, G::app},
        {S::advanced, u"advanced"_s, u"tune"_s, u"Advanced"_s, u"Diagnostics and the escape hatches."_s, G::app},
    };
    return metas;
}

// Indexes directly instead of searching, so a new enum value needs its entry in the table before
// it is passed in; QList::at() requires an index within the list.
const SectionMeta &sectionMeta(SettingsSection section)
{
    return settingsSectionMetas().at(int(section));
}

// The comparison is exact and case-sensitive. It also succeeds for a section without a builder,
// such as "profile", so a result does not mean that buildSettingsSection() has something to
// return.
std::optional<SettingsSection> sectionFromKey(const QString &key)
{
    for (const auto &meta : settingsSectionMetas())
        if (meta.key == key)
            return meta.section;
    return std::nullopt;
}

// Runs every builder again on each call and returns a fresh list, so the caller owns its copy and
// should keep it, as SettingsScreenState does, instead of asking for it on each read.
QList<SectionDef> buildSettingsSections()
{
    QList<SectionDef> sections;
    for (const auto &[section, build] : sectionBuilders())
        sections.append(build());
    return sections;
}

// Runs a single builder. The result is std::nullopt for a section without one, so callers have to
// check it before use.
std::optional<SectionDef> buildSettingsSection(SettingsSection section)
{
    const auto &builders = sectionBuilders();
    const auto it = builders.find(section);
    if (it == builders.end())
        return std::nullopt;
    return it->second();
}

// The id is derived from the visible label, so rewording a label in the keybind table also changes
// the row's id. The group is only put in lower case, which suits the one-word names in use.
QString keybindRowId(const QString &group, const QString &label)
{
    // The "+" takes a whole run of other characters as one, so " / " becomes a single underscore:
    // "Navigate" with "Previous / next channel" gives "keybinds.navigate.previous_next_channel".
    // The label is put in lower case first, because capitals would otherwise be replaced as well.
    static const QRegularExpression others(u"[^a-z0-9]+"_s);
    return u"keybinds."_s + group.toLower() + u'.' + label.toLower().replace(others, u"_"_s);
}

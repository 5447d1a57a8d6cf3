#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// The catalogue of the settings screen: sections, their groups and rows, as plain data. The screen
// draws it; search and the modified marks work on it alone.

enum class SettingsSection { account, profile, privacy, appearance, accessibility, textImages, notifications, voice,
                             keybinds, appWindow, advanced };
enum class SettingsNavGroup { user, app };

struct SectionMeta {
    SettingsSection section;
    QString key; // the section's name as QML and tests see it ("textImages")
    QString icon;
    QString title;
    QString subtitle;
    SettingsNavGroup group;
};

// What a row's trailing control is; the screen picks the matching widget.
enum class SettingControl { none, toggle, segmented, stepper, slider, chip, shareQuality, updateCheck };

// Where a row's value lives. `pref` names a general preference (it drives the modified mark and
// "Reset"); the other kinds name a dedicated holder or a key of the store owned by another feature.
enum class SettingBinding { none, pref, holder, stored };

struct SettingOption {
    QVariant value;
    QString label;
};

struct SettingDef {
    QString id;
    QString icon;
    QString label;
    std::optional<QString> description;
    // A subtitle computed from state, which wins over the static one. Toggles carry their two
    // wordings; the others name what the screen computes it from ("email", "userId", …).
    QString descriptionOn;
    QString descriptionOff;
    QString dynamicDescription;
    QStringList keywords;
    SettingControl control = SettingControl::none;
    SettingBinding binding = SettingBinding::none;
    QString bindingKey; // the pref's key, the holder's name or the store key
    QList<SettingOption> options; // segmented choices
    double minimum = 0;
    double maximum = 0;
    double step = 1;
    QString unit;
    QString chipText; // keybinds: the keys
    QString action;   // what a click does, or empty
    bool destructive = false;

    bool hasDynamicDescription() const { return !descriptionOn.isEmpty() || !dynamicDescription.isEmpty(); }
    // True for an empty query; otherwise when the query is part of the label, the static
    // description or a keyword, compared without case and accents. Computed subtitles are not
    // searched.
    bool matches(const QString &query) const;
    QVariantMap toVariant() const;
};

struct SettingsGroupDef {
    QString title;
    QList<SettingDef> rows;
};

struct SectionDef {
    SettingsSection section;
    QStringList panels; // names of whole views above the groups, shown only without a query
    QList<SettingsGroupDef> groups;

    // A row is listed for a query when it matches it or the query is part of the section's title.
    bool rowMatches(const SettingDef &row, const QString &query) const;
    int matchCount(const QString &query) const;
};

// Every section in navigation order, with its title, subtitle and group.
const QList<SectionMeta> &settingsSectionMetas();
const SectionMeta &sectionMeta(SettingsSection section);
std::optional<SettingsSection> sectionFromKey(const QString &key);

// The sections that have a builder, in navigation order, each built. "profile" has none, so it is
// never listed; "appWindow" is there on desktop platforms.
QList<SectionDef> buildSettingsSections();
std::optional<SectionDef> buildSettingsSection(SettingsSection section);

// Lower case with accents removed: the form both sides of a search are compared in.
QString foldForSearch(const QString &text);

// "keybinds." + the group and the label in lower case, every run of other characters than a-z and
// 0-9 in the label replaced by "_".
QString keybindRowId(const QString &group, const QString &label);

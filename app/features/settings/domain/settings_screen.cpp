/*
 * Turns a selected section and a search query into what the settings screen lists and shows. None
 * of that is cached: listed() filters the sections by the query, shown() picks one of them, and
 * the navigation, title and group getters compute their answer from those two when read. A setter
 * therefore only stores its input and emits contentChanged. The modified keys work differently:
 * they are stored, and refreshed when the preferences controller reports a change.
 */
#include "features/settings/domain/settings_screen.h"

#include "core/settings/prefs_controller.h"
#include "core/state/app_container.h"
#include "features/settings/domain/settings_model.h"

using namespace Qt::StringLiterals;

SettingsScreenState::SettingsScreenState(QObject *parent)
    : SettingsScreenState(AppContainer::instance().prefs(), parent)
{
}

SettingsScreenState::SettingsScreenState(PrefsController &prefs, QObject *parent)
    : QObject(parent)
    , m_prefs(&prefs)
    , m_sections(buildSettingsSections())
{
    connect(m_prefs, &PrefsController::prefChanged, this, &SettingsScreenState::refreshModified);
    // The signal reports later changes only. Without this first call, a preference that is already
    // off its default would look unmodified until the next edit.
    refreshModified();
}

PrefsController &SettingsScreenState::prefs() const
{
    return *m_prefs;
}

void SettingsScreenState::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    emit contentChanged();
}

// A key that belongs to no section is ignored and the selection stays as it was.
void SettingsScreenState::setSelectedSection(const QString &key)
{
    const auto section = sectionFromKey(key);
    if (!section || *section == m_selected)
        return;
    m_selected = *section;
    emit selectedSectionChanged();
    emit contentChanged();
}

QList<QPair<SettingsSection, int>> SettingsScreenState::listed() const
{
    QList<QPair<SettingsSection, int>> out;
    for (const auto &def : m_sections) {
        const int count = def.matchCount(m_query);
        if (m_query.isEmpty() || count > 0)
            out.append({def.section, count});
    }
    return out;
}

// The selection wins while it is listed. Otherwise the first listed section stands in for it
// without touching m_selected, so clearing the query brings the old selection back.
std::optional<SettingsSection> SettingsScreenState::shown() const
{
    const auto sections = listed();
    if (sections.isEmpty())
        return std::nullopt;
    for (const auto &[section, count] : sections)
        if (section == m_selected)
            return section;
    return sections.first().first;
}

QVariantList SettingsScreenState::navItems() const
{
    QVariantList items;
    for (const auto &[section, count] : listed()) {
        const auto &meta = sectionMeta(section);
        items.append(QVariantMap{{u"key"_s, meta.key},
                                 {u"icon"_s, meta.icon},
                                 {u"title"_s, meta.title},
                                 {u"group"_s, meta.group == SettingsNavGroup::user ? u"user"_s : u"app"_s},
                                 {u"count"_s, count}});
    }
    return items;
}

QString SettingsScreenState::shownSection() const
{
    const auto section = shown();
    return section ? sectionMeta(*section).key : QString();
}

QString SettingsScreenState::shownTitle() const
{
    const auto section = shown();
    return section ? sectionMeta(*section).title : QString();
}

QString SettingsScreenState::shownSubtitle() const
{
    const auto section = shown();
    return section ? sectionMeta(*section).subtitle : QString();
}

QStringList SettingsScreenState::panels() const
{
    const auto section = shown();
    // Panels are not part of the row search, so they appear only while the query is empty.
    if (!section || !m_query.isEmpty())
        return {};
    for (const auto &def : m_sections)
        if (def.section == *section)
            return def.panels;
    return {};
}

QList<SettingsGroupDef> SettingsScreenState::shownGroups() const
{
    const auto section = shown();
    QList<SettingsGroupDef> out;
    if (!section)
        return out;
    for (const auto &def : m_sections) {
        if (def.section != *section)
            continue;
        for (const auto &group : def.groups) {
            SettingsGroupDef matching{group.title, {}};
            for (const auto &row : group.rows)
                if (def.rowMatches(row, m_query))
                    matching.rows.append(row);
            // Dropping empty groups shifts the indexes: with the query "clock" in Appearance,
            // "Messages" is group 0 instead of 1 and holds a single row.
            if (!matching.rows.isEmpty())
                out.append(matching);
        }
    }
    return out;
}

QVariantList SettingsScreenState::groups() const
{
    QVariantList out;
    for (const auto &group : shownGroups()) {
        QVariantList rows;
        for (const auto &row : group.rows)
            rows.append(row.toVariant());
        out.append(QVariantMap{{u"title"_s, group.title}, {u"rows"_s, rows}});
    }
    return out;
}

// The index counts in the list that groups() returns for the current query, so one taken before a
// query change may point at another group. Rows bound to a holder or to the store never count as
// modified.
bool SettingsScreenState::groupModified(int groupIndex) const
{
    const auto groups = shownGroups();
    if (groupIndex < 0 || groupIndex >= groups.size())
        return false;
    for (const auto &row : groups.at(groupIndex).rows)
        if (row.binding == SettingBinding::pref && m_modifiedKeys.contains(row.bindingKey))
            return true;
    return false;
}

void SettingsScreenState::restoreGroup(int groupIndex)
{
    const auto groups = shownGroups();
    if (groupIndex < 0 || groupIndex >= groups.size())
        return;
    // `groups` is a local copy, so the change signals set off by the resets cannot disturb this
    // loop.
    for (const auto &row : groups.at(groupIndex).rows)
        if (row.binding == SettingBinding::pref)
            resetPref(row.bindingKey);
}

void SettingsScreenState::resetPref(const QString &prefKey)
{
    if (const auto pref = findGeneralPref(prefKey))
        prefs().reset(*pref);
}

void SettingsScreenState::refreshModified()
{
    QStringList keys;
    for (const auto &pref : settingsPagePrefs())
        if (prefs().isModified(pref))
            keys.append(pref.key);
    // Going from one non-default value to another leaves the list as it was; comparing first
    // spares QML a needless update.
    if (keys == m_modifiedKeys)
        return;
    m_modifiedKeys = keys;
    emit modifiedKeysChanged();
}

#pragma once

#include "features/settings/domain/settings_sections.h"

#include <QObject>
#include <QQmlEngine>

class PrefsController;

// The state of one open settings screen: the selected section and the query, and from them what the
// navigation lists and what the content column shows. It lives as long as the screen, so reopening
// starts again at "My Account" with an empty query.
class SettingsScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString selectedSection READ selectedSection WRITE setSelectedSection NOTIFY selectedSectionChanged)
    // The listed sections: { key, icon, title, group ("user"/"app"), count }.
    Q_PROPERTY(QVariantList navItems READ navItems NOTIFY contentChanged)
    // The section the content column shows (the selection, or the first listed one when the selection
    // has no match); empty when nothing matches.
    Q_PROPERTY(QString shownSection READ shownSection NOTIFY contentChanged)
    Q_PROPERTY(QString shownTitle READ shownTitle NOTIFY contentChanged)
    Q_PROPERTY(QString shownSubtitle READ shownSubtitle NOTIFY contentChanged)
    Q_PROPERTY(QStringList panels READ panels NOTIFY contentChanged)
    // The groups with a matching row: { title, rows: [row…] } (see SettingDef::toVariant).
    Q_PROPERTY(QVariantList groups READ groups NOTIFY contentChanged)
    // The keys of the general preferences that differ from their defaults.
    Q_PROPERTY(QStringList modifiedKeys READ modifiedKeys NOTIFY modifiedKeysChanged)

public:
    explicit SettingsScreenState(QObject *parent = nullptr);
    // Uses `prefs` instead of the container's (for tests).
    explicit SettingsScreenState(PrefsController &prefs, QObject *parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QString selectedSection() const { return sectionMeta(m_selected).key; }
    void setSelectedSection(const QString &key);

    QVariantList navItems() const;
    QString shownSection() const;
    QString shownTitle() const;
    QString shownSubtitle() const;
    QStringList panels() const;
    QVariantList groups() const;
    QStringList modifiedKeys() const { return m_modifiedKeys; }

    // The listed sections with their match counts, in navigation order.
    QList<QPair<SettingsSection, int>> listed() const;
    std::optional<SettingsSection> shown() const;

    Q_INVOKABLE bool isModified(const QString &prefKey) const { return m_modifiedKeys.contains(prefKey); }
    // True when a matching row of the shown section's group has a modified preference.
    Q_INVOKABLE bool groupModified(int groupIndex) const;
    // Resets the preference of every matching row of that group.
    Q_INVOKABLE void restoreGroup(int groupIndex);
    Q_INVOKABLE void resetPref(const QString &prefKey);

signals:
    void queryChanged();
    void selectedSectionChanged();
    void contentChanged();
    void modifiedKeysChanged();

private:
    PrefsController &prefs() const;
    void rebuild();
    void refreshModified();
    QList<SettingsGroupDef> shownGroups() const;

    PrefsController *m_prefs = nullptr;
    QList<SectionDef> m_sections;
    SettingsSection m_selected = SettingsSection::account;
    QString m_query;
    QStringList m_modifiedKeys;
};

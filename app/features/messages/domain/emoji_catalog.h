#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The emoji the picker offers, by group in Unicode's order, with their skin-tone forms.
class EmojiCatalog {
public:
    struct Entry {
        QString emoji;
        QString name;
        QString group;
        // Forms with the five skin tones (light ... dark), empty when there are none.
        QStringList tones;
    };

    // Reads Unicode's emoji-test.txt text: fully-qualified emoji only; component entries and
    // skin-tone forms are not entries of their own.
    static EmojiCatalog parse(const QString &emojiTestText);
    // The catalogue bundled with the application, parsed once on first use.
    static const EmojiCatalog &bundled();

    const QList<Entry> &entries() const { return m_entries; }
    QStringList groups() const { return m_groups; }
    const Entry *find(const QString &emoji) const;

private:
    QList<Entry> m_entries;
    QStringList m_groups;
    QHash<QString, qsizetype> m_index;
};

// What the emoji picker shows: the recently used emoji, one group, or the matches of a search.
class EmojiPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList categories READ categories CONSTANT)
    // "Recent" or a group name.
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY emojisChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY emojisChanged)
    // 0 for the default yellow, 1 ... 5 for light ... dark.
    Q_PROPERTY(int skinTone READ skinTone WRITE setSkinTone NOTIFY emojisChanged)
    // { emoji, name, picker } rows (delegates act through `picker`).
    Q_PROPERTY(QVariantList emojis READ emojis NOTIFY emojisChanged)
    // { name, icon, current, picker } rows for the category tabs.
    Q_PROPERTY(QVariantList categoryRows READ categoryRows NOTIFY emojisChanged)

public:
    static inline const QString kRecent = QStringLiteral("Recent");
    static constexpr int kMaxRecent = 32;

    explicit EmojiPickerModel(QObject *parent = nullptr);
    EmojiPickerModel(const EmojiCatalog &catalog, QObject *parent = nullptr);

    QStringList categories() const;
    QString category() const { return m_category; }
    void setCategory(const QString &category);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    int skinTone() const { return m_skinTone; }
    void setSkinTone(int tone);
    QVariantList emojis() const;
    QVariantList categoryRows() const;

    // A cell was clicked: remembered as recent, then announced.
    Q_INVOKABLE void choose(const QString &emoji);

    // Marks an emoji as used (first in the recent list).
    Q_INVOKABLE void recordUse(const QString &emoji);
    // A Material icon name for a category tab.
    Q_INVOKABLE static QString iconFor(const QString &category);

signals:
    void emojisChanged();
    void chosen(const QString &emoji);

private:
    QString _withTone(const EmojiCatalog::Entry &entry) const;

    const EmojiCatalog &m_catalog;
    QString m_category = kRecent;
    QString m_query;
    int m_skinTone = 0;
};

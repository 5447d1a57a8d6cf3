/*
 * Turns Unicode's emoji list into a catalogue and serves it to the picker as rows. The parser goes
 * over the lines once, keeping plain emoji as entries and toned forms aside, then attaches the
 * forms to their entries. The model stores category, query and tone, and works out the rows anew
 * on each read, so its setters just store the value and emit emojisChanged. The recent list is a
 * single static shared by the models and held in memory, so it ends with the process.
 */
#include "features/messages/domain/emoji_catalog.h"

#include <QDebug>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

bool isToneModifier(char32_t c)
{
    return c >= 0x1F3FB && c <= 0x1F3FF;
}

// Shared by every picker of the run, most recent first.
QStringList &recentEmoji()
{
    static QStringList recent;
    return recent;
}

} // namespace

EmojiCatalog EmojiCatalog::parse(const QString &text)
{
    EmojiCatalog catalog;
    QString group;
    // Base emoji -> its forms by tone (index 0 ... 4).
    QHash<QString, QStringList> tones;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        // Tested before the comment check below, which would otherwise swallow the group headers,
        // as they start with "#" too.
        if (line.startsWith(u"# group:")) {
            group = line.mid(8).trimmed().toString();
            continue;
        }
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype semicolon = line.indexOf(u';');
        const qsizetype hash = line.indexOf(u'#');
        // This also drops a line without "#", since a missing hash is -1 and so less than the
        // semicolon's position.
        if (semicolon < 0 || hash < semicolon)
            continue;
        if (line.mid(semicolon + 1, hash - semicolon - 1).trimmed() != u"fully-qualified")
            continue;
        if (group == u"Component")
            continue;
        QString emoji;
        QList<char32_t> modifiers;
        QString base;
        // Builds the full emoji and, beside it, the same sequence without tone modifiers. "1F44B
        // 1F3FD" gives a two-part emoji, the base 1F44B and one modifier.
        for (QStringView code : line.left(semicolon).trimmed().split(u' ', Qt::SkipEmptyParts)) {
            bool ok = false;
            const char32_t point = char32_t(code.toUInt(&ok, 16));
            if (!ok)
                break;
            const QString piece = QString::fromUcs4(&point, 1);
            emoji += piece;
            if (isToneModifier(point))
                modifiers << point;
            else
                base += piece;
        }
        // "# 😀 E1.0 grinning face": the name follows the version.
        const QStringView comment = line.mid(hash + 1).trimmed();
        // The first space after the "E" of the version ends it; what follows is the name, here
        // "grinning face".
        const qsizetype versionEnd = comment.indexOf(u' ', comment.indexOf(u'E'));
        const QString name = versionEnd < 0 ? QString() : comment.mid(versionEnd + 1).toString();
        if (emoji.isEmpty())
            continue;
        if (!modifiers.isEmpty()) {
            // Only one tone throughout: a form of a base emoji. Mixed tones are left out.
            if (std::all_of(modifiers.cbegin(), modifiers.cend(), [&](char32_t m) { return m == modifiers.first(); })) {
                QStringList &forms = tones[base];
                // Makes room for all five tones before indexing; slots not yet filled hold empty
                // strings. The modifier 0x1F3FD goes to index 2.
                forms.resize(5);
                forms[int(modifiers.first() - 0x1F3FB)] = emoji;
            }
            continue;
        }
        // Groups are listed in the order their first plain emoji appears, which keeps the file's
        // order.
        if (!catalog.m_groups.contains(group))
            catalog.m_groups << group;
        // Must come before the append: the current size is the position the new entry is about to
        // take.
        catalog.m_index.insert(emoji, catalog.m_entries.size());
        catalog.m_entries.append({emoji, name, group, {}});
    }
    for (auto it = tones.cbegin(); it != tones.cend(); ++it) {
        // Tone forms drop the variation selector that the plain form may carry.
        const auto found = catalog.m_index.constFind(it.key());
        // The toned pointing hand "261D 1F3FD" has the base 261D, but its plain entry is "261D
        // FE0F", so the first lookup misses and this one hits.
        const auto withSelector = catalog.m_index.constFind(it.key() + QChar(0xFE0F));
        const auto at = found != catalog.m_index.cend() ? found : withSelector;
        // An empty string in the list means a tone is missing. Such a set is dropped whole, so an
        // entry has either no tones or all five.
        if (at != catalog.m_index.cend() && !it.value().contains(QString()))
            catalog.m_entries[*at].tones = it.value();
    }
    return catalog;
}

const EmojiCatalog &EmojiCatalog::bundled()
{
    static const EmojiCatalog catalog = [] {
        QFile file(u":/emoji/emoji-test.txt"_s);
        if (!file.open(QIODevice::ReadOnly)) {
            qDebug() << "[Emoji] the bundled emoji list is missing";
            // Without the list the picker still works, with "Recent" as its one category.
            return EmojiCatalog();
        }
        return parse(QString::fromUtf8(file.readAll()));
    }();
    return catalog;
}

const EmojiCatalog::Entry *EmojiCatalog::find(const QString &emoji) const
{
    const auto it = m_index.constFind(emoji);
    // The pointer leads into the catalogue's own list and is valid as long as that catalogue lives
    // unchanged.
    return it == m_index.cend() ? nullptr : &m_entries.at(*it);
}

EmojiPickerModel::EmojiPickerModel(QObject *parent)
    : EmojiPickerModel(EmojiCatalog::bundled(), parent)
{
}

// The catalogue is kept by reference and must outlive the model, so never pass a temporary.
EmojiPickerModel::EmojiPickerModel(const EmojiCatalog &catalog, QObject *parent)
    : QObject(parent)
    , m_catalog(catalog)
{
}

QStringList EmojiPickerModel::categories() const
{
    return QStringList{kRecent} + m_catalog.groups();
}

void EmojiPickerModel::setCategory(const QString &category)
{
    if (category == m_category)
        return;
    m_category = category;
    emit emojisChanged();
}

void EmojiPickerModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit emojisChanged();
}

void EmojiPickerModel::setSkinTone(int tone)
{
    // Clamped before the comparison, so setting 9 while the tone is already 5 emits nothing.
    tone = std::clamp(tone, 0, 5);
    if (tone == m_skinTone)
        return;
    m_skinTone = tone;
    emit emojisChanged();
}

QString EmojiPickerModel::_withTone(const EmojiCatalog::Entry &entry) const
{
    // Tone 0 means the default form. Tones 1 to 5 map to indexes 0 to 4, so tone 3 reads index 2.
    if (m_skinTone == 0 || entry.tones.size() != 5)
        return entry.emoji;
    return entry.tones.at(m_skinTone - 1);
}

QVariantList EmojiPickerModel::emojis() const
{
    QVariantList rows;
    const auto row = [&](const QString &emoji, const QString &name) {
        // The cast is needed because this method is const while the delegates call non-const
        // methods through the pointer.
        rows.append(QVariantMap{{u"emoji"_s, emoji}, {u"name"_s, name},
                                {u"picker"_s, QVariant::fromValue(const_cast<EmojiPickerModel *>(this))}});
    };
    const QString query = m_query.trimmed();
    // A search covers all groups and overrides the chosen category; a query of spaces alone counts
    // as none.
    if (!query.isEmpty()) {
        for (const auto &entry : m_catalog.entries())
            if (entry.name.contains(query, Qt::CaseInsensitive))
                row(_withTone(entry), entry.name);
        return rows;
    }
    if (m_category == kRecent) {
        // Recent entries are kept as chosen, tone included.
        for (const QString &emoji : std::as_const(recentEmoji())) {
            // Toned forms are not in the index, so the lookup gives null for them and the row's
            // name is empty.
            const auto *entry = m_catalog.find(emoji);
            row(emoji, entry ? entry->name : QString());
        }
        return rows;
    }
    for (const auto &entry : m_catalog.entries())
        if (entry.group == m_category)
            row(_withTone(entry), entry.name);
    return rows;
}

QVariantList EmojiPickerModel::categoryRows() const
{
    QVariantList rows;
    for (const QString &name : categories())
        rows.append(QVariantMap{{u"name"_s, name}, {u"icon"_s, iconFor(name)}, {u"current"_s, name == m_category},
                                {u"picker"_s, QVariant::fromValue(const_cast<EmojiPickerModel *>(this))}});
    return rows;
}

void EmojiPickerModel::choose(const QString &emoji)
{
    // Recorded first, so whoever handles the chosen signal already finds the emoji in the recent
    // list.
    recordUse(emoji);
    emit chosen(emoji);
}

void EmojiPickerModel::recordUse(const QString &emoji)
{
    QStringList &recent = recentEmoji();
    // Removing before prepending keeps an emoji in the list once and moves it to the front; a 33rd
    // different one pushes out the oldest.
    recent.removeAll(emoji);
    recent.prepend(emoji);
    while (recent.size() > kMaxRecent)
        recent.removeLast();
    if (m_category == kRecent)
        emit emojisChanged();
}

QString EmojiPickerModel::iconFor(const QString &category)
{
    static const QHash<QString, QString> icons{
        {kRecent, u"schedule"_s},
        {u"Smileys & Emotion"_s, u"mood"_s},
        {u"People & Body"_s, u"emoji_people"_s},
        {u"Animals & Nature"_s, u"pets"_s},
        {u"Food & Drink"_s, u"restaurant"_s},
        {u"Travel & Places"_s, u"flight"_s},
        {u"Activities"_s, u"sports_soccer"_s},
        {u"Objects"_s, u"lightbulb"_s},
        {u"Symbols"_s, u"emoji_symbols"_s},
        {u"Flags"_s, u"flag"_s},
    };
    return icons.value(category, u"emoji_emotions"_s);
}

#include "features/command_palette/domain/palette_scoring.h"

#include <algorithm>
#include <array>

int paletteCap(PaletteItemKind kind)
{
    switch (kind) {
    case PaletteItemKind::person:
        return 8;
    case PaletteItemKind::channel:
    case PaletteItemKind::server:
    case PaletteItemKind::command:
        break;
    }
    return 12;
}

namespace {
bool isBoundary(QChar c)
{
    return c.isSpace() || c == u'-' || c == u'_' || c == u'/' || c == u'#';
}
} // namespace

std::optional<int> fuzzyScore(const QString &query, const QString &label)
{
    if (query.isEmpty())
        return 0;
    const QString q = query.toLower();
    const QString l = label.toLower();
    int score = 0;
    qsizetype previous = -1;
    for (qsizetype i = 0; i < q.size(); ++i) {
        const qsizetype at = l.indexOf(q.at(i), previous + 1);
        if (at < 0)
            return std::nullopt;
        if (i > 0)
            score += 2 * int(at - previous - 1);
        // A match that starts a word is what people type; one in the middle of a word is a guess,
        // and a guess for the first letter is the worst.
        if (at > 0 && !isBoundary(l.at(at - 1)))
            score += i == 0 ? 4 : 1;
        previous = at;
    }
    // The query matched, so the label is at least as long; longer labels rank a little lower.
    score += int((l.size() - q.size()) / 8);
    return score;
}

QList<PaletteItem> groupAndCap(const QList<PaletteItem> &items)
{
    static constexpr std::array kinds{PaletteItemKind::channel, PaletteItemKind::person, PaletteItemKind::server,
                                      PaletteItemKind::command};
    QList<PaletteItem> out;
    for (const PaletteItemKind kind : kinds) {
        int taken = 0;
        const int cap = paletteCap(kind);
        for (const PaletteItem &item : items) {
            if (item.kind != kind)
                continue;
            if (taken == cap)
                break;
            out.append(item);
            ++taken;
        }
    }
    return out;
}

QList<PaletteItem> paletteResults(const QList<PaletteItem> &items, const QString &query)
{
    if (query.isEmpty())
        return groupAndCap(items);
    struct Scored {
        int score;
        PaletteItem item;
    };
    QList<Scored> scored;
    for (const PaletteItem &item : items) {
        if (const auto score = fuzzyScore(query, item.label))
            scored.append({*score, item});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) { return a.score < b.score; });
    QList<PaletteItem> sorted;
    sorted.reserve(scored.size());
    for (Scored &s : scored)
        sorted.append(std::move(s.item));
    return groupAndCap(sorted);
}

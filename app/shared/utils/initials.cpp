#include "shared/utils/initials.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace {

// The first `count` user-perceived characters. Cutting by UTF-16 unit would split an emoji or an
// accented letter written with a combining mark and draw a broken glyph.
QString leadingCharacters(const QString &word, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return word.left(end);
}

} // namespace

QString initialsOf(const QString &name, int max)
{
    const QStringList words = name.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    if (max > 1 && words.size() >= 2)
        return (leadingCharacters(words.first(), 1) + leadingCharacters(words.last(), 1)).toUpper();
    return leadingCharacters(words.first(), std::max(0, max)).toUpper();
}

QString shortId(const QString &id)
{
    if (id.isEmpty())
        return QStringLiteral("?");
    return id.left(8);
}

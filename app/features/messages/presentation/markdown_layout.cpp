/*
 * Turns parsed markdown blocks into positioned text layouts, shapes, task ticks and image slots,
 * then paints them and answers questions about points, links and selections from the same result.
 * layout() stacks the blocks from top to bottom; each block's runs pass through formatted() into
 * addText(), which wraps them and gives them a place in one numbering of characters. positionAt(),
 * textBetween() and the selection in paint() share that numbering, in which one position between
 * neighbouring text pieces stands for their separator. Bullets and code language labels go through
 * addMark() and take no positions. Colours, fonts and rectangles are fixed during layout(), so a
 * change of blocks, width, style or image size shows only after it runs again.
 */
#include "features/messages/presentation/markdown_layout.h"

#include "core/state/app_container.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "shared/models/user.h"

#include <QPainter>
#include <QTextCharFormat>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kBlockSpacing = 4;
// Equal to the 20 that layout() adds per list level, so a nested bullet stands under the text of
// its parent item: a first-level item has its text at 20 and a second-level item its bullet at 20.
// Change the two together.
constexpr qreal kBulletWidth = 20;
// Limits the text of a cell; its column is 16 wider for the padding.
constexpr qreal kCellMaxWidth = 280;
constexpr qreal kImageMaxWidth = 400;
// A line is not broken at this character, so the padding of inline code stays attached to the
// code.
constexpr QChar kNoBreakSpace(0xA0);

// The runs as one string and the formats of its stretches. The author's text is only ever text
// here: styles come from the runs' flags.
struct Formatted {
    // The ranges in both lists below are offsets into this string, counted in QChars, after emoji
    // substitution and code padding.
    QString text;
    QList<QTextLayout::FormatRange> formats;
    QList<MarkdownLayout::Link> links;
};

Formatted formatted(const QList<MarkdownRun> &runs, const MarkdownStyle &style)
{
    Formatted out;
    for (const MarkdownRun &run : runs) {
        if (run.lineBreak) {
            // One character that forces a new line inside a single QTextLayout; textBetween()
            // turns it back into a newline.
            out.text += QChar(QChar::LineSeparator);
            continue;
        }
        QString text = run.emoji ? AppTypography::emojiGlyphs(run.text) : run.text;
        // Inline code sits in its box with a little room on either side.
        if (run.code)
            text = kNoBreakSpace + text + kNoBreakSpace;
        // Taken after the padding is added, so the code's background covers it too. With 4
        // characters already in place, the code "ls" becomes 4 characters long and takes the range
        // 4 to 8.
        const int start = int(out.text.size());
        out.text += text;

        QTextCharFormat format;
        if (run.bold)
            format.setFontWeight(QFont::Bold);
        if (run.italic)
            format.setFontItalic(true);
        if (run.strike)
            format.setFontStrikeOut(true);
        if (run.code) {
            format.setFontFamilies(QStringList{style.monospaceFamily});
            // The same size as the font of code blocks in layout().
            format.setProperty(QTextFormat::FontPixelSize, 13);
            format.setBackground(style.codeBackground);
        }
        // Comes after the code branch, so a run with both flags ends up with the emoji family.
        if (run.emoji && !style.emojiFamily.isEmpty())
            format.setFontFamilies(QStringList{style.emojiFamily});
        if (!run.link.isEmpty()) {
            format.setForeground(style.link);
            // Records the whole run in the same offsets as the formats, so linkAt() can compare
            // them with a cursor position directly.
            out.links.append({start, int(text.size()), run.link});
        }

        // Mentions of the signed-in user split the run: the stretches between keep its format.
        qsizetype from = 0;
        // Code, links and emoji keep one format for the whole run, and a name inside them is not
        // highlighted.
        if (!run.code && run.link.isEmpty() && !run.emoji) {
            // For a bold "hi @bob ok" with a span from 3 to 7, the ranges are 0 to 3 bold, 3 to 7
            // mention and 7 to 10 bold. The walk with `from` relies on spans that are in ascending
            // order and do not overlap.
            for (const auto &[at, end] : mentionSpans(text, style.mentionName)) {
                if (at > from && !format.isEmpty())
                    out.formats.append({start + int(from), int(at - from), format});
                // Starts from the run's format, so italic and strike-through survive; the weight
                // is replaced, so a mention in bold text becomes demi-bold.
                QTextCharFormat mention = format;
                QColor background = style.mention;
                background.setAlphaF(0.22f);
                mention.setBackground(background);
                mention.setForeground(style.mention);
                mention.setFontWeight(QFont::DemiBold);
                out.formats.append({start + int(at), int(end - at), mention});
                from = end;
            }
        }
        // The stretch after the last mention, or the whole run when there was none. A run without
        // any styling adds no range and takes the layout's font and the painter's pen.
        if (from < text.size() && !format.isEmpty())
            out.formats.append({start + int(from), int(text.size() - from), format});
    }
    return out;
}

// Lays the text out in lines of `width` (unbounded when negative); the height it takes.
qreal breakLines(QTextLayout &layout, qreal width)
{
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The huge width leaves breaks only at line separators, which is how marks and table cells
        // are measured. The minimum of 1 keeps a negative remainder, such as a code block's inner
        // width less its padding, from reaching Qt.
        line.setLineWidth(width < 0 ? 1e6 : std::max<qreal>(1, width));
        // QTextLayout does not stack its lines by itself; without this they would all lie at the
        // top.
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return std::ceil(y);
}

// The widest line, rounded up so that text laid out again in this width is not wrapped for a
// fraction of a pixel. It needs a layout that breakLines() has already been through.
qreal naturalWidth(const QTextLayout &layout)
{
    qreal width = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        width = std::max(width, layout.lineAt(i).naturalTextWidth());
    return std::ceil(width);
}

} // namespace

MarkdownStyle MarkdownStyle::current()
{
    MarkdownStyle style;
    style.emojiFamily = AppTypography::emojiFamily();
    // Without a container there is no theme or user to ask, so the other fields keep their
    // defaults.
    if (!AppContainer::exists())
        return style;
    AppContainer &container = AppContainer::instance();
    const AppTypography &type = container.typography();
    const KorvaColors colors = container.theme().colors();
    style.body = type.bodyMedium().font;
    style.heading1 = type.titleLarge().font;
    style.heading2 = type.titleMedium().font;
    style.heading3 = type.titleSmall().font;
    style.label = type.labelSmall().font;
    style.text = type.bodyMedium().color;
    style.labelColor = type.labelSmall().color;
    style.secondary = colors.textSecondary;
    style.link = colors.accent;
    style.mention = colors.accent;
    style.codeBackground = colors.surfaceHigh;
    style.raised = colors.surfaceRaised;
    style.border = colors.border;
    style.accent = colors.accent;
    style.selection = colors.accentSoft;
    style.selectedText = colors.text;
    style.tickColor = colors.bg;
    // With nobody signed in, mentionName keeps its default.
    if (const auto &me = container.signedInUser())
        style.mentionName = me->username;
    return style;
}

QRectF MarkdownLayout::Piece::bounds() const
{
    // From the layout's own coordinates to those of the whole document.
    return layout->boundingRect().translated(position);
}

// Lays out one selectable piece and appends it to the numbering. The returned reference points
// into m_pieces; callers finish reading it before they add another piece, and must keep doing so
// because growth may move the elements.
MarkdownLayout::Piece &MarkdownLayout::addText(const QList<MarkdownRun> &runs, const QFont &font, const QColor &color,
                                               const QPointF &at, qreal width, const MarkdownStyle &style,
                                               QTextOption::WrapMode wrap, Qt::Alignment alignment, QChar separator)
{
    Formatted text = formatted(runs, style);
    Piece piece;
    piece.layout = std::make_unique<QTextLayout>(text.text, font);
    QTextOption option(alignment);
    option.setWrapMode(wrap);
    piece.layout->setTextOption(option);
    // Must come before breakLines(), since bold, code and emoji formats change the widths the
    // lines are broken by.
    piece.layout->setFormats(text.formats);
    piece.layout->setCacheEnabled(true);
    breakLines(*piece.layout, width);
    piece.position = at;
    piece.color = color;
    piece.separator = separator;
    piece.links = std::move(text.links);
    // A separator before every piece but the first.
    piece.start = m_hasText ? m_length + 1 : 0;
    // A flag of its own, because m_length is still 0 after an empty first piece and the next one
    // must start at 1 all the same.
    m_hasText = true;
    // The end of this piece. "Hello" takes 0 to 5, so a following "ab" starts at 6 and makes the
    // length 8.
    m_length = piece.start + int(text.text.size());
    m_pieces.push_back(std::move(piece));
    return m_pieces.back();
}

// Leaves start, m_length and m_hasText untouched, so a mark never shifts text positions. Pieces
// with a negative start are passed over by hit tests, copying and selection.
MarkdownLayout::Piece &MarkdownLayout::addMark(const QString &text, const QFont &font, const QColor &color, const QPointF &at)
{
    Piece piece;
    piece.layout = std::make_unique<QTextLayout>(text, font);
    breakLines(*piece.layout, -1);
    piece.position = at;
    piece.color = color;
    m_pieces.push_back(std::move(piece));
    return m_pieces.back();
}

void MarkdownLayout::layout(const QList<MarkdownBlock> &blocks, const MarkdownStyle &style, qreal width)
{
    // Everything derived is rebuilt from nothing; m_imageSizes is kept, so sizes reported earlier
    // apply to this pass.
    m_pieces.clear();
    m_shapes.clear();
    m_ticks.clear();
    m_images.clear();
    m_length = 0;
    m_hasText = false;
    qreal y = 0;
    for (int i = 0; i < blocks.size(); ++i) {
        const MarkdownBlock &block = blocks.at(i);
        if (i > 0)
            y += kBlockSpacing;
        // For a second-level item in one quote the indent is 12 + 20 = 32; the quote's inset below
        // makes x0 36, where the bullet stands, and the text starts at 56.
        const bool listItem = block.kind == MarkdownBlock::Kind::listItem;
        // Quotes and lists indent their blocks; a list item's own bullet stands in its first indent.
        const qreal indent = block.quoteDepth * 12 + std::max(0, block.listDepth - (listItem ? 1 : 0)) * 20
                             + (!listItem && block.listDepth > 0 ? 20 : 0);
        const bool quoted = block.quoteDepth > 0;
        // Room for the accent bar at the left; `top` gets the same inset, and the 8 added to the
        // height after the switch covers top and bottom.
        const qreal x0 = indent + (quoted ? 4 : 0);
        const qreal top = y + (quoted ? 4 : 0);
        const qreal inner = std::max<qreal>(1, width - x0);
        qreal height = 0;

        switch (block.kind) {
        case MarkdownBlock::Kind::rule:
            // A filled strip one unit high without an outline; with 4 above and 4 below it makes
            // the height of 9.
            m_shapes.append({QRectF(0, top + 4, width, 1), style.border, {}, 0, 0});
            height = 9;
            break;
        case MarkdownBlock::Kind::paragraph:
        case MarkdownBlock::Kind::quote:
        case MarkdownBlock::Kind::heading: {
            const QFont &font = block.kind != MarkdownBlock::Kind::heading ? style.body
                              : block.level <= 1                          ? style.heading1
                              : block.level == 2                          ? style.heading2
                                                                          : style.heading3;
            height = std::ceil(addText(block.runs, font, style.text, QPointF(x0, top), inner, style).layout->boundingRect().height());
            break;
        }
        case MarkdownBlock::Kind::listItem: {
            QFont font = style.body;
            // Set on the base font, so the strike-through reaches every run of a finished task.
            font.setStrikeOut(block.task == MarkdownBlock::Task::done);
            const Piece &text = addText(block.runs, font, style.text, QPointF(x0 + kBulletWidth, top), inner - kBulletWidth, style);
            height = std::ceil(text.layout->boundingRect().height());
            // Read before addMark() is called, which may move the piece that `text` refers to.
            const qreal firstAscent = text.layout->lineCount() > 0 ? text.layout->lineAt(0).ascent() : 0;
            if (block.task != MarkdownBlock::Task::none) {
                // A task's box, drawn rather than a symbol of the fallback fonts (whose colour
                // pictures are decoded again at every measure): its bottom on the first baseline.
                const qreal side = 11;
                const QRectF box(x0 + 1, top + firstAscent - side, side, side);
                const bool done = block.task == MarkdownBlock::Task::done;
                // An open task gets only the outline; a done one is filled, and its box is
                // remembered so paint() can draw the tick over it.
                m_shapes.append({box, done ? style.secondary : QColor(Qt::transparent), style.secondary, 1, 2});
                if (done)
                    m_ticks.append(box);
                break;
            }
            const QString bullet = block.ordered ? QString::number(block.number) + u"."_s : u"•"_s;
            Piece &mark = addMark(bullet, style.body, style.secondary, QPointF(x0, top));
            // On the first line's baseline.
            if (mark.layout->lineCount() > 0)
                mark.position.ry() += firstAscent - mark.layout->lineAt(0).ascent();
            break;
        }
        case MarkdownBlock::Kind::code: {
            QFont mono(style.monospaceFamily);
            mono.setPixelSize(13);
            // The box is appended before its height is known and filled in by index further down.
            // The index stays right because the quote's shapes are inserted at the front only
            // after the switch.
            const qsizetype box = m_shapes.size();
            m_shapes.append({QRectF(), style.codeBackground, {}, 0, 6});
            MarkdownRun code;
            code.text = block.code;
            // QTextLayout breaks at line separators, so the whole block stays one piece with one
            // character for each newline.
            code.text.replace(u'\n', QChar(QChar::LineSeparator));
            // 10 of padding on either side and 8 above and below, hence the 20 and 16. Wrapping
            // anywhere keeps long lines without spaces inside the box.
            const Piece &text = addText({code}, mono, style.text, QPointF(x0 + 10, top + 8), inner - 20, style,
                                        QTextOption::WrapAnywhere);
            height = std::ceil(text.layout->boundingRect().height()) + 16;
            m_shapes[box].rect = QRectF(x0, top, inner, height);
            if (!block.language.isEmpty()) {
                Piece &label = addMark(block.language, style.label, style.labelColor, QPointF(0, top + 6));
                // Placed only now because its width must be measured first: the label ends 6
                // before the box's right edge.
                label.position.setX(x0 + inner - 6 - naturalWidth(*label.layout));
            }
            break;
        }
        case MarkdownBlock::Kind::table:
            height = layoutTable(block, style, QPointF(x0, top), inner);
            break;
        case MarkdownBlock::Kind::image: {
            const qreal maxWidth = std::min(inner, kImageMaxWidth);
            // A block without a reported size yields an invalid QSizeF, which leaves the
            // placeholder of at most 240 by 120.
            const QSizeF natural = m_imageSizes.value(i);
            QRectF rect(x0, top, std::min(maxWidth, 240.0), 120);
            if (natural.width() > 0 && natural.height() > 0) {
                // Images shrink to fit but are never enlarged, and keep their proportions: 800 by
                // 600 with 500 available becomes 400 by 300, while 100 by 50 stays as it is.
                const qreal w = std::min(maxWidth, natural.width());
                rect.setSize(QSizeF(w, std::round(w * natural.height() / natural.width())));
            }
            m_images.append({i, rect, block.url, block.alt});
            height = rect.height();
            break;
        }
        }

        if (quoted) {
            height += 8;
            // Behind the block's text: the raised surface with the accent bar at its left.
            m_shapes.insert(0, {QRectF(0, y, width, height), style.raised, {}, 0, 0});
            // At index 1, directly above the surface just put at 0 and below the block's own
            // shapes, such as a code box.
            m_shapes.insert(1, {QRectF(0, y, 4, height), style.accent, {}, 0, 0});
        }
        y += height;
    }
    m_height = y;
    // How far right anything really reaches, which can be less than the given width. Rules, quotes
    // and code boxes extend to the full width, so one of them is enough to use all of it.
    m_contentWidth = 0;
    for (const Piece &piece : m_pieces) {
        for (int i = 0; i < piece.layout->lineCount(); ++i)
            m_contentWidth = std::max(m_contentWidth, piece.position.x() + piece.layout->lineAt(i).naturalTextRect().right());
    }
    for (const Shape &shape : std::as_const(m_shapes))
        m_contentWidth = std::max(m_contentWidth, shape.rect.right());
    for (const ImageSlot &image : std::as_const(m_images))
        m_contentWidth = std::max(m_contentWidth, image.rect.right());
    m_contentWidth = std::min(std::ceil(m_contentWidth), std::max<qreal>(0, width));
}

// Works in two passes: the first measures the columns over all rows, the second places the cells.
// Returns the height taken, 0 for a table without rows or columns.
qreal MarkdownLayout::layoutTable(const MarkdownBlock &block, const MarkdownStyle &style, const QPointF &at, qreal width)
{
    const int rows = block.rowCount();
    const int columns = block.columnCount();
    if (rows == 0 || columns == 0)
        return 0;
    QFont header = style.body;
    header.setWeight(QFont::DemiBold);
    // Every column as wide as its widest cell (up to a limit), so that the grid's lines meet.
    QList<qreal> columnWidths(columns, 16);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns && c < block.cells.at(r).size(); ++c) {
            QTextLayout probe(formatted(block.cells.at(r).at(c), style).text, r == 0 ? header : style.body);
            breakLines(probe, -1);
            // The cap applies to the text and the padding of 8 on either side comes on top: text
            // of 100 gives a column of 116, text of 400 one of 296 in which it wraps at 280.
            columnWidths[c] = std::max(columnWidths[c], std::min(naturalWidth(probe), kCellMaxWidth) + 16);
        }
    }
    // One unit is left free on each side for the outline drawn last.
    qreal y = at.y() + 1;
    for (int r = 0; r < rows; ++r) {
        qreal x = at.x() + 1;
        qreal rowHeight = 0;
        for (int c = 0; c < columns; ++c) {
            // A row with too few cells is filled up with empty ones, so each row adds the same
            // number of pieces and copied columns stay aligned.
            const QList<MarkdownRun> runs = c < block.cells.at(r).size() ? block.cells.at(r).at(c) : QList<MarkdownRun>{};
            const int alignment = block.alignment(c);
            // The separators make a copied table read as rows on lines of their own with tabs
            // between cells, such as "a", tab, "b", newline, "c", tab, "d".
            const Piece &cell = addText(runs, r == 0 ? header : style.body, style.text, QPointF(x + 8, y + 4),
                                        columnWidths[c] - 16, style, QTextOption::WrapAtWordBoundaryOrAnywhere,
                                        Qt::Alignment(alignment), c == 0 ? u'\n' : u'\t');
            rowHeight = std::max(rowHeight, std::ceil(cell.layout->boundingRect().height()) + 8);
            x += columnWidths[c];
        }
        // A second walk over the columns, because the cells' rectangles need the height of the
        // row's tallest cell.
        x = at.x() + 1;
        for (int c = 0; c < columns; ++c) {
            m_shapes.append({QRectF(x, y, columnWidths[c], rowHeight), r == 0 ? style.raised : QColor(Qt::transparent),
                             style.border, 0.5, 0});
            x += columnWidths[c];
        }
        y += rowHeight;
    }
    qreal gridWidth = 0;
    for (qreal w : columnWidths)
        gridWidth += w;
    const qreal height = y - at.y() + 1;
    // The outline with its rounded corners, drawn over the cells' lines.
    m_shapes.append({QRectF(at.x(), at.y(), std::min(gridWidth + 2, width), height), Qt::transparent, style.border, 1, 4});
    return height;
}

// Only records the size, under the block's index in the list given to layout(). True means the
// stored size changed and the rectangles are out of date until the next layout().
bool MarkdownLayout::setImageSize(int block, const QSizeF &size)
{
    // Not loaded, failed and never told are all the placeholder.
    const QSizeF known = size.isEmpty() ? QSizeF() : size;
    // Reporting a failure for an image that has no size yet compares two invalid sizes, so it
    // returns false and asks for no new layout.
    if (m_imageSizes.value(block) == known)
        return false;
    if (known.isEmpty())
        m_imageSizes.remove(block);
    else
        m_imageSizes.insert(block, known);
    return true;
}

int MarkdownLayout::charAt(const Piece &piece, const QPointF &point) const
{
    const QPointF local = point - piece.position;
    const QTextLayout &layout = *piece.layout;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // The first line whose bottom lies below the point wins, and the last line also takes
        // points beneath it.
        if (local.y() < line.y() + line.height() || i == layout.lineCount() - 1)
            return line.xToCursor(local.x(), QTextLine::CursorBetweenCharacters);
    }
    return 0;
}

int MarkdownLayout::positionAt(const QPointF &point) const
{
    // The end of the last text piece passed so far; a point below all text gets the end of the
    // document, and a document without text gives 0.
    int last = 0;
    for (const Piece &piece : m_pieces) {
        if (piece.start < 0)
            continue;
        const QRectF bounds = piece.bounds();
        const int length = int(piece.layout->text().size());
        // Above this piece (in the gap before it or at its left): its start.
        if (point.y() < bounds.top())
            return piece.start;
        if (point.y() < bounds.bottom()) {
            // Pieces side by side (a table's row): the one the point is over, or the last one left of it.
            if (point.x() < bounds.left() && piece.separator == u'\t')
                return last;
            if (point.x() <= bounds.right() + 1 || piece.separator != u'\t')
                return piece.start + charAt(piece, point);
        }
        last = piece.start + length;
    }
    return last;
}

QString MarkdownLayout::linkAt(const QPointF &point) const
{
    for (const Piece &piece : m_pieces) {
        if (piece.links.isEmpty() || !piece.bounds().contains(point))
            continue;
        const QPointF local = point - piece.position;
        for (int i = 0; i < piece.layout->lineCount(); ++i) {
            const QTextLine line = piece.layout->lineAt(i);
            if (local.y() < line.y() || local.y() >= line.y() + line.height())
                continue;
            // Only over the characters themselves, not the empty end of the line.
            if (local.x() < line.x() || local.x() > line.x() + line.naturalTextWidth())
                return {};
            // The character under the point, not the nearest gap; otherwise the right half of a
            // link's last letter would count as outside it.
            const int at = line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
            for (const Link &link : piece.links) {
                // Half open: a link from 4 with length 3 covers 4, 5 and 6. Offsets count through
                // the whole piece, so a link wrapped onto a second line matches there too.
                if (at >= link.from && at < link.from + link.length)
                    return link.url;
            }
            return {};
        }
    }
    return {};
}

// Tests the whole bounds of a text piece, so unlike linkAt() it does not look at where the
// characters of a line end. Marks do not count.
bool MarkdownLayout::isOverText(const QPointF &point) const
{
    return std::any_of(m_pieces.begin(), m_pieces.end(),
                       [&](const Piece &p) { return p.start >= 0 && p.bounds().contains(point); });
}

// Takes the ends in either order and returns the characters from the lower up to, but not
// including, the higher. With "Hello" at 0 to 5 and "ab" at 6 to 8, the range 3 to 7 gives "lo",
// the separator and "a"; the range 5 to 8 gives "ab" without a leading separator.
QString MarkdownLayout::textBetween(int from, int to) const
{
    if (from > to)
        std::swap(from, to);
    QString text;
    for (const Piece &piece : m_pieces) {
        if (piece.start < 0)
            continue;
        const int length = int(piece.layout->text().size());
        // The separator stands just before the piece's start.
        if (piece.start > 0 && from < piece.start && to >= piece.start && !text.isEmpty())
            text += piece.separator;
        // Clips the range to this piece; where they do not overlap, b is not greater than a and
        // nothing is added.
        const int a = std::max(from, piece.start);
        const int b = std::min(to, piece.start + length);
        if (b > a)
            text += piece.layout->text().mid(a - piece.start, b - a);
    }
    text.replace(QChar(QChar::LineSeparator), u'\n');
    // The padding around inline code comes out as ordinary spaces, and so does a no-break space
    // the author typed.
    text.replace(kNoBreakSpace, u' ');
    return text;
}

// Draws shapes first, then ticks, then text, so that backgrounds never cover characters. `style`
// supplies only the tick and selection colours here; the rest was stored by layout(). The
// painter's pen, brush and antialiasing are left changed.
void MarkdownLayout::paint(QPainter &painter, int selectionFrom, int selectionTo, const MarkdownStyle &style) const
{
    if (selectionFrom > selectionTo)
        std::swap(selectionFrom, selectionTo);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Shape &shape : m_shapes) {
        painter.setPen(shape.strokeWidth > 0 ? QPen(shape.stroke, shape.strokeWidth) : QPen(Qt::NoPen));
        painter.setBrush(shape.fill.alpha() > 0 ? QBrush(shape.fill) : QBrush(Qt::NoBrush));
        // Lines of odd width fall on pixel centres.
        const qreal inset = shape.strokeWidth > 0 ? shape.strokeWidth / 2 : 0;
        // A stroke is centred on its path, so moving the path in by half its width keeps the
        // outline inside the shape's rectangle: a width of 1 moves each edge in by 0.5.
        const QRectF rect = shape.rect.adjusted(inset, inset, -inset, -inset);
        if (shape.radius > 0)
            painter.drawRoundedRect(rect, shape.radius, shape.radius);
        else
            painter.drawRect(rect);
    }
    // The tick of a done task, in the colour behind the text, across its filled box.
    painter.setBrush(Qt::NoBrush);
    for (const QRectF &box : m_ticks) {
        QPen tick(style.tickColor, 1.6);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        painter.setPen(tick);
        // The points are fractions of the box; with a side of 11 the tick runs through about (2.4,
        // 5.7), (4.7, 8.1) and (8.8, 3.1).
        const qreal s = box.width();
        painter.drawPolyline(QList<QPointF>{box.topLeft() + QPointF(s * 0.22, s * 0.52), box.topLeft() + QPointF(s * 0.43, s * 0.74),
                                            box.topLeft() + QPointF(s * 0.8, s * 0.28)});
    }
    for (const Piece &piece : m_pieces) {
        QList<QTextLayout::FormatRange> selections;
        if (piece.start >= 0 && selectionTo > selectionFrom) {
            const int length = int(piece.layout->text().size());
            // From document positions to offsets in this piece. A selection of 3 to 7 over a piece
            // at 6 to 8 highlights its offsets 0 to 1; a position that is only a separator
            // highlights nothing.
            const int a = std::max(selectionFrom, piece.start) - piece.start;
            const int b = std::min(selectionTo, piece.start + length) - piece.start;
            if (b > a) {
                QTextCharFormat selected;
                selected.setBackground(style.selection);
                selected.setForeground(style.selectedText);
                selections.append({a, b - a, selected});
            }
        }
        // The colour for text whose format sets no foreground; links, mentions and selected text
        // bring their own.
        painter.setPen(piece.color);
        piece.layout->draw(&painter, piece.position, selections);
    }
}

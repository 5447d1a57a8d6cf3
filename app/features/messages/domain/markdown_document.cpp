/*
 * Turns message Markdown into a flat list of blocks made of styled runs. The md4c parser walks the
 * text and calls Builder as blocks and spans open and close and as text arrives; Builder tracks
 * the nesting in counters and stacks and writes text to the block at current. Nesting survives as
 * depth numbers on each block, and emoji outside code get runs of their own. The plain-text
 * functions work from the same blocks, so they show the text without its markup.
 */
#include "features/messages/domain/markdown_document.h"


#include <QHash>
#include <QUrl>
#include <algorithm>
#include <md4c.h>

using namespace Qt::StringLiterals;

namespace {

bool isEmojiCodePoint(char32_t cp)
{
    // The two regional letters that make up a flag (0x1F1E6 to 0x1F1FF) are in the first range, so
    // both halves land in one run.
    return (cp >= 0x1F000 && cp <= 0x1FAFF) || (cp >= 0x2600 && cp <= 0x27BF) || (cp >= 0x2B00 && cp <= 0x2BFF)
        || (cp >= 0x2300 && cp <= 0x23FF) || cp == 0x3030 || cp == 0x303D || cp == 0x3297 || cp == 0x3299;
}

// Characters that only shape the emoji before them: variation selector, joiner, keycap, tags.
bool isEmojiJoiner(char32_t cp)
{
    return cp == 0xFE0F || cp == 0x200D || cp == 0x20E3 || (cp >= 0xE0020 && cp <= 0xE007F);
}

// A keycap ("1️⃣", "#️⃣"): a digit, "#" or "*", an optional variation selector, then the enclosing
// keycap. Its base is an ordinary character, so without this the text face draws the digit and a box.
bool isKeycapStart(const QList<uint> &cps, qsizetype i)
{
    const uint cp = cps.at(i);
    if (!((cp >= u'0' && cp <= u'9') || cp == u'#' || cp == u'*'))
        return false;
    qsizetype next = i + 1;
    if (next < cps.size() && cps.at(next) == 0xFE0F)
        ++next;
    // The bounds check matters for a digit at the end of the text. In "1 2" a space follows the
    // digit, so it stays ordinary text.
    return next < cps.size() && cps.at(next) == 0x20E3;
}

bool isNameCharacter(QChar c)
{
    // Decides where a mention ends: with the underscore counted in, "@ann_b" does not mention
    // "ann".
    return c.isLetterOrNumber() || c == u'_';
}

QString decodeEntity(const QString &entity)
{
    static const QHash<QString, QString> named{
        {u"&amp;"_s, u"&"_s}, {u"&lt;"_s, u"<"_s}, {u"&gt;"_s, u">"_s}, {u"&quot;"_s, u"\""_s},
        {u"&apos;"_s, u"'"_s}, {u"&nbsp;"_s, QString(QChar(0xA0))}, {u"&copy;"_s, QString(QChar(0xA9))},
        {u"&reg;"_s, QString(QChar(0xAE))}, {u"&hellip;"_s, QString(QChar(0x2026))},
        {u"&mdash;"_s, QString(QChar(0x2014))}, {u"&ndash;"_s, QString(QChar(0x2013))},
    };
    if (entity.startsWith(u"&#")) {
        bool ok = false;
        const bool hex = entity.size() > 2 && (entity.at(2) == u'x' || entity.at(2) == u'X');
        // Cuts the prefix and the closing semicolon: "&#x41;" leaves "41", read as hex, and
        // "&#65;" leaves "65", read as decimal. Both give "A".
        const QString digits = entity.mid(hex ? 3 : 2).chopped(1);
        const uint cp = digits.toUInt(&ok, hex ? 16 : 10);
        // Zero, surrogate halves, values beyond Unicode and numbers too big to read become the
        // replacement character, as none of them is a character that can be shown.
        if (!ok || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return QString(QChar(0xFFFD));
        const char32_t c = cp;
        return QString::fromUcs4(&c, 1);
    }
    // A name missing from the table comes back unchanged, so "&eacute;" shows as typed.
    return named.value(entity, entity);
}

bool isLoadableImage(const QString &src)
{
    const QUrl url(src);
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}

QString attributeText(const MD_ATTRIBUTE &attr)
{
    // Attributes may hold entities (a link target with &amp;); decode them piecewise.
    QString out;
    // The offsets hold one entry more than there are pieces, equal to the size; it ends the loop
    // and makes reading i + 1 valid. An attribute without offsets gives an empty string.
    for (unsigned i = 0; attr.substr_offsets && attr.substr_offsets[i] < attr.size; ++i) {
        const MD_OFFSET begin = attr.substr_offsets[i];
        const MD_OFFSET end = attr.substr_offsets[i + 1];
        const QString piece = QString::fromUtf8(attr.text + begin, qsizetype(end - begin));
        switch (attr.substr_types[i]) {
        case MD_TEXT_ENTITY: out += decodeEntity(piece); break;
        case MD_TEXT_NULLCHAR: out += QChar(0xFFFD); break;
        default: out += piece; break;
        }
    }
    return out;
}

// The state of a single parse. Nothing resets it, so each parse needs a new Builder.
struct Builder {
    MarkdownDocument doc;
    int quoteDepth = 0;
    struct List {
        bool ordered;
        // The number the next item gets.
        int next;
    };
    // The open lists, innermost last; the size is the list depth given to new blocks.
    QList<List> lists;
    // Where inline text goes: a block index, or -1 when none is open.
    qsizetype current = -1;
    // The list item whose first paragraph has not been seen yet (tight items have none).
    qsizetype openItem = -1;
    // Counters rather than flags, because the same span can nest and the inner close must not end
    // the outer style.
    int bold = 0, italic = 0, strike = 0;
    bool inCodeSpan = false;
    bool inCodeBlock = false;
    QStringList links;
    // Images collected in the current paragraph, emitted after it.
    struct Image {
        QString src;
        QString alt;
    };
    QList<Image> images;
    // An image's description can itself hold an image, so the depth is counted and text goes to
    // the outermost one.
    int imageDepth = 0;
    // The table cell being filled, when in a table.
    bool inTable = false;
    // Index of the row being filled, -1 before the first; row 0 is the header.
    int tableRow = -1;

    // Needs an open block (current not -1). The reference is void once another block is appended,
    // so fetch it again after open.
    MarkdownBlock &block() { return doc.blocks[current]; }

    // Appends a block with the nesting of this moment and makes it the place where text goes.
    qsizetype open(MarkdownBlock::Kind kind)
    {
        MarkdownBlock b;
        b.kind = kind;
        b.quoteDepth = quoteDepth;
        b.listDepth = int(lists.size());
        doc.blocks.append(b);
        current = doc.blocks.size() - 1;
        return current;
    }

    QList<MarkdownRun> *target()
    {
        // Text can arrive with no block open, for example after a nested list has closed; it then
        // gets a block of its own.
        if (current < 0)
            open(quoteDepth > 0 ? MarkdownBlock::Kind::quote : MarkdownBlock::Kind::paragraph);
        MarkdownBlock &b = block();
        if (b.kind == MarkdownBlock::Kind::table) {
            // No row or no cell is open yet, so there is nowhere to put text and callers skip it.
            if (b.cells.isEmpty() || b.cells.last().isEmpty())
                return nullptr;
            return &b.cells.last().last();
        }
        return &b.runs;
    }

    MarkdownRun style() const
    {
        MarkdownRun r;
        r.bold = bold > 0;
        r.italic = italic > 0;
        r.strike = strike > 0;
        r.code = inCodeSpan;
        // The innermost open link wins.
        r.link = links.isEmpty() ? QString() : links.last();
        return r;
    }

    static void append(QList<MarkdownRun> &runs, const MarkdownRun &run)
    {
        // A line break has no text of its own, so it must be exempt from the empty test.
        if (run.text.isEmpty() && !run.lineBreak)
            return;
        // The parser hands over "a &amp; b" in three pieces; merging equal styles makes them one
        // run again. Line breaks are never merged.
        if (!runs.isEmpty() && !run.lineBreak && !runs.last().lineBreak && runs.last().sameStyle(run))
            runs.last().text += run.text;
        else
            runs.append(run);
    }

    void addText(const QString &text, bool splitEmojiRuns)
    {
        // The order of these tests matters: a description goes to its image even inside a table or
        // heading, and code block text goes to the code, not to runs.
        if (imageDepth > 0) {
            images.last().alt += text;
            return;
        }
        if (inCodeBlock) {
            block().code += text;
            return;
        }
        QList<MarkdownRun> *runs = target();
        if (!runs)
            return;
        const MarkdownRun base = style();
        // Code keeps its emoji inside the code run, so the run is not broken up.
        if (splitEmojiRuns && !base.code) {
            for (const MarkdownRun &r : splitEmoji(text, base))
                append(*runs, r);
        } else {
            MarkdownRun r = base;
            r.text = text;
            append(*runs, r);
        }
    }

    void addBreak()
    {
        // Breaks inside an image description are dropped.
        if (imageDepth > 0 || inCodeBlock)
            return;
        if (QList<MarkdownRun> *runs = target()) {
            MarkdownRun r;
            r.lineBreak = true;
            append(*runs, r);
        }
    }

    // Paragraph end: the images it held follow it as blocks of their own; a paragraph that held
    // nothing but images disappears.
    void flushImages()
    {
        if (images.isEmpty())
            return;
        // A table stays even if its cells held nothing but images, and those images follow the
        // table.
        if (current >= 0 && block().kind != MarkdownBlock::Kind::table) {
            const MarkdownBlock &b = block();
            // A list item stays even when empty, because it carries the bullet, number or task
            // mark. The last test makes sure that removeLast takes this very block.
            if (b.kind != MarkdownBlock::Kind::listItem && plainTextOf(b.runs).trimmed().isEmpty()
                && current == doc.blocks.size() - 1)
                doc.blocks.removeLast();
        }
        for (const Image &image : std::as_const(images)) {
            MarkdownBlock b;
            b.kind = MarkdownBlock::Kind::image;
            b.quoteDepth = quoteDepth;
            b.listDepth = int(lists.size());
            b.url = image.src;
            b.alt = image.alt;
            doc.blocks.append(b);
        }
        images.clear();
    }

    int enterBlock(MD_BLOCKTYPE type, void *detail)
    {
        switch (type) {
        case MD_BLOCK_DOC: break;
        case MD_BLOCK_QUOTE:
            ++quoteDepth;
            // Closes the block before the quote, so that the next text opens one with the new
            // depth.
            current = -1;
            break;
        case MD_BLOCK_UL:
            lists.append({false, 1});
            current = -1;
            break;
        case MD_BLOCK_OL:
            // The list counts from its written start: "3." then "4." gives the numbers 3 and 4.
            lists.append({true, int(static_cast<MD_BLOCK_OL_DETAIL *>(detail)->start)});
            current = -1;
            break;
        case MD_BLOCK_LI: {
            const auto *li = static_cast<MD_BLOCK_LI_DETAIL *>(detail);
            open(MarkdownBlock::Kind::listItem);
            MarkdownBlock &b = block();
            if (!lists.isEmpty()) {
                b.ordered = lists.last().ordered;
                b.number = lists.last().next++;
            }
            if (li->is_task)
                b.task = (li->task_mark == 'x' || li->task_mark == 'X') ? MarkdownBlock::Task::done
                                                                          : MarkdownBlock::Task::open;
            // In a tight list the text comes straight after this and lands in the item; in a loose
            // list a paragraph comes first and is led back here by openItem.
            openItem = current;
            break;
        }
        case MD_BLOCK_HR:
            open(MarkdownBlock::Kind::rule);
            // A rule takes no text, so what follows must not be written into it.
            current = -1;
            break;
        case MD_BLOCK_H:
            open(MarkdownBlock::Kind::heading);
            block().level = int(static_cast<MD_BLOCK_H_DETAIL *>(detail)->level);
            break;
        case MD_BLOCK_CODE: {
            open(MarkdownBlock::Kind::code);
            block().language = attributeText(static_cast<MD_BLOCK_CODE_DETAIL *>(detail)->lang);
            inCodeBlock = true;
            break;
        }
        case MD_BLOCK_HTML: // not produced with raw HTML off; shown as text should it ever be
        case MD_BLOCK_P:
            if (openItem >= 0) {
                // The item's first paragraph becomes the item's own text. Clearing openItem sends
                // a second paragraph to a block of its own.
                current = openItem;
                openItem = -1;
            } else {
                open(quoteDepth > 0 ? MarkdownBlock::Kind::quote : MarkdownBlock::Kind::paragraph);
            }
            break;
        case MD_BLOCK_TABLE:
            open(MarkdownBlock::Kind::table);
            inTable = true;
            tableRow = -1;
            break;
        case MD_BLOCK_THEAD:
        case MD_BLOCK_TBODY: break;
        case MD_BLOCK_TR:
            if (inTable) {
                block().cells.append(QList<QList<MarkdownRun>>());
                ++tableRow;
            }
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            if (inTable) {
                block().cells.last().append(QList<MarkdownRun>());
                // Alignments are taken from the header row alone, giving one per column; later
                // rows would add duplicates. A column without a stated alignment is left-aligned.
                if (tableRow == 0) {
                    const MD_ALIGN align = static_cast<MD_BLOCK_TD_DETAIL *>(detail)->align;
                    block().alignments.append(align == MD_ALIGN_CENTER ? int(Qt::AlignHCenter)
                                              : align == MD_ALIGN_RIGHT ? int(Qt::AlignRight)
                                                                        : int(Qt::AlignLeft));
                }
            }
            break;
        }
        // Zero tells md4c to go on; any other value would stop the parse.
        return 0;
    }

    int leaveBlock(MD_BLOCKTYPE type)
    {
        switch (type) {
        case MD_BLOCK_QUOTE:
            --quoteDepth;
            current = -1;
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            // Restores the outer list, whose counter goes on where it stopped.
            lists.removeLast();
            current = -1;
            break;
        case MD_BLOCK_LI:
            // A tight item has no paragraph to close, so its images are put out here. After a
            // loose item the list of images is already empty.
            flushImages();
            current = -1;
            openItem = -1;
            break;
        case MD_BLOCK_CODE:
            inCodeBlock = false;
            // The parser ends the last code line with a newline too; without this cut the block
            // would show an empty line at the end.
            if (block().code.endsWith(u'\n'))
                block().code.chop(1);
            current = -1;
            break;
        case MD_BLOCK_TABLE:
            inTable = false;
            flushImages();
            current = -1;
            break;
        case MD_BLOCK_P:
        case MD_BLOCK_H:
        case MD_BLOCK_HTML:
            // Must run before current is cleared, since it looks at that block to see whether the
            // paragraph held anything but images.
            flushImages();
            // Text after a nested paragraph of a list item opens a block of its own.
            current = -1;
            break;
        default: break;
        }
        return 0;
    }

    int enterSpan(MD_SPANTYPE type, void *detail)
    {
        switch (type) {
        case MD_SPAN_EM: ++italic; break;
        case MD_SPAN_STRONG: ++bold; break;
        case MD_SPAN_DEL: ++strike; break;
        case MD_SPAN_CODE: inCodeSpan = true; break;
        case MD_SPAN_A: {
            QString href = attributeText(static_cast<MD_SPAN_A_DETAIL *>(detail)->href);
            // Permissive autolinks come without a scheme.
            if (href.startsWith(u"www."_s, Qt::CaseInsensitive))
                href.prepend(u"http://"_s);
            // Added even when the target is empty, so that the matching close removes this entry
            // and not an outer link's.
            links.append(href);
            break;
        }
        case MD_SPAN_IMG:
            // The increment comes after the test, so the source of the outermost image alone is
            // collected; a nested one adds just its text to the description.
            if (imageDepth++ == 0)
                images.append({attributeText(static_cast<MD_SPAN_IMG_DETAIL *>(detail)->src), {}});
            break;
        default: break;
        }
        return 0;
    }

    int leaveSpan(MD_SPANTYPE type)
    {
        // The parser can report the end of a link it never reported opening (fuzzing found one in
        // a table whose cells hold images): every close is checked against what is open.
        switch (type) {
        case MD_SPAN_EM: italic = std::max(0, italic - 1); break;
        case MD_SPAN_STRONG: bold = std::max(0, bold - 1); break;
        case MD_SPAN_DEL: strike = std::max(0, strike - 1); break;
        case MD_SPAN_CODE: inCodeSpan = false; break;
        case MD_SPAN_A:
            if (!links.isEmpty())
                links.removeLast();
            break;
        case MD_SPAN_IMG:
            if (imageDepth == 0)
                break;
            if (--imageDepth == 0 && !images.isEmpty() && !isLoadableImage(images.last().src)) {
                // Only web images are fetched; any other source stays as its description.
                const Image image = images.takeLast();
                addText(image.alt, true);
            }
            break;
        default: break;
        }
        return 0;
    }

    int text(MD_TEXTTYPE type, const MD_CHAR *data, MD_SIZE size)
    {
        // The data is not null-terminated, so the size has to be passed along.
        const QString s = QString::fromUtf8(data, qsizetype(size));
        switch (type) {
        case MD_TEXT_NULLCHAR: addText(QString(QChar(0xFFFD)), false); break;
        case MD_TEXT_BR: addBreak(); break;
        // A single newline in the source joins the lines with a space: "a" and "b" on two lines
        // read "a b".
        case MD_TEXT_SOFTBR: addText(u" "_s, false); break;
        case MD_TEXT_ENTITY: addText(decodeEntity(s), true); break;
        case MD_TEXT_CODE: addText(s, false); break;
        default: addText(s, true); break; // normal text and any raw HTML, which stays literal
        }
        return 0;
    }
};

} // namespace

// Cuts the text into alternating runs of emoji and other characters, each with the base style. "hi
// 1️⃣!" gives "hi ", the keycap and "!".
QList<MarkdownRun> splitEmoji(const QString &text, const MarkdownRun &base)
{
    QList<MarkdownRun> runs;
    // Works on whole code points, because most emoji take two UTF-16 units and must not be cut
    // between them.
    const QList<uint> cps = text.toUcs4();
    MarkdownRun run = base;
    run.emoji = false;
    bool previousEmoji = false;
    for (qsizetype i = 0; i < cps.size(); ++i) {
        const uint cp = cps.at(i);
        // Joiners count just after an emoji, which keeps a family joined by 0x200D in one run,
        // while a stray joiner in ordinary text changes nothing.
        const bool emoji = isEmojiCodePoint(cp) || isKeycapStart(cps, i) || (previousEmoji && isEmojiJoiner(cp))
                        || (previousEmoji && cp >= 0x1F3FB && cp <= 0x1F3FF);
        // The empty test avoids an empty first run when the text starts with an emoji.
        if (emoji != run.emoji && !run.text.isEmpty()) {
            runs.append(run);
            run.text.clear();
        }
        run.emoji = emoji;
        const char32_t c = cp;
        run.text += QString::fromUcs4(&c, 1);
        previousEmoji = emoji;
    }
    if (!run.text.isEmpty())
        runs.append(run);
    return runs;
}

MarkdownDocument parseMarkdown(const QString &content)
{
    Builder builder;
    MD_PARSER parser{};
    parser.abi_version = 0;
    // The GitHub dialect adds tables, strikethrough, task lists and bare links. With HTML off,
    // tags arrive as ordinary text and show as typed.
    parser.flags = MD_DIALECT_GITHUB | MD_FLAG_NOHTML;
    // md4c is a C library taking plain function pointers, so the lambdas capture nothing and get
    // the Builder through the user pointer.
    parser.enter_block = [](MD_BLOCKTYPE t, void *d, void *u) { return static_cast<Builder *>(u)->enterBlock(t, d); };
    parser.leave_block = [](MD_BLOCKTYPE t, void *, void *u) { return static_cast<Builder *>(u)->leaveBlock(t); };
    parser.enter_span = [](MD_SPANTYPE t, void *d, void *u) { return static_cast<Builder *>(u)->enterSpan(t, d); };
    parser.leave_span = [](MD_SPANTYPE t, void *, void *u) { return static_cast<Builder *>(u)->leaveSpan(t); };
    parser.text = [](MD_TEXTTYPE t, const MD_CHAR *s, MD_SIZE n, void *u) {
        return static_cast<Builder *>(u)->text(t, s, n);
    };
    // Held in a variable because the callbacks receive pointers into these bytes during the whole
    // parse.
    const QByteArray utf8 = content.toUtf8();
    if (md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &builder) != 0) {
        // The parser only fails on memory exhaustion; show the text as it is rather than nothing.
        MarkdownBlock b;
        MarkdownRun r;
        r.text = content;
        // What the Builder had gathered so far is left out, so the text does not show up half
        // formatted.
        b.runs = {r};
        return {{b}};
    }
    return builder.doc;
}

// Finds "@name" regardless of case and returns start and end, the end exclusive. For "ann", the
// text "hi @ann, @anna" gives one span, 3 to 7; the second hit is followed by a letter.
QList<std::pair<qsizetype, qsizetype>> mentionSpans(const QString &text, const QString &name)
{
    QList<std::pair<qsizetype, qsizetype>> spans;
    // With an empty name the search would be for a bare "@".
    if (name.isEmpty())
        return spans;
    const QString needle = u"@"_s + name;
    qsizetype from = 0;
    qsizetype at = 0;
    while ((at = text.indexOf(needle, from, Qt::CaseInsensitive)) >= 0) {
        const qsizetype end = at + needle.size();
        // A name character before the "@" rules out "bob@ann", and a second "@" rules out "@@ann".
        const bool startsAlone = at == 0 || (!isNameCharacter(text.at(at - 1)) && text.at(at - 1) != u'@');
        const bool endsAlone = end == text.size() || !isNameCharacter(text.at(end));
        if (startsAlone && endsAlone)
            spans.append({at, end});
        // Goes on after the hit whether or not it counted, so the spans are in order and never
        // overlap.
        from = end;
    }
    return spans;
}

QString plainTextOf(const QList<MarkdownRun> &runs)
{
    QString text;
    for (const MarkdownRun &run : runs)
        text += run.lineBreak ? u"\n"_s : run.text;
    return text;
}

QString markdownPlainText(const QString &content)
{
    QStringList lines;
    for (const MarkdownBlock &block : parseMarkdown(content).blocks) {
        const QString text = block.plainText();
        // Rules and images without a description give no text; skipping them avoids blank lines.
        if (!text.isEmpty())
            lines.append(text);
    }
    return lines.join(u'\n');
}

QString MarkdownBlock::kindName() const
{
    // With no default label, compilers can warn when a new kind has no name here.
    switch (kind) {
    case Kind::paragraph: return u"paragraph"_s;
    case Kind::heading: return u"heading"_s;
    case Kind::quote: return u"quote"_s;
    case Kind::code: return u"code"_s;
    case Kind::listItem: return u"listItem"_s;
    case Kind::table: return u"table"_s;
    case Kind::rule: return u"rule"_s;
    case Kind::image: return u"image"_s;
    }
    return {};
}

QString MarkdownBlock::taskName() const
{
    switch (task) {
    case Task::none: return u"none"_s;
    case Task::open: return u"open"_s;
    case Task::done: return u"done"_s;
    }
    return {};
}

QString MarkdownBlock::plainText() const
{
    switch (kind) {
    case Kind::code: return code;
    case Kind::image: return alt;
    case Kind::rule: return {};
    // Cells are joined by tabs and rows by newlines, so a table keeps its columns in plain text.
    case Kind::table: {
        QStringList rows;
        for (const auto &row : cells) {
            QStringList texts;
            for (const auto &cell : row)
                texts.append(plainTextOf(cell));
            rows.append(texts.join(u"\t"_s));
        }
        return rows.join(u"\n"_s);
    }
    default: return plainTextOf(runs);
    }
}


// Message Markdown: which blocks and inline runs a text becomes, that raw HTML never turns into
// markup, how the blocks are laid out, selected and hit by the pointer, and that parsed messages are
// reused.
#include "features/messages/domain/markdown_cache.h"
#include "features/messages/domain/markdown_document.h"

#include "features/messages/presentation/markdown_layout.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A compact description of a document: one line per block, "kind[attrs]: runs", runs as
// text with style marks: *bold*, _italic_, ~strike~, `code`, [link](url), {emoji}, | for a break.
QString describeRuns(const QList<MarkdownRun> &runs)
{
    QString out;
    for (const MarkdownRun &r : runs) {
        if (r.lineBreak) {
            out += u'|';
            continue;
        }
        QString t = r.text;
        if (r.emoji) t = u'{' + t + u'}';
        if (r.code) t = u'`' + t + u'`';
        if (r.strike) t = u'~' + t + u'~';
        if (r.italic) t = u'_' + t + u'_';
        if (r.bold) t = u'*' + t + u'*';
        if (!r.link.isEmpty()) t = u"[%1](%2)"_s.arg(t, r.link);
        out += t;
    }
    return out;
}

QString describe(const MarkdownDocument &doc)
{
    QStringList lines;
    for (const MarkdownBlock &b : doc.blocks) {
        QString head = b.kindName();
        QStringList attrs;
        if (b.kind == MarkdownBlock::Kind::heading) attrs << u"h%1"_s.arg(b.level);
        if (b.quoteDepth) attrs << u"q%1"_s.arg(b.quoteDepth);
        if (b.listDepth) attrs << u"l%1"_s.arg(b.listDepth);
        if (b.kind == MarkdownBlock::Kind::listItem) attrs << (b.ordered ? u"#%1"_s.arg(b.number) : u"•"_s);
        if (b.task != MarkdownBlock::Task::none) attrs << b.taskName();
        if (!b.language.isEmpty()) attrs << b.language;
        if (!attrs.isEmpty()) head += u'[' + attrs.join(u',') + u']';
        QString body;
        switch (b.kind) {
        case MarkdownBlock::Kind::code: body = b.code; break;
        case MarkdownBlock::Kind::image: body = b.url + u" "_s + b.alt; break;
        case MarkdownBlock::Kind::table: {
            QStringList rows;
            for (const auto &row : b.cells) {
                QStringList cells;
                for (const auto &cell : row) cells << describeRuns(cell);
                rows << cells.join(u'/');
            }
            QStringList aligns;
            for (int a : b.alignments) aligns << (a == Qt::AlignHCenter ? u"c"_s : a == Qt::AlignRight ? u"r"_s : u"l"_s);
            body = rows.join(u" ; "_s) + u" ("_s + aligns.join(QString()) + u')';
            break;
        }
        default: body = describeRuns(b.runs);
        }
        lines << (body.isEmpty() ? head : head + u": "_s + body);
    }
    return lines.join(u'\n');
}

} // namespace

class TestMarkdown : public QObject {
    Q_OBJECT

private slots:
    void blocksAndRuns_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected");

        QTest::newRow("soft break reads as a space") << u"one\ntwo"_s << u"paragraph: one two"_s;
        QTest::newRow("blank line starts a paragraph") << u"one\n\ntwo"_s << u"paragraph: one\nparagraph: two"_s;
        QTest::newRow("hard break") << u"one  \ntwo"_s << u"paragraph: one|two"_s;
        QTest::newRow("emphasis kinds") << u"**b** *i* ~~s~~ `c`"_s << u"paragraph: *b* _i_ ~s~ `c`"_s;
        QTest::newRow("underscores are italic, not underline") << u"_x_"_s << u"paragraph: _x_"_s;
        QTest::newRow("nested emphasis") << u"**bold _both_**"_s << u"paragraph: *bold **_both_*"_s;
        QTest::newRow("link keeps its target") << u"[site](https://a.test/x?a=1&b=2)"_s
                                               << u"paragraph: [site](https://a.test/x?a=1&b=2)"_s;
        QTest::newRow("bare web address is a link") << u"see https://a.test now"_s
                                                    << u"paragraph: see [https://a.test](https://a.test) now"_s;
        QTest::newRow("www address gets a scheme") << u"www.a.test"_s
                                                   << u"paragraph: [www.a.test](http://www.a.test)"_s;
        QTest::newRow("headings") << u"# One\n### Three"_s << u"heading[h1]: One\nheading[h3]: Three"_s;
        QTest::newRow("quote") << u"> quoted *text*\n\nafter"_s << u"quote[q1]: quoted _text_\nparagraph: after"_s;
        QTest::newRow("code block with language") << u"```cpp\nint x = 1;\nreturn x;\n```"_s
                                                  << u"code[cpp]: int x = 1;\nreturn x;"_s;
        QTest::newRow("code block keeps markup literal") << u"```\n**not bold** <b>\n```"_s
                                                         << u"code: **not bold** <b>"_s;
        QTest::newRow("bullet list") << u"- a\n- b"_s << u"listItem[l1,•]: a\nlistItem[l1,•]: b"_s;
        QTest::newRow("ordered list from 3") << u"3. a\n4. b"_s << u"listItem[l1,#3]: a\nlistItem[l1,#4]: b"_s;
        QTest::newRow("nested list") << u"- a\n  - b\n- c"_s
                                     << u"listItem[l1,•]: a\nlistItem[l2,•]: b\nlistItem[l1,•]: c"_s;
        QTest::newRow("task items") << u"- [ ] todo\n- [x] done"_s
                                    << u"listItem[l1,•,open]: todo\nlistItem[l1,•,done]: done"_s;
        QTest::newRow("loose list item with two paragraphs") << u"- a\n\n  more\n- b"_s
                                                             << u"listItem[l1,•]: a\nparagraph[l1]: more\nlistItem[l1,•]: b"_s;
        QTest::newRow("table with alignments") << u"| a | b | c |\n|:--|:--:|--:|\n| 1 | **2** | 3 |"_s
                                               << u"table: a/b/c ; 1/*2*/3 (lcr)"_s;
        QTest::newRow("thematic break") << u"a\n\n---\n\nb"_s << u"paragraph: a\nrule\nparagraph: b"_s;
        QTest::newRow("image alone is an image block") << u"![cat.png](https://cdn.test/cat.png)"_s
                                                       << u"image: https://cdn.test/cat.png cat.png"_s;
        QTest::newRow("image after text follows its paragraph") << u"look: ![c](https://cdn.test/c.png)"_s
                                                                << u"paragraph: look: \nimage: https://cdn.test/c.png c"_s;
        QTest::newRow("image from a non-web source stays text") << u"![secret](file:///etc/passwd)"_s
                                                                << u"paragraph: secret"_s;
        QTest::newRow("emoji runs") << u"hi 👋🏽 there ❤️"_s << u"paragraph: hi {👋🏽} there {❤️}"_s;
        // A keycap's base is a plain digit: the whole sequence goes to the emoji face, not the digit
        // to the text face and the keycap mark to a box.
        QTest::newRow("keycaps are emoji") << u"1️⃣ Tea 2️⃣ Coffee #️⃣ *⃣"_s
                                           << u"paragraph: {1️⃣} Tea {2️⃣} Coffee {#️⃣} {*⃣}"_s;
        QTest::newRow("digits stay text") << u"1 2 #3"_s << u"paragraph: 1 2 #3"_s;
        QTest::newRow("entities decoded") << u"a &amp; b &#x41; &bogus;"_s << u"paragraph: a & b A &bogus;"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void blocksAndRuns()
    {
        QFETCH(QString, content);
        QFETCH(QString, expected);
        QCOMPARE(describe(parseMarkdown(content)), expected);
    }

    // Raw HTML in a message stays what the author typed: the laid-out text is the author's
    // characters, and nothing in it becomes an image, a link or a style.
    void htmlIsNeverRendered_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("link");
        QTest::newRow("inline tag") << u"<b>x</b>"_s << u"<b>x</b>"_s << QString();
        QTest::newRow("image with handler") << u"<img src=x onerror=alert(1)>"_s << u"<img src=x onerror=alert(1)>"_s << QString();
        QTest::newRow("html block") << u"<div>\n<script>bad()</script>\n</div>"_s
                                    << u"<div> <script>bad()</script> </div>"_s << QString();
        QTest::newRow("link target with a quote") << u"[x](https://a.test/\"onmouseover=\"y)"_s << u"x"_s
                                                  << u"https://a.test/\"onmouseover=\"y"_s;
        QTest::newRow("entity that spells a tag") << u"&lt;i&gt;no&lt;/i&gt;"_s << u"<i>no</i>"_s << QString();
    }
    void htmlIsNeverRendered()
    {
        QFETCH(QString, content);
        QFETCH(QString, plain);
        QFETCH(QString, link);
        const MarkdownDocument doc = parseMarkdown(content);
        QCOMPARE(doc.blocks.size(), 1);
        QCOMPARE(doc.blocks.first().plainText(), plain);
        MarkdownLayout layout;
        layout.layout(doc.blocks, MarkdownStyle(), 600);
        QCOMPARE(layout.textBetween(0, layout.length()), plain);
        QVERIFY(layout.images().isEmpty());
        QCOMPARE(layout.pieces().size(), size_t(1));
        const MarkdownLayout::Piece &piece = layout.pieces().front();
        // A link is only what the Markdown made one, with its target as written; no other format
        // than the link's colour.
        QCOMPARE(piece.links.isEmpty(), link.isEmpty());
        if (!link.isEmpty())
            QCOMPARE(piece.links.first().url, link);
        for (const QTextLayout::FormatRange &range : piece.layout->formats())
            QVERIFY(!range.format.hasProperty(QTextFormat::FontWeight) && !range.format.fontItalic());
    }

    // Where Markdown cannot be drawn (toasts, reply previews, search results) the reader gets the
    // words, not the marks.
    void plainTextDropsTheMarks_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("plain");
        QTest::newRow("emphasis") << u"Welcome to **Ostrel HQ**!"_s << u"Welcome to Ostrel HQ!"_s;
        QTest::newRow("code, strike, italic") << u"`make` ~~old~~ _new_"_s << u"make old new"_s;
        QTest::newRow("link keeps its words") << u"[the docs](https://a.test)"_s << u"the docs"_s;
        QTest::newRow("heading and list") << u"# Poll\n- one\n- two"_s << u"Poll\none\ntwo"_s;
        QTest::newRow("image by its name") << u"![cat.png](https://cdn.test/cat.png)"_s << u"cat.png"_s;
        QTest::newRow("plain stays") << u"just words"_s << u"just words"_s;
    }
    void plainTextDropsTheMarks()
    {
        QFETCH(QString, content);
        QFETCH(QString, plain);
        QCOMPARE(markdownPlainText(content), plain);
    }

    // "@me" stands out for the user named "me", wherever it stands alone.
    void mentionsOfTheUserAreHighlighted_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("highlighted");
        QTest::newRow("alone") << u"@alice look"_s << QStringList{u"@alice"_s};
        QTest::newRow("any case, twice") << u"hey @Alice and @alice."_s << QStringList{u"@Alice"_s, u"@alice"_s};
        QTest::newRow("inside bold") << u"**@alice**"_s << QStringList{u"@alice"_s};
        QTest::newRow("someone else") << u"@alicia @bob"_s << QStringList();
        QTest::newRow("an address") << u"mail alice@alice.test"_s << QStringList();
        QTest::newRow("inside code") << u"`@alice`"_s << QStringList();
    }
    void mentionsOfTheUserAreHighlighted()
    {
        QFETCH(QString, content);
        QFETCH(QStringList, highlighted);
        MarkdownStyle style;
        style.mention = QColor(u"#5865f2"_s);
        style.mentionName = u"alice"_s;
        MarkdownLayout layout;
        layout.layout(parseMarkdown(content).blocks, style, 600);
        const QTextLayout &text = *layout.pieces().front().layout;
        QStringList found;
        for (const QTextLayout::FormatRange &range : text.formats()) {
            if (range.format.foreground().color() == style.mention) {
                QCOMPARE(range.format.fontWeight(), int(QFont::DemiBold));
                found.append(text.text().mid(range.start, range.length));
            }
        }
        QCOMPARE(found, highlighted);
        // Bold stays bold around and inside the mention.
        if (content.startsWith(u"**"_s))
            QCOMPARE(text.formats().first().format.fontWeight(), int(QFont::DemiBold));
        // The words read the same (inline code is padded with a space on each side).
        QCOMPARE(layout.textBetween(0, layout.length()).trimmed(), parseMarkdown(content).blocks.first().plainText());
    }

    // A link opens only from its own words; the rest of its line and the text around it are not it.
    void linksAreFoundUnderThePointer()
    {
        MarkdownLayout layout;
        layout.layout(parseMarkdown(u"see [the docs](https://a.test/?q=%22x) now"_s).blocks, MarkdownStyle(), 600);
        const MarkdownLayout::Piece &piece = layout.pieces().front();
        const QTextLine line = piece.layout->lineAt(0);
        const qreal y = piece.position.y() + line.y() + line.height() / 2;
        const auto xOf = [&](int at) { return piece.position.x() + line.cursorToX(at); };
        QCOMPARE(layout.linkAt(QPointF(xOf(6), y)), u"https://a.test/?q=%22x"_s);
        QCOMPARE(layout.linkAt(QPointF(xOf(1), y)), QString());
        QCOMPARE(layout.linkAt(QPointF(xOf(int(piece.layout->text().size())) + 40, y)), QString());
    }

    // What a selection copies: the blocks' words in reading order, one block per line, a table's
    // cells by tabs; bullets and a code block's language are not part of it.
    void selectionSpansBlocks()
    {
        MarkdownLayout layout;
        layout.layout(parseMarkdown(u"# Plan\n\n- [x] one\n- two\n\n```sh\nmake\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |"_s).blocks,
                      MarkdownStyle(), 600);
        QCOMPARE(layout.textBetween(0, layout.length()), u"Plan\none\ntwo\nmake\na\tb\n1\t2"_s);
        // Part of one block into part of the next, from either end.
        QCOMPARE(layout.textBetween(2, 7), u"an\non"_s);
        QCOMPARE(layout.textBetween(7, 2), u"an\non"_s);
        // The point under a word of the second block is inside it.
        const MarkdownLayout::Piece &one = *std::find_if(layout.pieces().begin(), layout.pieces().end(),
                                                          [](const auto &p) { return p.layout->text() == u"one"_s; });
        const QPointF overO = one.position + QPointF(1, one.layout->lineAt(0).height() / 2);
        QCOMPARE(layout.positionAt(overO), one.start);
        QVERIFY(layout.isOverText(overO));
        QVERIFY(!layout.isOverText(QPointF(one.position.x() - 10, overO.y())));
    }

    // A table's lines meet: every cell of a column starts where the column does, whatever its text.
    void tableColumnsLineUp()
    {
        MarkdownLayout layout;
        layout.layout(parseMarkdown(u"| Case | Result |\n|:--|--:|\n| a much longer cell | 0 |\n| `%` | 12 |"_s).blocks,
                      MarkdownStyle(), 600);
        QCOMPARE(layout.pieces().size(), size_t(6));
        for (int column = 0; column < 2; ++column) {
            const qreal x = layout.pieces().at(column).position.x();
            for (int row = 1; row < 3; ++row)
                QCOMPARE(layout.pieces().at(row * 2 + column).position.x(), x);
        }
        QVERIFY(layout.pieces().at(1).position.x() > layout.pieces().at(2).position.x()
                                                          + layout.pieces().at(2).layout->lineAt(0).naturalTextWidth());
        // Right-aligned column: its numbers end at the same place.
        const auto rightEdge = [&](int i) {
            const auto &p = layout.pieces().at(i);
            return p.position.x() + p.layout->lineAt(0).cursorToX(int(p.layout->text().size()));
        };
        QVERIFY(qAbs(rightEdge(3) - rightEdge(5)) < 1);
    }

    // Text wraps at the width it is given; a narrower message is taller. An image keeps a
    // placeholder's room until it loads, then its own shape at most 400 wide.
    void heightFollowsWidthAndImages()
    {
        const QString words = u"word "_s.repeated(60);
        MarkdownLayout layout;
        layout.layout(parseMarkdown(words).blocks, MarkdownStyle(), 800);
        const qreal wide = layout.height();
        layout.layout(parseMarkdown(words).blocks, MarkdownStyle(), 200);
        QVERIFY2(layout.height() > wide * 2, qPrintable(u"%1 vs %2"_s.arg(layout.height()).arg(wide)));

        const QList<MarkdownBlock> blocks = parseMarkdown(u"look\n\n![cat](https://cdn.test/cat.png)"_s).blocks;
        layout.layout(blocks, MarkdownStyle(), 600);
        QCOMPARE(layout.images().size(), 1);
        QCOMPARE(layout.images().first().rect.size(), QSizeF(240, 120));
        QCOMPARE(layout.images().first().url, u"https://cdn.test/cat.png"_s);
        const qreal before = layout.height();
        QVERIFY(layout.setImageSize(1, QSizeF(1000, 500)));
        QVERIFY(!layout.setImageSize(1, QSizeF(1000, 500)));
        layout.layout(blocks, MarkdownStyle(), 600);
        QCOMPARE(layout.images().first().rect.size(), QSizeF(400, 200));
        QCOMPARE(layout.height(), before + 80);
    }

    void parsedOncePerIdAndContent()
    {
        MarkdownCache cache;
        const QString first = cache.document(u"m1"_s, u"**a**"_s).blocks.first().plainText();
        cache.document(u"m1"_s, u"**a**"_s);
        QCOMPARE(cache.parses(), 1);
        QCOMPARE(first, u"a"_s);
        // An edit of the same message, and another message with the same text, parse again.
        QCOMPARE(cache.document(u"m1"_s, u"**b**"_s).blocks.first().plainText(), u"b"_s);
        cache.document(u"m2"_s, u"**a**"_s);
        QCOMPARE(cache.parses(), 3);
    }

    void cacheIsBounded()
    {
        MarkdownCache cache(3);
        for (int i = 0; i < 5; ++i)
            cache.document(QString::number(i), u"x"_s);
        cache.document(u"0"_s, u"x"_s); // evicted long ago: parsed again
        QCOMPARE(cache.parses(), 6);
        cache.document(u"4"_s, u"x"_s); // recent: still held
        QCOMPARE(cache.parses(), 6);
    }
};

QTEST_MAIN(TestMarkdown)
#include "tst_markdown.moc"

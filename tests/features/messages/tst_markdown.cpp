// Message Markdown: which blocks and inline runs a text becomes, that raw HTML never turns into
// markup, and that parsed messages are reused.
#include "features/messages/domain/markdown_cache.h"
#include "features/messages/domain/markdown_document.h"

#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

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

    // Raw HTML in a message stays what the author typed: literal text, escaped again when the runs
    // become rich text, so no tag ever reaches the text engine.
    void htmlIsNeverRendered_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("plain");
        QTest::newRow("inline tag") << u"<b>x</b>"_s << u"<b>x</b>"_s;
        QTest::newRow("image with handler") << u"<img src=x onerror=alert(1)>"_s << u"<img src=x onerror=alert(1)>"_s;
        QTest::newRow("html block") << u"<div>\n<script>bad()</script>\n</div>"_s
                                    << u"<div> <script>bad()</script> </div>"_s;
        QTest::newRow("link target with a quote") << u"[x](https://a.test/\"onmouseover=\"y)"_s << u"x"_s;
        QTest::newRow("entity that spells a tag") << u"&lt;i&gt;no&lt;/i&gt;"_s << u"<i>no</i>"_s;
    }
    void htmlIsNeverRendered()
    {
        QFETCH(QString, content);
        QFETCH(QString, plain);
        const MarkdownDocument doc = parseMarkdown(content);
        QCOMPARE(doc.blocks.size(), 1);
        QCOMPARE(doc.blocks.first().plainText(), plain);
        const QString html = doc.blocks.first().html(Qt::green, Qt::gray);
        // The only tags are the ones the renderer writes itself.
        QString stripped = html;
        stripped.remove(QRegularExpression(u"<(/?(a|b|i|s|span)( [^<>]*)?|br/)>"_s));
        QVERIFY2(!stripped.contains(u'<') && !stripped.contains(u'>'), qPrintable(html));
        // Rendered by Qt's rich text, what the reader sees is the author's text, characters and all.
        QTextDocument rendered;
        rendered.setHtml(html);
        QCOMPARE(rendered.toPlainText(), plain);
        QVERIFY(!html.contains(u"<img"_s));
        QVERIFY(!html.contains(u"<script"_s));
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
        QTest::addColumn<int>("highlighted");
        QTest::newRow("alone") << u"@alice look"_s << 1;
        QTest::newRow("any case, twice") << u"hey @Alice and @alice."_s << 2;
        QTest::newRow("inside bold") << u"**@alice**"_s << 1;
        QTest::newRow("someone else") << u"@alicia @bob"_s << 0;
        QTest::newRow("an address") << u"mail alice@alice.test"_s << 0;
        QTest::newRow("inside code") << u"`@alice`"_s << 0;
    }
    void mentionsOfTheUserAreHighlighted()
    {
        QFETCH(QString, content);
        QFETCH(int, highlighted);
        RichTextColors colors;
        colors.link = Qt::green;
        colors.mention = QColor(u"#5865f2"_s);
        colors.mentionName = u"alice"_s;
        const QString html = richTextOf(parseMarkdown(content).blocks.first().runs, colors);
        QCOMPARE(int(html.count(u"color:#5865f2; font-weight:600;"_s)), highlighted);
        // The words read the same (inline code is padded with a space on each side).
        QTextDocument rendered;
        rendered.setHtml(html);
        QCOMPARE(rendered.toPlainText().trimmed(), parseMarkdown(content).blocks.first().plainText());
    }

    void linkTargetsAreEscapedInRichText()
    {
        const MarkdownDocument doc = parseMarkdown(u"[x](https://a.test/?q=%22onmouseover%3D)"_s);
        const QString html = doc.blocks.first().html(Qt::green, Qt::gray);
        QTextDocument rendered;
        rendered.setHtml(html);
        const QTextFragment fragment = rendered.begin().begin().fragment();
        QCOMPARE(fragment.charFormat().anchorHref(), u"https://a.test/?q=%22onmouseover%3D"_s);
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

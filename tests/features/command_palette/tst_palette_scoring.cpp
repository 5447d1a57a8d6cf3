/*
 * Tests how palette entries are scored, sorted, grouped and capped, using pure functions and no
 * module. Entries are written as short strings such as "c:general"; items() turns them into
 * palette items and described() turns the result back, so a failed comparison shows readable
 * lists. score() pins the numbers for single labels, groupAndCap() the group order and limits, and
 * results() the combination of both for a query. Lower scores are better, and no score at all
 * hides the entry.
 */
#include "features/command_palette/domain/palette_scoring.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The label also fills the last field, so entries with different labels differ there too. The
// action stays empty because nothing here runs an entry.
PaletteItem item(PaletteItemKind kind, const QString &label)
{
    return {kind, label, std::nullopt, QString(), {}, label};
}

// "c:general" → a channel labelled general; p person, s server, m command.
QList<PaletteItem> items(const QStringList &entries)
{
    QList<PaletteItem> out;
    for (const QString &entry : entries) {
        // Needs a non-empty entry. A letter other than c, p or s becomes a command, so a typing
        // mistake in a row shows up as an "m:" entry.
        const QChar k = entry.at(0);
        const PaletteItemKind kind = k == u'c' ? PaletteItemKind::channel
                                     : k == u'p' ? PaletteItemKind::person
                                     : k == u's' ? PaletteItemKind::server
                                                 : PaletteItemKind::command;
        // Skips the letter and the colon, so any later colon stays part of the label.
        out.append(item(kind, entry.mid(2)));
    }
    return out;
}

QStringList described(const QList<PaletteItem> &list)
{
    QStringList out;
    for (const PaletteItem &i : list) {
        const char16_t k = i.kind == PaletteItemKind::channel ? u'c'
                           : i.kind == PaletteItemKind::person ? u'p'
                           : i.kind == PaletteItemKind::server ? u's'
                                                               : u'm';
        out.append(QString(QChar(k)) + u':' + i.label);
    }
    return out;
}

// Numbers start at 0: numbered("ch", 3, 'c') gives "c:ch0", "c:ch1", "c:ch2". A shorter count
// therefore gives the front part of a longer list, which is what a cap should leave.
QStringList numbered(const QString &prefix, int count, char kind)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(QString(QChar::fromLatin1(kind)) + u':' + prefix + QString::number(i));
    return out;
}
} // namespace

class TestPaletteScoring : public QObject {
    Q_OBJECT

private slots:
    void score_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("expected"); // -1: no match

        // An empty query matches with 0 instead of failing, so a palette with nothing typed yet
        // can list everything.
        QTest::newRow("empty query") << QString() << u"anything"_s << 0;
        QTest::newRow("empty query, empty label") << QString() << QString() << 0;
        QTest::newRow("inside a word") << u"gen"_s << u"general"_s << 2;
        QTest::newRow("after a dash") << u"gen"_s << u"off-general"_s << 3;
        // T starts the label at no cost, s starts a word after 6 skipped letters at 2 each, and
        // the label is 12 longer than the query, which adds 12 / 8 = 1: 12 + 1 = 13.
        QTest::newRow("word starts far apart") << u"ts"_s << u"Toggle sidebar"_s << 13;
        QTest::newRow("exact: the later letters follow letters") << u"dev"_s << u"dev"_s << 2;
        QTest::newRow("case does not matter") << u"GEN"_s << u"General"_s << 2;
        // The leftmost e, at index 1, costs 4 as a first letter inside a word; r follows 2 skipped
        // letters for another 4, and r, a and l add 1 each: 11. Starting at the second e would
        // give 7, so the search takes the first e it finds and does not look for the cheapest
        // match.
        QTest::newRow("first letter inside a word") << u"eral"_s << u"general"_s << 4 + 4 + 1 + 1 + 1;
        QTest::newRow("after underscore") << u"log"_s << u"dev_log"_s << 2 + 0;
        QTest::newRow("after slash") << u"b"_s << u"a/b"_s << 0;
        QTest::newRow("after hash") << u"b"_s << u"#b"_s << 0;
        QTest::newRow("after blank") << u"s"_s << u"x s"_s << 0;
        // "gl" in "general": g at 0, l at 6 after 5 skipped letters, inside a word; 5 letters longer.
        QTest::newRow("subsequence") << u"gl"_s << u"general"_s << 10 + 1 + 0;
        QTest::newRow("long label") << u"a"_s << u"a234567890123456789"_s << 18 / 8;
        QTest::newRow("letters in another order") << u"ba"_s << u"Ab"_s << -1;
        QTest::newRow("letter missing") << u"gex"_s << u"general"_s << -1;
        QTest::newRow("query longer than label") << u"generals"_s << u"general"_s << -1;
        // Each query letter uses up its own position: the first l is inside a word (4) and the
        // second follows directly (1). "help" has just one l and fails.
        QTest::newRow("repeated letter needs two") << u"ll"_s << u"hello"_s << 4 + 1;
        QTest::newRow("repeated letter only once") << u"ll"_s << u"help"_s << -1;
    }
    void score()
    {
        QFETCH(QString, query);
        QFETCH(QString, label);
        QFETCH(int, expected);
        // The optional matters because 0 is a real score, the best one in the table; reading it as
        // "no match" would drop perfect hits.
        const auto got = fuzzyScore(query, label);
        if (expected < 0)
            QVERIFY2(!got, qPrintable(u"scored %1"_s.arg(got.value_or(-1))));
        else
            QCOMPARE(got, std::optional<int>(expected));
    }

    // The groups come out in a fixed order whatever order the entries were collected in, each
    // keeping its own order and cut to its cap.
    void groupAndCap_data()
    {
        QTest::addColumn<QStringList>("in");
        QTest::addColumn<QStringList>("out");

        QTest::newRow("empty") << QStringList() << QStringList();
        // Groups come out as channels, people, servers, commands. Within a group the order is that
        // of the input, not alphabetical: "y" stays before "a".
        QTest::newRow("kinds regrouped, order inside kept")
            << QStringList{u"m:z"_s, u"s:b"_s, u"c:y"_s, u"p:x"_s, u"c:a"_s, u"s:a"_s}
            << QStringList{u"c:y"_s, u"c:a"_s, u"p:x"_s, u"s:b"_s, u"s:a"_s, u"m:z"_s};
        QTest::newRow("12 channels of 20") << numbered(u"ch"_s, 20, 'c') << numbered(u"ch"_s, 12, 'c');
        QTest::newRow("8 people of 10") << numbered(u"pe"_s, 10, 'p') << numbered(u"pe"_s, 8, 'p');
        QTest::newRow("12 servers of 13") << numbered(u"sv"_s, 13, 's') << numbered(u"sv"_s, 12, 's');
        QTest::newRow("12 commands of 14") << numbered(u"cm"_s, 14, 'm') << numbered(u"cm"_s, 12, 'm');
        // 31 entries go in and 22 come out, 12 + 8 + 1 + 1: a full group takes no room from the
        // others.
        QTest::newRow("caps are per kind")
            << numbered(u"ch"_s, 20, 'c') + numbered(u"pe"_s, 9, 'p') + QStringList{u"s:one"_s, u"m:cmd"_s}
            << numbered(u"ch"_s, 12, 'c') + numbered(u"pe"_s, 8, 'p') + QStringList{u"s:one"_s, u"m:cmd"_s};
    }
    void groupAndCap()
    {
        QFETCH(QStringList, in);
        QFETCH(QStringList, out);
        // The leading :: is needed because the test slot of the same name hides the free function
        // inside the class.
        QCOMPARE(described(::groupAndCap(items(in))), out);
    }

    // The expected orders follow from the scores that score_data() pins. For "set", the s in "Open
    // settings" starts a word, giving 1 + 1 plus 1 for length, 3 in all; in "Reset all" it is
    // inside a word, giving 4 + 1 + 1 = 6.
    void results_data()
    {
        QTest::addColumn<QStringList>("in");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("out");

        const QStringList mixed{u"c:general"_s, u"c:off-general"_s, u"s:Gaming"_s, u"p:Genna"_s,
                                u"m:Toggle sidebar"_s, u"m:Open settings"_s};
        QTest::newRow("empty query: everything grouped")
            << mixed << QString()
            << QStringList{u"c:general"_s, u"c:off-general"_s, u"p:Genna"_s, u"s:Gaming"_s, u"m:Toggle sidebar"_s,
                           u"m:Open settings"_s};
        QTest::newRow("non-matching dropped, best first inside each group")
            << QStringList{u"c:off-general"_s, u"c:general"_s, u"c:random"_s, u"m:Toggle sidebar"_s}
            << u"gen"_s << QStringList{u"c:general"_s, u"c:off-general"_s};
        // "set": "settings" starts a word in "Open settings" and sits inside "Reset all".
        QTest::newRow("word start beats middle of a word")
            << QStringList{u"m:Reset all"_s, u"m:Open settings"_s} << u"set"_s
            << QStringList{u"m:Open settings"_s, u"m:Reset all"_s};
        // "gen" scores 2. In "g-e-n-x" the e and the n each start a word but follow one skipped
        // character, 2 + 2 = 4, so it comes second although it was collected first.
        QTest::newRow("prefix beats scattered subsequence")
            << QStringList{u"c:g-e-n-x"_s, u"c:gen"_s} << u"gen"_s << QStringList{u"c:gen"_s, u"c:g-e-n-x"_s};
        // All three score 2, and the input is deliberately not alphabetical, so an unstable sort
        // or a tie-break by label would show.
        QTest::newRow("equal scores keep the collected order")
            << QStringList{u"c:devb"_s, u"c:deva"_s, u"c:devc"_s} << u"dev"_s
            << QStringList{u"c:devb"_s, u"c:deva"_s, u"c:devc"_s};
        QTest::newRow("no match at all") << mixed << u"qqq"_s << QStringList();
        QTest::newRow("letters in another order hide the entry")
            << QStringList{u"c:Ab"_s, u"c:bar"_s} << u"ba"_s << QStringList{u"c:bar"_s};
        // All 20 channels score 2, since the longer numbers still add less than 8 letters.
        // Collected order therefore decides which 12 survive, and the cap does not touch the other
        // kinds.
        QTest::newRow("20 matching channels: 12, then the other kinds")
            << numbered(u"general"_s, 20, 'c') + QStringList{u"p:Gene"_s, u"s:General talk"_s, u"m:Generate"_s}
            << u"gen"_s
            << numbered(u"general"_s, 10, 'c') + QStringList{u"c:general10"_s, u"c:general11"_s}
                   + QStringList{u"p:Gene"_s, u"s:General talk"_s, u"m:Generate"_s};
    }
    void results()
    {
        QFETCH(QStringList, in);
        QFETCH(QString, query);
        QFETCH(QStringList, out);
        QCOMPARE(described(paletteResults(items(in), query)), out);
    }
};

QTEST_GUILESS_MAIN(TestPaletteScoring)
#include "tst_palette_scoring.moc"

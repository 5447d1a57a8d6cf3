// The channel view's rules: grouping, timestamp wording, sizes, durations, reactions, typing and
// the rich cards' texts.
#include "features/messages/domain/message_rules.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Fills only what the grouping rule is tested with. The id is made of author and time in whole
// seconds, so two messages by one author in the same second share an id, as in the zero window
// row.
Message messageAt(const QString &author, const QDateTime &at)
{
    Message m;
    m.id = author + at.toString(Qt::ISODate);
    m.authorId = author;
    m.createdAt = at;
    return m;
}

} // namespace

// Each pair of slots is one table: QTest calls the _data slot for the rows, then runs the slot of
// the same name once per row. The slots share no state, so a rule can be extended by adding a row.
class TestMessageRules : public QObject {
    Q_OBJECT

private slots:
    // The window is in minutes and its end is exclusive: 119 seconds lie inside two minutes, 120
    // do not.
    void grouping_data()
    {
        QTest::addColumn<QString>("previousAuthor");
        QTest::addColumn<int>("secondsBefore");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("grouped");
        QTest::newRow("same author 1:59 apart") << u"a"_s << 119 << true << 2 << true;
        QTest::newRow("same author 2:00 apart") << u"a"_s << 120 << true << 2 << false;
        QTest::newRow("compact grouping off") << u"a"_s << 10 << false << 2 << false;
        QTest::newRow("other author") << u"b"_s << 10 << true << 2 << false;
        // Five minutes are 300 seconds, so 299 still fits. With the two-minute window of the other
        // rows it would not.
        QTest::newRow("wider window") << u"a"_s << 299 << true << 5 << true;
        // Even two messages at the same instant stay apart, because a distance of 0 is not below a
        // window of 0.
        QTest::newRow("zero window groups nothing") << u"a"_s << 0 << true << 0 << false;
    }
    void grouping()
    {
        QFETCH(QString, previousAuthor);
        QFETCH(int, secondsBefore);
        QFETCH(bool, compact);
        QFETCH(int, window);
        QFETCH(bool, grouped);
        const QDateTime t(QDate(2026, 3, 1), QTime(12, 0));
        // The message under test is always by "a" at noon; the row moves only the previous one,
        // back in time by the given seconds.
        const Message previous = messageAt(previousAuthor, t.addSecs(-secondsBefore));
        QCOMPARE(MessageRules::isGrouped(messageAt(u"a"_s, t), &previous, compact, window), grouped);
    }

    // The first message has no predecessor, which the rule receives as a null pointer. The other
    // arguments would permit grouping, so the null alone decides.
    void firstMessageIsNeverGrouped()
    {
        QVERIFY(!MessageRules::isGrouped(messageAt(u"a"_s, QDateTime::currentDateTime()), nullptr, true, 2));
    }

    // The rows are read against a fixed now of 10 March 2026, 09:30, set in the test below, so the
    // results do not depend on the day the test runs.
    void timestamp_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<bool>("clock24h");
        QTest::addColumn<QString>("text");
        QTest::newRow("today 24h") << QDateTime(QDate(2026, 3, 10), QTime(8, 5)) << true << u"Today at 08:05"_s;
        QTest::newRow("today 12h") << QDateTime(QDate(2026, 3, 10), QTime(13, 7)) << false << u"Today at 1:07 PM"_s;
        // "Yesterday" goes by calendar day, not by elapsed hours. This time is about nine and a
        // half hours back, the next row more than 33 hours, and both get the same word.
        QTest::newRow("yesterday at 23:59") << QDateTime(QDate(2026, 3, 9), QTime(23, 59)) << true
                                            << u"Yesterday at 23:59"_s;
        QTest::newRow("yesterday just after midnight") << QDateTime(QDate(2026, 3, 9), QTime(0, 1)) << true
                                                       << u"Yesterday at 00:01"_s;
        // From two days back the full date is shown, day first and padded with zeros, even though
        // the locale passed in is that of the United States.
        QTest::newRow("two days ago") << QDateTime(QDate(2026, 3, 8), QTime(17, 45)) << true << u"08/03/2026 17:45"_s;
        // Quarter past midnight is 12:15 AM on the 12-hour clock, not 0:15.
        QTest::newRow("two days ago 12h") << QDateTime(QDate(2026, 3, 8), QTime(0, 15)) << false
                                          << u"08/03/2026 12:15 AM"_s;
    }
    void timestamp()
    {
        QFETCH(QDateTime, when);
        QFETCH(bool, clock24h);
        QFETCH(QString, text);
        const QDateTime now(QDate(2026, 3, 10), QTime(9, 30));
        // Passing the locale in keeps the AM and PM texts independent of the machine's settings.
        QCOMPARE(MessageRules::timestamp(when, now, clock24h, QLocale(QLocale::English, QLocale::UnitedStates)), text);
    }

    // Units step by 1024 although they are labelled KB and MB. Bytes are shown whole, the larger
    // units with one decimal.
    void fileSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << u"0 B"_s;
        QTest::newRow("1023") << qint64(1023) << u"1023 B"_s;
        QTest::newRow("1024") << qint64(1024) << u"1.0 KB"_s;
        QTest::newRow("1536") << qint64(1536) << u"1.5 KB"_s;
        // The unit is chosen before rounding. 1048575 / 1024 is 1023.999, still below a megabyte,
        // and one decimal turns it into 1024.0 KB.
        QTest::newRow("just under a megabyte") << qint64(1048575) << u"1024.0 KB"_s;
        QTest::newRow("1048576") << qint64(1048576) << u"1.0 MB"_s;
        QTest::newRow("25 MiB") << qint64(26214400) << u"25.0 MB"_s;
    }
    void fileSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(MessageRules::fileSize(bytes), text);
    }

    // The setting is a maximum width in which an invalid QVariant stands for a dimension the
    // message did not give.
    void imageSize_data()
    {
        QTest::addColumn<QVariant>("width");
        QTest::addColumn<QVariant>("height");
        QTest::addColumn<int>("setting");
        QTest::addColumn<QSizeF>("size");
        // The width is cut from 1200 to 400, and the height follows by the same third, from 600 to
        // 200.
        QTest::newRow("wide image limited") << QVariant(1200) << QVariant(600) << 400 << QSizeF(400, 200);
        QTest::newRow("small image kept") << QVariant(200) << QVariant(100) << 400 << QSizeF(200, 100);
        // Without a width the result is 300 wide, not the 400 of the setting, and the missing
        // height is taken as three quarters of it: 225.
        QTest::newRow("unknown width") << QVariant() << QVariant() << 400 << QSizeF(300, 225);
        // Here only the height is unknown. The width is limited to 600 first, and three quarters
        // of that gives 450.
        QTest::newRow("other setting") << QVariant(1200) << QVariant() << 600 << QSizeF(600, 450);
        // A width of zero is a known value and not a missing one. It gives an empty size, so
        // scaling must not divide by it.
        QTest::newRow("zero width") << QVariant(0) << QVariant(10) << 400 << QSizeF(0, 0);
    }
    void imageSize()
    {
        QFETCH(QVariant, width);
        QFETCH(QVariant, height);
        QFETCH(int, setting);
        QFETCH(QSizeF, size);
        // Keeps unknown and zero apart: toInt() on an invalid QVariant would give 0 and lead to
        // the zero width case.
        const auto opt = [](const QVariant &v) { return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt; };
        QCOMPARE(MessageRules::imageEmbedSize(opt(width), opt(height), setting), size);
    }

    // Parts of a second are cut off, not rounded: 999 ms is 0s and 59999 ms is 59s.
    void duration_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("999 ms") << qint64(999) << u"0s"_s;
        QTest::newRow("59.9 s") << qint64(59999) << u"59s"_s;
        // Whole minutes drop the seconds part, while a remainder brings it back, as the next row
        // shows with 2m 5s.
        QTest::newRow("120 s") << qint64(120000) << u"2m"_s;
        QTest::newRow("125 s") << qint64(125000) << u"2m 5s"_s;
        QTest::newRow("just under an hour") << qint64(3599000) << u"59m 59s"_s;
        // 3723 seconds are 1 h, 2 min and 3 s. From an hour up the seconds are no longer shown.
        QTest::newRow("3723 s") << qint64(3723000) << u"1h 2m"_s;
        // Hours are not turned into days, and unlike zero seconds after minutes, zero minutes
        // after hours are written out.
        QTest::newRow("25 h") << qint64(90000000) << u"25h 0m"_s;
    }
    void duration()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(MessageRules::duration(ms), text);
    }

    // A list of user ids that is not empty decides by itself whether the reaction is one's own.
    // The reacted flag counts only when the list is empty.
    void ownReaction_data()
    {
        QTest::addColumn<QStringList>("userIds");
        QTest::addColumn<bool>("reacted");
        QTest::addColumn<bool>("own");
        QTest::newRow("empty list, reacted") << QStringList() << true << true;
        QTest::newRow("empty list, not reacted") << QStringList() << false << false;
        QTest::newRow("listed") << QStringList{u"x"_s, u"me"_s} << false << true;
        // The flag says yes and the list says no; the list wins.
        QTest::newRow("list without me wins over the flag") << QStringList{u"x"_s} << true << false;
    }
    void ownReaction()
    {
        QFETCH(QStringList, userIds);
        QFETCH(bool, reacted);
        QFETCH(bool, own);
        Reaction r;
        r.emoji = u"🔥"_s;
        r.count = 1;
        r.userIds = userIds;
        r.reacted = reacted;
        QCOMPARE(MessageRules::isOwnReaction(r, u"me"_s), own);
    }

    void typingText_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("text");
        QTest::newRow("nobody") << QStringList() << QString();
        QTest::newRow("one") << QStringList{u"bob"_s} << u"bob is typing..."_s;
        QTest::newRow("two") << QStringList{u"bob"_s, u"carol"_s} << u"bob and carol are typing..."_s;
        // From three people on no names appear, which keeps the line short however many are
        // typing.
        QTest::newRow("three") << QStringList{u"a"_s, u"b"_s, u"c"_s} << u"Several people are typing..."_s;
    }
    void typingText()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, text);
        QCOMPARE(MessageRules::typingText(names), text);
    }

    // The rows fit a triangle that rises to 1.0 at 0.5 and falls again, cut off below at 0.3. At
    // 0.75 it gives 1 - |2 * 0.75 - 1| = 0.5.
    void typingDots_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<int>("dot");
        QTest::addColumn<double>("opacity");
        QTest::newRow("first dot at the start is at the floor") << 0.0 << 0 << 0.3;
        QTest::newRow("first dot at its peak") << 0.5 << 0 << 1.0;
        QTest::newRow("first dot falling") << 0.75 << 0 << 0.5;
        QTest::newRow("second dot lags by 0.3") << 0.8 << 1 << 1.0;
        // The third dot lags by 0.6. At time 0 that is -0.6, which wraps to 0.4 and gives 0.8;
        // without wrapping it would sit at the floor.
        QTest::newRow("third dot wraps around") << 0.0 << 2 << 0.8;
    }
    void typingDots()
    {
        QFETCH(double, t);
        QFETCH(int, dot);
        QFETCH(double, opacity);
        // Compared in whole thousandths, since steps such as 0.8 - 0.3 are not exact in binary
        // floating point.
        QCOMPARE(qRound(MessageRules::typingDotOpacity(t, dot) * 1000), qRound(opacity * 1000));
    }

    // Each row is the metadata of one event. Fields left out of the JSON test the fallbacks, and
    // an empty url column means that the card has no link.
    void githubCard_data()
    {
        QTest::addColumn<QString>("metadata");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("url");
        QTest::newRow("push of one") << uR"({"kind":"event","event":"push","actor":"dave","count":1,"repo":"o/d","branch":"main"})"_s
                                     << u"accent"_s << u"dave pushed 1 commit"_s << u"o/d · main"_s << QString();
        // The count is cut to a whole number, so 2.7 is 2 and not 3. The subtitle is empty because
        // neither repo nor branch is given.
        QTest::newRow("push of two") << uR"({"kind":"event","event":"push","actor":"dave","count":2.7})"_s
                                     << u"accent"_s << u"dave pushed 2 commits"_s << QString() << QString();
        // An empty actor is treated like an absent one and becomes "Someone". An absent count is
        // 0, which takes the plural.
        QTest::newRow("push without actor or count") << uR"({"kind":"event","event":"push","actor":""})"_s
                                                     << u"accent"_s << u"Someone pushed 0 commits"_s << QString() << QString();
        QTest::newRow("pull request") << uR"({"kind":"event","event":"pull_request","number":128,"title":"Search","repo":"o/d","action":"opened","actor":"carol","url":"https://github.com/o/d/pull/128"})"_s
                                      << u"accent"_s << u"#128 Search"_s << u"o/d · opened by carol"_s
                                      << u"https://github.com/o/d/pull/128"_s;
        // Parts that are not given disappear together with their separators: no number, no title
        // and no action leave "Pull request" and "by c".
        QTest::newRow("pull request without number or title") << uR"({"kind":"event","event":"pull_request","actor":"c"})"_s
                                                              << u"accent"_s << u"Pull request"_s << u"by c"_s << QString();
        // A check without a conclusion counts as still running. Without a name it is called CI.
        QTest::newRow("check running") << uR"({"kind":"event","event":"check_run","repo":"o/d"})"_s
                                       << u"info"_s << u"CI running"_s << u"o/d"_s << QString();
        QTest::newRow("check passed") << uR"({"kind":"event","event":"check_run","name":"build","conclusion":"success","duration_ms":125000})"_s
                                      << u"success"_s << u"build passed"_s << u"2m 5s"_s << QString();
        // Only success is worded as "passed". Here the conclusion itself is shown after the name,
        // in the danger colour, and 3723000 ms reads 1h 2m.
        QTest::newRow("check failed") << uR"({"kind":"event","event":"check_run","name":"lint","conclusion":"failure","branch":"b","duration_ms":3723000})"_s
                                      << u"danger"_s << u"lint failure"_s << u"b · 1h 2m"_s << QString();
        QTest::newRow("zero duration left out") << uR"({"kind":"event","event":"check_run","conclusion":"success","duration_ms":0})"_s
                                                << u"success"_s << u"CI passed"_s << QString() << QString();
        QTest::newRow("unparsable url ignored") << uR"({"kind":"event","event":"push","url":"ht tp://::"})"_s
                                                << u"accent"_s << u"Someone pushed 0 commits"_s << QString() << QString();
    }
    void githubCard()
    {
        QFETCH(QString, metadata);
        QFETCH(QString, color);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, url);
        const auto card = MessageRules::githubEventCard(QJsonDocument::fromJson(metadata.toUtf8()).object());
        // QVERIFY leaves the function when there is no card, so the lines below never dereference
        // an empty one.
        QVERIFY(card);
        QCOMPARE(card->colorRole, color);
        QCOMPARE(card->title, title);
        QCOMPARE(card->subtitle, subtitle);
        QCOMPARE(card->url, url);
    }

    void noGithubCard_data()
    {
        QTest::addColumn<QString>("metadata");
        QTest::newRow("other event") << uR"({"kind":"event","event":"issues"})"_s;
        QTest::newRow("other kind") << uR"({"kind":"ai_answer","event":"push"})"_s;
        // A number in place of the event name gives no card, just like an event that is not
        // supported.
        QTest::newRow("event not a text") << uR"({"kind":"event","event":1})"_s;
    }
    void noGithubCard()
    {
        QFETCH(QString, metadata);
        QVERIFY(!MessageRules::githubEventCard(QJsonDocument::fromJson(metadata.toUtf8()).object()));
        // Messages without metadata take this path. The check does not depend on the row and is
        // simply repeated with each.
        QVERIFY(!MessageRules::githubEventCard(std::nullopt));
    }

    // The sides column joins labels and scores in display order, and the star marks the player's
    // own team. The rounds column has one letter per round won, C or T.
    void cs2Card_data()
    {
        QTest::addColumn<QString>("metadata");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("mapLine");
        QTest::addColumn<QString>("round");
        QTest::addColumn<QString>("sides");
        QTest::addColumn<QString>("kda");
        QTest::addColumn<QString>("rounds");
        // A finished match shows no round although the metadata has 23. In round_wins the prefix
        // names the winning side, and the entry 3, not being a text, is skipped, which leaves
        // "CT".
        QTest::newRow("finished win") << uR"({"kind":"cs2_match","status":"over","result":"win","map":"de_mirage","mode":"Premier","team":"CT","round":23,"score_ct":13,"score_t":10,"kills":24,"deaths":15,"assists":6,"mvps":4,"round_wins":["ct_elim","t_bomb",3]})"_s
                                      << u"WIN"_s << u"success"_s << u"de_mirage · Premier"_s << QString()
                                      << u"CT ★ 13 : 10 T"_s << u"24 / 15 / 6 | K / D / A · 4 MVP"_s << u"CT"_s;
        QTest::newRow("finished loss") << uR"({"kind":"cs2_match","status":"over","result":"loss","team":"T"})"_s
                                       << u"LOSS"_s << u"danger"_s << u"unknown map"_s << QString()
                                       << u"CT 0 : 0 T ★"_s << u"0 / 0 / 0 | K / D / A"_s << QString();
        // Without a result the state is the neutral FINAL, and without a team neither side gets
        // the star.
        QTest::newRow("finished without result") << uR"({"kind":"cs2_match","status":"over"})"_s
                                                 << u"FINAL"_s << u"textMuted"_s << u"unknown map"_s << QString()
                                                 << u"CT 0 : 0 T"_s << u"0 / 0 / 0 | K / D / A"_s << QString();
        // While the match is live the card shows one more than the stored round, so 7 becomes
        // Round 8. The score 3.9 is cut to 3, and zero MVPs are left out of the caption.
        QTest::newRow("live") << uR"({"kind":"cs2_match","status":"live","map":"de_inferno","round":7,"score_ct":3.9,"score_t":4,"team":"T","mvps":0,"round_wins":["t_bomb","ct_time"]})"_s
                              << u"LIVE"_s << u"statusOnline"_s << u"de_inferno"_s << u"Round 8"_s
                              << u"CT 3 : 4 T ★"_s << u"0 / 0 / 0 | K / D / A"_s << u"TC"_s;
    }
    void cs2Card()
    {
        QFETCH(QString, metadata);
        const auto card = MessageRules::cs2MatchCard(QJsonDocument::fromJson(metadata.toUtf8()).object());
        QVERIFY(card);
        // QTEST compares with the column of that name in the current row, so these columns need no
        // QFETCH.
        QTEST(card->stateText, "state");
        QTEST(card->colorRole, "color");
        QTEST(card->mapLine, "mapLine");
        QTEST(card->roundText, "round");
        QTEST(u"%1 %2 : %3 %4"_s.arg(card->ctLabel).arg(card->scoreCt).arg(card->scoreT).arg(card->tLabel), "sides");
        QTEST(card->kda + u" | "_s + card->kdaCaption, "kda");
        QString rounds;
        // Turning the flags into letters lets a failed comparison print the whole sequence of
        // rounds.
        for (bool ct : card->roundWinsCt)
            rounds += ct ? u"C"_s : u"T"_s;
        QTEST(rounds, "rounds");
    }

    void openableLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("openable");
        QTest::newRow("https") << u"https://a.test/x"_s << true;
        QTest::newRow("http") << u"http://a.test"_s << true;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
        QTest::newRow("custom scheme") << u"steam://run/730"_s << false;
        QTest::newRow("no host") << u"https://"_s << false;
        QTest::newRow("relative") << u"/channel/1"_s << false;
    }
    void openableLinks()
    {
        QFETCH(QString, url);
        QFETCH(bool, openable);
        QCOMPARE(MessageRules::isOpenableLink(url), openable);
    }
};

// The rules need no window system, so a core application without a GUI is enough and the test can
// run without a display.
QTEST_GUILESS_MAIN(TestMessageRules)
#include "tst_message_rules.moc"

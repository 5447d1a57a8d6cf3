// What a screen reader hears for a message row: everything drawn in the row in words, in reading
// order, and nothing that is not shown.
#include "features/messages/domain/message_speech.h"
#include "shared/models/message.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Stands for the message being replied to; the tests pass its name and content, and the ids are
// fixed.
Message quoted(const QString &name, const QString &content)
{
    Message m;
    m.id = u"q1"_s;
    m.authorId = u"u2"_s;
    m.authorDisplayName = name;
    m.content = content;
    return m;
}

Attachment file(const QString &name)
{
    Attachment a;
    a.id = name;
    a.filename = name;
    return a;
}

// The mine flag ends up as ", yours" after the count in the spoken text.
Reaction reaction(const QString &emoji, int count, bool mine)
{
    Reaction r;
    r.emoji = emoji;
    r.count = count;
    r.reacted = mine;
    return r;
}

} // namespace

class TestMessageSpeech : public QObject {
    Q_OBJECT

private slots:
    // Each row holds the message text, a set of extras to add to it and the exact sentence
    // expected from MessageSpeech::row().
    void row_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("extras");
        QTest::addColumn<QString>("spoken");
        // The extras are bits that can be combined: edited | failed is 8 + 16 = 24. row() tests
        // the same bits as plain numbers, so a change here must be made there too. The cast to int
        // in the rows matches the type of the column, which QTest checks.
        enum { none = 0, reply = 1, files = 2, reactions = 4, edited = 8, failed = 16, replyIdOnly = 32 };

        QTest::newRow("plain text") << u"Hello there"_s << int(none) << u"alice, 10:42. Hello there."_s;
        // Text that ends in its own mark gets no further stop, while "Hello there" above gains
        // one.
        QTest::newRow("keeps its own stop") << u"Ready?"_s << int(none) << u"alice, 10:42. Ready?"_s;
        QTest::newRow("numbered list keeps its numbers")
            << u"1. first\n2. second"_s << int(none) << u"alice, 10:42. 1. first. 2. second."_s;
        QTest::newRow("tasks say whether they are done")
            << u"- [x] ship\n- [ ] test"_s << int(none) << u"alice, 10:42. done: ship. not done: test."_s;
        QTest::newRow("link target after its text")
            << u"see [the docs](https://example.com/d)"_s << int(none)
            << u"alice, 10:42. see the docs (link: https://example.com/d)."_s;
        // The text and the target of a bare link are the same, so no "(link: ...)" part follows.
        QTest::newRow("bare link read once")
            << u"https://example.com"_s << int(none) << u"alice, 10:42. https://example.com."_s;
        QTest::newRow("quote and code announced")
            << u"> wise words\n\n```\nls -l\n```"_s << int(none) << u"alice, 10:42. Quote: wise words. Code: ls -l."_s;
        QTest::newRow("reply context")
            << u"agreed"_s << int(reply) << u"alice, 10:42. agreed. Reply to bob: ship it."_s;
        QTest::newRow("reply to a message not sent along")
            << u"agreed"_s << int(replyIdOnly) << u"alice, 10:42. agreed. Reply to a message."_s;
        // Without any text the attachments come straight after the time, with no empty sentence
        // between them.
        QTest::newRow("attachments by name, nothing else")
            << QString() << int(files) << u"alice, 10:42. 2 attachments: a.png, notes.pdf."_s;
        QTest::newRow("reactions with counts and whose")
            << u"hi"_s << int(reactions) << u"alice, 10:42. hi. Reactions: 👍 2, yours; 🎉 1."_s;
        QTest::newRow("edited and failed marks last")
            << u"hi"_s << int(edited | failed) << u"alice, 10:42. hi. Edited. Failed to send."_s;
    }
    void row()
    {
        QFETCH(QString, content);
        QFETCH(int, extras);
        QFETCH(QString, spoken);
        Message m;
        // The tag of the data row goes into the id, so no two rows of the table share one.
        m.id = u"m-"_s + QString::fromLatin1(QTest::currentDataTag());
        m.authorId = u"u1"_s;
        m.content = content;
        // The quoted text carries Markdown, and the expected "ship it" shows that the marks are
        // dropped from quotes as well.
        if (extras & 1)
            m.replyTo = quoted(u"bob"_s, u"**ship** it"_s);
        // Only the id of the replied message is known here, which must give "Reply to a message"
        // instead of a name and text.
        if (extras & 32)
            m.replyToId = u"gone"_s;
        if (extras & 2)
            m.attachments = {file(u"a.png"_s), file(u"notes.pdf"_s)};
        if (extras & 4)
            m.reactions = {reaction(u"👍"_s, 2, true), reaction(u"🎉"_s, 1, false)};
        // Any set time will do: the expected text says "Edited" without a time, so the current
        // moment does not make the result vary.
        if (extras & 8)
            m.editedAt = QDateTime::currentDateTimeUtc();
        if (extras & 16)
            m.isFailed = true;
        // The time is passed in as finished text, so the result does not depend on the clock or
        // time zone of the machine.
        const QString heard = MessageSpeech::row(m, u"alice"_s, u"10:42"_s);
        QCOMPARE(heard, spoken);
        QVERIFY(!heard.contains(u"undefined"_s));
    }

    // A card replaces the text; its words are what the row says.
    void cardsSpeakTheirOwnText()
    {
        Message m;
        m.id = u"card"_s;
        m.content = u"raw payload that is not shown"_s;
        // The actor, the count and the event give "carol pushed 2 commits", and the repo follows
        // as the next sentence.
        m.metadata = QJsonObject{{u"kind"_s, u"event"_s}, {u"event"_s, u"push"_s}, {u"actor"_s, u"carol"_s},
                                 {u"count"_s, 2}, {u"repo"_s, u"ostrel/app"_s}, {u"branch"_s, u"main"_s}};
        const QString heard = MessageSpeech::row(m, u"GitHub"_s, u"09:00"_s);
        // Only the beginning is fixed, so the wording after the repo may change without breaking
        // the test.
        QVERIFY2(heard.startsWith(u"GitHub, 09:00. carol pushed 2 commits. ostrel/app"_s), qPrintable(heard));
        QVERIFY2(!heard.contains(u"raw payload"_s), qPrintable(heard));
    }
};

QTEST_GUILESS_MAIN(TestMessageSpeech)
#include "tst_message_speech.moc"

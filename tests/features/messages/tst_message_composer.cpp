/*
 * Drives a real MessageComposer against two hand-operated gateways and checks what it sends, shows
 * and keeps. Plain messages, edits and typing notices travel through a MessagesNotifier to
 * FakeMessagesGateway, while command requests, AI questions, uploads and the dev agent go to
 * FakeComposerGateway. Fixture wires both to one ManualClock, so typing intervals pass without
 * real waiting. Posts and uploads stay pending until a test settles their record; the event loop
 * then has to run before the composer sees the result. The ComposerRules functions are checked
 * directly from tables, without a fixture.
 */
#include "fake_messages_gateway.h"
#include "../../core/network/manual_clock.h"

#include "features/messages/domain/composer_gateway.h"
#include "features/messages/domain/composer_rules.h"
#include "features/messages/domain/message_composer.h"
#include "features/messages/domain/messages_provider.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using ComposerRules::SendPlan;

namespace {

// Commands, the AI and uploads answered only when the test says so.
class FakeComposerGateway final : public ComposerGateway {
public:
    // One upload as the composer asked for it, plus the outcome the test chooses. The coroutine
    // looks at failed only once settled is true, so setting failed alone changes nothing.
    struct Upload {
        QString contentType;
        QString path;
        QString name;
        bool settled = false;
        bool failed = false;
    };
    // Records are shared between the waiting coroutine and the test, and are not removed when
    // settled. The list sizes therefore count the calls made so far, and first() and last() follow
    // the order of the calls.
    QList<std::shared_ptr<GatewayCall>> posts;
    QList<std::shared_ptr<Upload>> uploads;
    QStringList agentRequests;

    // Fails what nobody answered. Work under way shares the gateway and keeps it alive, so the
    // test that ends says so; its waiters then end instead of polling for ever.
    void failPending()
    {
        // Calls that already have an outcome are skipped, so a success the test gave is not turned
        // into a failure.
        for (const auto &c : posts)
            if (!c->settled)
                c->failed = c->settled = true;
        for (const auto &u : uploads)
            if (!u->settled)
                u->failed = u->settled = true;
    }
    // Read after the sleep in startAgent(), so its value at that moment decides the outcome. With
    // the default, an agent request ends in an exception.
    bool agentFails = true;

    // QCoro starts a task at once, so the call is recorded before the first suspension and a test
    // can read it right after send(). The arguments are taken by value because the coroutine
    // outlives the statement that called it.
    QCoro::Task<QJsonValue> post(QString path, QJsonValue body) override
    {
        auto c = std::make_shared<GatewayCall>();
        c->method = u"POST"_s;
        c->path = path;
        c->body = body;
        posts << c;
        // The sleep comes before the check, so even a call settled early completes through the
        // event loop and not inside the caller.
        do {
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        } while (!c->settled);
        // Failure is tested first: answer is dereferenced only for a call that did not fail.
        if (c->failed)
            throw std::runtime_error("refused");
        co_return *c->answer;
    }
    QCoro::Task<UploadResult> upload(QString contentType, QString filePath, QString fileName) override
    {
        // The initialiser names three of the five fields; settled and failed keep their default of
        // false.
        auto u = std::make_shared<Upload>(Upload{contentType, filePath, fileName});
        uploads << u;
        do {
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        } while (!u->settled);
        // Uploads fail with UploadError, where post() and startAgent() throw std::runtime_error.
        if (u->failed)
            throw UploadError("storage unreachable");
        co_return UploadResult{u"https://files.test/"_s + fileName, fileName};
    }
    // Unlike post() and upload(), this waits for no test: it ends by itself after one millisecond.
    // failPending() therefore has nothing to settle here, but a test still has to run the event
    // loop to see the failure.
    QCoro::Task<> startAgent(QString, QString request) override
    {
        agentRequests << request;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (agentFails)
            throw std::runtime_error("The dev agent is not available on this server yet");
    }
};

// The id u1 is also the author_id of the messages the tests emit, which makes them the signed-in
// user's own.
User alice()
{
    User user;
    user.id = u"u1"_s;
    user.username = u"alice"_s;
    user.displayName = u"Alice"_s;
    return user;
}

// Used to answer the store's first load. With no messages in it, the first message a test emits is
// also messages().first().
QJsonObject emptyPage()
{
    return {{u"messages"_s, QJsonArray()}, {u"has_more"_s, false}};
}

} // namespace

class MessageComposerTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // Members are destroyed in reverse order: the composer goes before the store it was given,
        // and both go before the clock and the gateway they were built with. Keep that order when
        // adding a field.
        FakeMessagesGateway storeGateway;
        std::shared_ptr<FakeComposerGateway> backend = std::make_shared<FakeComposerGateway>();
        ManualClock clock;
        // The composer's callback reads this field through the fixture at the time it is called,
        // so a test may change it after construction.
        bool enterSendsPref = true;
        std::unique_ptr<MessagesNotifier> store;
        std::unique_ptr<MessageComposer> composer;

        // The callback captures this; a copied fixture would hold a composer still reading the
        // preference of the first one.
        Fixture(const Fixture &) = delete;
        Fixture &operator=(const Fixture &) = delete;
        // The body runs before the members are destroyed. It only marks the pending records; the
        // waiting coroutines notice at their next poll.
        ~Fixture() { backend->failPending(); }
        Fixture()
        {
            store = std::make_unique<MessagesNotifier>(u"c1"_s, storeGateway, [] { return std::optional<User>(alice()); }, clock);
            // Building the store already issued its load request, so first() has a call to answer.
            // This line has to stay after the construction above.
            FakeMessagesGateway::answer(storeGateway.calls.first(), emptyPage());
            composer = std::make_unique<MessageComposer>(backend, clock, [this] { return enterSendsPref; });
            composer->setChannelId(u"c1"_s);
            composer->setServerId(u"s1"_s);
            composer->setStore(store.get());
        }
        // Lists what went out as chat messages in channel c1. Requests made through
        // FakeComposerGateway are not included, nor are edits, which are PATCH calls.
        QStringList postedContents() const
        {
            QStringList contents;
            for (const auto &c : storeGateway.made(u"POST"_s, u"/channels/c1/messages"_s))
                contents << c->body[u"content"_s].toString();
            return contents;
        }
    };

private slots:
    // The payload column is SendPlan::text: the message for plain, the words after the command for
    // ai and dev, and the whole trimmed line for a server command. The command column carries no
    // slash.
    void planSend_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("args");
        // Kinds travel as int, a type QTest can store and print without further registration.
        const int nothing = int(SendPlan::Kind::nothing), plain = int(SendPlan::Kind::plain),
                  ai = int(SendPlan::Kind::ai), dev = int(SendPlan::Kind::dev),
                  server = int(SendPlan::Kind::serverCommand);
        QTest::newRow("spaces only") << u"   "_s << nothing << QString() << QString() << QStringList();
        QTest::newRow("plain, trimmed") << u"  hello \n"_s << plain << u"hello"_s << QString() << QStringList();
        // The limit is inclusive: 4000 characters are still a message, and one more yields a plan
        // that sends nothing.
        QTest::newRow("4000 characters") << QString(4000, u'x') << plain << QString(4000, u'x') << QString() << QStringList();
        QTest::newRow("4001 characters") << QString(4001, u'x') << nothing << QString() << QString() << QStringList();
        // Only the outer spaces go; the two spaces between "is" and "rust" remain in the prompt.
        QTest::newRow("ai") << u"/ai  what is  rust "_s << ai << u"what is  rust"_s << QString() << QStringList();
        // Without a prompt there is nothing to ask, so the line falls through to the server
        // commands with the name "ai". The next row shows that trailing spaces do not count as a
        // prompt.
        QTest::newRow("ai alone is a server command") << u"/ai"_s << server << u"/ai"_s << u"ai"_s << QStringList();
        QTest::newRow("ai and spaces is a server command") << u"/ai    "_s << server << u"/ai"_s << u"ai"_s << QStringList();
        QTest::newRow("dev") << u"/dev build a bot"_s << dev << u"build a bot"_s << QString() << QStringList();
        QTest::newRow("double slash is a message") << u"//shrug"_s << plain << u"//shrug"_s << QString() << QStringList();
        QTest::newRow("slash alone") << u"/"_s << server << u"/"_s << QString() << QStringList();
        // Arguments are split at whitespace alone. "Best game" in quotes becomes two arguments
        // that keep their quote marks, and the double space and the tab produce no empty ones,
        // which leaves four.
        QTest::newRow("quotes are not interpreted")
            << u"/poll \"Best game\"  \"CS2\"\t\"Dota\""_s << server << u"/poll \"Best game\"  \"CS2\"\t\"Dota\""_s
            << u"poll"_s << QStringList{u"\"Best"_s, u"game\""_s, u"\"CS2\""_s, u"\"Dota\""_s};
    }

    void planSend()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, payload);
        QFETCH(QString, command);
        QFETCH(QStringList, args);
        const SendPlan plan = ComposerRules::planSend(text);
        QCOMPARE(int(plan.kind), kind);
        QCOMPARE(plan.text, payload);
        QCOMPARE(plan.command, command);
        QCOMPARE(plan.args, args);
    }

    void commandMenu_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        // The comparison covers the order too, so this is the sequence in which the menu offers
        // the commands.
        const QStringList all{u"/ai"_s, u"/dev"_s, u"/poll"_s, u"/lfg"_s, u"/remind"_s};
        QTest::newRow("slash") << u"/"_s << all;
        QTest::newRow("/po") << u"/po"_s << QStringList{u"/poll"_s};
        QTest::newRow("upper case") << u"/POLL"_s << QStringList{u"/poll"_s};
        // Once a space follows the command the menu has no entries, whether or not an argument
        // comes after it.
        QTest::newRow("with argument") << u"/poll what"_s << QStringList();
        QTest::newRow("after the space") << u"/ai "_s << QStringList();
        QTest::newRow("unknown") << u"/x"_s << QStringList();
        QTest::newRow("no slash") << u"poll"_s << QStringList();
    }

    void commandMenu()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QStringList got;
        for (const auto &c : ComposerRules::commandsMatching(text))
            got << c.name;
        QCOMPARE(got, names);
    }

    // The preference decides only the bare Enter. In both modes Ctrl+Enter sends and Shift+Enter
    // does not.
    void enterKey_data()
    {
        QTest::addColumn<bool>("pref");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("control");
        QTest::addColumn<bool>("sends");
        QTest::newRow("enter sends: Enter") << true << false << false << true;
        QTest::newRow("enter sends: Shift+Enter") << true << true << false << false;
        QTest::newRow("enter sends: Ctrl+Enter") << true << false << true << true;
        QTest::newRow("ctrl sends: Enter") << false << false << false << false;
        QTest::newRow("ctrl sends: Ctrl+Enter") << false << false << true << true;
        QTest::newRow("ctrl sends: Shift+Enter") << false << true << false << false;
    }

    void enterKey()
    {
        QFETCH(bool, pref);
        QFETCH(bool, shift);
        QFETCH(bool, control);
        QFETCH(bool, sends);
        Fixture f;
        f.enterSendsPref = pref;
        f.composer->textEdited(u"hi"_s);
        QCOMPARE(f.composer->handleEnter(shift, control), sends);
        QCOMPARE(f.postedContents(), sends ? QStringList{u"hi"_s} : QStringList());
        // When the key does not send, the text stays exactly "hi": the composer adds no line break
        // itself.
        QCOMPARE(f.composer->text(), sends ? QString() : u"hi"_s);
    }

    // The result of handleEnter() means that the key was used up, not that something was sent.
    // Here it is true although nothing is posted.
    void enterOnSpacesIsConsumedAndSendsNothing()
    {
        Fixture f;
        f.composer->textEdited(u"   "_s);
        QVERIFY(!f.composer->hasText());
        QVERIFY(f.composer->handleEnter(false, false));
        QVERIFY(f.postedContents().isEmpty());
    }

    void overlongTextIsRefused()
    {
        Fixture f;
        f.composer->textEdited(QString(4000, u'a'));
        // The spy is attached after the accepted edit, so the one signal it counts belongs to the
        // refusal. That signal tells the input field to go back to the 4000 characters.
        QSignalSpy replaced(f.composer.get(), &MessageComposer::textReplaced);
        f.composer->textEdited(QString(4001, u'a'));
        QCOMPARE(f.composer->text().size(), 4000);
        QCOMPARE(replaced.size(), 1);
    }

    // The limit is 25 * 1024 * 1024 = 26,214,400 bytes, inclusive, although the notice says MB. An
    // empty notice column stands for no notice at all.
    void uploadSizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("notice");
        QTest::newRow("30 MB") << qint64(30'000'000) << u"clip.mp4 is too large (max 25MB)"_s;
        QTest::newRow("25 MiB exactly") << qint64(26'214'400) << QString();
        QTest::newRow("one byte more") << qint64(26'214'401) << u"clip.mp4 is too large (max 25MB)"_s;
    }

    void uploadSizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(QString, notice);
        QCOMPARE(ComposerRules::tooLargeNotice(u"clip.mp4"_s, size).value_or(QString()), notice);
    }

    void droppedFilesUploadOneAfterAnother()
    {
        Fixture f;
        f.composer->textEdited(u"look"_s);
        QSignalSpy toasts(f.composer.get(), &MessageComposer::toastRequested);
        // Names and sizes are parallel lists matched by position. File URLs and plain paths are
        // both accepted, and the upload receives a local path in either case.
        f.composer->uploadFiles({QUrl::fromLocalFile(u"/tmp/a/shot.png"_s), u"/tmp/big.mov"_s, u"/tmp/notes.txt"_s},
                                {qint64(10), qint64(30'000'000), qint64(20)});
        FakeMessagesGateway::spin();
        QCOMPARE(f.backend->uploads.size(), 1);
        QCOMPARE(f.backend->uploads.first()->name, u"shot.png"_s);
        QCOMPARE(f.backend->uploads.first()->contentType, u"image/png"_s);
        QCOMPARE(f.backend->uploads.first()->path, u"/tmp/a/shot.png"_s);
        // Settling only marks the record. The spin() after it lets the coroutine return, which
        // allows the composer to move on to the next file.
        f.backend->uploads.first()->settled = true;
        FakeMessagesGateway::spin();
        // The large file was refused with a notice; the third one is on its way only now.
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().first().toString(), u"big.mov is too large (max 25MB)"_s);
        QCOMPARE(f.backend->uploads.size(), 2);
        QCOMPARE(f.backend->uploads.last()->contentType, u"text/plain"_s);
        f.backend->uploads.last()->settled = true;
        FakeMessagesGateway::spin();
        // Each finished upload adds its own line below the typed text, in image syntax even for
        // the text file.
        QCOMPARE(f.composer->text(),
                 u"look\n![shot.png](https://files.test/shot.png)\n![notes.txt](https://files.test/notes.txt)"_s);
        QVERIFY(!f.composer->uploading());
        // Nothing was sent: the images go out with the user's next send.
        QVERIFY(f.postedContents().isEmpty());
    }

    void failedUploadIsToldAndTheNextStillRuns()
    {
        Fixture f;
        QSignalSpy toasts(f.composer.get(), &MessageComposer::toastRequested);
        f.composer->uploadFiles({u"/tmp/one.bin"_s, u"/tmp/two.bin"_s}, {qint64(1), qint64(2)});
        FakeMessagesGateway::spin();
        // Both flags are set before the event loop runs again, so the coroutine sees a settled
        // failure. The second upload stays open until the fixture fails it.
        f.backend->uploads.first()->failed = true;
        f.backend->uploads.first()->settled = true;
        FakeMessagesGateway::spin();
        QCOMPARE(toasts.size(), 1);
        QVERIFY(toasts.first().first().toString().startsWith(u"Upload failed: "_s));
        QCOMPARE(f.backend->uploads.size(), 2);
        QCOMPARE(f.backend->uploads.last()->contentType, u"application/octet-stream"_s);
    }

    // A server command goes out twice: the typed line as a chat message through the store, and the
    // parsed name and arguments as a request to the server. The field empties without waiting for
    // the answer.
    void serverCommandIsShownAndPosted()
    {
        Fixture f;
        f.composer->textEdited(u"/lfg \"CS2\" 5"_s);
        f.composer->send();
        QCOMPARE(f.postedContents(), QStringList{u"/lfg \"CS2\" 5"_s});
        QCOMPARE(f.backend->posts.size(), 1);
        const auto post = f.backend->posts.first();
        QCOMPARE(post->path, u"/servers/s1/commands"_s);
        QCOMPARE(post->body[u"command"_s].toString(), u"lfg"_s);
        QCOMPARE(post->body[u"args"_s].toArray(), (QJsonArray{u"\"CS2\""_s, u"5"_s}));
        QCOMPARE(post->body[u"channel_id"_s].toString(), u"c1"_s);
        QCOMPARE(f.composer->text(), QString());

        QSignalSpy toasts(f.composer.get(), &MessageComposer::toastRequested);
        FakeMessagesGateway::fail(post);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().first().toString(), u"Command failed — please try again."_s);
    }

    void slashAloneSendsAnEmptyCommand()
    {
        Fixture f;
        f.composer->textEdited(u"/"_s);
        f.composer->send();
        QCOMPARE(f.postedContents(), QStringList{u"/"_s});
        QCOMPARE(f.backend->posts.first()->body[u"command"_s].toString(), QString());
        QCOMPARE(f.backend->posts.first()->body[u"args"_s].toArray(), QJsonArray());
    }

    // Without a server the command is refused before anything goes out, and the text stays in the
    // field for the user to change.
    void commandsNeedAServer()
    {
        Fixture f;
        f.composer->setServerId({});
        QSignalSpy toasts(f.composer.get(), &MessageComposer::toastRequested);
        f.composer->textEdited(u"/poll x"_s);
        f.composer->send();
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().first().toString(), u"Slash commands are only available in servers"_s);
        QCOMPARE(f.composer->text(), u"/poll x"_s);
        QVERIFY(f.postedContents().isEmpty());
        QVERIFY(f.backend->posts.isEmpty());
    }

    void aiQuestionShowsThinkingUntilAnswered()
    {
        Fixture f;
        QSignalSpy toasts(f.composer.get(), &MessageComposer::toastRequested);
        f.composer->textEdited(u"/ai why is the sky blue"_s);
        f.composer->send();
        QCOMPARE(f.postedContents(), QStringList{u"/ai why is the sky blue"_s});
        QVERIFY(f.composer->aiPending());
        const auto ask = f.backend->posts.first();
        QCOMPARE(ask->path, u"/ai/ask"_s);
        QCOMPARE(ask->body[u"prompt"_s].toString(), u"why is the sky blue"_s);
        FakeMessagesGateway::fail(ask);
        QVERIFY(!f.composer->aiPending());
        QCOMPARE(toasts.first().first().toString(), u"The AI request failed — please try again."_s);
        // The second signal argument tells the toasts apart: 0 here, 2 for the dev agent's error.
        QCOMPARE(toasts.first().at(1).toInt(), 0);
    }

    void devAgentFailureIsAnErrorToast()
    {
        Fixture f;
        QSignalSpy toasts(f.composer.get(), &MessageComposer::toastRequested);
        f.composer->textEdited(u"/dev add a bot"_s);
        f.composer->send();
        // The agent's exception arrives after its short sleep, so the toast needs the event loop
        // to run first.
        FakeMessagesGateway::spin();
        QCOMPARE(f.backend->agentRequests, QStringList{u"add a bot"_s});
        QCOMPARE(f.postedContents(), QStringList{u"/dev add a bot"_s});
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().at(1).toInt(), 2);
    }

    void typingIsSentAtMostEveryTwoSeconds()
    {
        Fixture f;
        using namespace std::chrono_literals;
        QString text;
        // Five seconds of typing, a key every 100 ms.
        for (int i = 0; i < 50; ++i) {
            text += u'a';
            f.composer->textEdited(text);
            f.clock.advance(100ms);
        }
        // Key i falls at i * 100 ms. Notices go out at 0, 2000 and 4000 ms, and the last key at
        // 4900 ms is still inside the third wait.
        QCOMPARE(f.storeGateway.pushes.size(), 3);
        // Emptying the field cancels the wait: the next key notifies at once.
        f.composer->textEdited(QString());
        f.clock.advance(100ms);
        // This key comes at 5100 ms. Had the wait from 4000 ms still applied, it would have stayed
        // silent until 6000 ms.
        f.composer->textEdited(u"b"_s);
        QCOMPARE(f.storeGateway.pushes.size(), 4);
    }

    // Each channel keeps what was typed and not sent: a composer built later for the same channel
    // (the user came back) shows it, one for another channel starts empty. An edit shows the
    // message's text without touching the draft, and the draft comes back when the edit ends.
    void draftStaysWithItsChannel()
    {
        Fixture f;
        f.composer->textEdited(u"half a thought"_s);
        // Only the composer goes; the store lives on and holds the draft, which is where the next
        // composer finds it.
        f.composer.reset();

        MessagesNotifier other(u"c2"_s, f.storeGateway, [] { return std::optional<User>(alice()); }, f.clock);
        MessageComposer elsewhere(f.backend, f.clock, [] { return true; });
        elsewhere.setStore(&other);
        QCOMPARE(elsewhere.text(), QString());

        MessageComposer back(f.backend, f.clock, [] { return true; });
        QSignalSpy replaced(&back, &MessageComposer::textReplaced);
        back.setStore(f.store.get());
        QCOMPARE(back.text(), u"half a thought"_s);
        QCOMPARE(replaced.size(), 1);
        // Coming back is not typing.
        const auto pushes = f.storeGateway.pushes.size();
        // The single notice comes from the first composer's typing; restoring the draft added
        // none.
        QCOMPARE(pushes, 1);

        f.storeGateway.emitEvent(u"channel:c1"_s, u"new_message"_s,
                                 QJsonObject{{u"id"_s, u"m1"_s}, {u"channel_id"_s, u"c1"_s}, {u"author_id"_s, u"u1"_s},
                                             {u"content"_s, u"old"_s}, {u"type"_s, u"defaultMsg"_s},
                                             {u"attachments"_s, QJsonArray()}, {u"reactions"_s, QJsonArray()},
                                             {u"pinned"_s, false}, {u"created_at"_s, u"2026-01-01T10:00:00Z"_s}});
        f.store->setEditTarget(QVariant::fromValue(f.store->messages().first()));
        QCOMPARE(back.text(), u"old"_s);
        back.textEdited(u"older"_s);
        // In edit mode this saves the edit and leaves the draft alone. The send() further down is
        // the one that posts the draft and clears it.
        back.send();
        QCOMPARE(back.text(), u"half a thought"_s);
        QCOMPARE(f.store->draft(), u"half a thought"_s);
        back.send();
        QCOMPARE(back.text(), QString());
        QCOMPARE(f.store->draft(), QString());
        QCOMPARE(f.postedContents(), QStringList{u"half a thought"_s});
    }

    void insertedCommandClosesTheMenu()
    {
        Fixture f;
        f.composer->textEdited(u"/p"_s);
        QVERIFY(f.composer->commandMenuVisible());
        QSignalSpy replaced(f.composer.get(), &MessageComposer::textReplaced);
        f.composer->insertCommand(u"/poll"_s);
        QCOMPARE(f.composer->text(), u"/poll "_s);
        QVERIFY(!f.composer->commandMenuVisible());
        // The signal carries the cursor position: "/poll " has six characters, so typing continues
        // after the space.
        QCOMPARE(replaced.first().first().toInt(), 6);

        f.composer->textEdited(u"/"_s);
        // Escape hides the menu while "/" stays in the field. A second Escape finds nothing to
        // close and is left to others.
        QVERIFY(f.composer->handleEscape());
        QVERIFY(!f.composer->commandMenuVisible());
        QVERIFY(!f.composer->handleEscape());
    }

    void emojiReplacesTheSelection()
    {
        Fixture f;
        f.composer->textEdited(u"I like cats"_s);
        // Positions 7 to 11 cover "cats". The pair -1, -1 below means no known selection, and the
        // text is then added at the end.
        f.composer->insertEmoji(u"🐱"_s, 7, 11);
        QCOMPARE(f.composer->text(), u"I like 🐱"_s);
        f.composer->insertEmoji(u"!"_s, -1, -1);
        QCOMPARE(f.composer->text(), u"I like 🐱!"_s);
    }

    void editModeLoadsAndSavesTheMessage()
    {
        Fixture f;
        f.storeGateway.emitEvent(u"channel:c1"_s, u"new_message"_s,
                                 QJsonObject{{u"id"_s, u"m1"_s}, {u"channel_id"_s, u"c1"_s}, {u"author_id"_s, u"u1"_s},
                                             {u"content"_s, u"old"_s}, {u"type"_s, u"defaultMsg"_s},
                                             {u"attachments"_s, QJsonArray()}, {u"reactions"_s, QJsonArray()},
                                             {u"pinned"_s, false}, {u"created_at"_s, u"2026-01-01T10:00:00Z"_s}});
        f.store->setEditTarget(QVariant::fromValue(f.store->messages().first()));
        QCOMPARE(f.composer->text(), u"old"_s);
        f.composer->textEdited(u"new"_s);
        f.composer->send();
        const auto patch = f.storeGateway.open(u"PATCH"_s, u"/messages/m1"_s);
        QCOMPARE(patch.size(), 1);
        QCOMPARE(patch.first()->body[u"content"_s].toString(), u"new"_s);
        // The test never answers the PATCH, so leaving edit mode does not depend on the server's
        // reply.
        QVERIFY(!f.store->editTarget());
        QCOMPARE(f.composer->text(), QString());
        QVERIFY(f.postedContents().isEmpty());
    }
};

// This main creates the application object that the timers behind sleepFor() need. The include
// after it brings in the meta-object code for a Q_OBJECT class declared in a .cpp file.
QTEST_MAIN(MessageComposerTest)
#include "tst_message_composer.moc"

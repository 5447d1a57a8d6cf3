/*
 * Drives a RealtimeManager against a scripted peer, while a manual clock decides when back-off and
 * heartbeat timers fire, so that minutes of waiting pass at once. Slots that need a manager build
 * their own Rig, act on the manager, the peer or the clock, and then let things settle with
 * roundTrip() or one of the waits before reading the recorded frames, states and log lines. The
 * two kinds of time must not be mixed up: socket traffic needs the event loop to turn, while the
 * manager's timers move only with advance().
 */
#include "core/network/realtime_manager.h"
#include "core/platform/network_reachability.h"
#include "manual_clock.h"
#include "scripted_phoenix_peer.h"
#include "support/test_support.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrlQuery>
#include <QtTest>
#include <QCoro/QCoroTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Collects every log line while alive, and still passes them on.
class LogCapture {
public:
    // The lines are static and outlive the object, so each capture starts by clearing them. Only
    // one may live at a time: a nested one would store handle() as its own predecessor and then
    // call itself without end.
    LogCapture()
    {
        s_lines.clear();
        s_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    const QStringList &lines() const { return s_lines; }
    // Compares whole lines, not parts of them; use countStartingWith() when the end of a line
    // varies.
    bool has(const QString &line) const { return s_lines.contains(line); }
    int countStartingWith(const QString &prefix) const
    {
        return int(std::count_if(s_lines.begin(), s_lines.end(),
                                 [&](const QString &l) { return l.startsWith(prefix); }));
    }

private:
    // Qt takes a plain function pointer without user data, so the handler and what it writes to
    // have to be static.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        s_lines << message;
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// Builds the expected array without encodePhoenixFrame, so that a mistake in the encoder cannot
// appear on both sides of a comparison.
QJsonArray frame(const QJsonValue &joinRef, const QJsonValue &ref, const QString &topic, const QString &event,
                 const QJsonObject &payload = {})
{
    return QJsonArray{joinRef, ref, topic, event, payload};
}

const QJsonValue null = QJsonValue(QJsonValue::Null);

// A manager wired to a scripted peer, a manual clock and a reachability source the test controls.
struct Rig {
    // The order of members matters on destruction: the manager is declared after the clock, the
    // token and the state list, and so goes before them. Its token callback and the state listener
    // reach into this object, and its timers are armed on this clock.
    ScriptedPhoenixPeer peer;
    ManualClock clock;
    // Not owned: the constructor moves the object into the manager, so this pointer dangles once
    // the manager is reset.
    NetworkReachability *reachability = nullptr;
    // Read through the callback when the manager needs a token, so a test can change it in
    // mid-run. answerRenewal() relies on the form "tok-" plus a number.
    QString token = u"tok-1"_s;
    // Holds changes only. The initial disconnected state is not in it, so an empty list means that
    // nothing was ever announced.
    QList<ConnectionState> states;
    std::unique_ptr<RealtimeManager> manager;

    Rig()
    {
        auto owned = std::make_unique<NetworkReachability>();
        reachability = owned.get();
        manager = std::make_unique<RealtimeManager>(peer.baseUrl(), [this] { return token; }, clock,
                                                    std::move(owned));
        QObject::connect(manager.get(), &RealtimeManager::connectionStateChanged,
                         [this](ConnectionState s) { states << s; });
    }

    // Returns at once if the state already holds. After dropClients() a wait for connected could
    // therefore pass on the old connection, which is why the slots wait for the back-off first.
    bool waitFor(ConnectionState state)
    {
        return QTest::qWaitFor([&] { return manager->state() == state; });
    }
    // Waits until the manager has failed (or lost) a connection and armed its back-off again.
    bool waitForBackoff(int attempt)
    {
        // The state alone would not tell one back-off from the next, so the attempt number has to
        // match as well.
        return QTest::qWaitFor([&] {
            return manager->state() == ConnectionState::reconnecting && manager->reconnectAttempt() == attempt;
        });
    }
    // connect() only starts the attempt; the result is returned so that the calling slot can stop
    // with QVERIFY, which inside a helper would leave just the helper.
    bool connectNow()
    {
        manager->connect();
        return waitFor(ConnectionState::connected);
    }
    // Pushes on a topic of its own and waits for the peer's answer: everything the manager sent
    // before has then reached the peer, and everything the peer sent before has been handled.
    bool roundTrip()
    {
        // A fresh topic for each probe keeps a late answer to an earlier one from ending this
        // wait. The manager must be connected, since a push made offline is lost and the wait
        // would run into its time-out.
        const QString topic = u"probe:%1"_s.arg(++m_probes);
        bool answered = false;
        const auto off = manager->subscribe(topic, [&](const RealtimeFrame &) { answered = true; });
        manager->push(topic, u"typing"_s, {});
        const bool ok = QTest::qWaitFor([&] { return answered; });
        // Also runs when the wait has failed: the handler refers to a local variable and must not
        // outlive this call.
        off();
        return ok;
    }

private:
    int m_probes = 0;
};

// A renewal that answers on a later turn: "renewed" stores the next token, "ended" clears it (the
// refresh token was refused), "offline" keeps it (the backend was unreachable).
QCoro::Task<bool> answerRenewal(Rig *rig, QString outcome)
{
    // Uses real time, not the manual clock, so a renewal completes without any advance().
    co_await QCoro::sleepFor(5ms);
    // A prefix match, so that "renewed but refused" renews here too; the refusal in that case
    // comes from the peer.
    if (outcome.startsWith(u"renewed"_s)) {
        // mid(4) cuts off "tok-": "tok-1" gives 1, and the next token is "tok-2".
        rig->token = u"tok-%1"_s.arg(rig->token.mid(4).toInt() + 1);
        co_return true;
    }
    if (outcome == u"ended"_s)
        rig->token.clear();
    co_return false;
}

} // namespace

class TestRealtimeManager : public QObject {
    Q_OBJECT

private slots:
    // Two joins are matched by two leaves. Only the first join and the last leave may reach the
    // peer, and handlers stay subscribed until that last leave.
    void joinsAreCountedPerTopic()
    {
        Rig rig;
        QVERIFY(rig.connectNow());
        rig.manager->joinTopic(u"server:1"_s);
        rig.manager->joinTopic(u"server:1"_s);
        QStringList seen;
        const auto off = rig.manager->subscribe(u"server:1"_s, [&](const RealtimeFrame &f) { seen << f.event; });
        QVERIFY(rig.roundTrip());
        const auto joins = rig.peer.framesWith(u"phx_join"_s, u"server:1"_s);
        QCOMPARE(joins.size(), 1);
        // A join uses one value for both its join reference and its reference.
        QCOMPARE(joins[0].frame.at(0), joins[0].frame.at(1));
        QCOMPARE(joins[0].frame.at(4), QJsonValue(QJsonObject()));

        rig.manager->leaveTopic(u"server:1"_s);
        rig.manager->leaveTopic(u"server:unknown"_s); // never joined: must not touch anything
        // One of the two joins is still open at this point, so the event has to be delivered and
        // no phx_leave may have gone out.
        rig.peer.send(frame(null, null, u"server:1"_s, u"channel_created"_s));
        QVERIFY(rig.roundTrip());
        QVERIFY(rig.peer.framesWith(u"phx_leave"_s).isEmpty());
        QVERIFY(seen.contains(u"channel_created"_s));

        rig.manager->leaveTopic(u"server:1"_s);
        // The peer sends for the topic regardless of the leave, so it is the manager that has to
        // drop this event.
        rig.peer.send(frame(null, null, u"server:1"_s, u"channel_deleted"_s));
        QVERIFY(rig.roundTrip());
        const auto leaves = rig.peer.framesWith(u"phx_leave"_s);
        QCOMPARE(leaves.size(), 1);
        // Unlike a join, a leave carries null in both reference places.
        QCOMPARE(leaves[0].frame, frame(null, null, u"server:1"_s, u"phx_leave"_s));
        QVERIFY2(!seen.contains(u"channel_deleted"_s), "handlers of a left topic are dropped");
        off(); // harmless after the topic dropped it
    }

    void handlersAreDeliveredInOrderAndRemovable()
    {
        Rig rig;
        QVERIFY(rig.connectNow());
        QStringList calls;
        // Declared ahead of the first handler, which captures it by reference, and filled in
        // below. No frame is sent before that; calling it while empty would throw.
        std::function<void()> offSecond;
        const auto offFirst = rig.manager->subscribe(u"user:7"_s, [&](const RealtimeFrame &f) {
            calls << u"first:"_s + f.event;
            if (f.event == u"mention"_s)
                offSecond(); // removed during delivery: must not get this frame
        });
        offSecond = rig.manager->subscribe(u"user:7"_s, [&](const RealtimeFrame &f) { calls << u"second:"_s + f.event; });
        const auto offThird = rig.manager->subscribe(u"user:7"_s, [&](const RealtimeFrame &f) {
            calls << u"third:"_s + f.event + u":"_s + f.payload.value(u"n"_s).toString();
        });

        // The first frame finds three handlers. The second loses one of them on the way and the
        // third comes after offFirst(), which makes 3 + 2 + 1 = 6 calls.
        rig.peer.send(frame(null, null, u"user:7"_s, u"new_dm"_s, {{u"n"_s, u"1"_s}}));
        rig.peer.send(frame(null, null, u"user:7"_s, u"mention"_s, {{u"n"_s, u"2"_s}}));
        QVERIFY(rig.roundTrip());
        offFirst();
        // A second call must do nothing; in particular it must not remove the third handler, which
        // still has a frame to receive.
        offFirst();
        rig.peer.send(frame(null, null, u"user:7"_s, u"friend_request"_s, {{u"n"_s, u"3"_s}}));
        QVERIFY(rig.roundTrip());
        QCOMPARE(calls, (QStringList{u"first:new_dm"_s, u"second:new_dm"_s, u"third:new_dm:1"_s,
                                     u"first:mention"_s, u"third:mention:2"_s, u"third:friend_request:3"_s}));

        rig.manager.reset();
        offThird(); // the manager is gone: nothing to remove, nothing to crash
    }

    void offlineJoinIsSentOnConnectAndRejoinedWithNewReferences()
    {
        Rig rig;
        // Joins made offline are remembered and sent in this order on each connection, whereas the
        // push below is not kept.
        rig.manager->joinTopic(u"channel:1"_s);
        rig.manager->joinTopic(u"server:1"_s);
        rig.manager->push(u"channel:1"_s, u"typing"_s, {}); // offline: lost, never sent later
        QVERIFY(rig.connectNow());
        QVERIFY(rig.roundTrip());
        auto joins = rig.peer.framesWith(u"phx_join"_s);
        // The probe of roundTrip() subscribes without joining, so it adds no phx_join to this
        // count.
        QCOMPARE(joins.size(), 2);
        QCOMPARE(joins[0].topic(), u"channel:1"_s);
        QCOMPARE(joins[1].topic(), u"server:1"_s);
        QVERIFY(rig.peer.framesWith(u"typing"_s, u"channel:1"_s).isEmpty());

        rig.peer.dropClients();
        // The loss is noticed only while the event loop runs. Advancing the clock before the
        // back-off is armed would move time on without starting an attempt.
        QVERIFY(rig.waitForBackoff(1));
        QCOMPARE(rig.clock.pendingOneShots(), QList<qint64>{1000});
        rig.clock.advance(1s);
        QVERIFY(rig.waitFor(ConnectionState::connected));
        QVERIFY(rig.roundTrip());
        joins = rig.peer.framesWith(u"phx_join"_s);
        // The peer's record spans all connections: entries 0 and 1 belong to the first, 2 and 3 to
        // the second.
        QCOMPARE(joins.size(), 4);
        QCOMPARE(joins[2].connection, 2);
        QCOMPARE(joins[2].topic(), u"channel:1"_s);
        QCOMPARE(joins[3].topic(), u"server:1"_s);
        QSet<QString> refs;
        for (const auto &join : joins)
            refs.insert(join.frame.at(1).toString());
        // Four different values for four joins: a rejoin may not reuse the reference of the
        // earlier connection.
        QCOMPARE(refs.size(), 4);
        QCOMPARE(rig.manager->reconnectAttempt(), 0);
        // A loss is announced as disconnected before it becomes reconnecting, while the first
        // connect goes straight to connecting.
        QCOMPARE(rig.states, (QList<ConnectionState>{ConnectionState::connecting, ConnectionState::connected,
                                                      ConnectionState::disconnected, ConnectionState::reconnecting,
                                                      ConnectionState::connecting, ConnectionState::connected}));
    }

    void pushSendsTheEventWithTheTimeAsReference()
    {
        Rig rig;
        QVERIFY(rig.connectNow());
        // Moves the time off its starting value, so that the expected reference, kEpochMs + 1234
        // as text, shows the current time and not the start.
        rig.clock.advance(1234ms);
        rig.manager->push(u"channel:9"_s, u"typing"_s, {{u"k"_s, 1}});
        QVERIFY(rig.roundTrip());
        const auto typing = rig.peer.framesWith(u"typing"_s, u"channel:9"_s);
        QCOMPARE(typing.size(), 1);
        QCOMPARE(typing[0].frame, frame(null, QString::number(ManualClock::kEpochMs + 1234), u"channel:9"_s,
                                        u"typing"_s, {{u"k"_s, 1}}));
    }

    void backoffGrowsToThirtySecondsAndResetsOnSuccess()
    {
        LogCapture log;
        Rig rig;
        rig.peer.stopListening();
        rig.manager->connect();
        // The wait doubles from one second. After 16000 the next value would be 32000, which the
        // cap turns into 30000 for that attempt and those after it.
        const QList<qint64> expected{1000, 2000, 4000, 8000, 16000, 30000, 30000};
        for (int i = 0; i < expected.size(); ++i) {
            QVERIFY(rig.waitForBackoff(i + 1));
            // Comparing the whole list also shows that a single wait is armed and none is left
            // from the attempt before.
            QCOMPARE(rig.clock.pendingOneShots(), QList<qint64>{expected[i]});
            QVERIFY(log.has(u"[WS] Reconnecting in %1s (attempt %2)"_s.arg(expected[i] / 1000).arg(i + 1)));
            // Stops one millisecond short, so that the last one alone starts the attempt.
            rig.clock.advance(std::chrono::milliseconds(expected[i] - 1));
            QCOMPARE(rig.manager->state(), ConnectionState::reconnecting); // not a moment early
            rig.clock.advance(1ms);
        }
        // The first connect() and the seven attempts started in the loop have all failed, hence
        // attempt 8 and eight log lines.
        QVERIFY(rig.waitForBackoff(8));
        QCOMPARE(log.countStartingWith(u"[WS] Connection failed: "_s), 8);

        rig.peer.listen();
        rig.clock.advance(30s);
        QVERIFY(rig.waitFor(ConnectionState::connected));
        QCOMPARE(rig.manager->reconnectAttempt(), 0);
        rig.peer.dropClients();
        QVERIFY(rig.waitForBackoff(1));
        // After a success the waits start again at one second, not at the thirty reached before.
        QCOMPARE(rig.clock.pendingOneShots(), QList<qint64>{1000});
    }

    void retryNowSkipsTheWaitAndKeepsTheCount()
    {
        Rig rig;
        rig.peer.stopListening();
        rig.manager->connect();
        // reconnectDelay() counts from 0, so attempt 1 waits for reconnectDelay(0). Six rounds
        // bring the manager to its seventh wait, the capped one.
        for (int attempt = 1; attempt <= 6; ++attempt) {
            QVERIFY(rig.waitForBackoff(attempt));
            rig.clock.advance(std::chrono::milliseconds(RealtimeManager::reconnectDelay(attempt - 1)));
        }
        QVERIFY(rig.waitForBackoff(7));
        QCOMPARE(rig.clock.pendingOneShots(), QList<qint64>{30000});

        // Leaves 20 of the 30 seconds to run, a rest that retryNow() has to cancel.
        rig.clock.advance(10s);
        rig.manager->retryNow();
        // Read without turning the event loop, so retryNow() must start the attempt before it
        // returns.
        QCOMPARE(rig.manager->state(), ConnectionState::connecting);
        QVERIFY(rig.clock.pendingOneShots().isEmpty()); // the old wait is gone, not doubled
        // A manual retry that fails counts like any other: attempt 8 with the full wait, not
        // attempt 1.
        QVERIFY(rig.waitForBackoff(8));
        QCOMPARE(rig.clock.pendingOneShots(), QList<qint64>{30000});

        rig.peer.listen();
        rig.manager->retryNow();
        QVERIFY(rig.waitFor(ConnectionState::connected));
        QVERIFY(rig.clock.pendingOneShots().isEmpty());
        QVERIFY(rig.roundTrip());
        // Compared after another round trip, which gives a second socket, if one were opened, time
        // to show up in the count.
        const int connections = rig.peer.connections;
        rig.manager->retryNow(); // connected: nothing to do
        QVERIFY(rig.roundTrip());
        QCOMPARE(rig.peer.connections, connections);
    }

    void disconnectStopsEverything_data()
    {
        QTest::addColumn<bool>("whileConnected");
        // Goes with whileConnected only, as there must be a connection before it can be lost.
        QTest::addColumn<bool>("onLoss");
        QTest::newRow("while connected") << true << false;
        QTest::newRow("while waiting to reconnect") << false << false;
        QTest::newRow("by a listener told of the loss") << true << true;
    }
    void disconnectStopsEverything()
    {
        QFETCH(bool, whileConnected);
        QFETCH(bool, onLoss);
        Rig rig;
        rig.manager->joinTopic(u"server:1"_s);
        int delivered = 0;
        // The handler also receives replies on this topic, so only the event sent at the end is
        // counted.
        const auto off = rig.manager->subscribe(u"server:1"_s, [&](const RealtimeFrame &f) {
            if (f.event == u"channel_created"_s)
                ++delivered;
        });
        if (whileConnected) {
            QVERIFY(rig.connectNow());
            QVERIFY(rig.roundTrip());
        } else {
            rig.peer.stopListening();
            rig.manager->connect();
            QVERIFY(rig.waitForBackoff(1));
            // Listens again so that an attempt made after disconnect() would succeed and be
            // counted; with the peer away, the checks below would prove nothing.
            rig.peer.listen();
        }

        if (onLoss) {
            // A listener that ends the session as soon as it hears of the loss, in the middle of the
            // manager's own handling of it.
            QObject::connect(rig.manager.get(), &RealtimeManager::connectionStateChanged, rig.manager.get(),
                             [&rig](ConnectionState s) {
                                 if (s == ConnectionState::disconnected)
                                     rig.manager->disconnect();
                             });
            // Left alone, the manager would go on from disconnected to reconnecting. The call from
            // the listener has to stop that half-way and leave no back-off armed.
            rig.peer.dropClients();
            QVERIFY(rig.waitFor(ConnectionState::disconnected));
        } else {
            rig.manager->disconnect();
        }
        QCOMPARE(rig.manager->state(), ConnectionState::disconnected);
        // One-shots are the back-off and the repeating timer is the heartbeat; ending the session
        // must remove both.
        QVERIFY(rig.clock.pendingOneShots().isEmpty());
        QCOMPARE(rig.clock.liveRepeating(), 0);
        if (whileConnected)
            QVERIFY(QTest::qWaitFor([&] { return rig.peer.disconnections == 1; }));

        const int connections = rig.peer.connections;
        // Tries in turn what could bring the connection back: a manual retry, regained
        // connectivity and a forgotten timer. Ten minutes is far beyond the longest wait of 30
        // seconds.
        rig.manager->retryNow();
        emit rig.reachability->connectivityRegained();
        rig.clock.advance(10min);
        QTest::qWait(50); // give a wrongly started attempt the chance to reach the peer
        QCOMPARE(rig.manager->state(), ConnectionState::disconnected);
        QCOMPARE(rig.peer.connections, connections);

        // A new session starts clean: the old topics and handlers are forgotten.
        QVERIFY(rig.connectNow());
        QVERIFY(rig.roundTrip());
        // The peer's record covers the whole slot, so the 1 is the join from before disconnect().
        // In the row that never connected there was none, and the new session adds none.
        QCOMPARE(rig.peer.framesWith(u"phx_join"_s, u"server:1"_s).size(), whileConnected ? 1 : 0);
        rig.peer.send(frame(null, null, u"server:1"_s, u"channel_created"_s));
        QVERIFY(rig.roundTrip());
        QCOMPARE(delivered, 0);
        off();
    }

    void refusedJoinDeliversJoinErrorThenTheReply()
    {
        LogCapture log;
        Rig rig;
        rig.peer.refusedTopics = {u"server:secret"_s};
        QVERIFY(rig.connectNow());
        QList<RealtimeFrame> refused, accepted;
        // Subscribed before joining, so that the reply to the join finds its handler.
        const auto offRefused = rig.manager->subscribe(u"server:secret"_s, [&](const RealtimeFrame &f) { refused << f; });
        const auto offAccepted = rig.manager->subscribe(u"server:1"_s, [&](const RealtimeFrame &f) { accepted << f; });
        rig.manager->joinTopic(u"server:secret"_s);
        rig.manager->joinTopic(u"server:1"_s);
        rig.manager->push(u"server:1"_s, u"typing"_s, {}); // answered with an error, but it is no join
        QVERIFY(rig.roundTrip());

        // The manager puts a join_error of its own in front and then passes on the peer's reply.
        // The payload of the first is the bare reason object, without the status around it.
        QCOMPARE(refused.size(), 2);
        QCOMPARE(refused[0].event, u"join_error"_s);
        QCOMPARE(refused[0].topic, u"server:secret"_s);
        QCOMPARE(refused[0].payload, (QJsonObject{{u"reason"_s, u"unauthorized"_s}}));
        QCOMPARE(refused[1].event, u"phx_reply"_s);
        QCOMPARE(refused[1].payload.value(u"status"_s).toString(), u"error"_s);
        QVERIFY(log.has(u"[WS] Join failed for server:secret: {\"reason\":\"unauthorized\"}"_s));

        // This topic gets an error reply too, for the push, but no join_error: the status alone
        // does not make a reply a failed join.
        QCOMPARE(accepted.size(), 2);
        QCOMPARE(accepted[0].event, u"phx_reply"_s);
        QCOMPARE(accepted[0].payload.value(u"status"_s).toString(), u"ok"_s);
        QCOMPARE(accepted[1].event, u"phx_reply"_s);
        QCOMPARE(accepted[1].payload.value(u"status"_s).toString(), u"error"_s);

        // Still counted as joined: asked for again on the next connection.
        rig.peer.dropClients();
        QVERIFY(rig.waitForBackoff(1));
        rig.clock.advance(1s);
        QVERIFY(rig.waitFor(ConnectionState::connected));
        QVERIFY(rig.roundTrip());
        // One join from each connection, so the refusal did not take the topic off the list.
        QCOMPARE(rig.peer.framesWith(u"phx_join"_s, u"server:secret"_s).size(), 2);
        offRefused();
        offAccepted();
    }

    void undecodableTextIsLoggedAndTheConnectionStays_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not JSON") << u"hello"_s;
        QTest::newRow("an object") << u"{\"topic\":\"server:1\",\"event\":\"x\"}"_s;
        QTest::newRow("topic not text") << u"[null,null,5,\"x\",{}]"_s;
        QTest::newRow("payload not an object") << u"[null,null,\"server:1\",\"x\",\"oops\"]"_s;
    }
    void undecodableTextIsLoggedAndTheConnectionStays()
    {
        QFETCH(QString, text);
        LogCapture log;
        Rig rig;
        QVERIFY(rig.connectNow());
        QStringList seen;
        const auto off = rig.manager->subscribe(u"server:1"_s, [&](const RealtimeFrame &f) { seen << f.event; });
        rig.peer.sendText(text);
        // A good frame right behind the bad one shows that reading goes on over the same socket.
        rig.peer.send(frame(null, null, u"server:1"_s, u"after"_s));
        QVERIFY(rig.roundTrip());
        QCOMPARE(seen, QStringList{u"after"_s});
        // Exactly one line: neither the good frame nor the probe's answer is reported.
        QCOMPARE(log.countStartingWith(u"[WS] Failed to parse message: "_s), 1);
        QCOMPARE(rig.manager->state(), ConnectionState::connected);
        QCOMPARE(rig.peer.connections, 1);
        off();
    }

    void throwingHandlerLosesOnlyThatFrame()
    {
        LogCapture log;
        Rig rig;
        QVERIFY(rig.connectNow());
        QStringList seen;
        // Subscribed first and so called first: its exception ends the delivery of "bad" before
        // the second handler is reached, while "good" gets to both.
        const auto offA = rig.manager->subscribe(u"server:1"_s, [&](const RealtimeFrame &f) {
            seen << u"a:"_s + f.event;
            if (f.event == u"bad"_s)
                throw std::runtime_error("handler failed");
        });
        const auto offB = rig.manager->subscribe(u"server:1"_s, [&](const RealtimeFrame &f) { seen << u"b:"_s + f.event; });
        rig.peer.send(frame(null, null, u"server:1"_s, u"bad"_s));
        rig.peer.send(frame(null, null, u"server:1"_s, u"good"_s, QJsonObject()));
        QVERIFY(rig.roundTrip());
        QCOMPARE(seen, (QStringList{u"a:bad"_s, u"a:good"_s, u"b:good"_s}));
        // A failing handler is logged with the prefix used for undecodable text, followed by the
        // exception's own message.
        QVERIFY(log.has(u"[WS] Failed to parse message: handler failed"_s));
        QCOMPARE(rig.manager->state(), ConnectionState::connected);
        offA();
        offB();
    }

    void heartbeatIsSentEveryThirtySecondsAndItsReplyHandled()
    {
        Rig rig;
        QVERIFY(rig.connectNow());
        int replies = 0;
        // Heartbeats travel on the topic "phoenix", and their replies can be watched there without
        // a join.
        const auto off = rig.manager->subscribe(u"phoenix"_s, [&](const RealtimeFrame &f) {
            if (f.event == u"phx_reply"_s)
                ++replies;
        });
        // One millisecond short of the interval, so no heartbeat may have gone out yet.
        rig.clock.advance(29999ms);
        QVERIFY(rig.roundTrip());
        QVERIFY(rig.peer.framesWith(u"heartbeat"_s).isEmpty());

        for (int beat = 1; beat <= 3; ++beat) {
            // The first beat needs only the missing millisecond, 29999 + 1 = 30000; the later ones
            // need a full interval.
            rig.clock.advance(beat == 1 ? 1ms : 30000ms);
            // Waits for the reply before time moves on, since beats left without an answer would
            // end the connection.
            QVERIFY(QTest::qWaitFor([&] { return replies == beat; }));
            QCOMPARE(rig.manager->state(), ConnectionState::connected);
        }
        const auto beats = rig.peer.framesWith(u"heartbeat"_s);
        QCOMPARE(beats.size(), 3);
        QCOMPARE(beats[0].frame, frame(null, null, u"phoenix"_s, u"heartbeat"_s));
        QCOMPARE(rig.clock.liveRepeating(), 1);

        // A new connection restarts the heartbeat instead of adding a second one.
        rig.peer.dropClients();
        QVERIFY(rig.waitForBackoff(1));
        // The heartbeat stops with the loss itself, not when the next connection replaces it.
        QCOMPARE(rig.clock.liveRepeating(), 0);
        rig.clock.advance(1s);
        QVERIFY(rig.waitFor(ConnectionState::connected));
        QCOMPARE(rig.clock.liveRepeating(), 1);
        off();
    }

    void unansweredHeartbeatsEndTheConnection()
    {
        LogCapture log;
        Rig rig;
        // Set before connecting, so that no heartbeat of this connection gets a reply.
        rig.peer.answerHeartbeats = false;
        QVERIFY(rig.connectNow());
        rig.clock.advance(30s);
        QVERIFY(rig.roundTrip()); // the peer is alive for pushes, it only ignores heartbeats
        QCOMPARE(rig.manager->state(), ConnectionState::connected);

        // One reply that has not come by the next beat is a slow peer, not a lost one.
        rig.clock.advance(30s);
        QVERIFY(rig.roundTrip());
        QCOMPARE(rig.manager->state(), ConnectionState::connected);
        QCOMPARE(rig.peer.framesWith(u"heartbeat"_s).size(), 2);

        // The beats at 30 and 60 seconds are still open. At 90 the manager closes the connection
        // instead of sending a third, so the count stays at 2, and it does so within advance(),
        // before the event loop turns.
        rig.clock.advance(30s);
        QCOMPARE(rig.manager->state(), ConnectionState::reconnecting);
        QCOMPARE(rig.peer.framesWith(u"heartbeat"_s).size(), 2);
        QVERIFY(log.has(u"[WS] Error: heartbeats not answered, closing the connection"_s));
        QVERIFY(QTest::qWaitFor([&] { return rig.peer.disconnections == 1; }));

        rig.peer.answerHeartbeats = true;
        // The first back-off step applies here as after any other loss.
        rig.clock.advance(1s);
        QVERIFY(rig.waitFor(ConnectionState::connected));
        QVERIFY(rig.roundTrip());
        QCOMPARE(rig.peer.connections, 2);
    }

    void lateHeartbeatReplyKeepsTheConnection()
    {
        Rig rig;
        rig.peer.answerHeartbeats = false;
        QVERIFY(rig.connectNow());
        // A reply has to clear all open beats. If it took off just one, the count would be 1 after
        // beat 2 and 2 after beat 3, and beat 4 would close the connection.
        for (int beat = 1; beat <= 6; ++beat) {
            rig.clock.advance(30s);
            QVERIFY(rig.roundTrip());
            // Every second reply arrives, late: the peer is slow but there.
            if (beat % 2 == 0)
                rig.peer.send(frame(null, null, u"phoenix"_s, u"phx_reply"_s, {{u"status"_s, u"ok"_s}}));
            // Lets the manager handle the late reply before the next beat looks at the count.
            QVERIFY(rig.roundTrip());
            QCOMPARE(rig.manager->state(), ConnectionState::connected);
        }
        QCOMPARE(rig.peer.connections, 1);
    }

    // The backend refuses the upgrade once the access token has expired: the manager renews the
    // token (the REST client's renewal in the application) and connects with the new one at once.
    void refusedConnectRenewsTheToken_data()
    {
        QTest::addColumn<QString>("renewal"); // "renewed", "ended", "offline", "renewed but refused"
        QTest::addColumn<QString>("state");   // the manager's state afterwards
        // Counts accepted connections, while refusals counts the rejected upgrades: 0 and 2 means
        // two attempts, both turned away.
        QTest::addColumn<int>("connections");
        QTest::addColumn<int>("refusals");
        QTest::addColumn<QList<qint64>>("backoff");
        QTest::newRow("renewed: connects at once with the new token")
            << u"renewed"_s << u"connected"_s << 1 << 1 << QList<qint64>{};
        QTest::newRow("renewal refused: the session is over, no more tries")
            << u"ended"_s << u"disconnected"_s << 0 << 1 << QList<qint64>{};
        QTest::newRow("renewal unreachable: the ordinary back-off")
            << u"offline"_s << u"reconnecting"_s << 0 << 1 << QList<qint64>{1000};
        // tok-1 is refused and renewed to tok-2, which is refused as well. A second renewal here
        // could go round without end, so the manager falls back to waiting.
        QTest::newRow("new token refused too: back-off, no second renewal")
            << u"renewed but refused"_s << u"reconnecting"_s << 0 << 2 << QList<qint64>{1000};
    }
    void refusedConnectRenewsTheToken()
    {
        QFETCH(QString, renewal);
        QFETCH(QString, state);
        QFETCH(int, connections);
        QFETCH(int, refusals);
        QFETCH(QList<qint64>, backoff);
        Rig rig;
        rig.peer.refusedTokens = {u"tok-1"_s};
        if (renewal == u"renewed but refused"_s)
            rig.peer.refusedTokens << u"tok-2"_s;
        QStringList renewals;
        // Not a coroutine itself: it notes the token and returns the task of answerRenewal(),
        // which keeps its own copies of the arguments.
        rig.manager->setTokenRenewer([&](QString refused) -> QCoro::Task<bool> {
            renewals << refused;
            return answerRenewal(&rig, renewal);
        });

        rig.manager->connect();
        // The number of refusals is part of the condition because disconnected is also the state
        // before connect(), so the state alone would match too early.
        QVERIFY(QTest::qWaitFor([&] { return RealtimeManager::nameOf(rig.manager->state()) == state
                                             && rig.peer.refusedUrls.size() == refusals; }));
        QTest::qWait(50); // nothing more follows by itself
        QCOMPARE(RealtimeManager::nameOf(rig.manager->state()), state);
        // One entry, holding the token that was refused: the renewer is asked once, even in the
        // row with two refusals.
        QCOMPARE(renewals, QStringList{u"tok-1"_s});
        QCOMPARE(rig.peer.connections, connections);
        QCOMPARE(rig.peer.refusedUrls.size(), refusals);
        QCOMPARE(rig.clock.pendingOneShots(), backoff);
        if (connections > 0)
            QCOMPARE(QUrlQuery(rig.peer.requestUrls.last()).queryItemValue(u"token"_s), u"tok-2"_s);
    }

    // After a refused connect has been repaired, a later refusal of the renewed token (it expired
    // in turn) is renewed again.
    void everyExpiredTokenIsRenewedOnce()
    {
        Rig rig;
        int renewals = 0;
        rig.manager->setTokenRenewer([&](QString) -> QCoro::Task<bool> {
            ++renewals;
            return answerRenewal(&rig, u"renewed"_s);
        });
        QVERIFY(rig.connectNow());
        // Set only after connecting: the open connection lives on with tok-1, and the refusal
        // takes effect at the next upgrade.
        rig.peer.refusedTokens = {u"tok-1"_s};
        rig.peer.dropClients();
        QVERIFY(rig.waitForBackoff(1));
        // Starts the attempt that is refused. The one with the renewed token follows without
        // another advance(), as it does not wait for a back-off.
        rig.clock.advance(1s);
        QVERIFY(rig.waitFor(ConnectionState::connected));
        QCOMPARE(renewals, 1);

        // tok-1 stays on the list and tok-2 joins it, so only tok-3 gets through. The limit of one
        // renewal must therefore be lifted again by a successful connection.
        rig.peer.refusedTokens << u"tok-2"_s;
        rig.peer.dropClients();
        QVERIFY(rig.waitForBackoff(1));
        rig.clock.advance(1s);
        QVERIFY(QTest::qWaitFor([&] { return renewals == 2 && rig.manager->state() == ConnectionState::connected; }));
        QCOMPARE(QUrlQuery(rig.peer.requestUrls.last()).queryItemValue(u"token"_s), u"tok-3"_s);
    }

    void refusedStatusIsReadFromTheSocketError_data()
    {
        // These are texts from the socket: two in which a status has to be found, and two that
        // hold none.
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("status"); // 0: none
        QTest::newRow("forbidden") << u"QWebSocketPrivate::processHandshake: Unhandled http status code: 403 (Forbidden)."_s << 403;
        QTest::newRow("unauthorized") << u"QWebSocketPrivate::processHandshake: Unhandled http status code: 401 (Unauthorized)."_s << 401;
        QTest::newRow("connection refused") << u"Connection refused"_s << 0;
        QTest::newRow("empty") << QString() << 0;
    }
    void refusedStatusIsReadFromTheSocketError()
    {
        QFETCH(QString, error);
        QFETCH(int, status);
        // The column cannot hold a missing value; 0 can stand for it because it is no HTTP status.
        QCOMPARE(RealtimeManager::refusedStatus(error).value_or(0), status);
    }

    void regainedConnectivityReconnectsAtOnce()
    {
        Rig rig;
        emit rig.reachability->connectivityRegained(); // never asked to connect: stays put
        QTest::qWait(20);
        QCOMPARE(rig.manager->state(), ConnectionState::disconnected);
        QCOMPARE(rig.peer.connections, 0);

        rig.peer.stopListening();
        rig.manager->connect();
        for (int attempt = 1; attempt <= 3; ++attempt) {
            QVERIFY(rig.waitForBackoff(attempt));
            // The third wait is left running, so the signal below arrives in the middle of a
            // back-off of 4 seconds.
            if (attempt < 3)
                rig.clock.advance(std::chrono::milliseconds(RealtimeManager::reconnectDelay(attempt - 1)));
        }
        QCOMPARE(rig.clock.pendingOneShots(), QList<qint64>{4000});

        // Acts like a manual retry: the attempt fails and moves the count from 3 to 4 and the wait
        // from 4000 to 8000, with no return to one second.
        emit rig.reachability->connectivityRegained(); // the peer is still away: the count goes on
        QVERIFY(rig.waitForBackoff(4));
        QCOMPARE(rig.clock.pendingOneShots(), QList<qint64>{8000});

        rig.peer.listen();
        emit rig.reachability->connectivityRegained();
        QVERIFY(rig.waitFor(ConnectionState::connected));
        QVERIFY(rig.clock.pendingOneShots().isEmpty());

        emit rig.reachability->connectivityRegained(); // already connected: no second socket
        QVERIFY(rig.roundTrip());
        QCOMPARE(rig.peer.connections, 1);
    }

    void missingTokenStopsConnecting()
    {
        LogCapture log;
        Rig rig;
        rig.token.clear();
        // Gives up before returning, as the next check runs without the event loop, and does not
        // even announce a connecting state.
        rig.manager->connect();
        QCOMPARE(rig.manager->state(), ConnectionState::disconnected);
        QVERIFY(rig.states.isEmpty());

        rig.token = u"tok-2"_s;
        QVERIFY(rig.connectNow());
        // The open connection is unaffected; the empty token is noticed only when the back-off
        // runs out and a new attempt asks for it.
        rig.token.clear(); // signed out elsewhere while connected
        rig.peer.dropClients();
        QVERIFY(rig.waitForBackoff(1));
        rig.clock.advance(1s);
        // An attempt without a token ends in disconnected and arms no further wait, since time
        // alone would not bring one back.
        QCOMPARE(rig.manager->state(), ConnectionState::disconnected);
        QVERIFY(log.has(u"[WS] No token available, aborting reconnect"_s));
        QVERIFY(rig.clock.pendingOneShots().isEmpty());
        QTest::qWait(20);
        QCOMPARE(rig.peer.connections, 1);
    }

    void tokenIsEncodedInTheAddressAndNeverLogged()
    {
        LogCapture log;
        Rig rig;
        // Mixes characters that mean something in a query with a non-ASCII one. Its "&vsn=1" would
        // turn into a parameter of its own if it were not escaped.
        rig.token = u"s3cr+t/=&vsn=1 %é"_s;
        QVERIFY(rig.connectNow());
        QVERIFY(rig.roundTrip());
        QCOMPARE(rig.peer.requestUrls.size(), 1);
        const QUrl url = rig.peer.requestUrls[0];
        QCOMPARE(url.path(), u"/socket/websocket"_s);
        const QUrlQuery query(url);
        // Decoding what the peer received must give back the token unchanged, "+" and space
        // included.
        QCOMPARE(query.queryItemValue(u"token"_s, QUrl::FullyDecoded), rig.token);
        // A list with a single entry shows that the vsn inside the token was not split off.
        QCOMPARE(query.allQueryItemValues(u"vsn"_s), QStringList{u"2.0.0"_s});

        // Walk through the paths that log: failure, back-off, error, rejoin.
        rig.manager->joinTopic(u"server:1"_s);
        rig.peer.dropClients();
        QVERIFY(rig.waitForBackoff(1));
        // Makes the attempt after one second fail, so that the failure line and the second wait of
        // two seconds are logged as well.
        rig.peer.stopListening();
        rig.clock.advance(1s);
        QVERIFY(rig.waitForBackoff(2));
        rig.peer.listen();
        rig.clock.advance(2s);
        QVERIFY(rig.waitFor(ConnectionState::connected));

        QVERIFY(log.has(u"[WS] Connecting to %1/socket/websocket?token=<redacted>&vsn=2.0.0"_s.arg(rig.peer.baseUrl())));
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(rig.token));
        for (const QString &line : log.lines()) {
            // These four characters need no escaping and look the same in the plain and the
            // encoded token, so this finds either form, even cut short.
            QVERIFY2(!line.contains(u"s3cr"_s), qPrintable(line));
            QVERIFY2(!line.contains(encoded), qPrintable(line));
        }
    }

    void containerOffersItToViewsWithoutConnecting()
    {
        ContainerFixture f;
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        // Both properties are bindings on the shared manager, so merely creating the view reads
        // its state.
        component.setData("import QtQml\nimport Ostrel\nQtObject {\n"
                          "  property string state: AppContainer.realtimeManager.connectionState\n"
                          "  property int attempt: AppContainer.realtimeManager.reconnectAttempt\n}",
                          QUrl(u"qrc:/banner_probe.qml"_s));
        const std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        // Still disconnected with no attempt counted: showing the state must not start a
        // connection.
        QCOMPARE(view->property("state").toString(), u"disconnected"_s);
        QCOMPARE(view->property("attempt").toInt(), 0);
        // Two calls give the same object, so that views and the rest of the program follow one
        // connection.
        QCOMPARE(f.container->realtimeManager(), f.container->realtimeManager());
    }
};

QTEST_MAIN(TestRealtimeManager)
#include "tst_realtime_manager.moc"

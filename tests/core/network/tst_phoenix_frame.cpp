/*
 * Pins the text format of realtime frames and the address of the socket that carries them. A frame
 * is a JSON array of join reference, reference, topic, event and payload, in that order; one slot
 * encodes it and a table-driven pair decodes good and malformed text. The remaining slots build
 * the socket address from a base and a token. They open no connection and share no state, so they
 * can run in any order.
 */
#include "core/network/phoenix_frame.h"
#include "core/network/socket_address.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestPhoenixFrame : public QObject {
    Q_OBJECT

private slots:
    void encodesNullReferencesAndKeepsOrder()
    {
        // A missing reference is written as null and not left out, which keeps the topic at index
        // 2 and the event at index 3. Comparing bytes also rules out added whitespace.
        QCOMPARE(encodePhoenixFrame({std::nullopt, std::nullopt, u"phoenix"_s, u"heartbeat"_s, {}}),
                 QByteArray(R"([null,null,"phoenix","heartbeat",{}])"));
        QCOMPARE(encodePhoenixFrame({u"3"_s, u"3"_s, u"server:1"_s, u"phx_join"_s, {}}),
                 QByteArray(R"(["3","3","server:1","phx_join",{}])"));
    }

    void decodes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QString>("ref"); // "-" for null

        // Both a null payload and an absent one must decode to this empty object.
        const QJsonObject none;
        QTest::newRow("reply") << QByteArray(R"(["1","1","user:7","phx_reply",{"status":"ok"}])") << true
                               << u"user:7"_s << u"phx_reply"_s << QJsonObject{{u"status"_s, u"ok"_s}} << u"1"_s;
        QTest::newRow("null payload") << QByteArray(R"([null,null,"user:7","mention",null])") << true
                                      << u"user:7"_s << u"mention"_s << none << u"-"_s;
        // Four elements are the minimum, since the payload may be left out; the rows with three
        // and six elements are rejected.
        QTest::newRow("payload absent") << QByteArray(R"([null,"9","user:7","mention"])") << true << u"user:7"_s
                                        << u"mention"_s << none << u"9"_s;
        // For the invalid rows the last four values are filler: a row must fill each column, but
        // decodes() returns before fetching them.
        QTest::newRow("not JSON") << QByteArray("hello") << false << QString() << QString() << none << QString();
        QTest::newRow("object") << QByteArray(R"({"topic":"a"})") << false << QString() << QString() << none << QString();
        QTest::newRow("too short") << QByteArray(R"([null,null,"a"])") << false << QString() << QString() << none << QString();
        QTest::newRow("too long") << QByteArray(R"([null,null,"a","b",{},1])") << false << QString() << QString() << none << QString();
        QTest::newRow("topic number") << QByteArray(R"([null,null,5,"b",{}])") << false << QString() << QString() << none << QString();
        QTest::newRow("event null") << QByteArray(R"([null,null,"a",null,{}])") << false << QString() << QString() << none << QString();
        // A reference is text or null; a number is refused, not converted to "7".
        QTest::newRow("ref number") << QByteArray(R"([null,7,"a","b",{}])") << false << QString() << QString() << none << QString();
        QTest::newRow("payload array") << QByteArray(R"([null,null,"a","b",[]])") << false << QString() << QString() << none << QString();
    }
    void decodes()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(PhoenixFrameError, decodePhoenixFrame(text));
            return;
        }
        QFETCH(QString, topic);
        QFETCH(QString, event);
        QFETCH(QJsonObject, payload);
        QFETCH(QString, ref);
        const PhoenixFrame frame = decodePhoenixFrame(text);
        QCOMPARE(frame.topic, topic);
        QCOMPARE(frame.event, event);
        QCOMPARE(frame.payload, payload);
        // The column cannot hold a nullopt, so "-" stands in for it. An empty reference would
        // still differ from a missing one.
        QCOMPARE(frame.ref.value_or(u"-"_s), ref);
    }

    void socketAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("address");
        QTest::newRow("plain") << u"wss://chat.example.com"_s << u"abc.def-ghi_"_s
                               << u"wss://chat.example.com/socket/websocket?token=abc.def-ghi_&vsn=2.0.0"_s;
        // The path prefix is kept and the slash at its end is absorbed; otherwise the result would
        // hold "/app//socket".
        QTest::newRow("trailing slash and prefix") << u"ws://127.0.0.1:4000/app/"_s << u"q9"_s
                                                   << u"ws://127.0.0.1:4000/app/socket/websocket?token=q9&vsn=2.0.0"_s;
        // Unescaped, this token would end at its "&" and add a second vsn parameter. Escaped, "+"
        // becomes %2B, the space %20 and "%" %25.
        QTest::newRow("delimiters in token") << u"wss://h"_s << u"a+b/c=d&vsn=1 %"_s
                                             << u"wss://h/socket/websocket?token=a%2Bb%2Fc%3Dd%26vsn%3D1%20%25&vsn=2.0.0"_s;
    }
    void socketAddress()
    {
        QFETCH(QString, base);
        QFETCH(QString, token);
        QFETCH(QString, address);
        // FullyEncoded keeps the escapes visible, so the comparison is with the address as it is
        // sent.
        QCOMPARE(realtimeSocketUrl(base, token).toString(QUrl::FullyEncoded), address);
        QVERIFY(!redactedRealtimeSocketUrl(base).contains(token));
    }

    void websocketBaseFollowsTheBackendScheme()
    {
        // Only the scheme changes, https to wss and http to ws; host and port stay.
        QCOMPARE(websocketBaseFor(u"https://chat.example.com"_s), u"wss://chat.example.com"_s);
        QCOMPARE(websocketBaseFor(u"http://127.0.0.1:4000"_s), u"ws://127.0.0.1:4000"_s);
    }
};

QTEST_GUILESS_MAIN(TestPhoenixFrame)
#include "tst_phoenix_frame.moc"

// The game room records read from the reference backend's real answers, whose demo players mix the
// value types the outside services use (numbers as text, Unix and ISO dates, missing blocks).
#include "e2e/backend_process.h"
#include "features/gameroom/domain/game_room_models.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// One plain HTTP client signed in as a demo user.
class Client {
public:
    // Signs in while constructing and blocks until the answer is there. The token is still empty
    // at that point, so the login itself goes out without an Authorization header.
    Client(const QUrl &backend, const QString &email)
        : m_base(backend.toString() + u"/api"_s)
    {
        const QJsonObject session =
            send(u"/auth/login"_s, QJsonObject{{u"email"_s, email}, {u"password"_s, u"ostrel-demo"_s}});
        // A refused login has no token in its answer, which leaves this empty and makes signedIn()
        // false.
        m_token = session.value(u"access_token"_s).toString().toUtf8();
    }

    bool signedIn() const { return !m_token.isEmpty(); }
    int lastStatus() const { return m_lastStatus; }

    QJsonObject get(const QString &path) { return send(path, std::nullopt); }

private:
    // Sends one request and spins the event loop until it is finished. A body, even an empty
    // object, makes it a POST; std::nullopt makes it a GET.
    QJsonObject send(const QString &path, const std::optional<QJsonObject> &body)
    {
        QNetworkRequest request(QUrl(m_base + path));
        if (!m_token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + m_token);
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        QNetworkReply *reply = body ? m_network.post(request, QJsonDocument(*body).toJson())
                                    : m_network.get(request);
        // Running out of time only warns. The caller notices through lastStatus(), which is 0 when
        // no status line came, or through the missing fields of an empty answer.
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 30000))
            qWarning("no answer to %s", qPrintable(path));
        m_lastStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Text that is not JSON, or whose top level is not an object, becomes an empty object here
        // instead of an error.
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return answer;
    }

    QString m_base;
    QByteArray m_token;
    QNetworkAccessManager m_network;
    int m_lastStatus = 0;
};

// Gives the sort group of a status: 0 for in_cs2, 1 for in_game, 2 for online. Offline and any
// unknown status share 3 and so come last.
int statusRank(const QString &status)
{
    static const QStringList order{u"in_cs2"_s, u"in_game"_s, u"online"_s};
    const qsizetype at = order.indexOf(status);
    return at < 0 ? 3 : int(at);
}

} // namespace

class TestGameRoomBackend : public QObject {
    Q_OBJECT

private slots:
    // Reads the roster and then each player's detail, and compares the parsed records with the
    // JSON they came from. Apart from a few facts about the demo data it checks relations such as
    // sizes, order and presence, so the demo values themselves may change.
    void readsTheDemoGameRoom()
    {
        BackendProcess backend;
        const QUrl url = backend.waitUntilListening();
        QVERIFY2(url.isValid() && !url.isEmpty(), "the backend did not start");
        Client client(url, u"alice@demo.ostrel.test"_s);
        QVERIFY(client.signedIn());

        QString serverId;
        // A missing or malformed list reads as an empty array, so a failed request ends in the
        // message below about the server not being found.
        const QJsonArray servers = client.get(u"/servers"_s).value(u"servers"_s).toArray();
        for (const QJsonValue &server : servers)
            if (server.toObject().value(u"name"_s).toString() == "Frag Squad"_L1)
                serverId = server.toObject().value(u"id"_s).toString();
        QVERIFY2(!serverId.isEmpty(), "no Frag Squad among the demo servers");

        const QJsonObject answer = client.get(u"/servers/"_s + serverId + u"/game-room"_s);
        QCOMPARE(client.lastStatus(), 200);
        const GameRoomRoster roster = GameRoomRoster::fromJson(answer);
        // Equal sizes show that the reader did not skip an entry it failed to understand.
        QCOMPARE(roster.players.size(), answer.value(u"players"_s).toArray().size());
        // The order checks compare neighbours, so fewer than two players would leave them with
        // nothing to test.
        QVERIFY(roster.players.size() >= 2);
        QCOMPARE(roster.linkedCount, roster.players.size());
        QVERIFY(roster.memberCount > roster.linkedCount); // bob has not linked Steam

        const QStringList knownStatuses{u"in_cs2"_s, u"in_game"_s, u"online"_s, u"offline"_s};
        QSet<QString> userIds;
        // These values are optional for a single player, so each is required of at least one.
        // Without that, a reader that lost them for everybody would still pass.
        bool anyPremier = false, anyFaceitLevel = false, anyKd = false;
        for (qsizetype i = 0; i < roster.players.size(); ++i) {
            const GameRoomPlayer &player = roster.players[i];
            QVERIFY(!player.userId.isEmpty());
            QVERIFY(!player.username.isEmpty());
            QVERIFY2(knownStatuses.contains(player.status), qPrintable(player.status));
            userIds << player.userId;
            anyPremier |= player.premier.has_value();
            // The && stops before the level is read when a player has no FACEIT block.
            anyFaceitLevel |= player.faceit && player.faceit->level;
            // A source of "none" means that the number has no origin, so it does not count as a
            // K/D.
            anyKd |= player.headline.kd.has_value() && player.headline.kdSource != "none"_L1;
            // Comparing each player with the one before is enough to prove the whole order. Status
            // groups come first, and within a group the Premier rating falls; a missing rating
            // counts as 0 and so sorts behind the rated players.
            if (i > 0) {
                const GameRoomPlayer &before = roster.players[i - 1];
                QVERIFY(statusRank(before.status) <= statusRank(player.status));
                if (statusRank(before.status) == statusRank(player.status))
                    QVERIFY(before.premier.value_or(0) >= player.premier.value_or(0));
            }
        }
        // A set drops duplicates, so equal sizes mean that no user is listed twice.
        QCOMPARE(userIds.size(), roster.players.size());
        QVERIFY(anyPremier);
        QVERIFY(anyFaceitLevel);
        QVERIFY(anyKd);

        // Every player's detail: numbers that arrive as text and dates in either form must come through.
        bool anyLeetifyMatchDate = false, anyLeetifyStat = false, anyFaceitMatchDate = false,
             anyRecentResults = false;
        for (const GameRoomPlayer &player : roster.players) {
            // One request per player, using the id just read from the roster. The detail must then
            // name the same player.
            const QJsonObject detailJson =
                client.get(u"/servers/"_s + serverId + u"/game-room/players/"_s + player.userId);
            QCOMPARE(client.lastStatus(), 200);
            const GameRoomPlayerDetail detail = GameRoomPlayerDetail::fromJson(detailJson);
            QCOMPARE(detail.player.userId, player.userId);
            QCOMPARE(detail.player.username, player.username);
            // A block has to be present exactly when the JSON holds an object there. Null or a
            // missing key must give no value, not an empty record.
            QCOMPARE(detail.leetify.has_value(), detailJson.value(u"leetify"_s).isObject());
            QCOMPARE(detail.faceit.has_value(), detailJson.value(u"faceit"_s).isObject());
            QCOMPARE(detail.steam.has_value(), detailJson.value(u"steam"_s).isObject());
            if (detail.leetify) {
                const QJsonObject leetify = detailJson.value(u"leetify"_s).toObject();
                QCOMPARE(detail.leetify->recentMatches.size(), leetify.value(u"recent_matches"_s).toArray().size());
                QCOMPARE(detail.leetify->competitive.size(), leetify.value(u"competitive"_s).toArray().size());
                for (const LeetifyMatch &match : detail.leetify->recentMatches)
                    anyLeetifyMatchDate |= match.finishedAt.has_value();
                // The names are taken from the answer itself, so stat() is asked for names the
                // backend really sent. One readable number is enough, since single stats may be
                // missing.
                const QStringList statNames = leetify.value(u"stats"_s).toObject().keys();
                for (const QString &name : statNames)
                    anyLeetifyStat |= detail.leetify->stat(name).has_value();
            }
            if (detail.faceit) {
                const QJsonObject faceit = detailJson.value(u"faceit"_s).toObject();
                QCOMPARE(detail.faceit->matches.size(), faceit.value(u"matches"_s).toArray().size());
                QCOMPARE(detail.faceit->maps.size(), faceit.value(u"maps"_s).toArray().size());
                for (const FaceitMatch &match : detail.faceit->matches) {
                    // FACEIT matches must each have a date, while for Leetify one dated match is
                    // enough. A mistaken unit is easy to see by year: 1700000000 read as seconds
                    // is in 2023, but read as milliseconds it is in January 1970.
                    QVERIFY(match.startedAt.has_value());
                    // Unix seconds, not milliseconds: a date of this century.
                    QVERIFY(match.startedAt->date().year() >= 2000 && match.startedAt->date().year() < 2100);
                    anyFaceitMatchDate = true;
                }
                if (detail.faceit->lifetime) {
                    QVERIFY(detail.faceit->lifetime->matches.has_value());
                    QCOMPARE(detail.faceit->lifetime->recentResults.size(),
                             faceit.value(u"lifetime"_s).toObject().value(u"recent_results"_s).toArray().size());
                    // At least one true entry is needed somewhere, because a reader that turned
                    // each result into false would still keep the right size.
                    anyRecentResults |= detail.faceit->lifetime->recentResults.contains(true);
                }
            }
        }
        // Checked after the loop because the values may be spread over different players.
        QVERIFY(anyLeetifyMatchDate);
        QVERIFY(anyLeetifyStat);
        QVERIFY(anyFaceitMatchDate);
        QVERIFY(anyRecentResults);
    }
};

QTEST_GUILESS_MAIN(TestGameRoomBackend)
#include "tst_game_room_backend.moc"

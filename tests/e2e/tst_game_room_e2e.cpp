// The game room against the real reference backend, with two whole clients as two running apps
// have: bob links Steam through the stand-in sign-in page while his dialog polls, alice's open room
// shows him, a recorded game-state post for bob lights his live pill on alice's client and the end
// of the match puts it out; then the detail of a player with every source and one with none.
#include "backend_process.h"
#include "signed_in_client.h"
#include "core/network/api_client.h"
#include "features/gameroom/domain/gameroom_module.h"
#include "features/gameroom/domain/gsi_setup.h"
#include "features/gameroom/domain/steam_link.h"
#include "features/servers/domain/server_session.h"
#include "features/servers/domain/servers_notifier.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Inherits the constructors, so an App signs in exactly as its base does, and adds a short way to
// the game room module of its container.
struct App : SignedInClient {
    using SignedInClient::SignedInClient;
    GameRoomModule *room() { return container->gameRoom(); }
};

// The browser: what a person does on the stand-in sign-in page, over plain HTTP.
class Browser {
public:
    // Opens the sign-in page and signs in as the account the page offers first. The final page's title.
    QString signIn(const QUrl &loginUrl)
    {
        // The empty braces make a null byte array, which fetch takes as a GET.
        const QString form = QString::fromUtf8(fetch(loginUrl, {}));
        // Matches only an input whose name is directly followed by a value of exactly 17 digits.
        // The first match is used, so the account that the page lists first signs in.
        static const QRegularExpression offered(u"name=\"steam_id64\" value=\"([0-9]{17})\""_s);
        const QString steamId = offered.match(form).captured(1);
        // This text can't equal the title the test expects, so a page without accounts shows up in
        // the failure message with its cause.
        if (steamId.isEmpty())
            return u"no account offered"_s;
        // Fully decoded here because the next statement encodes it again. Left encoded, a "%3A"
        // would turn into "%253A" and the server would read back a different address.
        const QString returnTo = QUrlQuery(loginUrl).queryItemValue(u"openid.return_to"_s, QUrl::FullyDecoded);
        // The return address may hold "&" and "=" of its own; percent-encoding keeps them from
        // splitting it into extra form fields.
        const QByteArray body = "return_to=" + QUrl::toPercentEncoding(returnTo) + "&steam_id64=" + steamId.toLatin1()
                                + "&action=signin";
        QUrl submit = loginUrl;
        // A null string removes the query altogether, so the form goes to the same path as the
        // page but without the sign-in parameters.
        submit.setQuery(QString());
        const QString page = QString::fromUtf8(fetch(submit, body));
        static const QRegularExpression title(u"<h1>([^<]*)</h1>"_s);
        return title.match(page).captured(1);
    }
    // A game-state post as the game sends it; the HTTP status.
    int post(const QUrl &url, const QJsonObject &state)
    {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        QNetworkReply *reply = m_network.post(request, QJsonDocument(state).toJson());
        (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, 20000);
        // A 401 still has its status here even though Qt reports the reply as an error. Without an
        // HTTP answer the attribute is invalid and becomes 0, which no expected status equals.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    }

private:
    // Sends a request and spins the event loop until the reply is finished, for 20 seconds at
    // most. Qt 6 follows redirects by default unless they lead from https to http, so the body is
    // that of the last page reached.
    QByteArray fetch(const QUrl &url, const QByteArray &form)
    {
        QNetworkRequest request(url);
        QNetworkReply *reply;
        // Null and empty differ: a null array means GET, while an empty but non-null one would be
        // posted as an empty form.
        if (form.isNull()) {
            reply = m_network.get(request);
        } else {
            request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/x-www-form-urlencoded"_s);
            reply = m_network.post(request, form);
        }
        (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, 20000);
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    }
    QNetworkAccessManager m_network;
};

// Builds the body of one game-state post. Only the token and the match phase vary between calls,
// so a different outcome in the test comes from one of those two. The token travels inside the
// JSON under "auth", not in a header.
QJsonObject gameState(const QString &token, const QString &phase)
{
    return {{u"provider"_s, QJsonObject{{u"name"_s, u"Counter-Strike 2"_s}, {u"appid"_s, 730}}},
            {u"player"_s, QJsonObject{{u"name"_s, u"bob"_s}, {u"activity"_s, u"playing"_s}}},
            {u"map"_s, QJsonObject{{u"mode"_s, u"competitive"_s}, {u"name"_s, u"de_mirage"_s}, {u"phase"_s, phase},
                                   {u"round"_s, 3}, {u"team_ct"_s, QJsonObject{{u"score"_s, 2}}},
                                   {u"team_t"_s, QJsonObject{{u"score"_s, 1}}}}},
            {u"auth"_s, QJsonObject{{u"token"_s, token}}}};
}

// Reads a quoted value from the config text: for the key "token", a line with "token" "abc" gives
// abc. The key goes into the pattern unescaped, so it must hold no regular expression characters.
// The first match counts, and a missing key gives an empty string.
QString configValue(const QString &config, const QString &key)
{
    const QRegularExpression line(u"\"%1\"\\s+\"([^\"]*)\""_s.arg(key));
    return line.match(config).captured(1);
}

// Gives an empty map for a user who is not in the roster. Reading a key from it yields an invalid
// value, so the result can be polled without a check of its own.
QVariantMap rowOf(GameRoomRosterNotifier *roster, const QString &userId)
{
    for (const QVariant &row : roster->players())
        if (row.toMap().value(u"userId"_s) == userId)
            return row.toMap();
    return {};
}

} // namespace

class TestGameRoomE2e : public QObject {
    Q_OBJECT

private slots:
    // Follows one chain across two clients: bob is missing from alice's roster, links his account,
    // appears there, and then goes into a match and out of it. Each stage first checks the
    // opposite state, so that the change can be credited to the step in between.
    void linkLiveAndDetail()
    {
        BackendProcess backend;
        const QUrl url = backend.waitUntilListening();
        QVERIFY2(url.isValid() && !url.isEmpty(), "the backend did not start");
        App alice(url, u"alice@demo.ostrel.test"_s);
        App bob(url, u"bob@demo.ostrel.test"_s);
        QVERIFY(alice.auth()->isLoggedIn() && bob.auth()->isLoggedIn());
        // Only alice's socket is waited for, since the live changes are observed on her client.
        QTRY_COMPARE(alice.container->realtimeManager()->state(), ConnectionState::connected);

        // The squad's server and its game channel.
        ServersNotifier *servers = alice.session()->servers();
        servers->ensureLoaded();
        QTRY_COMPARE(servers->status(), LoadStatus::data);
        QString serverId;
        for (const Server &server : servers->servers())
            if (server.name == u"Frag Squad"_s)
                serverId = server.id;
        QVERIFY(!serverId.isEmpty());
        const QJsonObject tree =
            awaitTask(alice.container->apiClient().get(u"/servers/%1/channels"_s.arg(serverId))).data.toObject();
        QString gameChannel;
        // The channel type is accepted either as the name "game" or as the number 5. If none fits,
        // gameChannel stays empty and the next check ends the test.
        for (const QJsonValue &category : tree[u"categories"_s].toArray())
            for (const QJsonValue &channel : category[u"channels"_s].toArray())
                if (channel[u"type"_s] == u"game"_s || channel[u"type"_s] == 5)
                    gameChannel = channel[u"id"_s].toString();
        QVERIFY(!gameChannel.isEmpty());

        // Alice has the room open, refreshing often so that the test need not wait a minute.
        alice.room()->setRefreshIntervalMs(400);
        GameActivityNotifier *activity = alice.room()->gameActivityProvider();
        // The live updates come over the server's topic. Waiting until it is listed avoids posting
        // a game state before her client listens for it.
        QTRY_VERIFY(activity->topics().contains(u"server:"_s + serverId));
        GameRoomWatch room(alice.room());
        room.setServerId(serverId);
        QTRY_COMPARE(room.roster()->status(), LoadStatus::data);
        const QString bobId = bob.userId();
        // The starting point for the later check: alice is in the roster and bob is not, so his
        // appearance must follow from the link.
        QVERIFY(!room.roster()->contains(bobId));
        QVERIFY(room.roster()->contains(alice.userId()));

        // Bob's dialog: not linked; the sign-in opens the browser and polls until the link shows.
        QList<QUrl> opened;
        bob.room()->setSteamPollIntervalMs(300);
        // No real browser is started. The link is only recorded, and the Browser class later opens
        // it in place of a person.
        bob.room()->setUrlOpener([&opened](const QUrl &link) {
            opened << link;
            return true;
        });
        SteamLinkFlow dialog(bob.room());
        dialog.start();
        QTRY_VERIFY(!dialog.loading());
        QVERIFY(!dialog.connected());
        dialog.signIn();
        QTRY_VERIFY(dialog.waiting());
        QCOMPARE(opened.size(), 1);
        // At least one poll has to pass while the account is still unlinked. This shows that
        // polling alone doesn't make the dialog report a connection.
        QTRY_VERIFY(dialog.ticks() >= 1);
        QVERIFY(!dialog.connected());
        Browser browser;
        QCOMPARE(browser.signIn(opened.first()), u"Steam account linked"_s);
        // Nothing tells the dialog about the sign-in directly; it has to find the link by polling,
        // every 300 ms here. Once connected it must also have stopped waiting and polling.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.connected(), 10000);
        QVERIFY(!dialog.waiting());
        QVERIFY(!dialog.polling());
        QVERIFY(!dialog.steamId64().isEmpty());

        // Alice's room shows bob within a refresh.
        QTRY_VERIFY_WITH_TIMEOUT(room.roster()->contains(bobId), 10000);

        // Live tracking: bob's personal config; a wrong secret changes nothing, a live match lights
        // his pill on alice's client and the end of the match puts it out.
        GsiSetupFlow setup(bob.room());
        setup.run(gameChannel);
        QTRY_VERIFY(!setup.loading());
        QCOMPARE(setup.error(), QString());
        QVERIFY(setup.filename().endsWith(u".cfg"_s));
        // Address and token are taken from the generated config text, as the game would read them,
        // so the posts below also test that file. A missing key would give an empty string, and an
        // empty URL is not valid.
        const QUrl endpoint(configValue(setup.config(), u"uri"_s));
        const QString token = configValue(setup.config(), u"token"_s);
        QVERIFY(endpoint.isValid() && !token.isEmpty());

        // One wrong character and an empty token are both refused, with the rest of the body the
        // same as in the accepted post below.
        QCOMPARE(browser.post(endpoint, gameState(token + u"x"_s, u"live"_s)), 401);
        QCOMPARE(browser.post(endpoint, gameState(QString(), u"live"_s)), 401);
        // That nothing happens can't be waited for with a condition, so the test allows 300 ms for
        // a stray update to arrive before it checks that there is none.
        QTest::qWait(300);
        QVERIFY(!activity->value().contains(bobId));
        QVERIFY(!alice.room()->rowPill(u"online"_s, {}, activity->value().value(bobId)).contains(u"text"_s));

        QCOMPARE(browser.post(endpoint, gameState(token, u"live"_s)), 200);
        // The activity map goes from user id to the game's name. The full name is stored there,
        // while the pill made from it shows the short text "In CS2".
        QTRY_COMPARE(activity->value().value(bobId), u"Counter-Strike 2"_s);
        const QVariantMap bobRow = rowOf(room.roster(), bobId);
        QCOMPARE(alice.room()->rowPill(bobRow.value(u"status"_s).toString(), bobRow.value(u"game"_s),
                                       activity->value().value(bobId)).value(u"text"_s).toString(),
                 u"In CS2"_s);

        // Only the phase differs from the accepted post before, so it is "gameover" that removes
        // bob's entry from the activity map.
        QCOMPARE(browser.post(endpoint, gameState(token, u"gameover"_s)), 200);
        QTRY_VERIFY(!activity->value().contains(bobId));
        // The roster's own status follows at its next refresh.
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(room.roster(), bobId).value(u"status"_s) != u"in_cs2"_s, 10000);
        // The pill is computed from the roster row and the live activity together, so its absence
        // is checked only after both have been seen to change.
        QVERIFY(!alice.room()->rowPill(rowOf(room.roster(), bobId).value(u"status"_s).toString(), {},
                                       activity->value().value(bobId)).contains(u"text"_s));
    }

    // Alice has every source; dave has none.
    void detailOfAFullAndASparsePlayer()
    {
        // Starts a backend process of its own, so that the test can run without the one above
        // having run first.
        BackendProcess backend;
        const QUrl url = backend.waitUntilListening();
        QVERIFY2(url.isValid() && !url.isEmpty(), "the backend did not start");
        App alice(url, u"alice@demo.ostrel.test"_s);
        ServersNotifier *servers = alice.session()->servers();
        servers->ensureLoaded();
        QTRY_COMPARE(servers->status(), LoadStatus::data);
        QString serverId;
        for (const Server &server : servers->servers())
            if (server.name == u"Frag Squad"_s)
                serverId = server.id;
        QVERIFY(!serverId.isEmpty());

        GameRoomWatch room(alice.room());
        room.setServerId(serverId);
        QTRY_COMPARE(room.roster()->status(), LoadStatus::data);
        // The id is looked up by username in the roster. The name shown in the detail differs from
        // it: "okafor" for dave, as checked further down.
        QString daveId;
        for (const QVariant &row : room.roster()->players())
            if (row.toMap().value(u"username"_s) == u"dave"_s)
                daveId = row.toMap().value(u"userId"_s).toString();
        QVERIFY(!daveId.isEmpty());

        room.setSelectedUserId(alice.userId());
        QTRY_COMPARE(room.detail()->status(), LoadStatus::data);
        // A copy, so the values stay the same when the selection moves on to dave.
        const QVariantMap full = room.detail()->detail();
        QCOMPARE(full.value(u"shownName"_s).toString(), u"alice-ct"_s);
        QVERIFY(full.value(u"ranks"_s).toMap().value(u"premier"_s).toMap().value(u"present"_s).toBool());
        QCOMPARE(full.value(u"ranks"_s).toMap().value(u"faceit"_s).toMap().value(u"levelText"_s).toString(), u"8"_s);
        QCOMPARE(full.value(u"ranks"_s).toMap().value(u"wingman"_s).toString(), u"14"_s);
        // An empty reason goes with a section that has data. For dave the same key must be filled
        // in, since it then tells why the section is empty.
        QCOMPARE(full.value(u"skills"_s).toMap().value(u"reason"_s).toString(), QString());
        QCOMPARE(full.value(u"skills"_s).toMap().value(u"keyValues"_s).toList().size(), 10);
        QVERIFY(!full.value(u"maps"_s).toMap().value(u"rows"_s).toList().isEmpty());
        const QVariantMap recent = full.value(u"recent"_s).toMap();
        QCOMPARE(recent.value(u"title"_s).toString(), u"Recent matches · FACEIT"_s);
        QVERIFY(recent.value(u"spark"_s).toList().size() >= 2);
        QVERIFY(!recent.value(u"rows"_s).toList().first().toMap().value(u"time"_s).toString().isEmpty());
        QCOMPARE(full.value(u"steam"_s).toMap().value(u"title"_s).toString(),
                 u"Steam lifetime · legacy CS:GO-era counters"_s);
        // A dash is what a tile shows in place of a missing value. Alice has every source, so none
        // may appear, and a failure names the label of the tile concerned.
        for (const QVariant &tile : full.value(u"overview"_s).toMap().value(u"tiles"_s).toList())
            QVERIFY2(tile.toMap().value(u"value"_s) != u"—"_s, qPrintable(tile.toMap().value(u"label"_s).toString()));

        room.setSelectedUserId(daveId);
        QTRY_COMPARE(room.detail()->status(), LoadStatus::data);
        const QVariantMap sparse = room.detail()->detail();
        QCOMPARE(sparse.value(u"shownName"_s).toString(), u"okafor"_s);
        QVERIFY(!sparse.value(u"skills"_s).toMap().value(u"reason"_s).toString().isEmpty());
        QVERIFY(!sparse.value(u"maps"_s).toMap().value(u"reason"_s).toString().isEmpty());
        // Without a source the title loses its "· FACEIT" ending, which alice's title has.
        QCOMPARE(sparse.value(u"recent"_s).toMap().value(u"title"_s).toString(), u"Recent matches"_s);
        QVERIFY(!sparse.value(u"recent"_s).toMap().value(u"reason"_s).toString().isEmpty());
        // After the selection has moved to dave, the room is expected to hold no player entry for
        // alice.
        QVERIFY(!alice.room()->playerIfHeld(serverId, alice.userId()));
    }
};

QTEST_MAIN(TestGameRoomE2e)
#include "tst_game_room_e2e.moc"

// The sign-in session against a scripted backend: the own presence events and how failed
// sign-ins are worded.
#include "core/network/api_client.h"
#include "core/network/realtime_manager.h"
#include "core/network/session_expiry.h"
#include "core/platform/network_reachability.h"
#include "core/platform/key_value_store.h"
#include "core/storage/secret_store.h"
#include "core/storage/token_storage.h"
#include "core/network/scripted_http_server.h"
#include "features/auth/domain/auth_provider.h"
#include "support/coro_wait.h"

#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Drives the sign-in session through a scripted HTTP server and checks the state it ends in. Tests
// build a fresh SessionFixture, give server.script the answer, run a session coroutine to its end
// with awaitTask, then read status, value and user from the notifier. Presence and profile events
// skip the socket and go straight into _onPresenceEvent. The script has to be set before the call
// that sends the request. The user record below starts with status 1, online, which the event
// tests use as their baseline.
const QByteArray kUser = R"({"id":"u1","username":"ada","display_name":"Ada","status":1,"created_at":"2024-03-01T10:00:00Z"})";

// A session wired to a scripted backend. The socket has no address to reach and no token, so it
// stays disconnected; frames are handed to the session as the socket would.
struct SessionFixture {
    // Members are built in this order and destroyed in reverse, and later ones hold on to earlier
    // ones: tokens takes secrets and preferences, api takes tokens, auth takes the four before it.
    // Reordering them would hand out references to objects not yet built.
    ScriptedHttpServer server;
    MemoryStore preferences;
    // Ownership passes to the unique_ptr given to tokens on the next line. The raw pointer stays
    // only so tests can look at the stored contents; it must not be deleted here.
    MemorySecretStore *secrets = new MemorySecretStore;
    TokenStorage tokens{std::unique_ptr<SecretStore>(secrets), preferences};
    SessionExpiredNotifier expired;
    ApiClient api;
    RealtimeManager realtime{u"ws://127.0.0.1:1"_s, [] { return QString(); }};
    AuthNotifier auth{api, tokens, realtime, expired};

    // The api member is initialised here but still runs at its place in the member order, so
    // server, tokens and expired already exist. The callback captures this, which ties it to the
    // fixture's lifetime.
    SessionFixture()
        : api(options(server), tokens, [this] { expired.raise(); })
    {
    }
    // Static, with the server passed in, because it is called while the fixture is still being
    // constructed.
    static ApiClient::Options options(const ScriptedHttpServer &server)
    {
        ApiClient::Options o;
        o.baseUrl = server.url(u"/api"_s);
        return o;
    }
    // Tokens are saved first so that build() has a session to restore, and the script is in place
    // before build() asks for the user. The script stays set afterwards and answers any further
    // request with the same record.
    void signedInAsAda()
    {
        awaitTask(tokens.saveTokens(u"a"_s, u"r"_s));
        server.script = [](const ExchangePtr &x) { x->respond(200, kUser); };
        awaitTask(auth.build());
    }
};

// Text that does not parse gives an empty object instead of an error, so a typo in a row would
// quietly turn into an empty payload.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

class TestAuthNotifier : public QObject {
    Q_OBJECT

private slots:
    // The accepted rows show the mapping: 0 offline, 1 online, 2 idle, 3 dnd. Rows whose event
    // must be ignored expect online, the starting status, so a wrongly applied event shows up as a
    // change.
    void presenceEvents_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<UserStatus>("expected");
        // Ada starts online.
        QTest::newRow("manual status wins") << u"presence_update"_s << json(R"({"user_id":"u1","manual_status":3,"status":1})") << UserStatus::dnd;
        // A payload without manual_status falls back to status; in the row above, manual_status 3
        // beats status 1 and gives dnd.
        QTest::newRow("status alone") << u"presence_update"_s << json(R"({"user_id":"u1","status":2})") << UserStatus::idle;
        // A missing user_id is taken as the user's own event, while a different id, as in the next
        // row, is ignored.
        QTest::newRow("without user id") << u"presence_update"_s << json(R"({"status":0})") << UserStatus::offline;
        QTest::newRow("another user") << u"presence_update"_s << json(R"({"user_id":"u2","manual_status":3})") << UserStatus::online;
        QTest::newRow("another event") << u"typing"_s << json(R"({"user_id":"u1","status":3})") << UserStatus::online;
        // 4 lies one past dnd and is dropped, not clamped to 3.
        QTest::newRow("out of range") << u"presence_update"_s << json(R"({"user_id":"u1","status":4})") << UserStatus::online;
        // 2.5 is neither rounded nor cut to 2, which would show as idle.
        QTest::newRow("not an integer") << u"presence_update"_s << json(R"({"user_id":"u1","status":2.5})") << UserStatus::online;
        // The string "3" is not converted; if it were, the status would become dnd.
        QTest::newRow("text") << u"presence_update"_s << json(R"({"user_id":"u1","status":"3"})") << UserStatus::online;
        QTest::newRow("empty payload") << u"presence_update"_s << QJsonObject() << UserStatus::online;
    }
    void presenceEvents()
    {
        QFETCH(QString, event);
        QFETCH(QJsonObject, payload);
        QFETCH(UserStatus, expected);
        SessionFixture f;
        f.signedInAsAda();
        // Pins the baseline, so the rows expecting online prove that nothing changed. It also
        // relies on the sign-in having produced a user, since currentUser() is dereferenced.
        QCOMPARE(f.auth.currentUser()->status, UserStatus::online);
        QCOMPARE(f.auth.presenceTopic(), u"user:u1"_s);

        f.auth._onPresenceEvent({u"user:u1"_s, event, payload});
        QCOMPARE(f.auth.currentUser()->status, expected);
        QVERIFY(f.auth.isLoggedIn());
    }

    // The profile changed on another device or in the settings window: the signed-in user's own
    // record takes the new name and picture; the status stays with the presence events.
    void ownProfileEvents_data()
    {
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("avatarUrl");
        // The record carries status 0 on purpose: if the whole record were copied, the user would
        // turn offline, while the test expects online.
        const char *changed = R"({"user":{"id":"u1","username":"ada","display_name":"Ada L","status":0,
            "avatar_url":"http://cdn.test/ada.png","created_at":"2024-03-01T10:00:00Z"}})";
        QTest::newRow("own record") << json(changed) << u"Ada L"_s << u"http://cdn.test/ada.png"_s;
        QTest::newRow("someone else's") << json(R"({"user":{"id":"u2","username":"bo","display_name":"Bo",
            "created_at":"2024-03-01T10:00:00Z"}})") << u"Ada"_s << QString();
        // The id matches but the other fields are absent, so the record is rejected as a whole and
        // the old name stays.
        QTest::newRow("not a user") << json(R"({"user":{"id":"u1"}})") << u"Ada"_s << QString();
        // The fields sit at the top level, not under "user", so the event carries no record to
        // take over.
        QTest::newRow("no user") << json(R"({"id":"u1","display_name":"Ada L"})") << u"Ada"_s << QString();
    }
    void ownProfileEvents()
    {
        QFETCH(QJsonObject, payload);
        QFETCH(QString, displayName);
        QFETCH(QString, avatarUrl);
        SessionFixture f;
        f.signedInAsAda();
        f.auth._onPresenceEvent({u"user:u1"_s, u"user_updated"_s, payload});
        const std::optional<User> user = f.auth.currentUser();
        QVERIFY(user && f.auth.isLoggedIn());
        QCOMPARE(user->displayName, displayName);
        // A missing picture and an empty one compare equal here, which lets the unchanged rows
        // expect an empty QString.
        QCOMPARE(user->avatarUrl.value_or(QString()), avatarUrl);
        QCOMPARE(user->status, UserStatus::online);
    }

    // A 503 while restoring does not sign the user out: the state is signed in with no user
    // record. A presence event then has nothing to update and must not announce a change.
    void presenceWithoutUserChangesNothing()
    {
        SessionFixture f;
        awaitTask(f.tokens.saveTokens(u"a"_s, u"r"_s));
        f.server.script = [](const ExchangePtr &x) { x->respond(503); };
        awaitTask(f.auth.build());
        QCOMPARE(f.auth.value(), AuthState::signedIn(std::nullopt));
        // Attached after build(), so the changes made by the restore are not counted.
        QSignalSpy changes(&f.auth, &AuthNotifier::stateChanged);
        f.auth._onPresenceEvent({u"user:u1"_s, u"presence_update"_s, json(R"({"status":3})")});
        QCOMPARE(changes.count(), 0);
    }

    // An error text from the server wins for 401 and 429. A bare 429 gets its own wording, and a
    // 500 with an unreadable body uses the fallback. The last row is a 200 that holds a user but
    // no tokens, which still counts as a failed sign-in.
    void failedSignInIsAnErrorState_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused password") << 401 << QByteArray(R"({"error":"Invalid email or password"})")
                                          << u"Invalid email or password"_s;
        QTest::newRow("rate limited with text") << 429 << QByteArray(R"({"error":"Too many attempts"})")
                                                << u"Too many attempts"_s;
        QTest::newRow("rate limited bare") << 429 << QByteArray() << u"Slow down a little — too many requests."_s;
        QTest::newRow("server fault") << 500 << QByteArray("oops") << AuthNotifier::kSignInFallback;
        QTest::newRow("answer without tokens") << 200 << kUser << AuthNotifier::kSignInFallback;
    }
    void failedSignInIsAnErrorState()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        SessionFixture f;
        // With no tokens stored, the restore ends signed out, so the login below starts from a
        // settled state.
        awaitTask(f.auth.build());
        QCOMPARE(f.auth.value(), AuthState::signedOut());
        f.server.script = [&](const ExchangePtr &x) { x->respond(status, body); };

        // Reads the status at the moment of each signal, because Loading is already gone once
        // awaitTask returns.
        QList<AuthNotifier::Status> seen;
        connect(&f.auth, &AuthNotifier::stateChanged, this, [&] { seen << f.auth.status(); });
        awaitTask(f.auth.login(u"ada@x.test"_s, u"secret-pw"_s));
        QCOMPARE(seen.value(0), AuthNotifier::Status::Loading);
        QCOMPARE(f.auth.status(), AuthNotifier::Status::Error);
        // The error state carries no value, so the earlier signedOut() does not survive next to
        // the error.
        QVERIFY(!f.auth.value());
        QVERIFY(!f.auth.isLoggedIn());
        QVERIFY(f.auth.error().isError());
        QCOMPARE(f.auth.errorMessage(), message);
        // Nothing of a failed sign-in is kept.
        QVERIFY(f.secrets->contents().isEmpty());
        // Compares raw bytes, so key order and spacing matter as well as the values.
        QCOMPARE(f.server.requests.last().body, QByteArray(R"({"email":"ada@x.test","password":"secret-pw"})"));
    }

    void unreachableRegistrationIsWordedAsSuch()
    {
        SessionFixture f;
        awaitTask(f.auth.build());
        // A server that takes the request and closes without answering.
        f.server.script = [](const ExchangePtr &x) { x->socket->abort(); };
        awaitTask(f.auth.registerAccount(u"ada@x.test"_s, u"secret-pw"_s, u"ada"_s));
        QCOMPARE(f.auth.status(), AuthNotifier::Status::Error);
        QVERIFY(!f.auth.errorMessage().isEmpty());
        // The dropped connection may be worded as an unreachable server or with the general
        // registration text; both pass, an empty message does not.
        QVERIFY(f.auth.errorMessage() == AuthNotifier::kRegisterFallback
                || f.auth.errorMessage() == u"Could not reach the server — check your connection."_s);
    }

    void registrationSignsInOnce()
    {
        SessionFixture f;
        awaitTask(f.auth.build());
        f.server.script = [](const ExchangePtr &x) {
            // kUser is already JSON text, so it is spliced in unquoted as the value of "user".
            x->respond(201, R"({"access_token":"a1","refresh_token":"r1","user":)" + kUser + "}");
        };
        QSignalSpy signedIn(&f.auth, &AuthNotifier::signedIn);
        awaitTask(f.auth.registerAccount(u"ada@x.test"_s, u"secret-pw"_s, u"ada"_s));
        QCOMPARE(f.auth.currentUser()->username, u"ada"_s);
        QCOMPARE(f.secrets->contents().value(TokenStorage::accessTokenKey), u"a1"_s);
        // The token has to reach both the secret store and the in-memory copy.
        QCOMPARE(f.tokens.cachedAccessToken(), std::optional<QString>(u"a1"_s));
        QCOMPARE(f.server.requests.last().body,
                 QByteArray(R"({"email":"ada@x.test","password":"secret-pw","username":"ada"})"));
        // A later change of the signed-in state (a status) is no new sign-in.
        f.auth.setStatusLocally(UserStatus::idle);
        QCOMPARE(signedIn.count(), 1);
    }

    // The two malformed addresses are stopped before the network: zero requests, and the message
    // goes to emailError. A refusal by the server goes to errorText instead.
    void passwordResetRequest_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<int>("requests");
        QTest::newRow("accepted") << u" ada@x.test "_s << 202 << true << QString() << QString() << 1;
        QTest::newRow("refused") << u"ada@x.test"_s << 422 << false << QString() << u"Something went wrong"_s << 1;
        QTest::newRow("no at sign") << u"ada"_s << 202 << false << u"Enter a valid email"_s << QString() << 0;
        QTest::newRow("empty") << QString() << 202 << false << u"Enter a valid email"_s << QString() << 0;
    }
    void passwordResetRequest()
    {
        QFETCH(QString, typed);
        QFETCH(int, status);
        QFETCH(bool, sent);
        QFETCH(QString, emailError);
        QFETCH(QString, errorText);
        QFETCH(int, requests);
        SessionFixture f;
        // The body is the same for 202 and 422. The refused row expects a general message, so the
        // server's "bad" is not shown to the user.
        f.server.script = [&](const ExchangePtr &x) { x->respond(status, R"({"error":"bad"})"); };
        PasswordResetRequest request(f.auth);
        awaitTask(request.send(typed));
        QCOMPARE(request.sent(), sent);
        QCOMPARE(request.sending(), false);
        QCOMPARE(request.emailError(), emailError);
        QCOMPARE(request.errorText(), errorText);
        QCOMPARE(f.server.requests.size(), requests);
        if (sent) {
            QCOMPARE(request.sentTo(), typed);
            QCOMPARE(f.server.requests.last().body, QByteArray(R"({"email":"ada@x.test"})"));
        }
    }

    void authStateTextForm()
    {
        QCOMPARE(AuthState::signedOut().toString(), u"AuthState(isLoggedIn: false, currentUser: null)"_s);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after it for
// the test to link.
QTEST_MAIN(TestAuthNotifier)
#include "tst_auth_notifier.moc"

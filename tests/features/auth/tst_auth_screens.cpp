// The sign-in screens inside the whole root view, against a scripted backend: what the user sees
// when a submit is refused, checked, or succeeds and the router moves on.
#include "core/deployment_settings.h"
#include "core/network/scripted_http_server.h"
#include "core/network/session_expiry.h"
#include "core/router/app_router.h"
#include "core/settings/prefs_controller.h"
#include "core/storage/secret_store.h"
#include "features/auth/domain/auth_provider.h"
#include "shared/widgets/app_overlay.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Loads the complete QML root into a real window and plays a user filling in the sign-in forms.
// RootView points the app container at a scripted server through a temporary deployment file and
// keeps tokens in memory. Tests wait for the first restore to end and for a screen to appear, set
// field texts by object name, call the screen's submit, then watch the router, the toasts and the
// requests the server received. Since results arrive through the event loop, they are awaited with
// the QTRY macros.
const QByteArray kSignedIn =
    R"({"access_token":"a1","refresh_token":"r1","user":{"id":"u1","username":"ada","display_name":"Ada","created_at":"2024-03-01T10:00:00Z"}})";

struct RootView {
    ScriptedHttpServer server;
    MemoryStore preferences;
    std::unique_ptr<AppContainer> container = std::make_unique<AppContainer>(preferences);
    QTemporaryDir configDir;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    OverlayHost *overlay = nullptr;

    RootView()
    {
        // The in-memory secret store and the deployment are handed over before auth() is first
        // asked for, so the session is started with them in place.
        container->provideSecretStore(std::make_unique<MemorySecretStore>());
        const QString file = configDir.filePath(u"deployment.json"_s);
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(QJsonDocument(QJsonObject{{u"backend_url"_s, server.url().toString()}}).toJson());
        // Closing flushes QFile's buffer; load() below reads the file by its path and could
        // otherwise find it empty.
        out.close();
        container->provideDeployment(DeploymentSettings::load({file}));
        container->prefs().load();
        container->auth();

        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine, QUrl(u"qrc:/qt/qml/Ostrel/main/KorvaApp.qml"_s));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        // A QML error, or a root that is not an item, leaves a null pointer. Stopping here prints
        // the component's errors instead of crashing on the next line.
        if (!root)
            qFatal("%s", qPrintable(component.errorString()));
        // Sets only the visual parent; the unique_ptr still owns the item. A plain QQuickWindow
        // does not resize its children, so root and window are given the same size separately.
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(1280, 800));
        window.resize(1280, 800);
        window.show();
        overlay = root->findChild<OverlayHost *>();
    }
    // The item tree has to go before the window, engine and container it uses.
    ~RootView() { root.reset(); }

    // Searches by objectName through the whole tree and returns null while the screen is not
    // loaded, so tests wait for it before touching fields.
    QQuickItem *item(const QString &name) const { return root->findChild<QQuickItem *>(name); }
    // Looks inside one screen because the login and registration forms share names such as
    // emailField and passwordField.
    QQuickItem *field(const QString &screen, const QString &name) const
    {
        QQuickItem *page = item(screen);
        return page ? page->findChild<QQuickItem *>(name) : nullptr;
    }
    // Sets the property directly, without key events or focus. The screen must be present, as the
    // field is not checked for null.
    void type(const QString &screen, const QString &name, const QString &text)
    {
        field(screen, name)->setProperty("text", text);
    }
    // A missing errorText property would also read as an empty string, the same as a field without
    // an error.
    QString errorOf(const QString &screen, const QString &name) const
    {
        return field(screen, name)->property("errorText").toString();
    }
    // Calls the screen's own submit function by name and not the button, so a disabled button
    // would not hold it back. The result is ignored, so a renamed function shows up only in later
    // checks.
    void submit(const QString &screen) { QMetaObject::invokeMethod(item(screen), "submit"); }
};

} // namespace

class TestAuthScreens : public QObject {
    Q_OBJECT

private slots:
    void registrationCheckedOnSubmitThenWelcomedOnce()
    {
        RootView v;
        // The first restore (no tokens) ends before the user submits: until then the button is off.
        QTRY_COMPARE(v.container->auth()->status(), AuthNotifier::Status::Data);
        QTRY_COMPARE(v.container->router()->location(), u"/auth/login"_s);
        v.container->router()->go(u"/auth/register"_s);
        QTRY_VERIFY(v.item(u"registerScreen"_s));
        QSignalSpy toasts(v.overlay, &OverlayHost::toastRequested);
        // Only the registration path succeeds; whatever else the app requests once signed in gets
        // a 404.
        v.server.script = [](const ExchangePtr &x) {
            if (x->request.path() == u"/api/auth/register"_s)
                x->respond(201, kSignedIn);
            else
                x->respond(404);
        };

        // Nothing is checked while typing; the submit shows every problem and sends nothing.
        v.type(u"registerScreen"_s, u"usernameField"_s, u"ad"_s);
        v.type(u"registerScreen"_s, u"passwordField"_s, u"long-enough"_s);
        // Same length as the password but with a different last letter, so only a real comparison
        // finds the mismatch.
        v.type(u"registerScreen"_s, u"confirmField"_s, u"long-enougj"_s);
        // "ad" is already too short at this point, yet no error may show before the submit.
        QCOMPARE(v.errorOf(u"registerScreen"_s, u"usernameField"_s), QString());
        v.submit(u"registerScreen"_s);
        QCOMPARE(v.errorOf(u"registerScreen"_s, u"emailField"_s), u"Email is required"_s);
        QCOMPARE(v.errorOf(u"registerScreen"_s, u"usernameField"_s), u"At least 3 characters"_s);
        QCOMPARE(v.errorOf(u"registerScreen"_s, u"passwordField"_s), QString());
        QCOMPARE(v.errorOf(u"registerScreen"_s, u"confirmField"_s), u"Passwords do not match"_s);

        v.type(u"registerScreen"_s, u"emailField"_s, u"  ada@x.test "_s);
        v.type(u"registerScreen"_s, u"usernameField"_s, u"ada_1 "_s);
        v.type(u"registerScreen"_s, u"confirmField"_s, u"long-enough"_s);
        // Proves that the refused submit sent nothing, and that the restore without tokens made no
        // request either.
        QCOMPARE(v.server.requests.size(), 0);
        v.submit(u"registerScreen"_s);
        // Checked before the event loop runs again, so the session must enter loading within the
        // submit call itself.
        QVERIFY(v.container->auth()->loading());

        QTRY_COMPARE(v.container->router()->location(), u"/home"_s);
        // (The socket's handshake also reaches this server once signed in; only REST counts here.)
        QCOMPARE(v.server.count(u"/api/auth/register"_s), 1);
        QCOMPARE(v.server.requestsTo(u"/api/auth/register"_s).at(0).body,
                 QByteArray(R"({"email":"ada@x.test","password":"long-enough","username":"ada_1"})"));
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts.at(0).at(0).toString(), u"Check your email to verify your account."_s);
        QCOMPARE(toasts.at(0).at(1).toInt(), int(ToastKind::Success));
        QCOMPARE(toasts.at(0).at(2).toInt(), 6000);
        // The count is taken again once the screen is gone, because tearing it down must not
        // welcome the user a second time.
        QTRY_VERIFY(!v.item(u"registerScreen"_s));
        QCOMPARE(toasts.count(), 1);
    }

    void refusedSignInIsToldAndTheFormKept()
    {
        RootView v;
        // The first restore (no tokens) ends before the user submits: until then the button is off.
        QTRY_COMPARE(v.container->auth()->status(), AuthNotifier::Status::Data);
        QTRY_VERIFY(v.item(u"loginScreen"_s));
        QSignalSpy toasts(v.overlay, &OverlayHost::toastRequested);
        // Answers 401 on every path, so a mistaken token refresh would be refused too and could
        // end in an expired session.
        v.server.script = [](const ExchangePtr &x) { x->respond(401, R"({"error":"Invalid email or password"})"); };

        v.type(u"loginScreen"_s, u"emailField"_s, u"ada@x.test"_s);
        v.type(u"loginScreen"_s, u"passwordField"_s, u"wrong"_s);
        v.submit(u"loginScreen"_s);
        QTRY_COMPARE(toasts.count(), 1);
        QCOMPARE(toasts.at(0).at(0).toString(), u"Invalid email or password"_s);
        QCOMPARE(toasts.at(0).at(1).toInt(), int(ToastKind::Error));
        // A refusal is no expired session: the user stays where they were, with the error.
        QTest::qWait(100);
        QVERIFY(!v.container->sessionExpired()->expired());
        QCOMPARE(v.container->auth()->status(), AuthNotifier::Status::Error);
        QCOMPARE(v.server.count(u"/api/auth/refresh"_s), 0);
        QCOMPARE(v.container->router()->location(), u"/auth/login"_s);
        // The typed address survives the refusal, so the form was not rebuilt or cleared.
        QCOMPARE(v.field(u"loginScreen"_s, u"emailField"_s)->property("text").toString(), u"ada@x.test"_s);
        QCOMPARE(toasts.count(), 1);
    }
};

QTEST_MAIN(TestAuthScreens)
#include "tst_auth_screens.moc"

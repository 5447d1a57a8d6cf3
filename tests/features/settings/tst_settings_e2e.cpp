// The account dialogs' requests against the real reference backend, with two signed-in devices.
#include "../../e2e/backend_process.h"
#include "core/network/api_client.h"
#include "core/network/realtime_manager.h"
#include "core/network/session_expiry.h"
#include "core/network/upload_service.h"
#include "core/platform/key_value_store.h"
#include "core/platform/network_reachability.h"
#include "core/storage/secret_store.h"
#include "core/storage/token_storage.h"
#include "features/auth/domain/auth_provider.h"
#include "features/settings/domain/account_forms.h"
#include "support/coro_wait.h"

#include <QImage>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// One signed-in client: its own credential store, REST client and sign-in session.
struct Device {
    // The order of the members matters: they are constructed from top to bottom and destroyed in
    // reverse, and the later ones keep using the earlier ones. The counter and the notifier come
    // before the client because its expiry callback touches both.
    MemoryStore preferences;
    TokenStorage tokens{std::unique_ptr<SecretStore>(new MemorySecretStore), preferences};
    SessionExpiredNotifier expired;
    int expiries = 0;
    ApiClient api;
    UploadService uploads{api};
    // AuthNotifier needs a realtime manager, but these cases are about REST requests, so it gets a
    // loopback address on port 1 and not the backend's.
    RealtimeManager realtime{u"ws://127.0.0.1:1"_s, [] { return QString(); }};
    AuthNotifier auth{api, tokens, realtime, expired};

    // The callback counts the expiry before passing it on, which lets a test check how often it
    // happened. It captures this, so a Device must not be moved once built.
    explicit Device(const QUrl &base)
        : api(options(base), tokens, [this] { ++expiries; expired.raise(); })
    {
    }
    // Static because it runs in the initializer list, before the members are constructed.
    static ApiClient::Options options(const QUrl &base)
    {
        ApiClient::Options o;
        o.baseUrl = base;
        return o;
    }
    // A failed check returns from this helper only; the calling test is marked as failed but
    // carries on.
    void signIn(const QString &email, const QString &password)
    {
        awaitTask(auth.login(email, password));
        QVERIFY2(auth.isLoggedIn(), qPrintable(auth.errorMessage()));
    }
};

} // namespace

// All cases share one backend process and one account, so what a case changes is still there for
// the next. Qt Test runs them in the order declared: the password case restores the password at
// its end, while the profile case leaves a new email address behind and therefore comes last.
class TestSettingsE2e : public QObject {
    Q_OBJECT

    BackendProcess m_backend;
    QUrl m_base;

private slots:
    // Runs once before the cases; if it fails, Qt Test skips them. The registering device is
    // dropped at the end, and each case signs in with devices of its own.
    void initTestCase()
    {
        const QUrl root = m_backend.waitUntilListening();
        QVERIFY2(root.isValid() && !root.isEmpty(), "the reference backend did not start");
        m_base = QUrl(root.toString() + u"/api"_s);
        Device registrar(m_base);
        awaitTask(registrar.auth.registerAccount(u"alice.settings@example.test"_s, u"first password"_s,
                                                 u"alice_settings"_s));
        QVERIFY(registrar.auth.isLoggedIn());
    }

    void passwordChangeSignsOutTheOtherDevice()
    {
        Device laptop(m_base);
        Device desktop(m_base);
        laptop.signIn(u"alice.settings@example.test"_s, u"first password"_s);
        desktop.signIn(u"alice.settings@example.test"_s, u"first password"_s);

        ChangePasswordForm form(laptop.api, laptop.tokens);
        QSignalSpy done(&form, &ChangePasswordForm::succeeded);
        // A wrong current password is refused and changes nothing.
        awaitTask(form.save(u"not my password"_s, u"second password"_s, u"second password"_s));
        QCOMPARE(done.size(), 0);
        QVERIFY(!form.errorText().isEmpty());
        // Any failure would be thrown out of awaitTask and fail the test, so returning at all
        // shows that the refused attempt left the other device signed in.
        awaitTask(desktop.api.get(u"/users/me"_s));

        awaitTask(form.save(u"first password"_s, u"second password"_s, u"second password"_s));
        QCOMPARE(done.size(), 1);
        QVERIFY(form.errorText().isEmpty());

        // This device carries on with the fresh pair it stored.
        const ApiResponse me = awaitTask(laptop.api.get(u"/users/me"_s));
        QCOMPARE(me.data.toObject().value(u"username"_s).toString(), u"alice_settings"_s);
        QCOMPARE(laptop.expiries, 0);

        // The other device is signed out at its next request: its refresh token no longer works.
        bool refused = false;
        // The refusal arrives as an exception from awaitTask, so it has to be caught here for the
        // test to go on and check the expiry count.
        try {
            awaitTask(desktop.api.get(u"/users/me"_s));
        } catch (const std::exception &) {
            refused = true;
        }
        QVERIFY(refused);
        QCOMPARE(desktop.expiries, 1);

        // Put the password back for the other cases.
        awaitTask(form.save(u"second password"_s, u"first password"_s, u"first password"_s));
        QCOMPARE(done.size(), 2);
    }

    void profileAndEmailChangesRefreshTheSignedInUser()
    {
        Device laptop(m_base);
        laptop.signIn(u"alice.settings@example.test"_s, u"first password"_s);

        ProfileEditorForm editor(laptop.api, laptop.uploads, &laptop.auth);
        QSignalSpy saved(&editor, &ProfileEditorForm::succeeded);
        // The blanks around the name are there to be trimmed, and the status number 2 comes back
        // as idle. The form was given the auth notifier, which is how the signed-in user changes
        // without another sign-in.
        awaitTask(editor.save(u"  Alice Renamed "_s, u"testing settings"_s, u"about alice"_s, 2));
        QCOMPARE(saved.size(), 1);
        QCOMPARE(laptop.auth.currentUser()->displayName, u"Alice Renamed"_s);
        QCOMPARE(laptop.auth.currentUser()->status, UserStatus::idle);

        // A new picture goes through the upload service and is saved with the profile.
        QTemporaryDir dir;
        const QString picture = dir.filePath(u"me.png"_s);
        // The picture is generated on the spot, so the test needs no image file of its own; the
        // temporary directory removes it afterwards.
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picture));
        QSignalSpy uploadFailed(&editor, &ProfileEditorForm::uploadFailed);
        awaitTask(editor.uploadFile(u"avatar"_s, picture));
        QCOMPARE(uploadFailed.size(), 0);
        QVERIFY(editor.avatarUrl().startsWith(u"http"_s));
        // Uploading only gives the editor a URL. The user's avatar changes once the profile is
        // saved with it.
        awaitTask(editor.save(u"Alice Renamed"_s, u"testing settings"_s, u"about alice"_s, 2));
        QCOMPARE(saved.size(), 2);
        QCOMPARE(laptop.auth.currentUser()->avatarUrl, std::optional<QString>(editor.avatarUrl()));

        // A second editor reads the about-me text back in the background.
        ProfileEditorForm reopened(laptop.api, laptop.uploads, &laptop.auth);
        // The spy must be attached before start(), or the signal could be missed. QTRY_COMPARE
        // then keeps the event loop running until the background request has answered.
        QSignalSpy extras(&reopened, &ProfileEditorForm::extrasLoaded);
        reopened.start(QString());
        QTRY_COMPARE(extras.size(), 1);
        QCOMPARE(extras.first().first().toString(), u"about alice"_s);

        ChangeEmailForm email(laptop.api, &laptop.auth);
        QSignalSpy changed(&email, &ChangeEmailForm::succeeded);
        awaitTask(email.save(u"alice.renamed@example.test"_s, u"wrong password"_s));
        QCOMPARE(changed.size(), 0);
        QVERIFY(!email.errorText().isEmpty());
        // The blanks around the address are trimmed before it is saved. From here on the account
        // signs in with the new address, so a case added after this one has to use it.
        awaitTask(email.save(u" alice.renamed@example.test "_s, u"first password"_s));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(laptop.auth.currentUser()->email, std::optional<QString>(u"alice.renamed@example.test"_s));
    }
};

// QImage works without a GUI application, so the core application is enough and no display is
// needed.
QTEST_GUILESS_MAIN(TestSettingsE2e)
#include "tst_settings_e2e.moc"

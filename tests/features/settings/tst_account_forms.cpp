// The account dialogs' rules and requests against a scripted backend.
#include "core/network/api_client.h"
#include "core/network/scripted_http_server.h"
#include "core/network/upload_service.h"
#include "core/platform/key_value_store.h"
#include "core/settings/prefs_controller.h"
#include "core/storage/secret_store.h"
#include "core/storage/token_storage.h"
#include "features/settings/domain/account_forms.h"
#include "features/settings/domain/settings_model.h"
#include "features/settings/domain/settings_module.h"
#include "support/coro_wait.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// JSON written with single quotes, to keep the test readable without raw strings (which moc
// misreads).
QByteArray js(const char *text)
{
    // Every single quote is replaced, so the texts cannot contain an apostrophe.
    return QByteArray(text).replace('\'', '"');
}

// The client side as the dialogs need it, wired to a local scripted server. The order of the
// members matters: the client's options read the server's address, the token storage is built with
// the preferences, and the uploads use the client. Each member therefore has to come after those
// it is built from.
struct Backend {
    ScriptedHttpServer server;
    MemoryStore preferences;
    TokenStorage tokens{std::unique_ptr<SecretStore>(new MemorySecretStore), preferences};
    ApiClient api;
    UploadService uploads{api};

    Backend()
        : api(options(server), tokens, [] {})
    {
        // A known pair of tokens is stored first, so a test can tell whether a form replaced them
        // or left them alone.
        awaitTask(tokens.saveTokens(u"old-access"_s, u"old-refresh"_s));
    }
    // The base address ends in "/api", which is why the recorded paths in the tests all begin with
    // it.
    static ApiClient::Options options(const ScriptedHttpServer &server)
    {
        ApiClient::Options o;
        o.baseUrl = server.url(u"/api"_s);
        return o;
    }
    // Returns an empty object when nothing was sent to the path, so a comparison fails cleanly
    // instead of calling last() on an empty list.
    QJsonObject lastBody(const QString &path) const
    {
        const auto sent = server.requestsTo(path);
        return sent.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(sent.last().body).object();
    }
};

} // namespace

// Forms are tested by awaiting save and then reading their state: the error text, the busy flag
// and the number of succeeded signals. The scripted server shows what was really sent.
class TestAccountForms : public QObject {
    Q_OBJECT

private slots:
    void newPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("error");
        // Seven characters are refused and eight pass, the last row of this table, so the limit is
        // checked on both sides.
        QTest::newRow("seven characters") << u"1234567"_s << u"1234567"_s << u"Use at least 8 characters."_s;
        // The mismatch is reported first, even when the password is also too short.
        QTest::newRow("short and mismatched") << u"1234567"_s << u"7654321"_s
                                              << u"The two new passwords do not match."_s;
        QTest::newRow("mismatched") << u"long enough 1"_s << u"long enough 2"_s
                                    << u"The two new passwords do not match."_s;
        QTest::newRow("eight characters") << u"12345678"_s << u"12345678"_s << QString();
    }

    void newPassword()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, error);
        Backend b;
        ChangePasswordForm form(b.api, b.tokens);
        // Success without tokens in the answer is accepted too: the valid row expects no error
        // text.
        b.server.script = [](const ExchangePtr &x) { x->respond(200, js("{}")); };
        awaitTask(form.save(u"current-pw"_s, password, confirmation));
        QCOMPARE(form.errorText(), error);
        // The rules run before the network: a password that breaks one of them must not cause a
        // request at all.
        QCOMPARE(b.server.count(u"/api/users/me/password"_s), error.isEmpty() ? 1 : 0);
    }

    void passwordChangeStoresFreshTokens()
    {
        Backend b;
        ChangePasswordForm form(b.api, b.tokens);
        // The spy has to be attached before save, since it only records signals sent after its
        // creation.
        QSignalSpy done(&form, &ChangePasswordForm::succeeded);
        b.server.script = [](const ExchangePtr &x) {
            x->respond(200, js("{'access_token':'new-access','refresh_token':'new-refresh','expires_in':900}"));
        };
        awaitTask(form.save(u"current-pw"_s, u"new password"_s, u"new password"_s));
        QCOMPARE(done.size(), 1);
        QVERIFY(!form.busy());
        QCOMPARE(b.lastBody(u"/api/users/me/password"_s),
                 QJsonObject({{u"current_password"_s, u"current-pw"_s},
                              {u"password"_s, u"new password"_s},
                              {u"password_confirmation"_s, u"new password"_s}}));
        // The new pair must replace the old one in storage. Otherwise later requests would go on
        // using the old tokens.
        QCOMPARE(awaitTask(b.tokens.getAccessToken()), std::optional<QString>(u"new-access"_s));
        QCOMPARE(awaitTask(b.tokens.getRefreshToken()), std::optional<QString>(u"new-refresh"_s));
    }

    void refusedCredentialChange_data()
    {
        QTest::addColumn<bool>("email");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // The message for the field itself wins over the general "Validation failed".
        QTest::newRow("password: detail of the field") << false << 422
            << (js("{'error':'Validation failed','details':{'password':['Password must be at least 8 characters']}}"))
            << u"Password must be at least 8 characters"_s;
        // There is no detail for "password", so the text comes from elsewhere in the answer. The
        // error and the detail on "current_password" read the same here, so this row does not show
        // which one was used.
        QTest::newRow("password: detail of another field") << false << 422
            << (js("{'error':'Current password is incorrect','details':{'current_password':['Current password is incorrect']}}"))
            << u"Current password is incorrect"_s;
        // Same preference in the email form: "Taken" is shown, not the longer general error.
        QTest::newRow("email: detail of the field") << true << 409
            << (js("{'error':'This email is already registered','details':{'email':['Taken']}}"))
            << u"Taken"_s;
        QTest::newRow("email: error text only") << true << 422 << (js("{'error':'Current password is incorrect'}"))
                                               << u"Current password is incorrect"_s;
    }

    void refusedCredentialChange()
    {
        QFETCH(bool, email);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        Backend b;
        // Status and body are captured by value, so the script does not depend on the local
        // variables when the server calls it.
        b.server.script = [status, body](const ExchangePtr &x) { x->respond(status, body); };
        if (email) {
            ChangeEmailForm form(b.api, nullptr);
            QSignalSpy done(&form, &ChangeEmailForm::succeeded);
            // The spaces around the address are there on purpose: the request body checked below
            // must hold the trimmed form.
            awaitTask(form.save(u"  new@x.test "_s, u"pw"_s));
            QCOMPARE(form.errorText(), error);
            QVERIFY(!form.busy());
            // A refusal must not send succeeded.
            QCOMPARE(done.size(), 0);
            QCOMPARE(b.lastBody(u"/api/users/me/email"_s).value(u"email"_s).toString(), u"new@x.test"_s);
        } else {
            ChangePasswordForm form(b.api, b.tokens);
            QSignalSpy done(&form, &ChangePasswordForm::succeeded);
            awaitTask(form.save(u"pw"_s, u"new password"_s, u"new password"_s));
            QCOMPARE(form.errorText(), error);
            QVERIFY(!form.busy());
            QCOMPARE(done.size(), 0);
            // A refusal keeps the session as it was.
            QCOMPARE(awaitTask(b.tokens.getAccessToken()), std::optional<QString>(u"old-access"_s));
        }
    }

    void unreachableBackendUsesTheFallback()
    {
        Backend b;
        // The server does answer, but with status 500 and no body, so there is no text to quote
        // and the form has to supply its own. Only its presence is checked, not its wording.
        b.server.script = [](const ExchangePtr &x) { x->respond(500, {}); };
        ChangePasswordForm form(b.api, b.tokens);
        awaitTask(form.save(u"pw"_s, u"new password"_s, u"new password"_s));
        QVERIFY(!form.errorText().isEmpty());
        QVERIFY(!form.busy());
    }

    void profilePatch_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QJsonObject>("body");
        // The three texts are part of every patch. The rows add the status, and the pictures where
        // there are any.
        const QJsonObject base{{u"display_name"_s, u"Ada L"_s}, {u"status_text"_s, u"coding"_s}, {u"bio"_s, u"hi"_s}};
        QJsonObject invisible = base;
        // Status 0 is a real choice and must be sent. A rule that left out zero values would make
        // it impossible to become invisible.
        invisible.insert(u"status"_s, 0);
        // Without an address the picture keys are left out of the patch entirely, rather than sent
        // empty.
        QTest::newRow("invisible, never had a banner or avatar") << 0 << QString() << QString() << invisible;
        QJsonObject both = base;
        both.insert(u"status"_s, 3);
        both.insert(u"avatar_url"_s, u"http://cdn/a.png"_s);
        both.insert(u"banner_url"_s, u"http://cdn/b.gif"_s);
        QTest::newRow("dnd with both pictures") << 3 << u"http://cdn/a.png"_s << u"http://cdn/b.gif"_s << both;
    }

    void profilePatch()
    {
        QFETCH(int, status);
        QFETCH(QString, avatar);
        QFETCH(QString, banner);
        QFETCH(QJsonObject, body);
        // Whitespace is cut at both ends, line breaks included, while the space inside "Ada L"
        // stays.
        QCOMPARE(AccountRules::profilePatch(u"  Ada L "_s, u"coding  "_s, u"\nhi\n"_s, status, avatar, banner), body);
    }

    void profileEditorSavesAndReportsFailure()
    {
        Backend b;
        ProfileEditorForm form(b.api, b.uploads, nullptr);
        QSignalSpy extras(&form, &ProfileEditorForm::extrasLoaded);
        QSignalSpy done(&form, &ProfileEditorForm::succeeded);
        // Loading and saving the profile are told apart by the method: the GET returns the stored
        // details, any other request is simply accepted.
        b.server.script = [](const ExchangePtr &x) {
            if (x->request.method == "GET")
                x->respond(200, js("{'id':'u1','bio':'about ada','banner_url':'http://cdn/banner.png'}"));
            else
                x->respond(200, js("{}"));
        };
        // The form starts with the avatar the caller already knows. The rest arrives later,
        // announced by extrasLoaded, so the test waits for that signal before reading the banner.
        form.start(u"http://cdn/old.png"_s);
        QTRY_COMPARE(extras.size(), 1);
        QCOMPARE(extras.first().first().toString(), u"about ada"_s);
        QCOMPARE(form.bannerUrl(), u"http://cdn/banner.png"_s);
        // No "avatar_url" in the answer: the one we had stays.
        QCOMPARE(form.avatarUrl(), u"http://cdn/old.png"_s);

        awaitTask(form.save(u"Ada"_s, QString(), u"about ada"_s, 0));
        QCOMPARE(done.size(), 1);
        const QJsonObject sent = b.lastBody(u"/api/users/me"_s);
        // The default of -1 makes a status absent from the body differ from the expected 0.
        QCOMPARE(sent.value(u"status"_s).toInt(-1), 0);
        // The banner came from the load and was never touched, yet it is sent along with the save.
        QCOMPARE(sent.value(u"banner_url"_s).toString(), u"http://cdn/banner.png"_s);

        b.server.script = [](const ExchangePtr &x) { x->respond(422, js("{'error':'Validation failed'}")); };
        awaitTask(form.save(u"Ada"_s, QString(), QString(), 1));
        // Unlike the password and email forms, this one does not show the "Validation failed" of
        // the answer but its own wording.
        QCOMPARE(form.errorText(), u"Failed to save changes"_s);
        QVERIFY(!form.saving());
        // Still 1 from the first save: the refused one added no signal.
        QCOMPARE(done.size(), 1);
    }

    void imageFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("type");
        QTest::newRow("png") << u"me.png"_s << qint64(2048) << true << u"image/png"_s;
        // The extension is compared without regard to case.
        QTest::newRow("upper-case gif") << u"ANIM.GIF"_s << qint64(2048) << true << u"image/gif"_s;
        QTest::newRow("jpeg") << u"photo.jpeg"_s << qint64(2048) << true << u"image/jpeg"_s;
        // For extensions outside the accepted ones the content type falls back to image/png. A
        // refused file therefore still gets a type, and only the error text tells whether it may
        // be used.
        QTest::newRow("svg refused") << u"logo.svg"_s << qint64(2048) << false << u"image/png"_s;
        QTest::newRow("no extension") << u"picture"_s << qint64(2048) << false << u"image/png"_s;
        QTest::newRow("empty") << u"me.png"_s << qint64(0) << false << u"image/png"_s;
        // The limit itself is allowed; one byte more is refused, as the next row shows.
        QTest::newRow("at the limit") << u"me.webp"_s << AccountRules::kMaxImageBytes << true << u"image/webp"_s;
        QTest::newRow("too big") << u"me.png"_s << AccountRules::kMaxImageBytes + 1 << false << u"image/png"_s;
    }

    void imageFiles()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        QFETCH(QString, type);
        // An empty error text means the file is accepted. The type is checked separately because
        // it depends on the name alone.
        QCOMPARE(AccountRules::imageFileError(name, size).isEmpty(), accepted);
        QCOMPARE(AccountRules::imageContentType(name), type);
    }

    void refusedFileIsNotUploaded()
    {
        Backend b;
        ProfileEditorForm form(b.api, b.uploads, nullptr);
        QSignalSpy failed(&form, &ProfileEditorForm::uploadFailed);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"page.svg"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file exists and has content, so the refusal can only come from its type.
        file.write("<svg/>");
        file.close();
        awaitTask(form.uploadFile(u"avatar"_s, path));
        QCOMPARE(failed.size(), 1);
        // The check comes before any traffic: the server must have seen no request, and the form
        // must not be left in its uploading state.
        QCOMPARE(b.server.requests.size(), 0);
        QVERIFY(!form.uploading());
    }

    void mutedServersSortedAndRestored()
    {
        ContainerFixture fx;
        auto *settings = fx.container->settings();
        // Muted in an order that is not sorted, so the stored list shows that sorting takes place.
        // It sorts as text, which puts s10 before s2.
        settings->setServerMuted(u"s9"_s, true);
        settings->setServerMuted(u"s10"_s, true);
        settings->setServerMuted(u"s2"_s, true);
        QCOMPARE(fx.store.value(u"notifications.muted_servers"_s),
                 std::optional<QVariant>(QStringList{u"s10"_s, u"s2"_s, u"s9"_s}));
        settings->setServerMuted(u"s2"_s, false);
        // Unmuting a second time must change nothing, in particular not remove another entry.
        settings->setServerMuted(u"s2"_s, false);
        QCOMPARE(fx.container->prefs().get(GeneralPrefs::mutedServers).toStringList(),
                 (QStringList{u"s10"_s, u"s9"_s}));
        // Resetting removes the stored key instead of writing an empty list, so the preference
        // counts as never set again.
        fx.container->prefs().resetPref(GeneralPrefs::mutedServers.key);
        QVERIFY(!fx.store.value(u"notifications.muted_servers"_s).has_value());
    }
};

// As the test class is defined in this .cpp file, its moc output is included right after the
// generated main function.
QTEST_MAIN(TestAccountForms)
#include "tst_account_forms.moc"

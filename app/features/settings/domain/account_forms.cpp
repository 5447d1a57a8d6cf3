/*
 * Carries the account dialogs' requests from a view's call to the backend and back into properties
 * and signals. A submit method starts a coroutine and drops its result; the outcome reaches the
 * view through changed, succeeded or an error text. The two credential forms share one busy flag
 * and error text through CredentialForm::run, while the profile editor keeps separate saving and
 * uploading flags, so a save and an upload may overlap. A form can be destroyed while it waits, so
 * it checks a QPointer to itself before touching its members again.
 */
#include "features/settings/domain/account_forms.h"

#include "core/network/api_client.h"
#include "core/network/friendly_errors.h"
#include "core/network/upload_service.h"
#include "core/state/app_container.h"
#include "core/storage/token_storage.h"
#include "features/auth/domain/auth_provider.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace AccountRules {

QString newPasswordError(const QString &password, const QString &confirmation)
{
    if (password != confirmation)
        return u"The two new passwords do not match."_s;
    // size() counts UTF-16 units and nothing is trimmed, so spaces count and an emoji outside the
    // basic plane counts as two.
    if (password.size() < 8)
        return u"Use at least 8 characters."_s;
    return {};
}

QJsonObject profilePatch(const QString &displayName, const QString &statusText, const QString &bio, int status,
                         const QString &avatarUrl, const QString &bannerUrl)
{
    QJsonObject body{{u"display_name"_s, displayName.trimmed()},
                     {u"status_text"_s, statusText.trimmed()},
                     {u"status"_s, status},
                     {u"bio"_s, bio.trimmed()}};
    // Leaving the key out means this body can replace an address but never clear one; the texts
    // above are sent even when empty.
    if (!avatarUrl.isEmpty())
        body.insert(u"avatar_url"_s, avatarUrl);
    if (!bannerUrl.isEmpty())
        body.insert(u"banner_url"_s, bannerUrl);
    return body;
}

QString credentialError(const std::exception_ptr &error, const QString &field, const QString &fallback)
{
    if (const auto details = apiErrorDetails(error)) {
        // A detail may be a list of messages or one bare string. For `["Too short", "Too common"]`
        // the user sees "Too short"; a list whose first entry is empty or not a string falls
        // through to the server's message.
        const QVariant messages = details->value(field);
        const QVariantList list = messages.toList();
        if (!list.isEmpty() && list.first().typeId() == QMetaType::QString && !list.first().toString().isEmpty())
            return list.first().toString();
        if (messages.typeId() == QMetaType::QString && !messages.toString().isEmpty())
            return messages.toString();
    }
    if (const auto text = apiServerMessage(error))
        return *text;
    return friendlyApiError(error, fallback);
}

QString imageContentType(const QString &fileName)
{
    static const QHash<QString, QString> types{{u"png"_s, u"image/png"_s},  {u"jpg"_s, u"image/jpeg"_s},
                                               {u"jpeg"_s, u"image/jpeg"_s}, {u"gif"_s, u"image/gif"_s},
                                               {u"webp"_s, u"image/webp"_s}};
    // suffix() is the part after the last dot, so "photo.final.JPG" is looked up as "jpg" and
    // gives image/jpeg.
    return types.value(QFileInfo(fileName).suffix().toLower(), u"image/png"_s);
}

QString imageFileError(const QString &fileName, qint64 sizeBytes)
{
    // Keep this list in step with the table in imageContentType: an extension added only here
    // would be uploaded as image/png.
    static const QStringList accepted{u"png"_s, u"jpg"_s, u"jpeg"_s, u"gif"_s, u"webp"_s};
    if (!accepted.contains(QFileInfo(fileName).suffix().toLower()))
        return u"Choose a PNG, JPEG, GIF or WebP image."_s;
    if (sizeBytes <= 0)
        return u"That file is empty."_s;
    // The limit itself is allowed: 8388608 bytes pass and 8388609 are refused.
    if (sizeBytes > kMaxImageBytes)
        return u"Images can be at most 8 MB."_s;
    return {};
}

} // namespace AccountRules

// --- CredentialForm ----------------------------------------------------------------------------

QCoro::Task<> CredentialForm::run(std::function<QCoro::Task<>()> request, QString field, QString fallback)
{
    // A second call while one runs ends silently, leaving the first one's state and error alone.
    if (m_busy)
        co_return;
    m_busy = true;
    m_error.clear();
    emit changed();
    QPointer<CredentialForm> self(this);
    // Keeping the exception past the handler lets success and failure share the lifetime check and
    // the lowering of the busy flag below.
    std::exception_ptr failure;
    try {
        co_await request();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_busy = false;
    if (failure)
        m_error = AccountRules::credentialError(failure, field, fallback);
    // Announced before succeeded, so whoever reacts to success already finds the form idle.
    emit changed();
    if (!failure)
        emit succeeded();
}

// --- ChangePasswordForm ------------------------------------------------------------------------

ChangePasswordForm::ChangePasswordForm(QObject *parent)
    : ChangePasswordForm(AppContainer::instance().apiClient(), AppContainer::instance().tokenStorage(), parent)
{
}

// The references are kept as plain pointers, so both services must outlive the form and a request
// still under way.
ChangePasswordForm::ChangePasswordForm(ApiClient &api, TokenStorage &tokens, QObject *parent)
    : CredentialForm(parent)
    , m_api(&api)
    , m_tokens(&tokens)
{
}

void ChangePasswordForm::submit(const QString &current, const QString &password, const QString &confirmation)
{
    // The arguments are copied into the coroutine, because the caller's references need not
    // survive its first suspension.
    QCoro::connect(save(current, password, confirmation), this, [] {});
}

QCoro::Task<> ChangePasswordForm::save(QString current, QString password, QString confirmation)
{
    // run checks this too, but here it must come before the validation: otherwise a refused second
    // attempt would overwrite the error text while the first is still running.
    if (busy())
        co_return;
    const QString invalid = AccountRules::newPasswordError(password, confirmation);
    if (!invalid.isEmpty()) {
        // Nothing is sent and busy never rises; the sentence appears through changed alone.
        refuse(invalid);
        co_return;
    }
    // The request captures these services and not the form, so the new tokens are still stored
    // when the dialog is destroyed before the answer comes.
    ApiClient *api = m_api;
    TokenStorage *tokens = m_tokens;
    const QJsonObject body{{u"current_password"_s, current},
                           {u"password"_s, password},
                           {u"password_confirmation"_s, confirmation}};
    // A coroutine lambda reads its captures from the closure object, not from its own frame.
    // Moving it into run's parameter keeps that object alive until the request has finished.
    std::function<QCoro::Task<>()> request = [api, tokens, body]() -> QCoro::Task<> {
        const ApiResponse answer = co_await api->post(u"/users/me/password"_s, body);
        // The backend ends every session of the account, this one included, and hands this
        // device a fresh pair; without storing it the next request would sign us out.
        const QJsonObject data = answer.data.toObject();
        const QJsonValue access = data.value(u"access_token"_s);
        const QJsonValue refresh = data.value(u"refresh_token"_s);
        // Both must be strings, so a new token is never stored beside a missing one.
        if (access.isString() && refresh.isString())
            co_await tokens->saveTokens(access.toString(), refresh.toString());
    };
    co_await run(std::move(request), u"password"_s, u"Could not change your password."_s);
}

// --- ChangeEmailForm ---------------------------------------------------------------------------

ChangeEmailForm::ChangeEmailForm(QObject *parent)
    : ChangeEmailForm(AppContainer::instance().apiClient(), AppContainer::instance().auth(), parent)
{
}

ChangeEmailForm::ChangeEmailForm(ApiClient &api, AuthNotifier *auth, QObject *parent)
    : CredentialForm(parent)
    , m_api(&api)
    , m_auth(auth)
{
}

void ChangeEmailForm::submit(const QString &email, const QString &password)
{
    QCoro::connect(save(email, password), this, [] {});
}

QCoro::Task<> ChangeEmailForm::save(QString email, QString password)
{
    ApiClient *api = m_api;
    // The notifier may be null or gone by the time the answer arrives; the refresh is then skipped
    // and the change still counts as successful.
    QPointer<AuthNotifier> auth(m_auth);
    // The address is trimmed, but the password goes out exactly as typed.
    const QJsonObject body{{u"email"_s, email.trimmed()}, {u"current_password"_s, password}};
    std::function<QCoro::Task<>()> request = [api, auth, body]() -> QCoro::Task<> {
        co_await api->patch(u"/users/me/email"_s, body);
        if (auth)
            co_await auth->refreshUser();
    };
    // No local check comes first, and a busy form is turned away inside run. As the refresh is
    // part of the request, busy lasts until the user has been read again.
    co_await run(std::move(request), u"email"_s, u"Could not change your email."_s);
}

// --- ProfileEditorForm -------------------------------------------------------------------------

ProfileEditorForm::ProfileEditorForm(QObject *parent)
    : ProfileEditorForm(AppContainer::instance().apiClient(), AppContainer::instance().uploadService(),
                        AppContainer::instance().auth(), parent)
{
}

ProfileEditorForm::ProfileEditorForm(ApiClient &api, UploadService &uploads, AuthNotifier *auth, QObject *parent)
    : QObject(parent)
    , m_api(&api)
    , m_uploads(&uploads)
    , m_auth(auth)
{
}

void ProfileEditorForm::start(const QString &avatarUrl)
{
    // The known avatar shows at once, while the banner stays empty until loadExtras answers, so
    // one from an earlier opening does not linger.
    m_avatarUrl = avatarUrl;
    m_bannerUrl.clear();
    m_error.clear();
    emit changed();
    QCoro::connect(loadExtras(), this, [] {});
}

QCoro::Task<> ProfileEditorForm::loadExtras()
{
    QPointer<ProfileEditorForm> self(this);
    ApiClient *api = m_api;
    QJsonObject me;
    try {
        me = (co_await api->get(u"/users/me"_s)).data.toObject();
    } catch (...) {
        co_return; // the editor works without the extras
    }
    if (!self)
        co_return;
    const QJsonValue banner = me.value(u"banner_url"_s);
    const QJsonValue avatar = me.value(u"avatar_url"_s);
    // A missing or null banner becomes empty, whereas a missing avatar leaves the one given to
    // start in place.
    m_bannerUrl = banner.isString() ? banner.toString() : QString();
    if (avatar.isString())
        m_avatarUrl = avatar.toString();
    emit changed();
    const QJsonValue bio = me.value(u"bio"_s);
    // The text is handed over once and not kept here; a profile without one emits an empty string.
    emit extrasLoaded(bio.isString() ? bio.toString() : QString());
}

void ProfileEditorForm::upload(const QString &target, const QUrl &file)
{
    // A URL that is not a local file is ignored without a message.
    if (m_uploading || !file.isLocalFile())
        return;
    QCoro::connect(uploadFile(target, file.toLocalFile()), this, [] {});
}

QCoro::Task<> ProfileEditorForm::uploadFile(QString target, QString path)
{
    // Repeated here because this coroutine can also be called directly, without passing through
    // upload.
    if (m_uploading)
        co_return;
    const QFileInfo info(path);
    // A file that no longer exists is given size 0 and so refused as empty, provided its extension
    // was accepted first.
    const QString refused = AccountRules::imageFileError(info.fileName(), info.exists() ? info.size() : 0);
    if (!refused.isEmpty()) {
        emit uploadFailed(refused);
        co_return;
    }
    m_uploading = true;
    emit changed();
    QPointer<ProfileEditorForm> self(this);
    UploadService *uploads = m_uploads;
    // Staying empty is the mark of a failed upload, which is why the handler below has nothing to
    // do.
    std::optional<UploadResult> result;
    try {
        result = co_await uploads->uploadFile(AccountRules::imageContentType(info.fileName()), path, info.fileName());
    } catch (...) {
    }
    if (!self)
        co_return;
    m_uploading = false;
    if (result) {
        // Any target other than "banner" sets the avatar. The address is only held here; the
        // profile changes when save sends it.
        if (target == "banner"_L1)
            m_bannerUrl = result->publicUrl;
        else
            m_avatarUrl = result->publicUrl;
    }
    emit changed();
    if (!result)
        emit uploadFailed(u"Upload failed"_s);
}

void ProfileEditorForm::submit(const QString &displayName, const QString &statusText, const QString &bio, int status)
{
    QCoro::connect(save(displayName, statusText, bio, status), this, [] {});
}

QCoro::Task<> ProfileEditorForm::save(QString displayName, QString statusText, QString bio, int status)
{
    if (m_saving)
        co_return;
    m_saving = true;
    m_error.clear();
    emit changed();
    QPointer<ProfileEditorForm> self(this);
    ApiClient *api = m_api;
    QPointer<AuthNotifier> auth(m_auth);
    bool ok = true;
    try {
        // Built before the first suspension, while the form surely exists. It takes the addresses
        // as they are now, so an upload that finishes later needs another save.
        const QJsonObject body =
            AccountRules::profilePatch(displayName, statusText, bio, status, m_avatarUrl, m_bannerUrl);
        co_await api->patch(u"/users/me"_s, body);
        if (auth)
            co_await auth->refreshUser();
    } catch (...) {
        // Unlike the credential forms, every failure here gets the same sentence, whatever the
        // backend answered.
        ok = false;
    }
    if (!self)
        co_return;
    m_saving = false;
    if (!ok)
        m_error = u"Failed to save changes"_s;
    emit changed();
    if (ok)
        emit succeeded();
}

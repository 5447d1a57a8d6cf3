#pragma once

#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <optional>

class ApiClient;
class AuthNotifier;
class TokenStorage;
class UploadService;

namespace AccountRules {
// The new password's check, before anything is sent: a mismatch first, then the length.
QString newPasswordError(const QString &password, const QString &confirmation);
// The body of PATCH /users/me. Texts are trimmed; the two addresses are sent only when set, so a
// user who never had a banner does not get an empty one.
QJsonObject profilePatch(const QString &displayName, const QString &statusText, const QString &bio, int status,
                         const QString &avatarUrl, const QString &bannerUrl);
// The sentence for a refused credential change: the backend's first detail for `field`, else its
// own error text, else the usual wording with the fallback.
QString credentialError(const std::exception_ptr &error, const QString &field, const QString &fallback);
// Whether a picked file may become an avatar or a banner: an image type we can show, within the
// size the backend accepts. Empty when it may, else the sentence to show.
QString imageFileError(const QString &fileName, qint64 sizeBytes);
inline constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;
// The content type of an image by its extension, "image/png" when the extension is unknown.
QString imageContentType(const QString &fileName);
} // namespace AccountRules

// One credential dialog's request: busy while it runs, the refusal worded for its field, `succeeded`
// when the dialog may close. `changed` announces busy and error.
class CredentialForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    bool busy() const { return m_busy; }
    QString errorText() const { return m_error; }
    // A dialog opened again starts without the last attempt's error.
    Q_INVOKABLE void clearError()
    {
        m_error.clear();
        emit changed();
    }

signals:
    void changed();
    void succeeded();

protected:
    using QObject::QObject;
    // Runs `request` unless one is running; a failure becomes the error, worded for `field`.
    QCoro::Task<> run(std::function<QCoro::Task<>()> request, QString field, QString fallback);
    void refuse(const QString &error)
    {
        m_error = error;
        emit changed();
    }

private:
    bool m_busy = false;
    QString m_error;
};

// The change-password dialog's request.
class ChangePasswordForm : public CredentialForm {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ChangePasswordForm(QObject *parent = nullptr);
    ChangePasswordForm(ApiClient &api, TokenStorage &tokens, QObject *parent = nullptr);

    Q_INVOKABLE void submit(const QString &current, const QString &password, const QString &confirmation);
    QCoro::Task<> save(QString current, QString password, QString confirmation);

private:
    ApiClient *m_api;
    TokenStorage *m_tokens;
};

// The change-e-mail dialog's request; on success the signed-in user is refreshed.
class ChangeEmailForm : public CredentialForm {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ChangeEmailForm(QObject *parent = nullptr);
    ChangeEmailForm(ApiClient &api, AuthNotifier *auth, QObject *parent = nullptr);

    Q_INVOKABLE void submit(const QString &email, const QString &password);
    QCoro::Task<> save(QString email, QString password);

private:
    ApiClient *m_api;
    AuthNotifier *m_auth;
};

// The profile editor's state beyond its text fields: the addresses of avatar and banner, the
// about-me text read in the background, and the saving and uploading marks.
class ProfileEditorForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(QString bannerUrl READ bannerUrl NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool uploading READ uploading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    explicit ProfileEditorForm(QObject *parent = nullptr);
    ProfileEditorForm(ApiClient &api, UploadService &uploads, AuthNotifier *auth, QObject *parent = nullptr);

    QString avatarUrl() const { return m_avatarUrl; }
    QString bannerUrl() const { return m_bannerUrl; }
    bool saving() const { return m_saving; }
    bool uploading() const { return m_uploading; }
    QString errorText() const { return m_error; }

    // Starts from the signed-in user's avatar, then reads the extras in the background; `extrasLoaded`
    // hands over the about-me text. A failure of that read is ignored.
    Q_INVOKABLE void start(const QString &avatarUrl);
    QCoro::Task<> loadExtras();
    // `target` is "avatar" or "banner"; `file` a local file URL from the picker.
    Q_INVOKABLE void upload(const QString &target, const QUrl &file);
    QCoro::Task<> uploadFile(QString target, QString path);
    Q_INVOKABLE void submit(const QString &displayName, const QString &statusText, const QString &bio, int status);
    QCoro::Task<> save(QString displayName, QString statusText, QString bio, int status);

signals:
    void changed();
    void extrasLoaded(const QString &bio);
    void succeeded();
    // A failed upload (or a refused file), to be shown as a toast.
    void uploadFailed(const QString &message);

private:
    ApiClient *m_api;
    UploadService *m_uploads;
    AuthNotifier *m_auth;
    QString m_avatarUrl;
    QString m_bannerUrl;
    bool m_saving = false;
    bool m_uploading = false;
    QString m_error;
};

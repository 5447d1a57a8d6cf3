/*
 * Builds the settings in layers: the constructor takes the compiled-in defaults, load() hands each
 * file to applyFile(), and an accepted key replaces the value from the layer before. A backend
 * address, built-in or from a file, must pass checkBackendUrl() before it is kept. Refusals gather
 * in m_errors without stopping the load, and load() logs them together at the end. The endpoint
 * getters derive their URLs from the resulting address through withPath() and return an empty URL
 * when there is none.
 */
#include "core/deployment_settings.h"

#include "deployment_defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QtDebug>

using namespace Qt::StringLiterals;

DeploymentSettings::DeploymentSettings()
    : m_backendUrl(QUrl(QString::fromUtf8(OSTREL_DEFAULT_BACKEND_URL)))
    , m_updatePublicKey(QString::fromUtf8(OSTREL_DEFAULT_UPDATE_PUBLIC_KEY))
{
    // A build configured with an unsafe default gets no backend at all rather than a plain-text one.
    if (const auto problem = checkBackendUrl(m_backendUrl)) {
        m_errors << u"The built-in backend address is refused: "_s + *problem;
        // With the address empty, restBaseUrl() and socketUrl() return empty URLs too. A
        // deployment file applied later can still supply an acceptable one.
        m_backendUrl = QUrl();
    }
}

DeploymentSettings DeploymentSettings::load(const QStringList &files)
{
    DeploymentSettings settings;
    for (const QString &file : files)
        settings.applyFile(file);
    // as_const keeps the loop from detaching the shared list. Only load() logs; a
    // default-constructed object just holds its error.
    for (const QString &error : std::as_const(settings.m_errors))
        qWarning().noquote() << "[Deployment]" << error;
    return settings;
}

DeploymentSettings DeploymentSettings::load()
{
    return load(standardFiles());
}

QStringList DeploymentSettings::standardFiles()
{
    const QString name = QString::fromLatin1(kFileName);
    QStringList files;
    // applicationDirPath() needs an application object. Without one, only the file in the
    // configuration folder is listed.
    if (QCoreApplication::instance())
        files << QDir(QCoreApplication::applicationDirPath()).filePath(name);
    files << QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(name);
    return files;
}

void DeploymentSettings::applyFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_errors << path + u": cannot be read; it is ignored."_s;
        return;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    // A failed parse yields a null document, so this one test covers malformed text, an empty file
    // and a top-level array.
    if (!doc.isObject()) {
        m_errors << path + u": not a JSON object; it is ignored."_s;
        return;
    }
    const QJsonObject values = doc.object();

    // An absent key keeps the earlier layer's value, while a JSON null counts as present and is
    // refused as not a text. The two keys are judged separately: a refused address does not stop
    // the update key from being read.
    if (values.contains(u"backend_url"_s)) {
        const QJsonValue raw = values.value(u"backend_url"_s);
        // Strict mode makes a malformed address invalid instead of letting QUrl repair it.
        const QUrl url(raw.toString(), QUrl::StrictMode);
        const auto problem = raw.isString() ? checkBackendUrl(url) : std::optional(u"it is not a text"_s);
        if (problem)
            m_errors << path + u": \"backend_url\" is refused: "_s + *problem + u" The previous address stays."_s;
        else
            m_backendUrl = url;
    }
    if (values.contains(u"update_public_key"_s)) {
        const QJsonValue raw = values.value(u"update_public_key"_s);
        if (raw.isString())
            m_updatePublicKey = raw.toString().trimmed();
        else
            m_errors << path + u": \"update_public_key\" is not a text; it is ignored."_s;
    }
}

std::optional<QString> DeploymentSettings::checkBackendUrl(const QUrl &url)
{
    // "chat.example.com" without a scheme parses as a relative path with no host, so it is refused
    // here.
    if (!url.isValid() || url.host().isEmpty())
        return u"\"%1\" is not an absolute address."_s.arg(url.toString());
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return std::nullopt;
    if (scheme != u"http")
        return u"\"%1\" must start with https://."_s.arg(url.toString());
    if (!isLoopbackHost(url.host()))
        return u"plain http is allowed only to this machine (127.0.0.1, ::1, localhost); use https for \"%1\"."_s
            .arg(url.host());
    return std::nullopt;
}

bool DeploymentSettings::isLoopbackHost(const QString &host)
{
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0)
        return true;
    // QHostAddress parses address literals and looks up no names, which is why "localhost" is
    // compared separately above. Any other host name gives false, whatever it resolves to.
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

QUrl DeploymentSettings::withPath(const QString &suffix) const
{
    if (m_backendUrl.isEmpty())
        return {};
    QUrl url = m_backendUrl;
    QString path = url.path();
    // Suffixes begin with a slash, so trailing ones must go first: "/base/" and "/api" give
    // "/base/api", not "/base//api".
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + suffix);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QUrl DeploymentSettings::restBaseUrl() const
{
    return withPath(u"/api"_s);
}

QUrl DeploymentSettings::socketUrl() const
{
    QUrl url = withPath(u"/socket/websocket"_s);
    // An accepted address is either http or https, so whatever is not https maps to ws. The empty
    // check matters because setting a scheme on an empty URL would make it non-empty.
    if (!url.isEmpty())
        url.setScheme(m_backendUrl.scheme().toLower() == u"https" ? u"wss"_s : u"ws"_s);
    return url;
}

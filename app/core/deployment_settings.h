#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// Where this installation's backend lives and which key signs its updates: defaults fixed at
// build time, which a deployment file ("deployment.json", a JSON object with "backend_url" and
// "update_public_key") may override. Two files are read, later ones winning key by key: the one
// next to the executable (shipped with a deployment), then the one in the application's
// configuration folder (set by the machine's administrator or user).
class DeploymentSettings {
public:
    static constexpr auto kFileName = "deployment.json";

    // The build-time defaults and nothing else.
    DeploymentSettings();
    // The defaults overridden by the given files, in order; missing files are skipped.
    static DeploymentSettings load(const QStringList &files);
    // The defaults overridden by the two standard files.
    static DeploymentSettings load();
    static QStringList standardFiles();

    // The backend's address as configured, for example "https://chat.example.com".
    QUrl backendUrl() const { return m_backendUrl; }
    // The REST base: the backend address with "/api" appended to its path.
    QUrl restBaseUrl() const;
    // The realtime endpoint ("/socket/websocket") with the matching ws or wss scheme.
    QUrl socketUrl() const;
    QString updatePublicKey() const { return m_updatePublicKey; }
    // What was refused while loading, one sentence each; the refused values were not used.
    const QStringList &errors() const { return m_errors; }

    // Why an address cannot be the backend's, or none when it can: only http and https, and plain
    // http only to this machine (a loopback address or "localhost").
    static std::optional<QString> checkBackendUrl(const QUrl &url);
    static bool isLoopbackHost(const QString &host);

private:
    void applyFile(const QString &path);
    QUrl withPath(const QString &suffix) const;

    QUrl m_backendUrl;
    QString m_updatePublicKey;
    QStringList m_errors;
};

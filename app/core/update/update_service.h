#pragma once

#include "core/network/http_transport.h"
#include "core/update/update_info.h"

#include <QPointer>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// Reads the appcast and fetches installers, each service with a plain HTTP client of its own (no
// base address, no sign-in token): make one per check and one per update dialog.
class UpdateService {
public:
    // `os` picks the feed's entries ("linux", "windows"); `running` is the version compared against.
    explicit UpdateService(QUrl appcastUrl, QString os = updateOsName(), QString running = runningVersion());
    ~UpdateService();
    UpdateService(const UpdateService &) = delete;
    UpdateService &operator=(const UpdateService &) = delete;

    // The newer installer for this platform, or none: no newer one, no entry for this platform, or
    // the check failed (logged as "[Update] check failed: …"). Never throws.
    QCoro::Task<std::optional<UpdateInfo>> checkForUpdate();
    // Downloads the info's url to `savePath`, reporting (received, total) as it goes, and returns the
    // path. Throws on an error, an address other than https (or http to this machine) and on
    // cancellation; the partial file is removed then.
    QCoro::Task<QString> download(UpdateInfo info, QString savePath, QPointer<CancelToken> cancel,
                                  std::function<void(qint64 received, qint64 total)> progress);

private:
    QCoro::Task<QString> _fetchAppcast();

    QUrl m_appcastUrl;
    QString m_os;
    QString m_running;
    std::unique_ptr<QNetworkAccessManager> m_nam;
};

#pragma once

#include "core/network/http_transport.h"
#include "core/update/update_info.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

// The steps of an update that touch the world, so that tests can watch them.
struct UpdateSteps {
    // The operating system whose installers are fetched ("linux", "windows").
    QString os = updateOsName();
    std::function<std::optional<QString>(const QString &fileName)> savePath;
    std::function<QCoro::Task<QString>(UpdateInfo, QString, QPointer<CancelToken>, std::function<void(qint64, qint64)>)>
        download;
    // Why the file must not be started, or none.
    std::function<std::optional<QString>(const QString &path, const UpdateInfo &)> verify;
    std::function<bool(const QString &path, const QStringList &arguments)> launch;
    std::function<void()> quit;
};

// What the update dialog shows and does: idle (an update is offered), downloading (with progress)
// or failed (an error, and the offer to try again). Starting downloads the installer, checks its
// size and signature, deletes it when either is wrong, and otherwise starts it and quits so that it
// can replace the application.
class UpdateDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the update module")
    Q_PROPERTY(QString version READ version CONSTANT)
    // "Ostrel 1.15.0 · 42.3 MB", without the size when the feed does not give it.
    Q_PROPERTY(QString headline READ headline CONSTANT)
    Q_PROPERTY(QString installedVersion READ installedVersion CONSTANT)
    Q_PROPERTY(bool busy READ isBusy NOTIFY changed)
    // A fraction from 0 to 1, or -1 when not known.
    Q_PROPERTY(double progress READ progressValue NOTIFY changed)
    // "37%", empty without progress.
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // "idle", "downloading" or "failed".
    Q_PROPERTY(QString phase READ phase NOTIFY changed)

public:
    static inline const QString kNoSavePath = QStringLiteral("Could not find a place to save the update.");
    static inline const QString kDownloadFailed = QStringLiteral("Download failed. Check your connection and try again.");
    static inline const QString kNotVerified =
        QStringLiteral("The downloaded update could not be verified, so it was deleted.");
    static inline const QString kLaunchFailed = QStringLiteral("Could not start the installer.");

    UpdateDialogState(UpdateInfo info, UpdateSteps steps, QObject *parent = nullptr);
    ~UpdateDialogState() override;

    const UpdateInfo &info() const { return m_info; }
    QString version() const { return m_info.version; }
    QString headline() const;
    QString installedVersion() const { return runningVersion(); }
    bool isBusy() const { return m_busy; }
    std::optional<double> progress() const { return m_progress; }
    double progressValue() const { return m_progress.value_or(-1); }
    QString percentText() const;
    QString errorText() const { return m_error.value_or(QString()); }
    QString phase() const;

    // "Update now" and "Try again". Returns when the update ended (quit, failed or closed).
    QCoro::Task<> update();
    Q_INVOKABLE void start();
    // "Cancel": stops a running download; the dialog closes.
    Q_INVOKABLE void cancel();
    // The dialog went away: whatever is still running changes nothing visible any more.
    Q_INVOKABLE void dialogClosed();
    bool isDialogOpen() const { return m_open; }

signals:
    void changed();

private:
    void fail(const QString &text);
    void onProgress(qint64 received, qint64 total);

    UpdateInfo m_info;
    UpdateSteps m_steps;
    bool m_busy = false;
    bool m_open = true;
    std::optional<double> m_progress;
    std::optional<QString> m_error;
    QPointer<CancelToken> m_cancel;
};

#pragma once

#include "core/update/update_dialog_state.h"

#include <QDateTime>
#include <QJSValue>
#include <QObject>
#include <QQmlEngine>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <optional>

class WindowManager;

// The in-app updater: checks the appcast at start, every hour and when the window gains focus
// after half an hour without a check, and on demand from the settings; offers a newer installer in
// the update dialog (one at a time).
class UpdateModule : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dialogShowing READ isDialogShowing NOTIFY dialogShowingChanged)
    Q_PROPERTY(QString installedVersion READ installedVersion CONSTANT)

public:
    static constexpr int kCheckIntervalMs = 3600 * 1000;
    static constexpr qint64 kFocusRecheckSecs = 30 * 60;

    struct Config {
        QUrl appcastUrl;
        // Base64 of the publisher's Ed25519 public key.
        QString publicKey;
        std::function<void()> quit;
        // How an update dialog's steps are made; the real ones unless a test replaces them.
        std::function<UpdateSteps(const Config &)> makeSteps;
    };

    explicit UpdateModule(Config config, QObject *parent = nullptr);
    ~UpdateModule() override;
    static UpdateModule *create(QQmlEngine *, QJSEngine *);

    // The orderly exit the installer needs once it runs.
    void setQuit(std::function<void()> quit) { m_config.quit = std::move(quit); }
    // Replaces how dialogs' steps are made (tests watch the launcher instead of starting files).
    void setStepsFactory(std::function<UpdateSteps(const Config &)> make) { m_config.makeSteps = std::move(make); }

    static UpdateSteps realSteps(const Config &config);
    // Whether gaining focus should check: never checked yet, or the last check started more than
    // half an hour ago.
    static bool shouldCheckOnFocus(const std::optional<QDateTime> &lastCheck, const QDateTime &now);

    bool isDialogShowing() const { return m_dialogShowing; }
    QString installedVersion() const { return runningVersion(); }
    std::optional<QDateTime> lastCheck() const { return m_lastCheck; }

    // One check: the dialog's state for a newer installer, or null.
    QCoro::Task<UpdateDialogState *> check();
    // The background check: skipped while a dialog shows; shows one when an update is found.
    QCoro::Task<> checkInBackground();
    // Checks after the first frame, every hour and on focus (as above).
    void startScheduledChecks(WindowManager &window);

    // For the "Check now" button: a Promise of { ok, value } whose value is the dialog's state or
    // null when there is no update.
    Q_INVOKABLE QJSValue checkNowFromView();
    // Asks the window to show the update dialog for `state`.
    Q_INVOKABLE void showDialog(UpdateDialogState *state);
    // The dialog for `state` closed.
    Q_INVOKABLE void dialogClosed(UpdateDialogState *state);

signals:
    void dialogShowingChanged();
    void dialogRequested(UpdateDialogState *state);

private:
    Config m_config;
    bool m_dialogShowing = false;
    std::optional<QDateTime> m_lastCheck;
    QTimer m_hourly;
};

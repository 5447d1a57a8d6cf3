/*
 * Decides when to check for updates and passes what is found to the dialog. The start, the hourly
 * timer and the window's focus all lead to checkInBackground, which awaits check and then calls
 * showDialog; checkNowFromView only returns the state and leaves showing it to the caller.
 * m_dialogShowing holds back background checks until dialogClosed, which also disposes of the
 * state.
 */
#include "core/update/update_module.h"

#include "core/platform/window_manager.h"
#include "core/state/app_container.h"
#include "core/update/installer_launcher_io.h"
#include "core/update/installer_verification.h"
#include "core/update/update_service.h"
#include "features/servers/domain/view_operation.h"

#include <memory>

UpdateModule::UpdateModule(Config config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
{
    // Only configured here; the timer runs once startScheduledChecks starts it.
    m_hourly.setInterval(kCheckIntervalMs);
    connect(&m_hourly, &QTimer::timeout, this, [this] { checkInBackground(); });
}

UpdateModule::~UpdateModule() = default;

UpdateModule *UpdateModule::create(QQmlEngine *, QJSEngine *)
{
    auto *module = AppContainer::instance().updates();
    QJSEngine::setObjectOwnership(module, QJSEngine::CppOwnership);
    return module;
}

UpdateSteps UpdateModule::realSteps(const Config &config)
{
    UpdateSteps steps;
    steps.savePath = installerSavePath;
    // One service (and HTTP client) per dialog, alive as long as the dialog's downloads.
    auto service = std::make_shared<UpdateService>(config.appcastUrl, steps.os);
    steps.download = [service](UpdateInfo info, QString path, QPointer<CancelToken> cancel,
                               std::function<void(qint64, qint64)> progress) {
        return service->download(std::move(info), std::move(path), cancel, std::move(progress));
    };
    // Copied because config is only a reference, while the verify step runs long after this
    // function has returned.
    const QString key = config.publicKey;
    steps.verify = [key](const QString &path, const UpdateInfo &info) { return installerVerificationError(path, info, key); };
    steps.launch = launchInstaller;
    steps.quit = config.quit;
    return steps;
}

bool UpdateModule::shouldCheckOnFocus(const std::optional<QDateTime> &lastCheck, const QDateTime &now)
{
    // The comparison is strict and in whole seconds: 1800 seconds after the last check does
    // nothing, 1801 checks again.
    return !lastCheck || lastCheck->secsTo(now) > kFocusRecheckSecs;
}

QCoro::Task<UpdateDialogState *> UpdateModule::check()
{
    QPointer<UpdateModule> self(this);
    // Lives in the coroutine's frame, so it lasts until the awaited check has finished.
    UpdateService service(m_config.appcastUrl, updateOsName());
    const std::optional<UpdateInfo> info = co_await service.checkForUpdate();
    // The module may have been destroyed during the wait, and both m_config and the new state's
    // parent need it.
    if (!self || !info)
        co_return nullptr;
    const UpdateSteps steps = m_config.makeSteps ? m_config.makeSteps(m_config) : realSteps(m_config);
    co_return new UpdateDialogState(*info, steps, this);
}

QCoro::Task<> UpdateModule::checkInBackground()
{
    if (m_dialogShowing)
        co_return;
    QPointer<UpdateModule> self(this);
    // Noted before the wait, so gaining focus during a slow check does not start another, and a
    // check that finds nothing counts too.
    m_lastCheck = QDateTime::currentDateTimeUtc();
    UpdateDialogState *state = co_await check();
    if (!self || !state)
        co_return;
    // Tested again because a dialog may have opened during the wait; the state just made would be
    // a second one and is discarded.
    if (m_dialogShowing) {
        state->deleteLater();
        co_return;
    }
    showDialog(state);
}

void UpdateModule::startScheduledChecks(WindowManager &window)
{
    // After the first frame: the check must not hold up the window.
    QTimer::singleShot(0, this, [this] { checkInBackground(); });
    // The first tick comes only after a full hour, which is why the start has its own single shot.
    m_hourly.start();
    // With this module as context, the connection ends when the module is destroyed.
    connect(&window, &WindowManager::focusChanged, this, [this](bool focused) {
        if (focused && shouldCheckOnFocus(m_lastCheck, QDateTime::currentDateTimeUtc()))
            checkInBackground();
    });
}

QJSValue UpdateModule::checkNowFromView()
{
    QPointer<UpdateModule> self(this);
    return ViewOperation::start(this, [self]() -> QCoro::Task<QVariant> {
        if (!self)
            co_return QVariant();
        UpdateDialogState *state = co_await self->check();
        if (!state)
            co_return QVariant::fromValue<QObject *>(nullptr);
        // dialogClosed disposes of the state, so the script engine must not own it as well.
        QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
        co_return QVariant::fromValue<QObject *>(state);
    });
}

void UpdateModule::showDialog(UpdateDialogState *state)
{
    if (!state)
        return;
    QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
    // The flag is set and announced before the request goes out, so whoever handles the request
    // already sees the dialog as showing.
    if (!m_dialogShowing) {
        m_dialogShowing = true;
        emit dialogShowingChanged();
    }
    emit dialogRequested(state);
}

void UpdateModule::dialogClosed(UpdateDialogState *state)
{
    // A null state still clears the flag below. Otherwise the state is told first, which cancels
    // its download, and deleted later from the event loop, because the QML code making this call
    // may still be using it.
    if (state) {
        state->dialogClosed();
        state->deleteLater();
    }
    if (m_dialogShowing) {
        m_dialogShowing = false;
        emit dialogShowingChanged();
    }
}

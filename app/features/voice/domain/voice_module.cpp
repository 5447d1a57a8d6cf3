/*
 * Ties the voice session, the stored settings and the channel user lists together behind one QML
 * singleton. Session and users family are built on first request, while the settings live inside
 * the module. Actions from views go to the session as coroutines: the plain ones drop their
 * failures, and the FromView ones return a result map for a promise. reset() detaches the session
 * and family and raises the generation before it signals, so that handles can tell old holds from
 * new ones.
 */
#include "features/voice/domain/voice_module.h"

#include "core/network/friendly_errors.h"
#include "core/network/realtime_manager.h"
#include "core/platform/notification_sound_service.h"
#include "core/network/request_error.h"
#include "core/state/app_container.h"
#include "features/servers/domain/view_operation.h"

#include <QJSEngine>
#include <QPointer>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

// Not an owner: the constructor sets it and the destructor clears it, so exists() can be asked
// without building a module.
VoiceModule *g_module = nullptr;

// The words of a failure for a toast: the backend's own reason for a refused request, the engine's
// text for the rest.
QString failureText(const std::exception_ptr &error)
{
    // An exception_ptr can't be inspected directly, so it is rethrown and sorted by type. Handlers
    // are tried in order, which is why RequestError stands before the general std::exception.
    try {
        std::rethrow_exception(error);
    } catch (const RequestError &) {
        return friendlyApiError(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return kDefaultErrorFallback;
}

// The task is passed as a parameter, not captured: parameters are moved into the coroutine's frame
// and live across the wait, while captures would die with the temporary lambda at the end of this
// statement.
template <typename Task>
void fireAndForget(Task task)
{
    // Each operation swallows its own failures; nothing waits for it.
    [](Task t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
        }
    }(std::move(task));
}

} // namespace

VoiceModule::VoiceModule(ApiClient &api, RealtimeManager *realtime, KeyValueStore &store,
                         VoiceSessionNotifier::EngineFactory engine, NotificationSoundService *sounds, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_realtime(realtime)
    , m_engineFactory(std::move(engine))
    , m_sounds(sounds)
    , m_settings(store)
{
    // m_settings is a member, not a heap object of its own, so the JavaScript engine must not try
    // to delete it.
    QJSEngine::setObjectOwnership(&m_settings, QJSEngine::CppOwnership);
    g_module = this;
}

VoiceModule::~VoiceModule()
{
    // A module constructed later may have taken the pointer over; it is cleared only if it still
    // names this one. Clearing comes before the teardown below, so a users handle asking exists()
    // meanwhile finds no module to release into.
    if (g_module == this)
        g_module = nullptr;
    m_session.reset();
    m_users.reset();
}

VoiceModule *VoiceModule::create(QQmlEngine *, QJSEngine *)
{
    auto *module = AppContainer::instance().voice();
    // Without this the QML engine would own the singleton that create() returns and delete it,
    // although the container hands it out.
    QJSEngine::setObjectOwnership(module, QJSEngine::CppOwnership);
    return module;
}

VoiceModule *VoiceModule::instance() { return g_module; }
bool VoiceModule::exists() { return g_module != nullptr; }

// Returns null without touching error when no factory is set, so a caller needs a text of its own
// for that case.
media::MediaEngine *VoiceModule::engine(QString *error)
{
    return m_engineFactory ? m_engineFactory(error) : nullptr;
}

// Calling this builds the session, so code that only asks about it, such as inVoiceChannel() or
// detachView(), reads m_session directly. The connection recomputes the voice state from the
// current m_session, so a late signal from a session that reset() has detached can't report the
// old one's state.
VoiceSessionNotifier *VoiceModule::session()
{
    if (!m_session) {
        m_session = std::make_unique<VoiceSessionNotifier>(m_api, m_realtime, m_settings, m_engineFactory, m_sounds);
        QJSEngine::setObjectOwnership(m_session.get(), QJSEngine::CppOwnership);
        QObject::connect(m_session.get(), &VoiceSessionNotifier::sessionChanged, this,
                         [this] { emit inVoiceChanged(inVoiceChannel()); });
    }
    return m_session.get();
}

bool VoiceModule::inVoiceChannel() const
{
    return m_session && m_session->connected() && m_session->value().channelId.has_value();
}

VoiceChannelUsersFamily &VoiceModule::usersFamily()
{
    if (!m_users)
        m_users = std::make_unique<VoiceChannelUsersFamily>(m_api, m_realtime);
    return *m_users;
}

void VoiceModule::reset()
{
    // With neither object built there is nothing to replace, so the generation stays and no signal
    // goes out.
    if (!m_session && !m_users)
        return;
    if (m_session && m_session->connected()) {
        // The room is left for the old user; the backend forgets them with their socket anyway.
        std::unique_ptr<VoiceSessionNotifier> old = std::move(m_session);
        // Ownership passes to the coroutine below, because the old session must outlive this
        // function until its disconnect has finished. m_session is already empty at this point, so
        // a session() call made meanwhile builds a new one.
        VoiceSessionNotifier *leaving = old.release();
        [](VoiceSessionNotifier *s) -> QCoro::Task<> {
            QPointer<VoiceSessionNotifier> guard(s);
            try {
                co_await s->disconnect();
            } catch (...) {
            }
            // The guard covers a session destroyed during the wait. deleteLater() puts the
            // deletion off to the event loop, so the object is not destroyed under a call of its
            // own that may still be on the stack.
            if (guard)
                s->deleteLater();
        }(leaving);
    }
    m_session.reset();
    m_users.reset();
    // Raised before providersChanged: handles react to that signal by acquiring again and must
    // record the new number. A hold from generation 1 then no longer matches 2 and is not released
    // into the new family.
    ++m_familyGeneration;
    emit inVoiceChanged(false);
    emit providersChanged();
}

QJSValue VoiceModule::joinFromView(const QString &channelId, const QString &channelName)
{
    // A weak pointer, since reset() can delete the session while the join is still waiting.
    QPointer<VoiceSessionNotifier> notifier = session();
    return ViewOperation::start(this, [notifier, channelId, channelName]() -> QCoro::Task<QVariant> {
        QString error;
        try {
            if (notifier)
                co_await notifier->join(channelId, channelName);
        } catch (...) {
            // The failure becomes text in the result instead of leaving the coroutine; a join that
            // succeeds leaves error empty.
            error = failureText(std::current_exception());
        }
        QVariantMap result;
        result.insert(u"error"_s, error);
        co_return result;
    });
}

void VoiceModule::toggleMute() { fireAndForget(session()->toggleMute()); }
void VoiceModule::toggleDeafen() { fireAndForget(session()->toggleDeafen()); }
// This name hides QObject::disconnect inside the class, so the bare disconnect() in leave() ends
// the voice session and does not touch signal connections.
void VoiceModule::disconnect() { fireAndForget(session()->disconnect()); }

void VoiceModule::leave()
{
    if (m_sounds)
        m_sounds->playVoiceLeave();
    disconnect();
}

QJSValue VoiceModule::toggleScreenShareFromView()
{
    QPointer<VoiceSessionNotifier> notifier = session();
    QPointer<VoiceAudioSettings> settings = &m_settings;
    return ViewOperation::start(this, [notifier, settings]() -> QCoro::Task<QVariant> {
        QVariantMap result;
        try {
            if (notifier)
                co_await notifier->toggleScreenShare();
            result.insert(u"failed"_s, false);
            // Read after the wait, so it tells the state the toggle led to. The label comes from
            // the settings, which hold the chosen quality.
            result.insert(u"streaming"_s, notifier && notifier->streaming());
            result.insert(u"label"_s, settings ? settings->qualityLabel() : QString());
        } catch (const ScreenSharePermissionException &) {
            // A refused permission has its own flag so that the view can tell it from other
            // failures. Neither failure map carries streaming or label.
            result.insert(u"failed"_s, true);
            result.insert(u"permission"_s, true);
        } catch (...) {
            result.insert(u"failed"_s, true);
            result.insert(u"permission"_s, false);
        }
        co_return result;
    });
}

void VoiceModule::switchAudioInput(const QString &deviceId)
{
    // An empty id from the view becomes nullopt, the form in which the settings keep the system's
    // default device.
    fireAndForget(session()->switchAudioInput(deviceId.isEmpty() ? std::nullopt : std::optional<QString>(deviceId)));
}

void VoiceModule::switchAudioOutput(const QString &deviceId)
{
    fireAndForget(session()->switchAudioOutput(deviceId.isEmpty() ? std::nullopt : std::optional<QString>(deviceId)));
}

void VoiceModule::applyAudioProcessing(const QString &step, bool enabled)
{
    // These are the names used by views, not the stored keys: "noiseSuppression" here,
    // "noise_suppression" in setStoredSetting(). An unknown name leaves this empty, and then no
    // session is built either.
    std::optional<AudioProcessing> which;
    if (step == u"noiseSuppression"_s)
        which = AudioProcessing::noiseSuppression;
    else if (step == u"echoCancellation"_s)
        which = AudioProcessing::echoCancellation;
    else if (step == u"autoGain"_s)
        which = AudioProcessing::autoGain;
    if (which)
        fireAndForget(session()->applyAudioProcessing(*which, enabled));
}

// True means that the key was recognised, not that the value was taken: an unknown resolution name
// changes nothing and still returns true. The device keys are not handled here and give false.
bool VoiceModule::setStoredSetting(const QString &key, const QVariant &value)
{
    for (auto step : {AudioProcessing::noiseSuppression, AudioProcessing::echoCancellation, AudioProcessing::autoGain}) {
        if (key == VoiceAudioSettings::keyOf(step)) {
            // Processing steps go through the session, not straight to m_settings as the
            // screen-share values below do.
            fireAndForget(session()->applyAudioProcessing(step, value.toBool()));
            return true;
        }
    }
    if (key == VoiceAudioSettings::brightnessKey) {
        m_settings.setScreenShareBrightness(value.toDouble());
        return true;
    }
    if (key == VoiceAudioSettings::resolutionKey) {
        m_settings.setQualityResolution(value.toString());
        return true;
    }
    if (key == VoiceAudioSettings::fpsKey) {
        m_settings.setQualityFps(value.toInt());
        return true;
    }
    return false;
}

void VoiceModule::setUserVolume(const QString &userId, double volume) { session()->setUserVolume(userId, volume); }
void VoiceModule::toggleUserLocalMute(const QString &userId) { session()->toggleUserLocalMute(userId); }
void VoiceModule::attachView() { session()->attachView(); }
void VoiceModule::detachView()
{
    // Detaching must not build a session just to tell it that a view has gone.
    if (m_session)
        m_session->detachView();
}

void VoiceModule::setVideoSink(const QString &trackSid, QObject *videoSink)
{
    if (m_session && m_session->room())
        m_session->room()->setVideoSink(trackSid, videoSink);
}

// One's own share wins over remote ones. Its empty trackSid can be handed to setVideoSink() as it
// is, and its label is "You" where a remote share shows the participant's identity. With no room
// or no share the result is an invalid variant.
QVariant VoiceModule::firstScreenShare() const
{
    if (!m_session || !m_session->room())
        return {};
    media::MediaRoom *room = m_session->room();
    // One's own share is not among the remote participants; the session knows it is streaming.
    if (m_session->streaming())
        return QVariantMap{{u"trackSid"_s, QString()}, {u"label"_s, u"You"_s}};
    for (const media::RemoteParticipant &p : room->remoteParticipants()) {
        if (p.screenShareTrackSid)
            return QVariantMap{{u"trackSid"_s, *p.screenShareTrackSid}, {u"label"_s, p.identity}};
    }
    return {};
}

QJSValue VoiceModule::enumerateDevicesFromView()
{
    QPointer<VoiceModule> self = this;
    return ViewOperation::start(this, [self]() -> QCoro::Task<QVariant> {
        QVariantMap result;
        QVariantList list;
        QString error;
        try {
            media::MediaEngine *engine = self ? self->engine(&error) : nullptr;
            // Thrown so that a missing engine takes the same path as a failed call: the handler
            // below turns the text into the error entry, and the device list stays empty.
            if (!engine)
                throw std::runtime_error(error.isEmpty() ? "the media engine is not installed" : error.toStdString());
            // Opening the microphone once is what makes a system ask for (and remember) the permission.
            media::AudioCaptureOptions capture;
            std::unique_ptr<media::MicrophoneStream> probe = co_await engine->openMicrophone(capture);
            // The stream was opened just for the permission prompt, so it is stopped and freed
            // before the devices are listed and does not keep the microphone open. If opening
            // throws, listing is skipped and the view gets the reason.
            if (probe)
                probe->stop();
            probe.reset();
            const QList<media::MediaDeviceInfo> devices = co_await engine->enumerateDevices();
            for (const media::MediaDeviceInfo &d : devices)
                list.append(QVariantMap{{u"deviceId"_s, d.deviceId}, {u"label"_s, d.label}, {u"kind"_s, d.kind}});
            // engine() was given this string to write to; clearing it keeps any text left there
            // from making a successful listing look failed.
            error.clear();
        } catch (...) {
            error = failureText(std::current_exception());
        }
        result.insert(u"devices"_s, list);
        result.insert(u"error"_s, error);
        co_return result;
    });
}

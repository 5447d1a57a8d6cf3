/*
 * Keeps live user lists for voice channels and shares them between views. A notifier fetches its
 * list over HTTP and fetches it again when a realtime event or a reconnect suggests it is stale.
 * The family counts holders per channel id and destroys a notifier with its last hold. A handle
 * takes one hold for a view, forwards the notifier's signal and moves its hold to the new family
 * when the module replaces the old one.
 */
#include "features/voice/domain/voice_channel_users.h"

#include "core/network/api_client.h"
#include "core/network/realtime_manager.h"
#include "features/voice/domain/voice_module.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

// The topic is built from m_channelId, not from the parameter, which has been moved from by then;
// this relies on m_channelId being declared before m_topic.
VoiceChannelUsersNotifier::VoiceChannelUsersNotifier(ApiClient &api, RealtimeManager *realtime, QString channelId,
                                                     QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_realtime(realtime)
    , m_channelId(std::move(channelId))
    , m_topic(u"channel:"_s + m_channelId)
{
    if (realtime) {
        realtime->joinTopic(m_topic);
        // The callback captures a bare this, so the destructor has to run m_unsubscribe.
        m_unsubscribe = realtime->subscribe(m_topic, [this](const RealtimeFrame &frame) {
            if (frame.event == u"voice_state_update"_s)
                refresh();
        });
        // Starting from the present state makes only a change into connected trigger a refresh. If
        // the socket is still connecting here, its first connection asks again and supersedes the
        // request below.
        m_wasConnected = realtime->state() == RealtimeManager::ConnectionState::connected;
        // Events missed while the socket was away are never replayed: ask again when it is back.
        QObject::connect(realtime, &RealtimeManager::connectionStateChanged, this,
                         [this](RealtimeManager::ConnectionState state) {
                             const bool now = state == RealtimeManager::ConnectionState::connected;
                             if (now && !m_wasConnected)
                                 refresh();
                             m_wasConnected = now;
                         });
    }
    refresh();
}

VoiceChannelUsersNotifier::~VoiceChannelUsersNotifier()
{
    if (m_unsubscribe)
        m_unsubscribe();
    if (m_realtime)
        m_realtime->leaveTopic(m_topic);
}

// Two overlapping calls take generations 1 and 2; if answer 1 arrives last, m_generation is
// already 2 and it is dropped. The guard is tested first because the notifier may be destroyed
// during the wait, and m_generation could not be read then.
QCoro::Task<> VoiceChannelUsersNotifier::refresh()
{
    QPointer<VoiceChannelUsersNotifier> guard(this);
    const quint64 generation = ++m_generation;
    try {
        const ApiResponse answer = co_await m_api.get(u"/voice/channel/"_s + m_channelId + u"/users"_s);
        if (!guard || generation != m_generation)
            co_return;
        const QJsonValue users = answer.data.toObject().value(u"users"_s);
        if (!users.isArray())
            co_return;
        if (users.toArray() != m_users) {
            m_users = users.toArray();
            emit usersChanged();
        }
    } catch (...) {
        // The old list stays: a failed refresh says nothing about who left.
    }
}

VoiceChannelUsersFamily::VoiceChannelUsersFamily(ApiClient &api, RealtimeManager *realtime)
    : m_api(api)
    , m_realtime(realtime)
{
}

VoiceChannelUsersFamily::~VoiceChannelUsersFamily() = default;

// Each call adds a hold that needs one release(). The pointer stays valid until the last hold is
// gone; C++ ownership keeps the QML engine from deleting an object the entry owns.
VoiceChannelUsersNotifier *VoiceChannelUsersFamily::acquire(const QString &channelId)
{
    Entry &entry = m_entries[channelId];
    if (!entry.notifier) {
        entry.notifier = std::make_unique<VoiceChannelUsersNotifier>(m_api, m_realtime, channelId);
        QJSEngine::setObjectOwnership(entry.notifier.get(), QJSEngine::CppOwnership);
    }
    ++entry.holders;
    return entry.notifier.get();
}

void VoiceChannelUsersFamily::release(const QString &channelId)
{
    auto it = m_entries.find(channelId);
    if (it == m_entries.end())
        return;
    // With two holders the first release leaves one; the second erases the entry, and the
    // notifier's destructor leaves the topic.
    if (--it->second.holders <= 0)
        m_entries.erase(it);
}

VoiceChannelUsersNotifier *VoiceChannelUsersFamily::peek(const QString &channelId) const
{
    auto it = m_entries.find(channelId);
    return it == m_entries.end() ? nullptr : it->second.notifier.get();
}

VoiceChannelUsersHandle::~VoiceChannelUsersHandle() { releaseHeld(); }

void VoiceChannelUsersHandle::releaseHeld()
{
    if (VoiceModule::exists())
        QObject::disconnect(VoiceModule::instance(), &VoiceModule::providersChanged, this, nullptr);
    if (m_notifier) {
        QObject::disconnect(m_notifier, nullptr, this, nullptr);
        // A hold taken in generation 1 must not be released once the module is at 2: that would
        // take away another view's hold on the same channel in the new family.
        if (VoiceModule::exists() && VoiceModule::instance()->familyGeneration() == m_familyGeneration)
            VoiceModule::instance()->usersFamily().release(m_channelId);
    }
    m_notifier = nullptr;
}

void VoiceChannelUsersHandle::setChannelId(const QString &channelId)
{
    // The same id without a notifier goes on, so a handle set before the module existed can try
    // again.
    if (channelId == m_channelId && m_notifier)
        return;
    releaseHeld();
    m_channelId = channelId;
    if (!channelId.isEmpty() && VoiceModule::exists()) {
        VoiceModule *module = VoiceModule::instance();
        m_notifier = module->usersFamily().acquire(channelId);
        m_familyGeneration = module->familyGeneration();
        QObject::connect(m_notifier, &VoiceChannelUsersNotifier::usersChanged, this,
                         &VoiceChannelUsersHandle::usersChanged);
        // A new signed-in user drops the family; take a hold in the new one.
        QObject::connect(module, &VoiceModule::providersChanged, this, [this] {
            // Copied first because the member is cleared before the call. With m_notifier null,
            // releaseHeld() gives nothing back, and setChannelId() acquires from the new family
            // and connects again for the next change.
            const QString id = m_channelId;
            m_notifier = nullptr;
            m_channelId.clear();
            setChannelId(id);
        }, Qt::SingleShotConnection);
    }
    emit channelIdChanged();
    emit notifierChanged();
    emit usersChanged();
}

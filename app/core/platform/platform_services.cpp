/*
 * Owns the platform's services in one process-wide registry. Registering hands over ownership and
 * records a name in m_order; the getters return plain references or pointers, which are valid only
 * until releaseWindowing or clear drops the service.
 */
#include "core/platform/platform_services.h"

#include "core/platform/event_channel.h"
#include "core/platform/key_value_store.h"
#include "core/platform/tray_service.h"
#include "core/platform/window_manager.h"

using namespace Qt::StringLiterals;

PlatformServices &PlatformServices::instance()
{
    static PlatformServices services;
    return services;
}

PlatformServices::~PlatformServices() = default;

void PlatformServices::registerPreferenceStore(std::unique_ptr<KeyValueStore> store)
{
    // A second registration destroys the earlier store, so references to it end here, while
    // m_order then lists the name twice.
    m_store = std::move(store);
    m_order << u"preferences"_s;
}

void PlatformServices::registerTray(std::unique_ptr<TrayService> tray)
{
    m_tray = std::move(tray);
    m_order << u"tray"_s;
}

void PlatformServices::registerWindowManager(std::unique_ptr<WindowManager> windowManager)
{
    m_windowManager = std::move(windowManager);
    m_order << u"window_manager"_s;
}

void PlatformServices::registerEventChannel(std::unique_ptr<EventChannel> channel)
{
    // Read before release() empties the pointer. The hash holds shared pointers because QHash
    // copies its values, which a unique_ptr does not allow.
    const QString name = channel->name();
    m_eventChannels.insert(name, std::shared_ptr<EventChannel>(channel.release()));
    m_order << u"event_channel:"_s + name;
}

EventChannel *PlatformServices::eventChannel(const QString &name) const
{
    // An unknown name yields a default-constructed, empty shared pointer, hence null.
    return m_eventChannels.value(name).get();
}

KeyValueStore &PlatformServices::preferenceStore() const
{
    if (!m_store)
        throw MissingPlatformService("no preference store was registered");
    return *m_store;
}

WindowManager &PlatformServices::windowManager() const
{
    if (!m_windowManager)
        throw MissingPlatformService("no window manager was registered");
    return *m_windowManager;
}

void PlatformServices::releaseWindowing()
{
    // Event channels go first, then the window manager, then the tray; m_order keeps their names
    // until clear.
    m_eventChannels.clear();
    m_windowManager.reset();
    m_tray.reset();
}

void PlatformServices::clear()
{
    releaseWindowing();
    m_store.reset();
    m_order.clear();
}

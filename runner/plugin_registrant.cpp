#include "plugin_registrant.h"

#include "core/platform/event_channel.h"
#include "core/platform/key_value_store.h"
#include "core/platform/platform_services.h"
#include "core/platform/quick_window_manager.h"
#include "core/platform/tray_service.h"
#include "mic_level_plugin.h"

#include <memory>

void registerPlatformPlugins()
{
    auto &services = PlatformServices::instance();
    // The order follows the host's plug-in table; kinds this desktop does not have, or that later
    // features bring, are absent rather than faked.
    services.registerPreferenceStore(std::make_unique<JsonFileStore>(JsonFileStore::defaultPath()));
    services.registerTray(std::make_unique<SystemTrayService>());
    services.registerWindowManager(std::make_unique<QuickWindowManager>());
    // The host's own channel comes after the generated plug-ins.
    services.registerEventChannel(
        std::make_unique<EventChannel>(QStringLiteral("korva/mic_level"), std::make_unique<MicLevelPlugin>()));
}

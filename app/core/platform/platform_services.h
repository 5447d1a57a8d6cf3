#pragma once

#include <QString>
#include <QHash>
#include <QStringList>
#include <memory>
#include <stdexcept>

class KeyValueStore;
class WindowManager;
class TrayService;
class EventChannel;

// The native services the host registers before the client first uses them. The client asks this
// registry, never a concrete platform class, so tests and other desktops can hand in their own.
class PlatformServices {
public:
    static PlatformServices &instance();

    void registerPreferenceStore(std::unique_ptr<KeyValueStore> store);
    void registerTray(std::unique_ptr<TrayService> tray);
    void registerWindowManager(std::unique_ptr<WindowManager> windowManager);
    // A named stream of events from the host (for example the microphone level).
    void registerEventChannel(std::unique_ptr<EventChannel> channel);

    // Each throws MissingPlatformService when the host registered none.
    KeyValueStore &preferenceStore() const;
    WindowManager &windowManager() const;
    TrayService *tray() const { return m_tray.get(); }
    bool hasWindowManager() const { return m_windowManager != nullptr; }
    // Null when the host registered no channel of that name.
    EventChannel *eventChannel(const QString &name) const;

    // The names of the services in the order they were registered.
    const QStringList &registrationOrder() const { return m_order; }
    // The host's end: the window, the tray and the event channels go while the application object
    // still exists. The preference store stays until the process ends: the state container goes with
    // the application object, after the event loop's last turns, and the work it has under way then
    // (a credential read finishing, a preference saved) still reads and writes the store.
    void releaseWindowing();
    // Drops every service; for tests that build a fresh world.
    void clear();

    ~PlatformServices();

private:
    PlatformServices() = default;
    std::unique_ptr<KeyValueStore> m_store;
    std::unique_ptr<TrayService> m_tray;
    std::unique_ptr<WindowManager> m_windowManager;
    QHash<QString, std::shared_ptr<EventChannel>> m_eventChannels;
    QStringList m_order;
};

class MissingPlatformService : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

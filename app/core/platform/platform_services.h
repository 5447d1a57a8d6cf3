#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

class KeyValueStore;
class WindowManager;
class TrayService;

// The native services the host registers before the client first uses them. The client asks this
// registry, never a concrete platform class, so tests and other desktops can hand in their own.
class PlatformServices {
public:
    static PlatformServices &instance();

    void registerPreferenceStore(std::unique_ptr<KeyValueStore> store);
    void registerTray(std::unique_ptr<TrayService> tray);
    void registerWindowManager(std::unique_ptr<WindowManager> windowManager);

    // Each throws MissingPlatformService when the host registered none.
    KeyValueStore &preferenceStore() const;
    WindowManager &windowManager() const;
    TrayService *tray() const { return m_tray.get(); }
    bool hasWindowManager() const { return m_windowManager != nullptr; }

    // The names of the services in the order they were registered.
    const QStringList &registrationOrder() const { return m_order; }
    // Drops every service; for tests that build a fresh world.
    void clear();

    ~PlatformServices();

private:
    PlatformServices() = default;
    std::unique_ptr<KeyValueStore> m_store;
    std::unique_ptr<TrayService> m_tray;
    std::unique_ptr<WindowManager> m_windowManager;
    QStringList m_order;
};

class MissingPlatformService : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

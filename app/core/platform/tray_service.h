#pragma once

#include <QObject>
#include <QString>

// The system tray icon. Menu and reactions belong to the application shell; the service only owns
// the icon's life.
class TrayService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // False when the desktop has no tray (the shell then skips its tray features).
    virtual bool isAvailable() const = 0;
    virtual void destroy() = 0;
};

class SystemTrayService final : public TrayService {
    Q_OBJECT

public:
    explicit SystemTrayService(QObject *parent = nullptr);
    ~SystemTrayService() override;
    bool isAvailable() const override;
    void destroy() override;
    class QSystemTrayIcon *icon() const { return m_icon; }

private:
    class QSystemTrayIcon *m_icon = nullptr;
};

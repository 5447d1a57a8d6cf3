#include "core/platform/tray_service.h"

#include <QSystemTrayIcon>

SystemTrayService::SystemTrayService(QObject *parent)
    : TrayService(parent)
{
}

SystemTrayService::~SystemTrayService()
{
    delete m_icon;
}

bool SystemTrayService::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayService::destroy()
{
    if (!m_icon)
        return;
    m_icon->hide();
    delete m_icon;
    m_icon = nullptr;
}

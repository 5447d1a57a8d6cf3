/*
 * Shows a tray icon with a menu built from the given entries and turns Qt's clicks into
 * leftClicked and menuChosen. setUp can be called again: it drops the previous icon and menu
 * through destroy, which the destructor uses too.
 */
#include "core/platform/tray_service.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <stdexcept>

SystemTrayService::SystemTrayService(QObject *parent)
    : TrayService(parent)
{
}

SystemTrayService::~SystemTrayService()
{
    destroy();
}

void SystemTrayService::setUp(const QString &iconPath, const QString &tooltip, const QList<MenuEntry> &menu)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        throw std::runtime_error("the desktop offers no system tray");
    // Comes after the availability check, so a throw leaves an earlier icon in place.
    destroy();
    m_menu = new QMenu;
    for (const auto &entry : menu) {
        if (entry.key.isEmpty()) {
            m_menu->addSeparator();
            continue;
        }
        QAction *action = m_menu->addAction(entry.label);
        // Copied for the lambda, because the action outlives the caller's list.
        const QString key = entry.key;
        connect(action, &QAction::triggered, this, [this, key] { emit menuChosen(key); });
    }
    m_icon = new QSystemTrayIcon(QIcon(iconPath), this);
    m_icon->setToolTip(tooltip);
    // The right click opens this menu; the left click is the shell's to handle.
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit leftClicked();
    });
    m_icon->show();
}

void SystemTrayService::destroy()
{
    if (m_icon) {
        m_icon->hide();
        delete m_icon;
        m_icon = nullptr;
    }
    // The menu has no parent and QSystemTrayIcon does not own it, so it is deleted here, after the
    // icon that refers to it.
    delete m_menu;
    m_menu = nullptr;
}

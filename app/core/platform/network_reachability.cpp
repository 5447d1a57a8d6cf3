#include "core/platform/network_reachability.h"

#include <QNetworkInformation>
#include <QTimer>

#include <chrono>

SystemNetworkReachability::SystemNetworkReachability(QObject *parent)
    : NetworkReachability(parent)
{
    // Finding the system's reachability backend loads its plug-ins and their libraries (GIO,
    // NetworkManager's D-Bus client): a second later, so that starting never waits for it. A
    // connection made meanwhile is made anyway; only a regained network would go unnoticed.
    QTimer::singleShot(std::chrono::seconds(1), this, &SystemNetworkReachability::watch);
}

void SystemNetworkReachability::watch()
{
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return;
    auto *info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return;
    m_online = info->reachability() == QNetworkInformation::Reachability::Online;
    connect(info, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                const bool online = reachability == QNetworkInformation::Reachability::Online;
                const bool regained = online && !m_online;
                m_online = online;
                if (regained)
                    emit connectivityRegained();
            });
}

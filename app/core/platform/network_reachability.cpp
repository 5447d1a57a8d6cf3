#include "core/platform/network_reachability.h"

#include <QNetworkInformation>

SystemNetworkReachability::SystemNetworkReachability(QObject *parent)
    : NetworkReachability(parent)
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

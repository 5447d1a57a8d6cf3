#pragma once

#include <QObject>

// Tells when the operating system reports that the network is reachable again, so that a client
// waiting out a back-off can try at once instead of sleeping through a working connection.
class NetworkReachability : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void connectivityRegained();
};

// The platform's own reachability reports (QNetworkInformation). Without a backend for this desktop
// it simply never reports anything.
class SystemNetworkReachability final : public NetworkReachability {
    Q_OBJECT

public:
    explicit SystemNetworkReachability(QObject *parent = nullptr);

private:
    void watch();

    bool m_online = false;
};

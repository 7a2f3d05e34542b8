#pragma once

#include "core/services/connectivity_monitor.h"

#include <optional>

// ConnectivityMonitor over QNetworkInformation. Where no backend loads, or the backend cannot tell, it reports
// nothing, so the app stays online. A data service on this machine is reached over loopback whatever the backend
// says, so a "disconnected" report then counts as unknown too.
class NetworkInformationMonitor : public ConnectivityMonitor {
    Q_OBJECT
public:
    explicit NetworkInformationMonitor(QObject* parent = nullptr);

    std::optional<QList<ConnectionKind>> checkConnectivity() override;

private:
    void _onChange();

    bool _loaded = false;
};

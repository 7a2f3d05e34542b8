/*
 * Reports the kind of network connection and signals its changes. The constructor loads Qt's
 * network information backend and routes its two change signals to _onChange, which asks
 * checkConnectivity afresh and passes on what it says. That method judges reachability first and
 * looks at the transport medium only when some network is reachable.
 */
#include "core/services/network_information_monitor.h"

#include "core/services/installation_settings.h"

#include <QHostAddress>
#include <QNetworkInformation>
#include <QUrl>

namespace {

bool dataServiceIsLocal() {
    try {
        const QString host = QUrl(InstallationSettings::instance().dataServiceBase).host();
        if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            return true;
        // A host name does not parse as an address and leaves this null, so it counts as not
        // local; no name lookup is made.
        const QHostAddress address(host);
        return !address.isNull() && address.isLoopback();
    } catch (...) {
        // The settings may be loaded by the call above and throw when some are missing; the
        // service then counts as remote.
        return false;
    }
}

} // namespace

NetworkInformationMonitor::NetworkInformationMonitor(QObject* parent) : ConnectivityMonitor(parent) {
    _loaded = QNetworkInformation::loadDefaultBackend();
    // Without a backend no signal is connected, so _onChange is not triggered.
    if (!_loaded || !QNetworkInformation::instance())
        return;
    auto* info = QNetworkInformation::instance();
    connect(info, &QNetworkInformation::reachabilityChanged, this, &NetworkInformationMonitor::_onChange);
    connect(info, &QNetworkInformation::transportMediumChanged, this, &NetworkInformationMonitor::_onChange);
}

void NetworkInformationMonitor::_onChange() {
    // An unknown state emits nothing, so listeners keep the last kinds they were told.
    if (const auto kinds = checkConnectivity())
        emit connectivityChanged(*kinds);
}

std::optional<QList<ConnectivityMonitor::ConnectionKind>> NetworkInformationMonitor::checkConnectivity() {
    auto* info = _loaded ? QNetworkInformation::instance() : nullptr;
    if (!info)
        return std::nullopt;
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Unknown:
        return std::nullopt;
    case QNetworkInformation::Reachability::Disconnected:
        if (dataServiceIsLocal())
            return std::nullopt;
        return QList<ConnectionKind>{ConnectionKind::None};
    // Local and Site count as connected too, so a network without internet access is not reported
    // as None.
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        break;
    }
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return QList<ConnectionKind>{ConnectionKind::Ethernet};
    case QNetworkInformation::TransportMedium::WiFi:
        return QList<ConnectionKind>{ConnectionKind::Wifi};
    case QNetworkInformation::TransportMedium::Cellular:
        return QList<ConnectionKind>{ConnectionKind::Mobile};
    case QNetworkInformation::TransportMedium::Bluetooth:
        return QList<ConnectionKind>{ConnectionKind::Bluetooth};
    case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    // Reachable but the backend does not tell the medium: the glib backend never does.
    return QList<ConnectionKind>{ConnectionKind::Ethernet};
}

/*
 * Merges the monitor's reports and the logical flag set by callers into one offline answer. Either
 * flag alone makes the app offline. Both setters return early when their flag keeps its value, so
 * _notify() runs only when a flag really changed, though the combined answer may still be the same
 * as before.
 */
#include "core/services/connectivity_service.h"

#include "core/services/network_information_monitor.h"
#include "core/utils/process_instance.h"

#include <QDebug>
#include <QMetaObject>
#include <QStringList>

ConnectivityService::ConnectivityService(std::unique_ptr<ConnectivityMonitor> monitor, QObject* parent)
    : QObject(parent), _monitor(std::move(monitor)) {
    _initConnectivity();
}

ConnectivityService& ConnectivityService::instance() {
    return ProcessInstance<ConnectivityService>::get(
        [] { return new ConnectivityService(std::make_unique<NetworkInformationMonitor>()); });
}

void ConnectivityService::setInstance(ConnectivityService* service) {
    ProcessInstance<ConnectivityService>::set(service);
}

void ConnectivityService::_initConnectivity() {
    // Connected before the first query so that a change reported while it runs is not lost.
    connect(_monitor.get(), &ConnectivityMonitor::connectivityChanged, this,
            &ConnectivityService::_updateConnectionStatus);
    // A monitor that cannot answer leaves the app online until it reports a change.
    if (const auto kinds = _monitor->checkConnectivity())
        _updateConnectionStatus(*kinds);
}

void ConnectivityService::_updateConnectionStatus(const QList<ConnectivityMonitor::ConnectionKind>& kinds) {
    QStringList names;
    bool connected = false;
    for (const auto kind : kinds) {
        names << ConnectivityMonitor::kindName(kind);
        // An empty list, or a VPN alone, counts as offline; a VPN beside wifi counts as online.
        connected = connected || kind == ConnectivityMonitor::ConnectionKind::Mobile ||
                    kind == ConnectivityMonitor::ConnectionKind::Wifi ||
                    kind == ConnectivityMonitor::ConnectionKind::Ethernet;
    }
    qInfo().noquote() << QStringLiteral("Connectivity results: [%1]").arg(names.join(QStringLiteral(", ")));
    const bool physicalOffline = !connected;
    // Moving from wifi to ethernet ends here, as the flag stays false.
    if (physicalOffline == _physicalOffline)
        return;
    _physicalOffline = physicalOffline;
    _notify();
}

void ConnectivityService::setLogicalOffline(bool value) {
    if (value == _logicalOffline)
        return;
    qInfo().noquote() << QStringLiteral("Setting logical offline to %1").arg(value ? "true" : "false");
    _logicalOffline = value;
    _notify();
}

void ConnectivityService::_notify() {
    // Read now rather than in the queued call: going offline and straight back, with the other
    // flag clear, delivers true and then false.
    const bool offline = isOffline();
    // Listeners hear of the change after the setter has returned, never inside it.
    QMetaObject::invokeMethod(
        this, [this, offline] { emit offlineStream(offline); }, Qt::QueuedConnection);
}

#pragma once

#include "core/services/connectivity_monitor.h"

#include <QObject>

#include <memory>

// The app's one offline state: physically offline while the monitor reports no mobile, wifi or ethernet
// connection, logically offline from a request's time-out or network failure until resetLogicalOffline().
// Every change of either flag emits offlineStream(isOffline) later, from the event loop, in order; nothing is
// replayed to a late listener, so listeners read isOffline() when they start.
class ConnectivityService : public QObject {
    Q_OBJECT
public:
    // Takes the monitor and asks it once for the current state.
    explicit ConnectivityService(std::unique_ptr<ConnectivityMonitor> monitor, QObject* parent = nullptr);

    // The process-wide instance, over the platform's monitor unless a test set another.
    static ConnectivityService& instance();
    // Replaces the process-wide instance (not owned); nullptr goes back to the platform's one.
    static void setInstance(ConnectivityService* service);

    bool isOffline() const { return _physicalOffline || _logicalOffline; }
    bool isPhysicallyOffline() const { return _physicalOffline; }
    bool isLogicallyOffline() const { return _logicalOffline; }

    void setLogicalOffline(bool value);
    void resetLogicalOffline() { setLogicalOffline(false); }

    ConnectivityMonitor* monitor() const { return _monitor.get(); }

signals:
    void offlineStream(bool isOffline);

private:
    void _initConnectivity();
    void _updateConnectionStatus(const QList<ConnectivityMonitor::ConnectionKind>& kinds);
    void _notify();

    std::unique_ptr<ConnectivityMonitor> _monitor;
    bool _physicalOffline = false;
    bool _logicalOffline = false;
};

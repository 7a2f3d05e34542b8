#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The platform's view of the network: the kinds of connection it has now, on request and as changes.
// ConnectivityService reads it only through this interface, so tests can drive it.
class ConnectivityMonitor : public QObject {
    Q_OBJECT
public:
    enum class ConnectionKind { Mobile, Wifi, Ethernet, Vpn, Bluetooth, Other, None };
    Q_ENUM(ConnectionKind)

    using QObject::QObject;

    // The current kinds; nothing when the platform cannot tell.
    virtual std::optional<QList<ConnectionKind>> checkConnectivity() = 0;

    static QString kindName(ConnectionKind kind);

signals:
    void connectivityChanged(const QList<ConnectivityMonitor::ConnectionKind>& kinds);
};

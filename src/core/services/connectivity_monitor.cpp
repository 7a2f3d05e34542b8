/*
 * Gives each kind of connection a fixed lower-case name, which ConnectivityService puts in its log
 * line; a value outside the enumeration falls past the switch and yields a null string.
 */
#include "core/services/connectivity_monitor.h"

QString ConnectivityMonitor::kindName(ConnectionKind kind) {
    switch (kind) {
    case ConnectionKind::Mobile:
        return QStringLiteral("mobile");
    case ConnectionKind::Wifi:
        return QStringLiteral("wifi");
    case ConnectionKind::Ethernet:
        return QStringLiteral("ethernet");
    case ConnectionKind::Vpn:
        return QStringLiteral("vpn");
    case ConnectionKind::Bluetooth:
        return QStringLiteral("bluetooth");
    case ConnectionKind::Other:
        return QStringLiteral("other");
    case ConnectionKind::None:
        return QStringLiteral("none");
    }
    return {};
}

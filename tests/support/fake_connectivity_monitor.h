#pragma once

#include "core/services/connectivity_monitor.h"
#include "core/services/connectivity_service.h"

#include <memory>

// A monitor the test drives: report() sets what the platform says and announces it as a change.
class FakeConnectivityMonitor : public ConnectivityMonitor {
    Q_OBJECT
public:
    using Kind = ConnectivityMonitor::ConnectionKind;

    explicit FakeConnectivityMonitor(std::optional<QList<Kind>> current = QList<Kind>{Kind::Ethernet})
        : _current(std::move(current)) {}

    std::optional<QList<Kind>> checkConnectivity() override { return _current; }

    void report(const QList<Kind>& kinds) {
        _current = kinds;
        emit connectivityChanged(kinds);
    }

private:
    std::optional<QList<Kind>> _current;
};

// A ConnectivityService over a fake monitor, installed as the process-wide one for the fixture's life.
class FakeConnectivity {
public:
    explicit FakeConnectivity(std::optional<QList<FakeConnectivityMonitor::Kind>> current =
                                  QList<FakeConnectivityMonitor::Kind>{FakeConnectivityMonitor::Kind::Ethernet}) {
        auto monitor = std::make_unique<FakeConnectivityMonitor>(std::move(current));
        _monitor = monitor.get();
        _service = std::make_unique<ConnectivityService>(std::move(monitor));
        ConnectivityService::setInstance(_service.get());
    }
    ~FakeConnectivity() { ConnectivityService::setInstance(nullptr); }

    ConnectivityService& service() { return *_service; }
    FakeConnectivityMonitor& monitor() { return *_monitor; }

private:
    FakeConnectivityMonitor* _monitor = nullptr;
    std::unique_ptr<ConnectivityService> _service;
};

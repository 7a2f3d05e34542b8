#pragma once

#include "core/services/installation_settings.h"
#include "support/fault_proxy.h"
#include "support/repository_fixture.h"

#include <QStringList>

// The service behind a fault proxy, with the faults a test row names: "METHOD RESOURCE" is answered with 500 by the
// service; "METHOD RESOURCE N" is refused by the network once, after N such requests passed.
struct FaultyWorld : RepositoryFixture {
    FaultyWorld(const nlohmann::ordered_json& seed, const QStringList& failing)
        : RepositoryFixture(seed), proxy("127.0.0.1", service.port()) {
        InstallationSettings settings = service.installationSettings();
        settings.dataServiceBase = proxy.baseUrl();
        InstallationSettings::setInstance(settings);
        for (const QString& rule : failing) {
            const QStringList parts = rule.split(' ');
            if (parts.size() == 2)
                service.faults().failWith(parts[0].toLatin1(), parts[1], 500);
            else
                proxy.add({FaultProxy::Kind::refuse, parts[0].toLatin1(), "/api-new/v1/" + parts[1].toLatin1(), 0, 0, 1,
                           parts[2].toInt()});
        }
    }
    // The faults gone: what the service holds can be read through the client again.
    void heal() {
        service.faults().clear();
        proxy.clear();
    }
    FaultProxy proxy;
};

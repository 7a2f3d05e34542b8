#pragma once

#include "data/models/vehicle.h"
#include "presentation/pages/dashboard/detail_body.h"
#include <QDateTime>
#include <QList>
#include <QString>

// Vehicles with a due date: name and plate, then the state of the date the expiration type names ("revisione",
// "ispesl", "bollo", otherwise the insurance).
class ExpiringVehiclesDetails : public DetailBody {
    Q_OBJECT
public:
    ExpiringVehiclesDetails(const QList<Vehicle>& vehicles, const QString& expirationType, const QDateTime& now,
                            QWidget* parent = nullptr);
};

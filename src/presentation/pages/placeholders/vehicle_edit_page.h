/*
 * Declares a page that keeps its opening arguments by value for later reading; the constructor
 * sets them before the scaffold, which is built from the stored user.
 */
#pragma once

#include "data/models/employee.h"
#include "presentation/app/page.h"

#include <optional>

class MainScaffold;

// The vehicle editor, framed; its form comes later. It keeps what it was opened with.
class VehicleEditPage : public Page {
    Q_OBJECT
public:
    VehicleEditPage(AppContext& context, std::optional<int> vehicleId, int companyId, std::optional<double> position,
                    Employee user, QWidget* parent = nullptr);

    // The id and the position are optional, so a caller must test for a value before using either.
    std::optional<int> vehicleId() const { return _vehicleId; }
    int companyId() const { return _companyId; }
    std::optional<double> position() const { return _position; }
    const Employee& user() const { return _user; }
    MainScaffold* scaffold() const { return _scaffold; }

private:
    std::optional<int> _vehicleId;
    int _companyId;
    std::optional<double> _position;
    Employee _user;
    MainScaffold* _scaffold;
};

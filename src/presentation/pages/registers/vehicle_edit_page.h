#pragma once

#include "data/models/employee.h"
#include "presentation/app/page.h"

#include <optional>

class MainScaffold;
class QWidget;
class VehicleDetailForm;

// The vehicle editor as a page of its own, pushed over the list on narrow windows and from the engagement editor.
// It pops with true after a save or a delete, and with no result when the user goes back.
class VehicleEditPage : public Page {
    Q_OBJECT
public:
    VehicleEditPage(AppContext& context, std::optional<int> vehicleId, int companyId, std::optional<double> position,
                    Employee user);

    VehicleDetailForm* form() const { return _form; }
    MainScaffold* scaffold() const { return _scaffold; }
    bool isSaving() const { return _isSaving; }
    // While a save runs the back action is a busy ring; a key or the mouse cannot leave either.
    bool acceptsBack() const override { return !_isSaving; }
    QWidget* backAction() const { return _back; }
    QWidget* savingAction() const { return _busy; }

private:
    void _setSaving(bool saving);

    VehicleDetailForm* _form;
    MainScaffold* _scaffold;
    QWidget* _back;
    QWidget* _busy;
    bool _isSaving = false;
};

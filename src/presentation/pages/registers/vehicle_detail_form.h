#pragma once

#include "core/api/create_keys.h"
#include "data/models/company.h"
#include "data/models/employee.h"
#include "data/models/vehicle.h"
#include "presentation/pages/registers/record_editor.h"

#include <QList>

class QVBoxLayout;

#include <functional>
#include <optional>

// The vehicle editor: a new vehicle, or the stored one with its photo, due dates and calendars. The vehicle list
// shows it in its detail panel; VehicleEditPage wraps it as a page of its own. It reads its vehicle once, when it
// is made: a caller that shows another vehicle makes a new form.
//
// Only an administrator changes anything; anyone else sees the vehicle read-only.
class VehicleDetailForm : public RecordEditor {
    Q_OBJECT
public:
    // From this width of the form itself the fields stand in two columns.
    static constexpr int wideWidth = 700;

    VehicleDetailForm(AppContext& context, std::optional<int> vehicleId, int companyId, Employee user,
                      std::optional<double> position, std::function<void(bool deleted)> onSaved,
                      std::function<void(bool saving)> onSavingChanged = {}, QWidget* parent = nullptr);
    ~VehicleDetailForm() override;

    void saveVehicle() { save(); }
    void deleteVehicle() { deleteAfterQuestion(); }

    std::optional<int> vehicleId() const { return _vehicleId; }
    const std::optional<Vehicle>& vehicle() const { return _vehicle; }

    NeumorphicButton* backButton() const { return _backButton; }
    QWidget* documentsButton() const;
    QWidget* infoBlock() const { return _infoBlock; }

protected:
    void refreshView() override;
    std::optional<PictureRef> pictureRef() const override;
    QCoro::Task<> readRecord() override;
    QCoro::Task<> writePicture(std::optional<QString> path, CreateKeys keys) override;
    QCoro::Task<std::optional<Saved>> write() override;
    void saved() override;
    Deletion deletion() const override;
    bool mayDelete() override { return _vehicle.has_value(); }
    QCoro::Task<> removeRecord() override;
    void deleted() override;
    void savingChanged(bool saving) override;

private:
    // The captions of one kind of due dates, in DueDateRules::vehicleDueDates' order.
    struct DateGroup {
        QString heading;
        QString lastLabel, nextLabel, alertLabel, daysLabel;
    };
    static const QList<DateGroup>& dateGroups();

    bool _isEditing() const { return _vehicleId.has_value(); }

    void _initializeControllers(const Vehicle& vehicle, const Company& company);
    void _buildWidgets();
    QWidget* _buildTextField(const QString& label, IconData icon, bool required, bool numeric);
    QWidget* _buildDateGroup(const DateGroup& group);
    void _buildActionBar();
    // What only a stored vehicle has: the picture section, the info tiles and "Elimina"; a new one gets them once
    // it is stored.
    RecordPictureSection* _buildPicture();
    QWidget* _buildInfo();
    void _becomeStored();

    std::optional<int> _vehicleId;
    int _companyId;
    std::optional<double> _position;
    std::function<void(bool)> _onSaved;
    std::function<void(bool)> _onSavingChanged;

    std::optional<Vehicle> _vehicle;
    // The keys of the save under way and of its retries.
    CreateKeys _saveKeys;
    std::optional<Company> _company;

    QVBoxLayout* _left = nullptr;
    QVBoxLayout* _right = nullptr;
    QWidget* _infoBlock = nullptr;
    QList<QLabel*> _infoValues;
    NeumorphicButton* _backButton = nullptr;
};

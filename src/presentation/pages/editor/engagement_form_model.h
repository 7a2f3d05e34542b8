#pragma once

#include "data/engagement_changer.h"
#include "data/models/company.h"
#include "data/models/employee.h"
#include "data/models/engagement.h"
#include "data/models/engagement_type.h"
#include "data/models/link_engagement_employee.h"
#include "data/models/link_engagement_vehicle.h"
#include "data/models/vehicle.h"
#include "presentation/pages/editor/engagement_form_rules.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

// What the engagement editor holds: the engagement and its resources, what the user chose, the state of the page's
// work, and the checks and the draft a save or a duplication starts from. No widgets: the view shows it.
class EngagementFormModel {
public:
    // What a save's checks found, in the order they are made.
    enum class SaveCheck { Ready, MissingFields, MissingResources, EndNotAfterStart };
    // The user's colours for the action texts; none until read.
    struct ButtonColors {
        std::optional<QColor> confirm;
        std::optional<QColor> remove;
        std::optional<QColor> duplicate;
        std::optional<QColor> cancel;
        // Whether the user stored a colour of their own for the back buttons.
        bool cancelChosen = false;

        bool operator==(const ButtonColors&) const = default;
    };

    EngagementFormModel(Employee user, std::optional<int> engagementId);

    const Employee& user() const { return _user; }
    std::optional<int> engagementId() const { return _engagementId; }
    // An operator who is not an administrator sees the engagement only.
    bool isReadOnly() const { return _isReadOnly; }
    QString title() const;

    bool isLoading() const { return _isLoading; }
    void setLoading(bool loading) { _isLoading = loading; }
    bool isSaving() const { return _isSaving; }
    void setSaving(bool saving) { _isSaving = saving; }
    // A save, duplication or deletion stood: the editor is on its way out and starts nothing more.
    bool isDone() const { return _isDone; }
    void markDone() {
        _isDone = true;
        _isSaving = false;
    }
    // While loading or saving, and once done, no write starts.
    bool isBusy() const { return _isLoading || _isSaving || _isDone; }
    bool saveAttempted() const { return _saveAttempted; }
    void markSaveAttempted() { _saveAttempted = true; }
    const std::optional<QString>& errorMessage() const { return _errorMessage; }
    void setErrorMessage(std::optional<QString> message) { _errorMessage = std::move(message); }

    const std::optional<Engagement>& engagement() const { return _engagement; }
    void setEngagement(Engagement engagement) { _engagement = std::move(engagement); }
    // A save that created the engagement but could not link it: from now on this is its editor.
    void adoptCreated(const Engagement& created);
    // The engagement as read, with the company's resources and its links (a resource linked twice counts once).
    void loadEngagement(const Engagement& engagement, QList<Employee> employees, QList<Vehicle> vehicles,
                        const QList<LinkEngagementEmployee>& employeeLinks,
                        const QList<LinkEngagementVehicle>& vehicleLinks);
    // The series the engagement is in, if any.
    std::optional<int> series() const;
    // The key its documents are kept under: the series, else the engagement.
    std::optional<int> documentsKey() const;

    bool isLoadingCompany() const { return _isLoadingCompany; }
    const std::optional<Company>& company() const { return _company; }
    // The company as read (none when it could not be read); the loading ends.
    void setCompany(std::optional<Company> company);
    // Whether the company keeps documents: none is read yet, or its storage service is not 0.
    bool companyHasStorage() const;

    const ButtonColors& buttonColors() const { return _buttonColors; }
    void setButtonColors(ButtonColors colors) { _buttonColors = std::move(colors); }

    QColor selectedColor() const { return _selectedColor; }
    void setSelectedColor(const QColor& color) { _selectedColor = color; }
    std::optional<QDateTime> selectedDate() const { return _selectedDate; }
    void setSelectedDate(std::optional<QDateTime> date) { _selectedDate = std::move(date); }
    std::optional<QTime> startTime() const { return _startTime; }
    std::optional<QTime> endTime() const { return _endTime; }
    void setTime(bool start, std::optional<QTime> time) { (start ? _startTime : _endTime) = time; }
    // Typed texts: an empty one clears, a readable one sets, any other keeps the last readable value.
    void typeDate(const QString& text);
    void typeTime(bool start, const QString& text);
    // Typed colour: only a whole "#RRGGBB" is taken; true when it was.
    bool typeColor(const QString& text);
    // A new engagement starts today at the next full hour and lasts an hour.
    void startNew(const QDateTime& now);

    const QList<Employee>& availableEmployees() const { return _availableEmployees; }
    const QList<Vehicle>& availableVehicles() const { return _availableVehicles; }
    void setAvailable(QList<Employee> employees, QList<Vehicle> vehicles);
    const QList<EngagementType>& engagementTypes() const { return _engagementTypes; }
    void setEngagementTypes(QList<EngagementType> types) { _engagementTypes = std::move(types); }
    QList<int> selectedEmployeeIds() const { return _selectedEmployeeIds; }
    QList<int> selectedVehicleIds() const { return _selectedVehicleIds; }
    void selectEmployees(QList<int> ids) { _selectedEmployeeIds = std::move(ids); }
    void selectVehicles(QList<int> ids) { _selectedVehicleIds = std::move(ids); }
    // The operators a selection offers: the active ones that are not deleted.
    QList<Employee> offeredEmployees() const;
    QStringList selectedEmployeeNames() const;
    QList<Vehicle> selectedVehicles() const;
    static QString vehicleName(const Vehicle& vehicle);
    // A save was tried with neither an operator nor a vehicle chosen.
    bool showsResourceError() const;

    // The save's checks over the form's own field checks, before anything is sent.
    SaveCheck checkSave(bool fieldsValid, const EngagementDraft& texts) const;
    // What a save writes: the form's texts, the day with both times (an end on a later day kept), the resources.
    EngagementDraft draft(EngagementDraft texts) const;
    // What copies are made of: the form's clock times on the form's day, or on the fallback day without one.
    EngagementDraft copyDraft(EngagementDraft texts, const QDate& fallbackDay) const;

private:
    Employee _user;
    std::optional<int> _engagementId;
    bool _isReadOnly = true;
    bool _isLoading = true;
    bool _isSaving = false;
    bool _isDone = false;
    bool _saveAttempted = false;
    std::optional<QString> _errorMessage;
    std::optional<Engagement> _engagement;
    bool _isLoadingCompany = true;
    std::optional<Company> _company;
    ButtonColors _buttonColors;
    QColor _selectedColor = EngagementFormRules::defaultColor();
    std::optional<QDateTime> _selectedDate;
    std::optional<QTime> _startTime;
    std::optional<QTime> _endTime;
    QList<Employee> _availableEmployees;
    QList<int> _selectedEmployeeIds;
    QList<Vehicle> _availableVehicles;
    QList<int> _selectedVehicleIds;
    QList<EngagementType> _engagementTypes;
};

#pragma once

#include "presentation/pages/editor/engagement_form_model.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QWidget>

#include <optional>

class EngagementActionBar;
class NeumorphicButton;
class NeumorphicInputField;
class QBoxLayout;
class QFrame;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class SelectorPanel;

// The engagement editor's body: a loader, an error, or the form in one column or two with the action bar under
// it. It shows an EngagementFormModel and tells what the user typed or asked for; it writes nothing itself.
class EngagementFormView : public QWidget {
    Q_OBJECT
public:
    // The body's own width from which the form stands in two columns.
    static constexpr int twoColumnWidth = 720;

    EngagementFormView(bool readOnly, const QString& title, QWidget* parent = nullptr);

    EngagementActionBar* actionBar() const { return _actionBar; }

    // The fields' texts; the draft's times and resources are left empty.
    EngagementDraft texts() const;
    // Runs every field's check as a save does; true when all pass (always when read-only).
    bool validate();

    // Puts the engagement's texts in the fields, as read: nothing of it counts as typed.
    void fill(const Engagement& engagement, const EngagementFormModel& model);
    void showDate(const QDate& day);
    void showTime(bool start, const QTime& time);
    void showColorText(const QString& text);
    // The loader, the error or the form, the chosen colour, resources, information line and title.
    void showModel(const EngagementFormModel& model);

signals:
    void dateTyped(const QString& text);
    void timeTyped(bool start, const QString& text);
    void colorTyped(const QString& text);
    void datePickRequested();
    void timePickRequested(bool start);
    void employeesPickRequested();
    void vehiclesPickRequested();
    void colorPickRequested();
    void callRequested(const QString& number);
    void mapRequested(const QString& link);
    void vehicleOpened(int vehicleId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct EngagementEditPageTestAccess;

    void _buildFields();
    void _buildFirstPart();
    void _buildResources(QVBoxLayout* resources);
    void _buildSecondPart();
    void _buildColumns();
    QWidget* _labelled(const QString& label, QWidget* field);
    // One selector of the editable form: its panel, the count in it and the chosen names under it.
    struct ResourcePicker {
        SelectorPanel* panel = nullptr;
        QLabel* count = nullptr;
        QLabel* names = nullptr;
        // The red border once a save was tried with nothing chosen.
        void show(int chosen, const QStringList& chosenNames, bool error);
    };
    ResourcePicker _addPicker(QVBoxLayout* resources, const QString& label, IconData icon,
                              void (EngagementFormView::*asked)());
    QList<NeumorphicInputField*> _oneLineFields() const;
    void _showResources(const EngagementFormModel& model);
    void _showInfo(const EngagementFormModel& model);
    void _relayout();
    // The time fields never narrower than their widest text; side by side only where two of them fit.
    void _fitTimeFields();
    void _arrangeTimes();
    bool _timesSideBySide() const;

    bool _readOnly;
    // While the fields are filled from a read, their changes are not the user's.
    bool _filling = false;
    bool _twoColumns = false;

    QStackedWidget* _bodyStack = nullptr;
    QLabel* _errorLabel = nullptr;
    QWidget* _form = nullptr;
    QWidget* _firstPart = nullptr;
    QWidget* _secondPart = nullptr;
    QScrollArea* _leftScroll = nullptr;
    QScrollArea* _rightScroll = nullptr;
    QVBoxLayout* _leftContent = nullptr;
    QVBoxLayout* _rightContent = nullptr;
    QWidget* _leftColumn = nullptr;
    QWidget* _rightColumn = nullptr;
    QFrame* _columnDivider = nullptr;
    QLabel* _pageTitle = nullptr;
    NeumorphicInputField* _titleField = nullptr;
    NeumorphicInputField* _dateField = nullptr;
    NeumorphicInputField* _startTimeField = nullptr;
    NeumorphicInputField* _endTimeField = nullptr;
    QBoxLayout* _timesRow = nullptr;
    NeumorphicInputField* _destinationNameField = nullptr;
    NeumorphicInputField* _destinationPhoneField = nullptr;
    NeumorphicInputField* _addressField = nullptr;
    NeumorphicInputField* _mapsField = nullptr;
    NeumorphicInputField* _noteField = nullptr;
    NeumorphicInputField* _colorField = nullptr;
    NeumorphicButton* _colorButton = nullptr;
    ResourcePicker _employeePicker;
    ResourcePicker _vehiclePicker;
    QLabel* _readOnlyEmployees = nullptr;
    QLabel* _readOnlyVehicles = nullptr;
    QLabel* _infoLabel = nullptr;
    EngagementActionBar* _actionBar = nullptr;
};

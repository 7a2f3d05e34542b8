/*
 * Gives tests a way into the engagement editor's inner members through static functions that keep
 * no state. Form parts are reached from the page through view, and buttons go one step further,
 * through actionBar and an index into its button array. The pointers returned are the live
 * widgets, not copies, so a click or typed key acts on the real page and they must not be used
 * after it is gone. EngagementEditPageDriver builds its steps on these functions.
 */
#pragma once

#include "presentation/pages/editor/engagement_action_bar.h"
#include "presentation/pages/editor/engagement_edit_page.h"
#include "presentation/pages/editor/engagement_form_view.h"
#include "presentation/pages/editor/selector_panel.h"

#include <QBoxLayout>

// What the engagement editor's tests read of it: its model, and the parts of its form and action bar to click,
// type into and look at. The action bar's buttons are null where its layout shows none.
struct EngagementEditPageTestAccess {
    using Bar = EngagementActionBar::Button;

    // A reference into the page, not a snapshot: it shows later changes and is valid only while
    // the page lives.
    static const EngagementFormModel& model(const EngagementEditPage* page) { return page->_model; }
    // Its reads have ended: the engagement and the company.
    static bool isSettled(const EngagementEditPage* page) {
        // The two flags cover the reads and the task count covers any other work of the page, so
        // this can turn false again after loading. EngagementEditPageDriver::open polls it before
        // handing the page to a test.
        return !page->_model.isLoading() && !page->_model.isLoadingCompany() && page->runningTasks() == 0;
    }

    static NeumorphicInputField* titleField(const EngagementEditPage* page) { return view(page)->_titleField; }
    static NeumorphicInputField* dateField(const EngagementEditPage* page) { return view(page)->_dateField; }
    static NeumorphicInputField* startTimeField(const EngagementEditPage* page) { return view(page)->_startTimeField; }
    static NeumorphicInputField* endTimeField(const EngagementEditPage* page) { return view(page)->_endTimeField; }
    static NeumorphicInputField* destinationNameField(const EngagementEditPage* page) {
        return view(page)->_destinationNameField;
    }
    static NeumorphicInputField* destinationPhoneField(const EngagementEditPage* page) {
        return view(page)->_destinationPhoneField;
    }
    static NeumorphicInputField* mapsField(const EngagementEditPage* page) { return view(page)->_mapsField; }
    static NeumorphicInputField* colorField(const EngagementEditPage* page) { return view(page)->_colorField; }
    static SelectorPanel* employeeSelector(const EngagementEditPage* page) { return view(page)->_employeePicker.panel; }
    // The panel is the part that takes the click: toggleVehicle presses it to open the vehicle
    // selector.
    static SelectorPanel* vehicleSelector(const EngagementEditPage* page) { return view(page)->_vehiclePicker.panel; }
    // The count and the names are separate labels of the same picker, so a test can check either
    // alone.
    static QLabel* employeeCountLabel(const EngagementEditPage* page) { return view(page)->_employeePicker.count; }
    static QLabel* employeeNamesLabel(const EngagementEditPage* page) { return view(page)->_employeePicker.names; }
    static QLabel* errorLabel(const EngagementEditPage* page) { return view(page)->_errorLabel; }
    static QLabel* pageTitleLabel(const EngagementEditPage* page) { return view(page)->_pageTitle; }
    static QWidget* formArea(const EngagementEditPage* page) { return view(page)->_form; }
    static QScrollArea* leftScroll(const EngagementEditPage* page) { return view(page)->_leftScroll; }
    static QScrollArea* rightScroll(const EngagementEditPage* page) { return view(page)->_rightScroll; }
    static bool isTwoColumns(const EngagementEditPage* page) { return view(page)->_twoColumns; }
    // Whether the start and end fields stand side by side (else one under the other).
    static bool timesSideBySide(const EngagementEditPage* page) { return view(page)->_timesSideBySide(); }

    static EngagementActionBar* actionBar(const EngagementEditPage* page) { return view(page)->_actionBar; }
    static NeumorphicButton* button(const EngagementEditPage* page, EngagementActionBar::Button which) {
        // The enum value is itself the array index, so the order of Button and that of _buttons
        // have to agree. Check the result for null before clicking a button that the current
        // layout may leave out.
        return actionBar(page)->_buttons[size_t(which)];
    }
    static NeumorphicButton* backButton(const EngagementEditPage* page) { return button(page, Bar::Back); }
    static NeumorphicButton* documentsButton(const EngagementEditPage* page) { return button(page, Bar::Documents); }
    static NeumorphicButton* driveButton(const EngagementEditPage* page) { return button(page, Bar::Drive); }
    static NeumorphicButton* duplicateButton(const EngagementEditPage* page) { return button(page, Bar::Duplicate); }
    static NeumorphicButton* deleteButton(const EngagementEditPage* page) { return button(page, Bar::Delete); }
    static NeumorphicButton* saveButton(const EngagementEditPage* page) { return button(page, Bar::Save); }

private:
    // Fetches the view anew on each call, so nothing goes stale between calls. It does not check
    // for null: the page must already have its view when a form or action bar accessor is used.
    static EngagementFormView* view(const EngagementEditPage* page) { return page->_view; }
};

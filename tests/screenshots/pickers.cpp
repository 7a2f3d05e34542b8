/*
 * Pictures the date, time, calendar and colour pickers with fixed starting values. Selectors that
 * are plain widgets are put in a Holder, which gives them a titled dialog panel, while those that
 * are dialogs already are used directly. Either kind then gets its size from sized(), or a fixed
 * tall one in the tallWindow entries. Their callbacks do nothing, as no choice is used.
 */
#include "gallery.h"

#include "core/utils/clock.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_text.h"
#include "presentation/widgets/dialogs/dialog_elements.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"
#include "presentation/widgets/pickers/month_grid.h"
#include "presentation/widgets/pickers/neumorphic_calendar_selector.h"
#include "presentation/widgets/pickers/neumorphic_color_picker_dialog.h"
#include "presentation/widgets/pickers/neumorphic_date_selector.h"
#include "presentation/widgets/pickers/neumorphic_multi_date_selector.h"
#include "presentation/widgets/pickers/neumorphic_time_selector.h"

#include <QVBoxLayout>

namespace {
// "Today" is fixed so that the pictures do not change from day to day.
void fixToday() {
    // Replaces the clock for the whole process, so the date entries call this before they build
    // their selector. Today becomes 14 March 2025, six days before the 20th that the date selector
    // starts on.
    Clock::setInstance(std::make_shared<FixedClock>(QDateTime(QDate(2025, 3, 14), QTime(9, 30))));
}

class Holder : public NeumorphicDialog<bool> {
public:
    // The title goes into the layout first, so whatever an entry adds later stands below it.
    Holder(const QString& title, int width) {
        setPanelWidth(width);
        panelLayout()->addWidget(DialogElements::title(title, panel()));
    }
};

QWidget* sized(NeumorphicDialogBase* dialog) {
    dialog->setWindowFlags(Qt::Widget);
    // Call this once the content is in place, because the height comes from the size hint. A
    // Holder of width 360 becomes 440 wide, and its height is the hint plus 40.
    dialog->setFixedSize(dialog->panelWidth() + 80, dialog->sizeHint().height() + 40);
    return dialog;
}
} // namespace

GALLERY_ENTRY(NeumorphicDateSelector) {
    fixToday();
    auto* dialog = new Holder("Data intervento", 360);
    dialog->panelLayout()->addWidget(new NeumorphicDateSelector(
        QDateTime(QDate(2025, 3, 20), QTime(15, 40)), [](const QDateTime&) {}, dialog->panel()));
    return sized(dialog);
}

GALLERY_ENTRY(NeumorphicMultiDateSelector) {
    fixToday();
    auto* dialog = new Holder("Duplica intervento", 360);
    // An empty QTime on a valid date gives midnight, so the first three dates carry no hour of
    // their own. The 12th lies before the fixed today.
    dialog->panelLayout()->addWidget(new NeumorphicMultiDateSelector(
        {QDateTime(QDate(2025, 3, 18), QTime()), QDateTime(QDate(2025, 3, 25), QTime()),
         QDateTime(QDate(2025, 3, 26), QTime())},
        {QDateTime(QDate(2025, 3, 12), QTime(8, 0))}, [](const QList<QDateTime>&) {}, dialog->panel()));
    return sized(dialog);
}

GALLERY_ENTRY(NeumorphicTimeSelector_hours) {
    return sized(new NeumorphicTimeSelector(QTime(9, 58)));
}

GALLERY_ENTRY(NeumorphicTimeSelector_minutes) {
    auto* dialog = new NeumorphicTimeSelector(QTime(14, 22));
    // The click comes before sized(), so the dialog is measured after it has switched to the
    // minutes.
    dialog->minuteBox()->click();
    return sized(dialog);
}

GALLERY_ENTRY(NeumorphicCalendarSelector) {
    QList<Calendar> calendars;
    int id = 3;
    for (const char* name : {"Officina", "Cantiere Nord", "Trasporti", "Manutenzione"})
        calendars.append(Calendar{id++, 1, QString::fromUtf8(name)});
    // The loop numbers the calendars 3 to 6, so 5 is "Trasporti" while 0 matches none of them.
    return sized(new NeumorphicCalendarSelector(calendars, {0, 5}));
}

GALLERY_ENTRY(NeumorphicColorPickerDialog) {
    return sized(new NeumorphicColorPickerDialog(QColor::fromRgba(0xFF1E88E5)));
}

// Brown sits near the end of the primaries: the column is scrolled as far as it goes.
GALLERY_ENTRY(NeumorphicColorPickerDialog_scrolled) {
    return sized(new NeumorphicColorPickerDialog(QColor::fromRgba(0xFF8D6E63)));
}

GALLERY_ENTRY(NeumorphicColorPickerDialog_types) {
    QList<EngagementType> types;
    int id = 1;
    // The second type has the same colour as the dialog's starting one, 1E88E5, though it is
    // written in lower case and without the alpha byte.
    for (auto [description, color] : {std::pair{"Trasporto", "#43a047"}, std::pair{"Manutenzione", "#1e88e5"},
                                      std::pair{"Sopralluogo", "#fb8c00"}}) {
        EngagementType type;
        type.id = id++;
        type.description = description;
        type.color = color;
        types.append(type);
    }
    return sized(new NeumorphicColorPickerDialog(QColor::fromRgba(0xFF1E88E5), types));
}

// Opened over a tall window, as "Seleziona Data" and "Duplica Intervento" are: centred at their own height.
GALLERY_ENTRY(NeumorphicDateSelector_tallWindow) {
    fixToday();
    auto* dialog = new Holder("Seleziona Data", 360);
    dialog->panelLayout()->addWidget(new NeumorphicDateSelector(
        QDateTime(QDate(2025, 3, 20), QTime(15, 40)), [](const QDateTime&) {}, dialog->panel()));
    dialog->setWindowFlags(Qt::Widget);
    // sized() is left out on purpose: the window must be much taller than the panel to show where
    // the panel is placed.
    dialog->setFixedSize(800, 1000);
    return dialog;
}

GALLERY_ENTRY(NeumorphicMultiDateSelector_tallWindow) {
    fixToday();
    auto* dialog = new Holder("Duplica Intervento", 360);
    dialog->panelLayout()->addWidget(new NeumorphicMultiDateSelector(
        {QDateTime(QDate(2025, 3, 18), QTime())}, {QDateTime(QDate(2025, 3, 12), QTime(8, 0))},
        [](const QList<QDateTime>&) {}, dialog->panel()));
    dialog->setWindowFlags(Qt::Widget);
    dialog->setFixedSize(800, 1000);
    return dialog;
}

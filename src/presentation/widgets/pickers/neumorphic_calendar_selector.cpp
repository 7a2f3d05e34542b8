/*
 * Lets the user switch calendars on and off in a scrolling list and returns the chosen ids.
 * _currentSelection is the one source of truth: a switch's signal leads to _toggleCalendar, which
 * edits that list, and refresh() then writes it back to all switches and labels. The confirm
 * button hands over the list as it stands at that moment.
 */
#include "presentation/widgets/pickers/neumorphic_calendar_selector.h"

#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/pickers/picker_elements.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

NeumorphicCalendarSelector::NeumorphicCalendarSelector(QList<Calendar> calendars, QList<int> selectedIds,
                                                       QWidget* parent)
    : NeumorphicDialog<QList<int>>(parent), _calendars(std::move(calendars)),
      _currentSelection(std::move(selectedIds)) {
    setPanelWidth(380);
    auto* column = panelLayout();
    column->setSpacing(8);
    column->addWidget(PickerElements::largeTitle(QStringLiteral("Seleziona Calendari"), panel()));
    column->addWidget(PickerElements::label(QStringLiteral("Seleziona almeno un calendario."), panel(), 12, false,
                                            PickerElements::TextRole::Text, 0.7));

    QWidget* list = nullptr;
    auto* area = PickerElements::scrollArea(panel(), &list);
    area->setFixedHeight(300);
    // The layout must be installed before the first row is built, because the row builder adds its
    // item through list->layout().
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    // The rows' shadow room already parts them.
    rows->setSpacing(0);
    _buildNeumorphicCalendarItem(list, QStringLiteral("Default"), 0);
    for (const auto& calendar : _calendars)
        _buildNeumorphicCalendarItem(list, calendar.name, calendar.id);
    // Takes up the spare height, so a short list stays at the top of the area.
    rows->addStretch(1);
    column->addWidget(area);

    column->addLayout(_buildButtons(panel()));
    connect(_cancel, &QAbstractButton::clicked, this, [this] { dismiss(); });
    // The lambda reads the selection when clicked, so it returns later toggles too.
    connect(_confirm, &QAbstractButton::clicked, this, [this] { closeWith(_currentSelection); });

    // The rows are built switched off; this call brings them in line with the ids passed in.
    refresh();
    _loadSettings();
}

void NeumorphicCalendarSelector::_buildNeumorphicCalendarItem(QWidget* list, const QString& label, int id) {
    auto* item = new NeumorphicContainer(list);
    item->setDepth(2);
    // Compact enough that four rows, shadows included, fit the list area whole.
    item->setPadding(4);
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(8, 0, 0, 0);
    auto* text = PickerElements::label(label, item, 16, false);
    auto* toggle = new AppNeumorphicSwitch(false, item);
    toggle->setSwitchHeight(28);
    row->addWidget(text, 1);
    row->addWidget(toggle);
    text->setBuddy(toggle);
    // Whatever value the switch asks for, the row toggles, so the last-one rule holds.
    connect(toggle, &AppNeumorphicSwitch::changed, this, [this, id](bool) { _toggleCalendar(id); });
    list->layout()->addWidget(item);
    _rows.append({id, text, toggle});
}

// With 0 and 3 selected, toggling 0 leaves 3; toggling 3 then changes nothing, since it is the
// last. An id switched off and on again moves to the end of the list.
void NeumorphicCalendarSelector::_toggleCalendar(int id) {
    if (_currentSelection.contains(id)) {
        if (_currentSelection.size() > 1)
            _currentSelection.removeAll(id);
    } else {
        _currentSelection.append(id);
    }
    // Runs even when the last id was kept, so the switch the user just moved is set on again.
    refresh();
}

void NeumorphicCalendarSelector::refresh() {
    for (const auto& row : _rows) {
        const bool selected = _currentSelection.contains(row.id);
        row.toggle->setValue(selected);
        QFont f = row.label->font();
        f.setBold(selected);
        row.label->setFont(f);
    }
}

// Not a coroutine itself: the dialog is built before this returns, and the caller awaits the task
// from showAsync.
QCoro::Task<std::optional<QList<int>>> NeumorphicCalendarSelector::pick(QWidget* parent, QList<Calendar> calendars,
                                                                        QList<int> selectedIds) {
    auto* dialog = new NeumorphicCalendarSelector(std::move(calendars), std::move(selectedIds), parent);
    return dialog->showAsync();
}

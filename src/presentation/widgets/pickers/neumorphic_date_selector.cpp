/*
 * Shows a month grid for choosing one day and reports the choice through a callback. A tap only
 * moves _selectedDate and redraws the grid; the callback runs when the confirm button is clicked.
 * pick() puts the widget in a DateDialog, whose callback closes the dialog with the day and so
 * completes the caller's task.
 */
#include "presentation/widgets/pickers/neumorphic_date_selector.h"

#include "core/theme/neumorphic_constants.h"
#include "core/utils/clock.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_text.h"
#include "presentation/widgets/dialogs/dialog_elements.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"
#include "presentation/widgets/pickers/month_grid.h"
#include "presentation/widgets/pickers/picker_elements.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

NeumorphicDateSelector::NeumorphicDateSelector(const QDateTime& initialDate,
                                               std::function<void(const QDateTime&)> onDateSelected, QWidget* parent)
    : QWidget(parent), _onDateSelected(std::move(onDateSelected)), _selectedDate(initialDate) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    _grid = new MonthGrid(initialDate.date(), this);
    column->addWidget(_grid);

    // Has to come before the connections below and _loadSettings(), which need the two buttons.
    column->addLayout(_buildButtons(this));

    // Only dates are compared, so the time in initialDate plays no part. The selected look wins
    // when the selected day is also today.
    _grid->setLookOf([this](const QDate& day) {
        NeumorphicCell::Look look;
        const bool selected = day == _selectedDate.date();
        const bool today = day == Clock::instance().today();
        if (selected) {
            look.fill = NeumorphicConstants::accentColor;
            look.depth = -2;
            look.textColor = QColor(Qt::white);
            look.bold = true;
        } else if (today) {
            look.textColor = NeumorphicConstants::accentColor;
            look.bold = true;
        }
        return look;
    });
    connect(_grid, &MonthGrid::dayTapped, this, [this](const QDate& day) {
        // A tap sets the time to 00:00. Without a tap, confirming hands back initialDate with its
        // own time, for example 14:30.
        _selectedDate = QDateTime(day, QTime(0, 0));
        _grid->refresh();
    });
    connect(_cancel, &QAbstractButton::clicked, this, [this] { PickerElements::dismissEnclosingDialog(this); });
    connect(_confirm, &QAbstractButton::clicked, this, [this] {
        if (_onDateSelected)
            _onDateSelected(_selectedDate);
    });
    _loadSettings();
}

QDateTime NeumorphicDateSelector::currentMonth() const {
    return QDateTime(_grid->currentMonth(), QTime(0, 0));
}

namespace {
class DateDialog : public NeumorphicDialog<QDateTime> {
public:
    // The selector does not close anything on confirm, so the callback given here does it through
    // closeWith().
    DateDialog(const QString& title, const QDateTime& initialDate, QWidget* parent)
        : NeumorphicDialog<QDateTime>(parent) {
        setPanelWidth(360);
        panelLayout()->addWidget(DialogElements::title(title, panel()));
        panelLayout()->addWidget(new NeumorphicDateSelector(
            initialDate, [this](const QDateTime& day) { closeWith(day); }, panel()));
    }
};
} // namespace

QCoro::Task<std::optional<QDateTime>> NeumorphicDateSelector::pick(QWidget* parent, const QString& title,
                                                                   QDateTime initialDate) {
    auto* dialog = new DateDialog(title, initialDate, parent);
    return dialog->showAsync();
}

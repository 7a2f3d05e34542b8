/*
 * Shows a month grid on which several days can be switched on and off, and reports them as a
 * sorted list. The chosen and the disabled days are kept in two sets of dates, which the grid's
 * look function reads whenever it is asked about a day. A tap changes the set of chosen days and
 * then refreshes the grid, and the duplicate button passes selectedDates() to the callback. pick()
 * wraps the widget in a MultiDateDialog that closes with that list.
 */
#include "presentation/widgets/pickers/neumorphic_multi_date_selector.h"

#include "core/providers/theme_provider.h"
#include "core/theme/button_color_preferences.h"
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

#include <algorithm>

NeumorphicMultiDateSelector::NeumorphicMultiDateSelector(const QList<QDateTime>& initialDates,
                                                         const QList<QDateTime>& disabledDates,
                                                         std::function<void(const QList<QDateTime>&)> onConfirm,
                                                         QWidget* parent)
    : QWidget(parent), _onConfirm(std::move(onConfirm)) {
    // Only the date is kept, so two entries at 09:00 and 15:00 on one day become a single chosen
    // day.
    for (const auto& d : initialDates)
        _selectedDates.insert(d.date());
    for (const auto& d : disabledDates)
        _disabledDatesSet.insert(d.date());
    // The month of the first day given, not of the earliest.
    const QDate first = initialDates.isEmpty() ? Clock::instance().today() : initialDates.first().date();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    _grid = new MonthGrid(first, this);
    column->addWidget(_grid);

    // Both buttons must exist before they are connected and before _loadSettings() colours them.
    _cancel = PickerElements::adjustedButton(Icons::close, QStringLiteral("Annulla"), this);
    _duplicate = PickerElements::adjustedButton(Icons::content_copy, QStringLiteral("Duplica"), this);
    column->addLayout(PickerElements::buttonRow(_cancel, _duplicate));

    // Selected comes before disabled, and disabled before today. A day that is both chosen and
    // disabled gets the accent fill and is struck out as well, since the strike is set apart from
    // this chain.
    _grid->setLookOf([this](const QDate& day) {
        NeumorphicCell::Look look;
        const bool disabled = isDisabled(day);
        const bool selected = isSelected(day);
        const bool today = day == Clock::instance().today();
        if (selected) {
            look.fill = NeumorphicConstants::accentColor;
            look.depth = -2;
            look.textColor = QColor(Qt::white);
        } else if (disabled) {
            QColor fill = NeumorphicConstants::getBaseColor();
            fill.setAlphaF(0.5);
            look.fill = fill;
            look.depth = -1;
            // White or black according to the theme, then faded: an alpha of 77 out of 255 is
            // about 30 percent.
            QColor text = ThemeProvider::instance().isDark() ? QColor(Qt::white) : QColor(Qt::black);
            text.setAlpha(77);
            look.textColor = text;
        } else if (today) {
            look.textColor = NeumorphicConstants::accentColor;
        }
        // Set outside the chain, so today stays bold even when it is disabled.
        look.bold = selected || today;
        look.strikeOut = disabled;
        return look;
    });
    connect(_grid, &MonthGrid::dayTapped, this, &NeumorphicMultiDateSelector::_onDateTap);
    connect(_cancel, &QAbstractButton::clicked, this, [this] { PickerElements::dismissEnclosingDialog(this); });
    // An empty selection is reported too, as an empty list. The widget does not close anything
    // here; that is left to the callback.
    connect(_duplicate, &QAbstractButton::clicked, this, [this] {
        if (_onConfirm)
            _onConfirm(selectedDates());
    });
    _loadSettings();
}

// A QSet has no fixed order, so the days are copied to a list and sorted: the 12th tapped before
// the 3rd still comes out as 3rd, 12th.
QList<QDateTime> NeumorphicMultiDateSelector::selectedDates() const {
    QList<QDate> days(_selectedDates.begin(), _selectedDates.end());
    std::sort(days.begin(), days.end());
    QList<QDateTime> result;
    result.reserve(days.size());
    for (const auto& day : days)
        result.append(QDateTime(day, QTime(0, 0)));
    return result;
}

QDateTime NeumorphicMultiDateSelector::currentMonth() const {
    return QDateTime(_grid->currentMonth(), QTime(0, 0));
}

// Disabled days are turned away before the toggle, so a day given as both initial and disabled
// stays chosen and cannot be tapped off.
void NeumorphicMultiDateSelector::_onDateTap(const QDate& day) {
    if (_disabledDatesSet.contains(day))
        return;
    // remove() returns false when the day was not in the set, and only then is it added. One call
    // thus decides between switching off and switching on.
    if (!_selectedDates.remove(day))
        _selectedDates.insert(day);
    // The grid does not watch the sets, so it has to be told to ask for the looks again.
    _grid->refresh();
}

void NeumorphicMultiDateSelector::_loadSettings() {
    _buttonColors = ButtonTextColors::load(
        {ButtonColorPreferences::btnTextColorDuplicate, ButtonColorPreferences::btnTextColorCancel},
        ButtonColorPreferences::Parse::Lenient);
    applyColors();
}

// The accent colour is the default passed along for the duplicate key.
QColor NeumorphicMultiDateSelector::duplicateButtonColor() const {
    return _buttonColors.value(ButtonColorPreferences::btnTextColorDuplicate, NeumorphicConstants::accentColor);
}

QColor NeumorphicMultiDateSelector::cancelButtonColor() const {
    return _buttonColors.cancel();
}

// Reads the colours from _buttonColors, so it has to follow the load in _loadSettings().
void NeumorphicMultiDateSelector::applyColors() {
    _duplicate->setContentColor(duplicateButtonColor());
    _cancel->setContentColor(cancelButtonColor());
}

namespace {
class MultiDateDialog : public NeumorphicDialog<QList<QDateTime>> {
public:
    // The callback closes this dialog with the days, which is what completes the task returned by
    // pick().
    MultiDateDialog(const QString& title, const QList<QDateTime>& initialDates, const QList<QDateTime>& disabledDates,
                    QWidget* parent)
        : NeumorphicDialog<QList<QDateTime>>(parent) {
        setPanelWidth(360);
        panelLayout()->addWidget(DialogElements::title(title, panel()));
        panelLayout()->addWidget(new NeumorphicMultiDateSelector(
            initialDates, disabledDates, [this](const QList<QDateTime>& days) { closeWith(days); }, panel()));
    }
};
} // namespace

QCoro::Task<std::optional<QList<QDateTime>>> NeumorphicMultiDateSelector::pick(QWidget* parent, const QString& title,
                                                                               QList<QDateTime> initialDates,
                                                                               QList<QDateTime> disabledDates) {
    auto* dialog = new MultiDateDialog(title, initialDates, disabledDates, parent);
    return dialog->showAsync();
}

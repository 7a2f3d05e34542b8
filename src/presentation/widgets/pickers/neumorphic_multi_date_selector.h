#pragma once

#include "presentation/widgets/dialogs/button_text_colors.h"

#include <QCoro/QCoroTask>

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class MonthGrid;
class NeumorphicButton;

// Picks any number of days from a month grid; disabled days cannot be toggled. Not a dialog: the caller closes
// its own dialog with the days handed to onConfirm ("Duplica"); "Annulla" dismisses the enclosing dialog.
class NeumorphicMultiDateSelector : public QWidget {
    Q_OBJECT
public:
    NeumorphicMultiDateSelector(const QList<QDateTime>& initialDates, const QList<QDateTime>& disabledDates,
                                std::function<void(const QList<QDateTime>&)> onConfirm, QWidget* parent = nullptr);

    // The usual holder: a 360-wide dialog with a title; completes with the chosen days, none when cancelled.
    static QCoro::Task<std::optional<QList<QDateTime>>>
    pick(QWidget* parent, const QString& title, QList<QDateTime> initialDates, QList<QDateTime> disabledDates);

    // Every chosen day at 00:00, earliest first.
    QList<QDateTime> selectedDates() const;
    bool isSelected(const QDate& day) const { return _selectedDates.contains(day); }
    bool isDisabled(const QDate& day) const { return _disabledDatesSet.contains(day); }
    QDateTime currentMonth() const;
    QColor duplicateButtonColor() const;
    QColor cancelButtonColor() const;

    MonthGrid* grid() const { return _grid; }
    NeumorphicButton* duplicateButton() const { return _duplicate; }
    NeumorphicButton* cancelButton() const { return _cancel; }

private:
    void _loadSettings();
    void _onDateTap(const QDate& day);
    void applyColors();

    std::function<void(const QList<QDateTime>&)> _onConfirm;
    // Days are kept as dates: a day's time is always 00:00.
    QSet<QDate> _selectedDates;
    QSet<QDate> _disabledDatesSet;
    ButtonTextColors _buttonColors;
    MonthGrid* _grid;
    NeumorphicButton* _duplicate;
    NeumorphicButton* _cancel;
};

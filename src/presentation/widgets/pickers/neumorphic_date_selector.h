#pragma once

#include "presentation/widgets/pickers/select_cancel_buttons.h"

#include <QCoro/QCoroTask>

#include <QColor>
#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class MonthGrid;
class NeumorphicButton;

// Picks one day from a Monday-first month grid. Not a dialog: the caller puts it in a dialog of its own and
// closes that with the day handed to onDateSelected; "Annulla" dismisses the enclosing dialog.
class NeumorphicDateSelector : public QWidget, public SelectCancelButtons {
    Q_OBJECT
public:
    NeumorphicDateSelector(const QDateTime& initialDate, std::function<void(const QDateTime&)> onDateSelected,
                           QWidget* parent = nullptr);

    // The usual holder: a 360-wide dialog with a title; completes with the picked day, none when cancelled.
    static QCoro::Task<std::optional<QDateTime>> pick(QWidget* parent, const QString& title, QDateTime initialDate);

    QDateTime selectedDate() const { return _selectedDate; }
    // 00:00 of the first day of the month on screen.
    QDateTime currentMonth() const;

    MonthGrid* grid() const { return _grid; }

private:
    std::function<void(const QDateTime&)> _onDateSelected;
    QDateTime _selectedDate;
    MonthGrid* _grid;
};

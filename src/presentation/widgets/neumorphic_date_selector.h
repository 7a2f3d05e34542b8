#pragma once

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
class NeumorphicDateSelector : public QWidget {
    Q_OBJECT
public:
    NeumorphicDateSelector(const QDateTime& initialDate, std::function<void(const QDateTime&)> onDateSelected,
                           QWidget* parent = nullptr);

    // The usual holder: a 360-wide dialog with a title; completes with the picked day, none when cancelled.
    static QCoro::Task<std::optional<QDateTime>> pick(QWidget* parent, const QString& title, QDateTime initialDate);

    QDateTime selectedDate() const { return _selectedDate; }
    // 00:00 of the first day of the month on screen.
    QDateTime currentMonth() const;
    QColor confirmButtonColor() const;
    QColor cancelButtonColor() const;

    MonthGrid* grid() const { return _grid; }
    NeumorphicButton* confirmButton() const { return _confirm; }
    NeumorphicButton* cancelButton() const { return _cancel; }

private:
    void _loadSettings();
    void applyColors();

    std::function<void(const QDateTime&)> _onDateSelected;
    QDateTime _selectedDate;
    std::optional<QColor> _confirmButtonColor;
    std::optional<QColor> _cancelButtonColor;
    MonthGrid* _grid;
    NeumorphicButton* _confirm;
    NeumorphicButton* _cancel;
};

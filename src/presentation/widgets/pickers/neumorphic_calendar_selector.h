#pragma once

#include "data/models/calendar.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"
#include "presentation/widgets/pickers/select_cancel_buttons.h"

#include <QColor>
#include <QList>

#include <optional>

class AppNeumorphicSwitch;
class NeumorphicButton;
class QLabel;

// Puts an operator or a vehicle into calendars: a switch for "Default" (id 0) and one per calendar, never fewer
// than one left on. "Seleziona" closes with the ids in the order they were switched on; otherwise no result.
class NeumorphicCalendarSelector : public NeumorphicDialog<QList<int>>, public SelectCancelButtons {
    Q_OBJECT
public:
    NeumorphicCalendarSelector(QList<Calendar> calendars, QList<int> selectedIds, QWidget* parent = nullptr);

    static QCoro::Task<std::optional<QList<int>>> pick(QWidget* parent, QList<Calendar> calendars,
                                                       QList<int> selectedIds);

    QList<int> currentSelection() const { return _currentSelection; }
    // Row 0 is "Default", then one row per calendar in the given order.
    int rowCount() const { return int(_rows.size()); }
    AppNeumorphicSwitch* rowSwitch(int row) const { return _rows[row].toggle; }
    QLabel* rowLabel(int row) const { return _rows[row].label; }

private:
    struct Row {
        int id;
        QLabel* label;
        AppNeumorphicSwitch* toggle;
    };

    void _toggleCalendar(int id);
    void _buildNeumorphicCalendarItem(QWidget* list, const QString& label, int id);
    void refresh();

    QList<Calendar> _calendars;
    QList<int> _currentSelection;
    QList<Row> _rows;
};

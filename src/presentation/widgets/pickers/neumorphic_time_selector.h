#pragma once

#include "presentation/widgets/dialogs/neumorphic_dialog.h"
#include "presentation/widgets/pickers/select_cancel_buttons.h"

#include <QColor>
#include <QList>
#include <QTime>

#include <optional>

class NeumorphicButton;
class NeumorphicCell;
class QLabel;
class QScrollArea;

// Picks a time of day in five-minute steps: the hour from 24 cells, then the minute from 12. A dialog of its own:
// "Seleziona" closes it with the time, "Annulla" without one.
class NeumorphicTimeSelector : public NeumorphicDialog<QTime>, public SelectCancelButtons {
    Q_OBJECT
public:
    explicit NeumorphicTimeSelector(const QTime& initialTime, QWidget* parent = nullptr);

    // Shows the selector; completes with the chosen time, none when cancelled.
    static QCoro::Task<std::optional<QTime>> pick(QWidget* parent, QTime initialTime);

    // The minute to the nearest multiple of five; 58 and 59 go to the next hour (23:58 to 00:00).
    static QTime roundedTime(const QTime& time);

    int selectedHour() const { return _selectedHour; }
    int selectedMinute() const { return _selectedMinute; }
    bool isHourMode() const { return _isHourMode; }
    QString caption() const;

    NeumorphicCell* hourBox() const { return _hourBox; }
    NeumorphicCell* minuteBox() const { return _minuteBox; }
    // The cells of the grid on screen: 24 hours or 12 minutes.
    QList<NeumorphicCell*> gridCells() const { return _cells; }
    QScrollArea* gridArea() const { return _area; }

private:
    void setHourMode(bool hourMode);
    void rebuildGrid();
    void refresh();

    int _selectedHour = 0;
    int _selectedMinute = 0;
    bool _isHourMode = true;
    NeumorphicCell* _hourBox;
    NeumorphicCell* _minuteBox;
    QLabel* _colon;
    QLabel* _caption;
    QScrollArea* _area;
    QWidget* _gridWidget = nullptr;
    QList<NeumorphicCell*> _cells;
};

/*
 * Shows a time as two boxes, hour and minute, above one grid of cells for the half being edited.
 * _isHourMode says which half that is: setHourMode swaps the grid through rebuildGrid, and refresh
 * brings boxes, caption and cells in line with _selectedHour and _selectedMinute. A tap on an hour
 * stores it and moves on to the minutes; a tap on a minute stores it and stays. The confirm button
 * closes with what the two fields hold, so the rounded start time can be confirmed without
 * touching the grid.
 */
#include "presentation/widgets/pickers/neumorphic_time_selector.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/base_color_widget.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_cell.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"
#include "presentation/widgets/pickers/picker_elements.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {
const int kWidth = 300;
const int kGridHeight = 200;
const int kColumns = 6;

// Shared on purpose: timeBox sizes the margin for this depth and refresh draws the box with it, so
// a deeper box also gets more room.
const double kRaisedBoxDepth = 4;

NeumorphicCell* timeBox(QWidget* parent) {
    auto* box = new NeumorphicCell(QString(), parent);
    box->setSquare(false);
    box->setPixelSize(34);
    box->setRadius(12);
    // The raised box's shadow must fade out inside the widget, or it ends in hard straight edges.
    const int room = int(std::ceil(SoftShadowPainter::shadowExtent(kRaisedBoxDepth)));
    box->setShadowRoom(room);
    // The visible box stays 88 by 64 whatever the shadow needs, since the room is added on both
    // sides: a room of 10 makes the widget 108 by 84.
    box->setFixedSize(88 + 2 * room, 64 + 2 * room);
    return box;
}
} // namespace

NeumorphicTimeSelector::NeumorphicTimeSelector(const QTime& initialTime, QWidget* parent)
    : NeumorphicDialog<QTime>(parent) {
    // Rounding first keeps the minute a multiple of five, which the grid relies on:
    // _selectedMinute / 5 is then the index of its cell.
    const QTime start = roundedTime(initialTime);
    _selectedHour = start.hour();
    _selectedMinute = start.minute();
    setPanelWidth(kWidth + 2 * 24);

    auto* column = panelLayout();
    column->setSpacing(12);

    auto* display = new QHBoxLayout();
    // The boxes' shadow room already spaces them from the colon.
    display->setSpacing(0);
    display->addStretch(1);
    _hourBox = timeBox(panel());
    _minuteBox = timeBox(panel());
    _colon = PickerElements::label(QStringLiteral(":"), panel(), 34, true, PickerElements::TextRole::Text, 0.5);
    display->addWidget(_hourBox);
    display->addWidget(_colon);
    display->addWidget(_minuteBox);
    display->addStretch(1);
    column->addLayout(display);
    connect(_hourBox, &QAbstractButton::clicked, this, [this] { setHourMode(true); });
    connect(_minuteBox, &QAbstractButton::clicked, this, [this] { setHourMode(false); });

    _caption = PickerElements::label(QString(), panel(), 16, true, PickerElements::TextRole::Grey);
    _caption->setAlignment(Qt::AlignCenter);
    column->addWidget(_caption);

    // The content widget that scrollArea puts in is not asked for (nullptr), because rebuildGrid
    // replaces it below.
    _area = PickerElements::scrollArea(panel(), nullptr);
    _area->setFixedSize(kWidth, kGridHeight);
    column->addWidget(_area, 0, Qt::AlignHCenter);

    column->addLayout(_buildButtons(panel()));
    connect(_cancel, &QAbstractButton::clicked, this, [this] { dismiss(); });
    connect(_confirm, &QAbstractButton::clicked, this, [this] { closeWith(QTime(_selectedHour, _selectedMinute)); });

    // Comes after the boxes, the caption and the area are made: the grid goes into _area, and the
    // refresh at its end writes to the others.
    rebuildGrid();
    _loadSettings();
}

QTime NeumorphicTimeSelector::roundedTime(const QTime& time) {
    int hour = time.hour();
    // Dividing by 5.0 keeps the fraction that round needs: 32 gives 6.4, so 30, and 33 gives 6.6,
    // so 35. Seconds play no part.
    int minute = 5 * int(std::round(time.minute() / 5.0));
    // 58 gives 11.6, rounds to 12 and becomes 60, which QTime does not accept as a minute, so it
    // is carried into the hour.
    if (minute == 60) {
        minute = 0;
        hour = (hour + 1) % 24;
    }
    return QTime(hour, minute);
}

QString NeumorphicTimeSelector::caption() const {
    return _caption->text();
}

void NeumorphicTimeSelector::setHourMode(bool hourMode) {
    // A tap on the box already being edited keeps the grid, and with it the cells and the keyboard
    // focus.
    if (_isHourMode == hourMode) {
        refresh();
        return;
    }
    _isHourMode = hourMode;
    rebuildGrid();
}

void NeumorphicTimeSelector::rebuildGrid() {
    // A cell picked by the keys is replaced with its grid: the keys go on in the new one, at the chosen value.
    const bool keysInGrid = _gridWidget && _gridWidget->isAncestorOf(QApplication::focusWidget());
    // The list holds plain pointers to cells that go with the old grid, so it is emptied and
    // filled again for the new one.
    _cells.clear();
    _gridWidget = new BaseColorWidget();
    auto* grid = new QGridLayout(_gridWidget);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    const int count = _isHourMode ? 24 : 12;
    const int cellSize = kWidth / kColumns;
    for (int i = 0; i < count; ++i) {
        const int value = _isHourMode ? i : i * 5;
        auto* cell =
            new NeumorphicCell(_isHourMode ? QString::number(value) : QString::asprintf("%02d", value), _gridWidget);
        cell->setFixedSize(cellSize, cellSize);
        connect(cell, &QAbstractButton::clicked, this, [this, value] {
            if (_isHourMode) {
                _selectedHour = value;
                // Comes last because it replaces the grid that the tapped cell belongs to.
                setHourMode(false);
            } else {
                _selectedMinute = value;
                refresh();
            }
        });
        // Six cells of 50 fill a row, so hour 13 lands in row 2, column 1. The 24 hours take four
        // rows, exactly the area's height of 200.
        grid->addWidget(cell, i / kColumns, i % kColumns);
        _cells.append(cell);
    }
    // rowCount() is the index just past the last row; that empty row takes the spare height and
    // keeps the two rows of minutes at the top.
    grid->setRowStretch(grid->rowCount(), 1);
    // Replacing the area's widget deletes the old grid and its cells.
    _area->setWidget(_gridWidget);
    refresh();
    if (keysInGrid) {
        const int selected = _isHourMode ? _selectedHour : _selectedMinute / 5;
        _cells.value(selected, _cells.value(0))->setFocus(Qt::OtherFocusReason);
    }
}

void NeumorphicTimeSelector::refresh() {
    _hourBox->setText(QString::asprintf("%02d", _selectedHour));
    _minuteBox->setText(QString::asprintf("%02d", _selectedMinute));
    auto boxLook = [](bool current) {
        NeumorphicCell::Look look;
        look.bold = true;
        look.depth = current ? -2 : kRaisedBoxDepth;
        if (current)
            look.textColor = NeumorphicConstants::accentColor;
        return look;
    };
    _hourBox->setLook(boxLook(_isHourMode));
    _minuteBox->setLook(boxLook(!_isHourMode));
    _caption->setText(_isHourMode ? QStringLiteral("Seleziona Ora") : QStringLiteral("Seleziona Minuti"));

    // An hour is its own cell index, while a minute is divided back: 35 is cell 7.
    const int selected = _isHourMode ? _selectedHour : _selectedMinute / 5;
    for (int i = 0; i < _cells.size(); ++i) {
        NeumorphicCell::Look look;
        if (i == selected) {
            look.fill = NeumorphicConstants::accentColor;
            look.depth = -2;
            look.textColor = QColor(Qt::white);
            look.bold = true;
        }
        _cells[i]->setLook(look);
    }
}

QCoro::Task<std::optional<QTime>> NeumorphicTimeSelector::pick(QWidget* parent, QTime initialTime) {
    // Not deleted here: the dialog has to live on after this call, until the returned task
    // completes.
    auto* dialog = new NeumorphicTimeSelector(initialTime, parent);
    return dialog->showAsync();
}

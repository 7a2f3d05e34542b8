/*
 * Lays the entries out in a grid and chooses the column count again when an entry is added or the
 * width changes.
 */
#include "presentation/pages/settings/theme_strip.h"

#include <QGridLayout>

#include <algorithm>

ThemeStrip::ThemeStrip(QWidget* parent) : QWidget(parent) {
    _grid = new QGridLayout(this);
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setSpacing(spacing);
}

void ThemeStrip::addEntry(QWidget* entry) {
    _entries.append(entry);
    setMinimumWidth(_entryWidth());
    // Forces a new layout even if the column count stays the same; otherwise the new entry would
    // not be placed.
    _columns = 0;
    _reflow();
}

void ThemeStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _reflow();
}

int ThemeStrip::_entryWidth() const {
    int widest = 0;
    for (QWidget* entry : _entries)
        widest = std::max(widest, entry->sizeHint().width());
    return widest;
}

void ThemeStrip::_reflow() {
    int columns = int(_entries.size());
    // Five entries of 100 need 564; at width 350 the count halves, rounded up, to 3, which needs
    // 332.
    while (columns > 1 && columns * _entryWidth() + (columns - 1) * spacing > width())
        columns = (columns + 1) / 2;
    if (columns == _columns)
        return;
    _columns = columns;
    for (QWidget* entry : _entries)
        _grid->removeWidget(entry);
    for (int column = 0; column <= int(_entries.size()); ++column)
        _grid->setColumnStretch(column, 0);
    for (int i = 0; i < _entries.size(); ++i)
        _grid->addWidget(_entries[i], i / columns, i % columns);
    // The empty column after the last takes the spare width, keeping entries at the left.
    _grid->setColumnStretch(columns, 1);
}

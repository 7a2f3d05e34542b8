#pragma once

#include <QPointF>
#include <QSizeF>

#include <optional>

// The scrolled view a board's state keeps its place in; the grid is one.
class BoardScroller {
public:
    virtual ~BoardScroller() = default;
    virtual bool isAttached() const = 0;
    virtual QPointF scrollOffset() const = 0;
    virtual QPointF maxScrollOffset() const = 0;
    virtual QSizeF viewportSize() const = 0;
    // After the next frame has been drawn: the offset that each given value asks for, limited to the range.
    virtual void jumpAfterNextFrame(std::optional<double> vertical, std::optional<double> horizontal) = 0;
    // After the next frame: keep the day axis's content on screen in place while the range grew at its start.
    virtual void keepPlaceAfterNextFrame(double oldOffset, double oldMaxOffset) = 0;
    virtual void animateDayAxisTo(double offset, int durationMs) = 0;
    // Where an entry of the day axis begins, as the day axis scrolls to it.
    virtual double offsetOfEntry(int entryIndex) const = 0;
};

#pragma once

#include <QObject>

class QAbstractScrollArea;
class QWheelEvent;
class QWidget;

// Where the wheel goes in the application, seen before any widget takes it:
// - No control that holds a value (a combo box, a spin box, a slider; Qt's or one of ours built on them) turns it
//   by the wheel, focused or not: the wheel goes on to what holds the control, as it would past a label, so the
//   scroll area under the pointer scrolls. A user scrolling a long page back up must not change the setting that
//   happens to pass under the pointer, nor the one just chosen. The keys still change a focused control's value,
//   and an open combo box's list (a popup of its own) keeps its wheel.
// - Shift with an upright wheel moves a scroll area along its other axis (Qt's scroll bars would page instead).
// The main window installs one on the application for as long as it lives.
class WheelRouter : public QObject {
    Q_OBJECT
public:
    explicit WheelRouter(QObject* parent = nullptr);
    ~WheelRouter() override;

    // A control whose value the wheel would turn; a scroll bar is a way to scroll, not a value.
    static bool holdsValue(const QObject* object);
    // The scroll area whose viewport the widget is, if any.
    static QAbstractScrollArea* areaOfViewport(const QWidget* widget);
    // The same turn of the wheel along the other axis, Shift let go.
    static void sendSideways(QWidget* viewport, QWheelEvent* wheel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

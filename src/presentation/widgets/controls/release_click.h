#pragma once

class QAbstractButton;
class QMouseEvent;

// A plain button's click on its release, as QAbstractButton takes it, less the paint of the raised button it makes
// before handing the click on: the button paints raised in the window's next paint, after what the click started.
// Answers false, leaving the release to QAbstractButton, for another mouse button, a button not pressed down or a
// checkable one.
bool takeReleaseClick(QAbstractButton& button, QMouseEvent& event);

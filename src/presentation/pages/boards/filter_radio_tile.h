#pragma once

#include "presentation/widgets/controls/accessible_control.h"

#include <QAbstractButton>

class ThemeProvider;

// One choice of the calendar list: a soft button with a round mark and the label. A chosen tile is pressed in and
// tinted with the accent colour, its mark filled around a white check and its label bold. To assistive technology it is
// a radio button, checked when chosen.
class FilterRadioTile : public QAbstractButton, public AccessibleControl {
    Q_OBJECT
public:
    FilterRadioTile(ThemeProvider& theme, const QString& label, int value, bool chosen, QWidget* parent = nullptr);
    int value() const { return _value; }
    bool isChosen() const { return _chosen; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::RadioButton; }
    void addAccessibleState(QAccessible::State& state) const override {
        state.checkable = true;
        state.checked = _chosen;
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Up and Down go to the choice above or below, as in a list.
    void keyPressEvent(QKeyEvent* event) override;

private:
    int _value;
    bool _chosen;
};

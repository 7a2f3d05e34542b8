#pragma once

#include <QAbstractButton>

class ThemeProvider;

// One choice of the calendar list: a soft button with a round mark and the label. A chosen tile is pressed in and
// tinted with the accent colour, its mark filled around a white check and its label bold.
class FilterRadioTile : public QAbstractButton {
    Q_OBJECT
public:
    FilterRadioTile(ThemeProvider& theme, const QString& label, int value, bool chosen, QWidget* parent = nullptr);
    int value() const { return _value; }
    bool isChosen() const { return _chosen; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _value;
    bool _chosen;
};

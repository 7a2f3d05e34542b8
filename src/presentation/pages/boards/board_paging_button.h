#pragma once

#include "presentation/widgets/painting/material_icons.h"

#include <QAbstractButton>
#include <QPixmap>

class NeumorphicCircularLoader;
class QPropertyAnimation;

// A round floating button in the accent colour with a white arrow, or a small busy ring while its step runs. It
// fades out when its end of the day axis is far, but keeps its place and its action; while Tab has it, it shows with
// its focus ring.
class BoardPagingButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE _setOpacity)
public:
    BoardPagingButton(IconData icon, const QString& tooltip, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    // Fully opaque or fully transparent, fading over 200 ms.
    void setShown(bool shown);
    double opacity() const { return _opacity; }
    QSize sizeHint() const override { return {56, 56}; }
    // Draws the looks of the boards' four arrows in the theme of now, before a board shows one.
    static void readyLooks();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Fades to the opacity it has now: full while shown or focused.
    void _fadeTo(double opacity);
    // Painted with it: the button's kept picture drawn at this opacity, with no effect's picture made at each step.
    void _setOpacity(double opacity);
    QPixmap _look() const;

    IconData _icon;
    bool _busy = false;
    bool _shown = true;
    NeumorphicCircularLoader* _loader;
    double _opacity = 1.0;
    QPropertyAnimation* _fade;
};

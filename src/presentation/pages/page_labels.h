#pragma once

#include <QString>

class QLabel;
class QWidget;

// The labels the pages build alike.
namespace PageLabels {
// A bold label at a pixel size, in the colour it inherits.
QLabel* boldLabel(const QString& text, int pixelSize, QWidget* parent = nullptr);
// The bold heading of a list or a dialog, at 1.3 times the size of the text it inherits.
QLabel* heading(const QString& text, QWidget* parent);
// A label in the theme's text colour, at a pixel size; a title is bold.
QLabel* textLabel(const QString& text, int pixelSize, bool bold, QWidget* parent = nullptr);
} // namespace PageLabels

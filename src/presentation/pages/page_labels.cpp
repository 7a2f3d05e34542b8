/*
 * Builds the plain text labels that pages share and hands each one over as a child of the given
 * parent. Two of the builders go through one helper that sets the font in pixels, while the
 * heading scales the font it starts with.
 */
#include "presentation/pages/page_labels.h"

#include "core/theme/neumorphic_constants.h"

#include <QLabel>

namespace {
QLabel* sizedLabel(const QString& text, int pixelSize, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}
} // namespace

QLabel* PageLabels::boldLabel(const QString& text, int pixelSize, QWidget* parent) {
    return sizedLabel(text, pixelSize, true, parent);
}

QLabel* PageLabels::heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    // The starting font must be sized in points, as pointSizeF() gives -1 for one sized in pixels;
    // 10 pt becomes 13 pt.
    font.setPointSizeF(font.pointSizeF() * 1.3);
    label->setFont(font);
    return label;
}

QLabel* PageLabels::textLabel(const QString& text, int pixelSize, bool bold, QWidget* parent) {
    QLabel* label = sizedLabel(text, pixelSize, bold, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, NeumorphicConstants::getTextColor());
    label->setPalette(palette);
    return label;
}

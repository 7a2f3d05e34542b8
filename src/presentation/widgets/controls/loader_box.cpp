/*
 * Puts a NeumorphicCircularLoader in a layout with centre alignment, so it stays centred when the
 * box is resized.
 */
#include "presentation/widgets/controls/loader_box.h"

#include "presentation/widgets/controls/neumorphic_circular_loader.h"

#include <QVBoxLayout>

LoaderBox::LoaderBox(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new NeumorphicCircularLoader(40, this), 0, Qt::AlignCenter);
}

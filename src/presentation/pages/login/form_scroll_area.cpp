#include "presentation/pages/login/form_scroll_area.h"

#include "presentation/widgets/controls/base_color_widget.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

FormScrollArea::FormScrollArea(int maxWidth, int spacing, QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Tab goes to the fields, and the view follows the one that has it; the view itself is no stop.
    setFocusPolicy(Qt::NoFocus);
    auto* content = new BaseColorWidget;
    setWidget(content);
    auto* outer = new QHBoxLayout(content);
    _form = new QWidget(content);
    _form->setMaximumWidth(maxWidth);
    outer->addWidget(_form);
    _column = new QVBoxLayout(_form);
    _column->setContentsMargins(24, 24, 24, 24);
    _column->setSpacing(spacing);
}

#include "presentation/pages/shell/drawer_row.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/pages/shell/top_menu_bar.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QPainter>

DrawerRow::DrawerRow(const MenuEntry& entry, int indent, QWidget* parent)
    : QAbstractButton(parent), _entry(entry), _indent(indent) {
    setText(entry.label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void DrawerRow::setExpanded(bool expanded) {
    _expanded = expanded;
    update();
}

QSize DrawerRow::sizeHint() const {
    return {240, 48};
}

void DrawerRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor text = NeumorphicConstants::getTextColor();
    if (underMouse()) {
        QColor hover = text;
        hover.setAlphaF(0.06);
        p.fillRect(rect(), hover);
    }
    const double left = 16 + _indent;
    paintMenuIcon(p, QRectF(left, (height() - 24) / 2.0, 24, 24), _entry, NeumorphicConstants::getIconColor(),
                  NeumorphicConstants::getBaseColor());
    QFont f = font();
    f.setPixelSize(15);
    p.setFont(f);
    p.setPen(text);
    const QRectF label(left + 24 + 24, 0, width() - left - 48 - 40, height());
    p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(this->text(), Qt::ElideRight, int(label.width())));
    if (_entry.kind == MenuEntry::Kind::group)
        MaterialIcons::paint(p, QRectF(width() - 40, (height() - 24) / 2.0, 24, 24),
                             _expanded ? Icons::expand_less : Icons::expand_more, text, 24);
}

/*
 * Draws one menu entry as a flat button row and reports its state to assistive technology. The
 * entry given at construction fixes icon, label and arrow; afterwards only the expanded flag
 * changes, through setExpanded, which repaints the arrow and announces the change.
 */
#include "presentation/pages/shell/drawer_row.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/pages/shell/top_menu_bar.h"
#include "presentation/widgets/painting/material_icons.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QKeyEvent>
#include <QPainter>

DrawerRow::DrawerRow(const MenuEntry& entry, int indent, QWidget* parent)
    : QAbstractButton(parent), _entry(entry), _indent(indent) {
    setText(entry.label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
}

void DrawerRow::setExpanded(bool expanded) {
    if (_expanded == expanded)
        return;
    _expanded = expanded;
    update();
    // The bits mark which states changed, not their new values: expanded and collapsed flip
    // together, and addAccessibleState gives the values.
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    Accessibility::notifyState(this, changed);
}

void DrawerRow::addAccessibleState(QAccessible::State& state) const {
    if (_entry.kind != MenuEntry::Kind::group)
        return;
    state.expandable = true;
    state.expanded = _expanded;
    state.collapsed = !_expanded;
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
    if (hasFocus())
        SoftShadowPainter::paintFocusRing(p, QRectF(rect()).adjusted(2, 2, -2, -2), 6);
    const double left = 16 + _indent;
    paintMenuIcon(p, QRectF(left, (height() - 24) / 2.0, 24, 24), _entry, NeumorphicConstants::getIconColor(),
                  NeumorphicConstants::getBaseColor());
    QFont f = font();
    f.setPixelSize(15);
    p.setFont(f);
    p.setPen(text);
    // Icon and gap take 48 px after left, and the arrow's box takes the last 40. At width 240 and
    // indent 0 the label runs from 64 for 136 px and ends at 200, where the arrow's box begins.
    // The 40 px stay free on rows without an arrow too.
    const QRectF label(left + 24 + 24, 0, width() - left - 48 - 40, height());
    p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(this->text(), Qt::ElideRight, int(label.width())));
    if (_entry.kind == MenuEntry::Kind::group)
        MaterialIcons::paint(p, QRectF(width() - 40, (height() - 24) / 2.0, 24, 24),
                             _expanded ? Icons::expand_less : Icons::expand_more, text, 24);
}

void DrawerRow::keyPressEvent(QKeyEvent* event) {
    // The list's focus movement comes first; a key it does not use goes to the button.
    if (!Accessibility::moveFocusInList(this, event, Qt::Vertical))
        QAbstractButton::keyPressEvent(event);
}

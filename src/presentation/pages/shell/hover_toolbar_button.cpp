#include "presentation/pages/shell/hover_toolbar_button.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/pages/shell/top_menu_bar.h"
#include "presentation/widgets/controls/release_click.h"
#include "presentation/widgets/painting/idle_work.h"
#include "presentation/widgets/painting/kept_look.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QHash>
#include <QKeyEvent>
#include <QPainter>

namespace {
// Room between the surface's edge and the label; a compact button gives its label nearly all of its width.
int labelInset(bool compact) {
    return compact ? 1 : 4;
}

// Every page's bar measures the same few labels, several times as it fits its row: each is shaped once.
int labelAdvance(const QFont& font, const QString& label) {
    static QHash<QString, int> measured;
    const QString key = font.key() + u'\n' + label;
    if (const auto found = measured.constFind(key); found != measured.constEnd())
        return *found;
    const int advance = QFontMetrics(font).horizontalAdvance(label);
    measured.insert(key, advance);
    return advance;
}
} // namespace

HoverToolbarButton::HoverToolbarButton(const MenuEntry& entry, QWidget* parent)
    : QAbstractButton(parent), _entry(entry) {
    setText(entry.label);
    setCursor(Qt::PointingHandCursor);
    setToolTip(entry.label);
    // As the soft buttons: reached by Tab, while a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

void HoverToolbarButton::setSelected(bool selected) {
    if (_isSelected == selected)
        return;
    _isSelected = selected;
    update();
    QAccessible::State changed;
    changed.selected = true;
    Accessibility::notifyState(this, changed);
}

QAccessible::Role HoverToolbarButton::accessibleRole() const {
    return _entry.kind == MenuEntry::Kind::logoutButton ? QAccessible::Button : QAccessible::PageTab;
}

void HoverToolbarButton::addAccessibleState(QAccessible::State& state) const {
    if (_entry.kind == MenuEntry::Kind::logoutButton)
        return;
    state.selectable = true;
    state.selected = _isSelected;
    state.hasPopup = _entry.kind == MenuEntry::Kind::group;
}

QColor HoverToolbarButton::contentColor() const {
    return _contentColorOf(_isSelected);
}

QColor HoverToolbarButton::_contentColorOf(bool selected) const {
    if (_fixedColor)
        return *_fixedColor;
    return selected ? NeumorphicConstants::accentColor : NeumorphicConstants::getTextColor();
}

void HoverToolbarButton::setCompact(bool compact) {
    if (_compact == compact)
        return;
    _compact = compact;
    updateGeometry();
}

int HoverToolbarButton::widthFor(bool compact) const {
    QFont f = font();
    f.setPixelSize(12);
    f.setBold(true);
    const int advance = labelAdvance(f, text());
    // The label has the surface less its inset on either side, within the 3 px the shadow keeps, and a pixel to
    // spare for the rounding of its width.
    return compact ? qBound(44, advance + 2 * (3 + labelInset(true)) + 2, 120) : qBound(64, advance + 20, 120);
}

QSize HoverToolbarButton::sizeHint() const {
    return {widthFor(_compact), 58};
}

void HoverToolbarButton::enterEvent(QEnterEvent* event) {
    _isHovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HoverToolbarButton::leaveEvent(QEvent* event) {
    _isHovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// The page a click opens selects this button or drops its selection, and its bar draws the look of that state: the
// look is readied while the user is still here, so that the page's first paint finds it drawn.
void HoverToolbarButton::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    if (_entry.kind == MenuEntry::Kind::logoutButton)
        return;
    IdleWork::add(this, [this] {
        if (isVisible() && !size().isEmpty())
            _lookOf(!_isSelected, false);
    });
}

void HoverToolbarButton::mouseReleaseEvent(QMouseEvent* event) {
    // The page the click opens is on its way before the button paints raised again.
    if (!takeReleaseClick(*this, *event))
        QAbstractButton::mouseReleaseEvent(event);
}

void HoverToolbarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, _look());
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing);
        SoftShadowPainter::paintFocusRing(p, _surface().adjusted(-1, -1, 1, 1), kRadius + 1);
    }
}

QRectF HoverToolbarButton::_surface() const {
    return QRectF(rect()).adjusted(3, 3, -3, -3);
}

// Every page makes its own bar, so the same few looks are painted again at each navigation: each is drawn once, into
// a pixmap kept under everything that it is drawn from.
QPixmap HoverToolbarButton::_lookOf(bool selected, bool hovered) const {
    QFont f = font();
    f.setPixelSize(12);
    f.setBold(selected);
    const QColor content = _contentColorOf(selected);
    const double depth = depthOf(selected, hovered);
    const double intensity = intensityOf(selected);
    const QColor surface = NeumorphicConstants::getToolbarColor();
    const std::optional<QColor> light = NeumorphicConstants::getShadowLightColor();
    const QString key =
        QString::asprintf("toolbar-button:%g:%g:%d:%u:%u:%d:%u:%u:%u:", depth, intensity, int(_compact), content.rgba(),
                          surface.rgba(), int(light.has_value()), light ? light->rgba() : 0u,
                          unsigned(_entry.icon.codePoint), unsigned(_entry.badge ? _entry.badge->codePoint : 0)) +
        f.key() + u':' + text();
    return KeptLook::of(*this, key, [&](QPainter& p) {
        SoftShadowStyle style;
        style.depth = depth;
        style.intensity = intensity;
        style.color = surface;
        style.lightShadow = light;
        style.radius = kRadius;
        const QRectF area = _surface();
        SoftShadowPainter::paint(p, area, style);
        const QRectF icon(width() / 2.0 - 12, area.top() + 6, 24, 24);
        paintMenuIcon(p, icon, _entry, content, std::nullopt);
        p.setFont(f);
        p.setPen(content);
        const int inset = labelInset(_compact);
        const QRectF label(area.left() + inset, icon.bottom() + 2, area.width() - 2 * inset, 18);
        p.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetrics(f).elidedText(text(), Qt::ElideRight, int(label.width())));
    });
}

void HoverToolbarButton::keyPressEvent(QKeyEvent* event) {
    if (Accessibility::moveFocusInList(this, event, Qt::Horizontal))
        return;
    // Down opens a group's drop-down, as in a menu bar; Up and Down leave the bar no other way.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        if (event->key() == Qt::Key_Down && _entry.kind == MenuEntry::Kind::group)
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

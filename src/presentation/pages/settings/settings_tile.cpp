/*
 * Draws one settings row, a mark, a title with subtitle and an optional trailing control, and lets
 * the whole row act as a button. The grid has the mark in column 0, the texts in column 1 and the
 * control in column 2; _placeTrailing moves the control under the texts when the row gets too
 * narrow, and runs again on each resize. setAction decides whether the tile is active, and mouse,
 * keyboard and assistive technology all end in the same _onTap.
 */
#include "presentation/pages/settings/settings_tile.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/painting/theme_colors.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

SettingsTile::SettingsTile(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _panel = new NeumorphicContainer(this);
    _panel->setDepth(3);
    _panel->setPadding(14);
    outer->addWidget(_panel);
    _grid = new QGridLayout(_panel);
    _grid->setHorizontalSpacing(markSpacing);
    _grid->setVerticalSpacing(10);
    _swatch = new NeumorphicContainer(_panel);
    _swatch->setDepth(-2);
    _swatch->setShape(SoftShadowStyle::Shape::RoundRect, 6);
    _swatch->setFixedSize(markSize, markSize);
    _icon = new QLabel(_panel);
    _icon->setFixedSize(markSize, markSize);
    // The swatch and the icon share one cell; setMark shows one of them and hides the other, so
    // the texts start at the same place either way.
    _grid->addWidget(_swatch, 0, 0, Qt::AlignVCenter);
    _grid->addWidget(_icon, 0, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    _title = new QLabel(_panel);
    _title->setWordWrap(true);
    QFont font = _title->font();
    font.setPixelSize(16);
    font.setBold(true);
    _title->setFont(font);
    ThemeColors::bindText(_title, ContentColor::Text);
    _subtitle = new QLabel(_panel);
    _subtitle->setWordWrap(true);
    QFont small = _subtitle->font();
    small.setPixelSize(14);
    _subtitle->setFont(small);
    // Centred beside a taller trailing control, title and subtitle kept together.
    texts->addStretch(1);
    texts->addWidget(_title);
    texts->addWidget(_subtitle);
    texts->addStretch(1);
    _grid->addLayout(texts, 0, 1);
    _grid->setColumnStretch(1, 1);
    // There is no control yet, so this call only sets the minimum width.
    _placeTrailing();
}

QString SettingsTile::title() const {
    return _title->text();
}

// Gives back the text as it was set. The label's own text may contain added invisible break
// characters and would not compare equal.
QString SettingsTile::subtitle() const {
    return _subtitleText;
}

void SettingsTile::setTitle(const QString& title) {
    _title->setText(title);
    Accessibility::notifyNameChanged(this);
}

// An empty function turns the tile back into plain content: it leaves the Tab order, loses its
// focus ring and is announced as a group.
void SettingsTile::setAction(std::function<void()> onTap) {
    _onTap = std::move(onTap);
    if (_onTap)
        setCursor(Qt::PointingHandCursor);
    // As the soft buttons: reached by Tab, while a click leaves the focus where it was.
    setFocusPolicy(_onTap ? Qt::TabFocus : Qt::NoFocus);
    _panel->setFocusRingOwner(_onTap ? this : nullptr);
}

QAccessible::Role SettingsTile::accessibleRole() const {
    return _onTap ? QAccessible::Button : QAccessible::Grouping;
}

void SettingsTile::accessibleActivate() {
    // Assistive technology can ask for activation on an inert tile too, and calling an empty
    // std::function would throw.
    if (_onTap)
        _onTap();
}

void SettingsTile::keyPressEvent(QKeyEvent* event) {
    // Activation is tried first and only on a tile that acts; keys used by neither step go to the
    // base class, so that a parent can still handle them.
    if (_onTap && activateByKey(event))
        return;
    // Up and Down go through the page's tiles that act, as through a list.
    if (Accessibility::moveFocusInList(this, event, Qt::Vertical))
        return;
    QWidget::keyPressEvent(event);
}

void SettingsTile::setTrailing(QWidget* trailing) {
    _trailing = trailing;
    trailing->setParent(_panel);
    // The control beside the title is named by it: a switch reads "Tema scuro", not nothing.
    _title->setBuddy(trailing);
    // The flag has to agree with the cell used on the next line, because _placeTrailing moves the
    // control only when its answer differs from the flag.
    _trailingBelow = false;
    _grid->addWidget(trailing, 0, 2, Qt::AlignVCenter);
    _placeTrailing();
}

// The width taken by the margins of the panel and of the grid, which neither the mark nor the
// texts can use.
int SettingsTile::_chromeWidth() const {
    const QMargins panel = _panel->contentsMargins();
    const QMargins grid = _grid->contentsMargins();
    return panel.left() + panel.right() + grid.left() + grid.right();
}

void SettingsTile::_placeTrailing() {
    // The larger of the hint and the minimum counts. A button fixed at 180 has a minimum of 180,
    // so it is measured as 180 even if its hint is smaller.
    const int trailingWidth = _trailing ? _trailing->sizeHint().expandedTo(_trailing->minimumSize()).width() : 0;
    const int markColumn = markSize + markSpacing;
    // Narrow enough for the control under the texts, never so narrow that it is cut.
    setMinimumWidth(_chromeWidth() + markColumn + std::max(trailingWidth, minTextWidth / 2));
    if (!_trailing)
        return;
    // What is left for the texts if the control stays beside them. markSpacing is subtracted
    // twice: once within markColumn and once for the gap before the control.
    const int textRoom = width() - _chromeWidth() - markColumn - markSpacing - trailingWidth;
    const bool below = textRoom < minTextWidth;
    // Most resizes do not cross the limit; leaving here avoids rebuilding the grid, and with it
    // another layout pass, on each of them.
    if (below == _trailingBelow)
        return;
    _trailingBelow = below;
    _grid->removeWidget(_trailing);
    // Row 1, column 1 puts the control under the texts and not under the mark.
    if (below)
        _grid->addWidget(_trailing, 1, 1, Qt::AlignRight);
    else
        _grid->addWidget(_trailing, 0, 2, Qt::AlignVCenter);
}

void SettingsTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _placeTrailing();
}

void SettingsTile::setMark(IconData icon, std::optional<QColor> iconColor) {
    _iconColor = iconColor;
    // The swatch needs both the swatch icon and a colour; the swatch icon without a colour is
    // drawn as an ordinary icon.
    const bool swatch = icon == swatchIcon && iconColor.has_value();
    _swatch->setVisible(swatch);
    _icon->setVisible(!swatch);
    if (swatch)
        _swatch->setColor(PaletteColor::Custom, *iconColor);
    else
        ThemeColors::bindIcon(_icon, icon, ContentColor::Icon, markSize, iconColor);
}

QColor SettingsTile::markColor() const {
    // Without a colour of its own the mark reports the theme's icon colour at the time of the
    // call.
    return _iconColor.value_or(NeumorphicConstants::getIconColor());
}

void SettingsTile::setSubtitle(const QString& text, std::optional<QColor> color) {
    _subtitleText = text;
    // Addresses have no spaces: a break is allowed after each of their separators, so a long one wraps too.
    QString shown = text;
    // A text with a space is left alone, since it can wrap there. In one without, "a/b-c" gets a
    // zero-width space after "/" and after "-", which allows a break but shows nothing.
    if (!text.contains(QLatin1Char(' ')))
        for (const QString& separator : {QStringLiteral("/"), QStringLiteral("-"), QStringLiteral(".")})
            shown.replace(separator, separator + QChar(0x200B));
    _subtitle->setText(shown);
    QFont font = _subtitle->font();
    // A subtitle with its own colour is also bold; setting it again without one returns it to
    // normal weight.
    font.setBold(color.has_value());
    _subtitle->setFont(font);
    ThemeColors::bindText(_subtitle, ContentColor::Subtitle, color);
}

void SettingsTile::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // The release must fall inside the tile, so dragging out before letting go cancels the tap.
    // The action runs last, and nothing here uses the tile after it.
    if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        _onTap();
}

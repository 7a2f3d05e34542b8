/*
 * Draws one dashboard tile and turns mouse and key input into a tap, a drag or a pull of the list.
 * The constructor lays out the title with its icon, then the optional value, details and close
 * button. A left press starts a timer, and what follows decides the gesture: holding still or
 * moving far enough lifts the tile, a mostly downward move may pull the list instead, and an early
 * release inside the tile is a tap. Dragging and pulling exclude each other and are only reported
 * by signals; moving tiles or the list is left to the receiver.
 */
#include "presentation/pages/dashboard/dashboard_card.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/pages/dashboard/dashboard_layout.h"
#include "presentation/pages/dashboard/dashboard_pressable.h"
#include "presentation/pages/inset_rule.h"
#include "presentation/widgets/controls/base_color_widget.h"
#include "presentation/widgets/controls/readable_color.h"
#include "presentation/widgets/controls/vertical_scroll_area.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
class EmbossedIcon : public QWidget {
public:
    EmbossedIcon(IconData icon, QColor color, QWidget* parent) : QWidget(parent), _icon(icon), _color(color) {
        setFixedSize(32, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The lifted glyph: a light edge up-left, a dark one down-right.
        const QRectF r(2, 2, 28, 28);
        // The two edges are painted first and the glyph last, so that it covers all but their
        // one-pixel rims. The 28-pixel square starts at 2, so even the shifted copies stay within
        // the 32-pixel widget. A theme without a light shadow gets a translucent white.
        const QColor light = NeumorphicConstants::getShadowLightColor().value_or(QColor(255, 255, 255, 160));
        MaterialIcons::paint(p, r.translated(-1, -1), _icon, light, 28);
        MaterialIcons::paint(p, r.translated(1, 1), _icon, QColor(0, 0, 0, 50), 28);
        MaterialIcons::paint(p, r, _icon, DashboardCard::readableOnBase(_color), 28);
    }

private:
    IconData _icon;
    QColor _color;
};

class CloseButton : public DashboardPressable {
public:
    CloseButton(std::function<void()> onClose, QWidget* parent)
        : DashboardPressable(QStringLiteral("cardCloseButton"), std::move(onClose), parent) {
        setFixedSize(26, 26);
        setToolTip(QStringLiteral("Nascondi"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        SoftShadowStyle style = raisedStyle(2, NeumorphicConstants::getBaseColor());
        style.radius = 6;
        paintFace(style, 3, Icons::close, QColor(0x75, 0x75, 0x75), 14);
    }
};

} // namespace

DashboardCard::DashboardCard(ThemeProvider& theme, Options options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
    setCursor(Qt::PointingHandCursor);
    // As the soft buttons: reached by Tab, while a click leaves the focus where it was.
    if (_options.onTap)
        setFocusPolicy(Qt::TabFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    _titleLabel = new QLabel(this);
    QFont titleFont = _titleLabel->font();
    titleFont.setPixelSize(14);
    titleFont.setBold(true);
    _titleLabel->setFont(titleFont);
    _titleLabel->setText(_options.title);
    _titleLabel->setMinimumWidth(20);
    // The title's own length is ignored in the layout; otherwise a long title would widen the
    // tile, and the text shortened in resizeEvent would change the very width it was measured
    // against.
    _titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(_titleLabel, 1);
    header->addWidget(new EmbossedIcon(_options.icon, _options.iconColor, this));
    layout->addLayout(header);

    if (!_options.value.isEmpty()) {
        layout->addSpacing(int(_options.valueSpacing.value_or(8)));
        _valueLabel = new QLabel(_options.value, this);
        QFont valueFont = _valueLabel->font();
        valueFont.setPixelSize(int(_options.valueFontSize.value_or(32)));
        valueFont.setWeight(QFont::ExtraBold);
        _valueLabel->setFont(valueFont);
        if (_options.valuePadding)
            _valueLabel->setContentsMargins(*_options.valuePadding);
        auto applyValueColour = [this] {
            QPalette palette = _valueLabel->palette();
            palette.setColor(QPalette::WindowText,
                             readableOnBase(_options.valueColor.value_or(NeumorphicConstants::accentColor)));
            _valueLabel->setPalette(palette);
        };
        applyValueColour();
        // The label is the connection's context, so the colour handler is cut off when the label
        // is destroyed.
        connect(&theme, &ThemeProvider::changed, _valueLabel, applyValueColour);
        layout->addWidget(_valueLabel);
    }
    if (_options.details) {
        layout->addSpacing(8);
        auto* rule = new InsetRule(-2, PaletteColor::Base, this);
        rule->setFixedHeight(2);
        layout->addWidget(rule);
        layout->addSpacing(8);
        QScrollArea* scroll = new VerticalScrollArea(this);
        // The scroll area takes ownership of the details widget. It gets all the height left under
        // the rule, so long details scroll instead of stretching the tile.
        scroll->setWidget(_options.details);
        layout->addWidget(scroll, 1);
    } else {
        layout->addStretch(1);
    }
    if (_options.onClose) {
        _closeButton = new CloseButton(_options.onClose, this);
        // The button sits in the corner outside the layout and reaches over the icon: in a tile
        // 200 wide it spans x 172 to 198 and the icon 148 to 180, so it has to lie on top.
        _closeButton->raise();
    }
    QPalette palette = _titleLabel->palette();
    palette.setColor(QPalette::WindowText, NeumorphicConstants::getTextColor());
    _titleLabel->setPalette(palette);
}

QColor DashboardCard::readableOnBase(const QColor& color) {
    // The Material shades are chosen for light bases, where they stay as they are; on a dark base a shade that
    // would all but vanish (brown 700) is lifted just as far as it needs to stand out, so that its hue stays.
    const QColor base = NeumorphicConstants::getBaseColor();
    if (base.lightnessF() >= 0.5 || ReadableColor::contrast(color, base) >= 3.0)
        return color;
    QColor lifted = color;
    // Each step starts from the original colour, so the factors do not add up: the third try is
    // 130 percent of its brightness, not 110, 120 and 130 multiplied. The first factor to reach a
    // contrast of 3 wins, and 250 ends the search even if none does.
    for (int factor = 110; factor <= 250 && ReadableColor::contrast(lifted, base) < 3.0; factor += 10)
        lifted = color.lighter(factor);
    return lifted;
}

void DashboardCard::resizeEvent(QResizeEvent*) {
    if (_closeButton)
        _closeButton->move(width() - _closeButton->width() - 2, 2);
    // The text is cut from the full title in the options, not from the label's current text, so a
    // tile that grows again gets back the letters it had lost.
    _titleLabel->setText(
        _titleLabel->fontMetrics().elidedText(_options.title, Qt::ElideRight, qMax(20, _titleLabel->width())));
}

void DashboardCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    SoftShadowStyle style;
    // A pressed tile lies flat, but rises again once it is being dragged. The face is inset by 4
    // pixels, which leaves room inside the widget for the shadow and the focus ring.
    style.depth = _pressed && !_dragging ? 0 : 2;
    style.intensity = 0.9;
    style.color = NeumorphicConstants::getBaseColor();
    style.lightShadow = NeumorphicConstants::getShadowLightColor();
    style.radius = 6;
    SoftShadowPainter::paint(p, QRectF(rect()).adjusted(4, 4, -4, -4), style);
    if (hasFocus())
        SoftShadowPainter::paintFocusRing(p, QRectF(rect()).adjusted(2, 2, -2, -2), 8);
}

QAccessible::Role DashboardCard::accessibleRole() const {
    return _options.onTap ? QAccessible::Button : QAccessible::Grouping;
}

void DashboardCard::accessibleActivate() {
    if (_options.onTap)
        _options.onTap();
}

void DashboardCard::keyPressEvent(QKeyEvent* event) {
    // Activation is tried first, then the arrows; whatever neither of them uses goes to QWidget,
    // which lets the parent have it.
    if (_options.onTap && activateByKey(event))
        return;
    // The arrow keys go to the tile beside, above or below, as the grid places them.
    if (Accessibility::moveFocusByPlace(this, event))
        return;
    QWidget::keyPressEvent(event);
}

void DashboardCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    _pressed = true;
    _dragging = false;
    _pulling = false;
    // Distances are measured in screen coordinates, which stay valid if the tile itself moves
    // under the pointer.
    _pressPos = event->globalPosition().toPoint();
    _lastPos = _pressPos;
    _pressPoint = event->position().toPoint();
    // The timer is made at the first press and reused; starting it again at each press begins the
    // full delay anew.
    if (!_liftTimer) {
        _liftTimer = new QTimer(this);
        _liftTimer->setSingleShot(true);
        _liftTimer->setInterval(liftDelayMs);
        connect(_liftTimer, &QTimer::timeout, this, &DashboardCard::_lift);
    }
    _liftTimer->start();
    update();
}

void DashboardCard::_lift() {
    if (!_pressed || _dragging || _pulling)
        return;
    // Holding still counts as a drag from here on. The signal goes out at once with the last known
    // position, so the receiver learns of it before the pointer moves, and the release will end a
    // drag instead of tapping.
    _dragging = true;
    update();
    emit dragMoved(_lastPos);
}

void DashboardCard::mouseMoveEvent(QMouseEvent* event) {
    if (!_pressed)
        return;
    const QPoint global = event->globalPosition().toPoint();
    _lastPos = global;
    const QPoint delta = global - _pressPos;
    // Below 12 pixels of combined movement the gesture stays open and the timer keeps running. A
    // move of (5, 14) sums to 19 and 14 is at least twice 5, so it pulls if that is allowed; (8,
    // 14) falls short of 16 and drags. The choice then holds until the release.
    if (!_dragging && !_pulling && delta.manhattanLength() >= 12) {
        _liftTimer->stop();
        // Mostly downwards with the list at its top: the list is pulled, the tile stays.
        if (delta.y() > 0 && delta.y() >= 2 * qAbs(delta.x()) && _pullAllowed && _pullAllowed())
            _pulling = true;
        else
            _dragging = true;
        update();
    }
    if (_dragging)
        emit dragMoved(global);
    else if (_pulling)
        emit pullMoved(qMax(0, delta.y()));
}

void DashboardCard::mouseReleaseEvent(QMouseEvent* event) {
    if (!_pressed)
        return;
    // The state is reset before anything is emitted, so a receiver finds the tile at rest. Drag
    // and pull return early, which keeps them from also counting as a tap.
    _pressed = false;
    if (_liftTimer)
        _liftTimer->stop();
    update();
    const QPoint global = event->globalPosition().toPoint();
    if (_dragging) {
        _dragging = false;
        emit dragEnded(global);
        return;
    }
    if (_pulling) {
        _pulling = false;
        emit pullEnded(qMax(0, global.y() - _pressPos.y()));
        return;
    }
    // Sliding off the tile before letting go cancels the tap.
    if (rect().contains(event->position().toPoint()) && _options.onTap)
        _options.onTap();
}

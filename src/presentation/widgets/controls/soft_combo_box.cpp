/*
 * Replaces the whole painting of a QComboBox while choice, popup and keys stay with Qt. The size
 * hints reserve room that paintEvent then divides between icon, text and arrow, so some of the
 * constants below serve both sides. Colours are resolved on each paint, which is why a theme
 * change needs no more than update().
 */
#include "presentation/widgets/controls/soft_combo_box.h"

#include "core/providers/theme_provider.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"
#include "presentation/widgets/painting/theme_colors.h"

#include <QPainter>

#include <algorithm>

namespace {
// As the input fields: the shadow room around the box, the text's room before it and the arrow's after it.
constexpr int shadowRoom = 4;
constexpr int textLeft = 16;
constexpr int arrowRoom = 40;
constexpr int iconPixels = 22;
constexpr int textPixels = 16;
} // namespace

SoftComboBox::SoftComboBox(QWidget* parent) : QComboBox(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(textPixels);
    setFont(f);
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, qOverload<>(&QWidget::update));
}

QSize SoftComboBox::sizeHint() const {
    QSize hint = QComboBox::sizeHint();
    // The base hint covers the entries, and the drawn box takes extra room on both sides: 120 px
    // becomes 176.
    hint.setWidth(hint.width() + textLeft + arrowRoom);
    hint.setHeight(std::max(hint.height(), boxHeight));
    return hint;
}

QSize SoftComboBox::minimumSizeHint() const {
    QSize hint = QComboBox::minimumSizeHint();
    hint.setHeight(std::max(hint.height(), boxHeight));
    return hint;
}

void SoftComboBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    SoftShadowStyle style;
    style.depth = -2;
    style.color = ThemeColors::resolve(PaletteColor::Input);
    style.lightShadow = ThemeColors::resolve(ShadowColor::Light);
    style.radius = 12;
    const QRectF box = QRectF(rect()).adjusted(shadowRoom, shadowRoom, -shadowRoom, -shadowRoom);
    SoftShadowPainter::paint(p, box, style);

    QColor text = ThemeColors::resolve(ContentColor::Text);
    QColor icon = ThemeColors::resolve(ContentColor::Icon);
    if (!isEnabled()) {
        text.setAlphaF(0.5);
        icon.setAlphaF(0.5);
    }
    int left = int(box.left()) + textLeft;
    // With no current entry the index is -1, itemIcon gives a null icon and the text starts at
    // textLeft.
    const QIcon entryIcon = itemIcon(currentIndex());
    if (!entryIcon.isNull()) {
        const QRect at(left, (height() - iconPixels) / 2, iconPixels, iconPixels);
        entryIcon.paint(&p, at, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        left += iconPixels + 10;
    }
    // In a widget 200 px wide the box spans 4 to 196: with an icon the text starts at 52 and gets
    // 196 - 40 - 52 = 104 px. A very narrow widget would make this negative, hence the max with 0.
    const QRect textRect(left, 0, std::max(0, int(box.right()) - arrowRoom - left), height());
    p.setPen(text);
    p.setFont(font());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(currentText(), Qt::ElideRight, textRect.width()));
    MaterialIcons::paint(p, QRectF(box.right() - 32, (height() - 24) / 2.0, 24, 24), Icons::arrow_drop_down, icon, 24);
    if (hasFocus()) {
        QColor ring = ThemeColors::resolve(ContentColor::Accent);
        ring.setAlphaF(0.6);
        p.setPen(QPen(ring, 1.5));
        p.setBrush(Qt::NoBrush);
        // Radius 11 on a box 1 px smaller on each side follows the box's own corner of 12.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 11, 11);
    }
}

/*
 * Lays out and paints one register row as a raised card, or a sunken one when selected. The static
 * rect functions hold the geometry that painting shares with the hit test in RegisterListView, so
 * the handle is grabbed where it is drawn. paint() works from both ends inwards: handle and
 * picture from the left, marks from the right, and the title and subtitle get the width that
 * remains.
 */
#include "presentation/pages/registers/register_row_delegate.h"

#include "core/theme/neumorphic_constants.h"
#include "core/utils/visible_text.h"
#include "presentation/pages/registers/register_form.h"
#include "presentation/pages/registers/register_list_model.h"
#include "presentation/widgets/controls/network_image_loader.h"
#include "presentation/widgets/painting/material_icons.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QPainter>
#include <QPainterPath>

namespace {
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}
} // namespace

RegisterRowDelegate::RegisterRowDelegate(NetworkImageLoader& pictures, QObject* parent)
    : QStyledItemDelegate(parent), _pictures(pictures) {}

// Of the 76 pixels of a row, 4 stay free above the card and 8 below it, which makes the gap of 12
// between two cards.
QRect RegisterRowDelegate::cardRect(const QRect& rowRect) {
    return QRect(rowRect.left() + sideMargin, rowRect.top() + 4, rowRect.width() - 2 * sideMargin, rowHeight);
}

QRect RegisterRowDelegate::handleRect(const QRect& rowRect) {
    const QRect card = cardRect(rowRect);
    return QRect(card.left() + 4, card.top(), handleWidth, card.height());
}

// Must not depend on the index, because the view asks for uniform item sizes.
QSize RegisterRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), rowHeight + rowGap);
}

void RegisterRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const RegisterRow row = index.data(RegisterListModel::RowRole).value<RegisterRow>();
    const bool selected = _wide && index.data(RegisterListModel::SelectedRole).toBool();
    // The cast is unchecked: the index has to come straight from a RegisterListModel, so a proxy
    // model set between it and the view would break this.
    const auto* model = static_cast<const RegisterListModel*>(index.model());
    const ThemeData theme = NeumorphicConstants::currentTheme();
    const QColor text = NeumorphicConstants::getTextColor(theme);
    const QColor subtitle = NeumorphicConstants::getSubtitleColor(theme);
    const QColor icon = NeumorphicConstants::getIconColor(theme);
    const QColor accent = NeumorphicConstants::accentColor;

    // Paired with the restore() at the end: font, pen and clip would otherwise leak into the next
    // row, which is painted with the same painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = cardRect(option.rect);
    SoftShadowStyle style;
    style.depth = selected ? -2 : 2;
    style.color = selected ? NeumorphicConstants::getInputColor(theme) : NeumorphicConstants::getBaseColor(theme);
    style.lightShadow = selected ? NeumorphicConstants::getShadowLightColorInset(theme)
                                 : NeumorphicConstants::getShadowLightColor(theme);
    style.radius = 12;
    SoftShadowPainter::paint(*painter, card, style);

    // For a row starting at x 0 the picture begins at 24 without handles; with them the handle
    // covers 20 to 55 and the picture begins at 59.
    int x = card.left() + 8;
    if (model->handles() != RegisterListModel::Handles::Hidden) {
        const double opacity = model->handles() == RegisterListModel::Handles::Dimmed ? 0.3 : 1.0;
        MaterialIcons::paint(*painter, handleRect(option.rect), Icons::drag_indicator, withAlpha(icon, opacity), 22);
        x = handleRect(option.rect).right() + 4;
    }
    // The picture square.
    const QRect avatar(x, card.center().y() - 20, 40, 40);
    QPainterPath clip;
    clip.addRoundedRect(avatar, 8, 8);
    painter->fillPath(clip, withAlpha(icon, 0.1));
    QImage picture;
    // The picture is requested while painting, and until its state is Loaded the row shows its
    // letter or icon. The view connects the loader's finished signal to the model, through which
    // the row learns of the arrival.
    if (!row.imageUrl.isEmpty()) {
        _pictures.request(row.imageUrl);
        if (_pictures.state(row.imageUrl) == NetworkImageLoader::State::Loaded)
            picture = _pictures.image(row.imageUrl);
    }
    if (!picture.isNull()) {
        painter->setClipPath(clip);
        painter->drawImage(avatar,
                           picture.scaled(avatar.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        // The clip must end here, or the marks and texts outside the picture square would be cut
        // away.
        painter->setClipping(false);
    } else if (!row.letter.isEmpty()) {
        QFont font = option.font;
        font.setPixelSize(20);
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(text);
        painter->drawText(avatar, Qt::AlignCenter, row.letter);
    } else {
        // A row that has no picture address gets a pale icon, one whose picture is not there to
        // draw a grey one.
        const QColor fallback = row.imageUrl.isEmpty() ? withAlpha(icon, 0.4) : QColor(Qt::gray);
        MaterialIcons::paint(*painter, avatar, row.fallbackIcon, fallback, 24);
    }

    // The marks at the right end.
    int right = card.right() - 12;
    // Runs backwards because the last badge stands rightmost, and gapBefore is the space on its
    // left. With right at 300, a badge of size 20 and a gapBefore of 6, the mark starts at 278 and
    // the next one is placed from 270.
    for (auto it = row.badges.crbegin(); it != row.badges.crend(); ++it) {
        const QRect mark(right - 2 - it->size, card.center().y() - it->size / 2, it->size, it->size);
        MaterialIcons::paint(*painter, mark, it->icon, it->color, it->size);
        right = mark.left() - 2 - it->gapBefore;
    }
    const int textLeft = avatar.right() + 16;
    QFont titleFont = option.font;
    titleFont.setPixelSize(15);
    titleFont.setBold(true);
    QFont subtitleFont = option.font;
    subtitleFont.setPixelSize(13);
    // Ends 4 pixels before the leftmost mark, so each badge shortens the title and subtitle, which
    // are elided to fit.
    const QRect titleRect(textLeft, card.top() + 12, right - textLeft - 4, 20);
    const QRect subtitleRect(textLeft, card.top() + 33, right - textLeft - 4, 18);
    painter->setFont(titleFont);
    painter->setPen(selected ? accent : text);
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(VisibleText::of(row.title), Qt::ElideRight, titleRect.width()));
    painter->setFont(subtitleFont);
    painter->setPen(selected ? accent : withAlpha(subtitle, 0.7));
    painter->drawText(
        subtitleRect, Qt::AlignLeft | Qt::AlignVCenter,
        painter->fontMetrics().elidedText(VisibleText::of(row.subtitle), Qt::ElideRight, subtitleRect.width()));
    if (!row.version.isEmpty()) {
        QFont small = option.font;
        small.setPixelSize(9);
        painter->setFont(small);
        painter->setPen(withAlpha(subtitle, 0.5));
        const QRect versionRect(card.left(), card.top(), card.width() - 12, card.height() - 4);
        painter->drawText(versionRect, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("v") + row.version);
    }
    painter->restore();
}

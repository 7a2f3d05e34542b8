#include "presentation/pages/registers/register_list_view.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/pages/registers/register_form.h"
#include "presentation/pages/registers/register_list_model.h"
#include "presentation/widgets/controls/network_image_loader.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}
} // namespace

QRect RegisterRowDelegate::cardRect(const QRect& rowRect) {
    return QRect(rowRect.left() + sideMargin, rowRect.top() + 4, rowRect.width() - 2 * sideMargin, rowHeight);
}

QRect RegisterRowDelegate::handleRect(const QRect& rowRect) {
    const QRect card = cardRect(rowRect);
    return QRect(card.left() + 4, card.top(), handleWidth, card.height());
}

QSize RegisterRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), rowHeight + rowGap);
}

void RegisterRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const RegisterRow row = index.data(RegisterListModel::RowRole).value<RegisterRow>();
    const bool selected = _wide && index.data(RegisterListModel::SelectedRole).toBool();
    const auto* model = static_cast<const RegisterListModel*>(index.model());
    const ThemeData theme = NeumorphicConstants::currentTheme();
    const QColor text = NeumorphicConstants::getTextColor(theme);
    const QColor subtitle = NeumorphicConstants::getSubtitleColor(theme);
    const QColor icon = NeumorphicConstants::getIconColor(theme);
    const QColor accent = NeumorphicConstants::accentColor;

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
    if (!row.imageUrl.isEmpty()) {
        auto& loader = NetworkImageLoader::instance();
        loader.request(row.imageUrl);
        if (loader.state(row.imageUrl) == NetworkImageLoader::State::Loaded)
            picture = loader.image(row.imageUrl);
    }
    if (!picture.isNull()) {
        painter->setClipPath(clip);
        painter->drawImage(avatar,
                           picture.scaled(avatar.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        painter->setClipping(false);
    } else if (!row.letter.isEmpty()) {
        QFont font = option.font;
        font.setPixelSize(20);
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(text);
        painter->drawText(avatar, Qt::AlignCenter, row.letter);
    } else {
        const QColor fallback = row.imageUrl.isEmpty() ? withAlpha(icon, 0.4) : QColor(Qt::gray);
        MaterialIcons::paint(*painter, avatar, row.fallbackIcon, fallback, 24);
    }

    // The marks at the right end.
    int right = card.right() - 12;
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
    const QRect titleRect(textLeft, card.top() + 12, right - textLeft - 4, 20);
    const QRect subtitleRect(textLeft, card.top() + 33, right - textLeft - 4, 18);
    painter->setFont(titleFont);
    painter->setPen(selected ? accent : text);
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(row.title, Qt::ElideRight, titleRect.width()));
    painter->setFont(subtitleFont);
    painter->setPen(selected ? accent : withAlpha(subtitle, 0.7));
    painter->drawText(subtitleRect, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(row.subtitle, Qt::ElideRight, subtitleRect.width()));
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

RegisterListView::RegisterListView(RegisterListModel* model, QWidget* parent)
    : QListView(parent), _model(model), _delegate(new RegisterRowDelegate(this)) {
    setModel(model);
    setItemDelegate(_delegate);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setContentsMargins(0, 8, 0, 8);
    connect(&NetworkImageLoader::instance(), &NetworkImageLoader::finished, model, &RegisterListModel::pictureArrived);
}

QPoint RegisterListView::handleCenter(int row) const {
    return RegisterRowDelegate::handleRect(visualRect(_model->index(row))).center();
}

void RegisterListView::mousePressEvent(QMouseEvent* event) {
    _pressRow.reset();
    _pressOnHandle = false;
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    _pressRow = index.row();
    _pressPos = event->position().toPoint();
    _pressOnHandle = _model->handles() == RegisterListModel::Handles::Active &&
                     RegisterRowDelegate::handleRect(visualRect(index)).contains(_pressPos);
}

void RegisterListView::mouseMoveEvent(QMouseEvent* event) {
    if (!_pressRow)
        return;
    const QPoint pos = event->position().toPoint();
    if (!_dragRow && _pressOnHandle && (pos - _pressPos).manhattanLength() >= QApplication::startDragDistance())
        _dragRow = _pressRow;
    if (_dragRow) {
        _dragPos = pos;
        viewport()->update();
    }
}

int RegisterListView::_dropIndexAt(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return pos.y() < 0 ? 0 : _model->rowCount();
    const QRect rect = visualRect(index);
    return pos.y() < rect.center().y() ? index.row() : index.row() + 1;
}

void RegisterListView::mouseReleaseEvent(QMouseEvent* event) {
    const std::optional<int> pressed = _pressRow;
    const std::optional<int> dragged = _dragRow;
    _pressRow.reset();
    _dragRow.reset();
    viewport()->update();
    if (event->button() != Qt::LeftButton || !pressed)
        return;
    if (dragged) {
        emit rowDropped(*dragged, _dropIndexAt(event->position().toPoint()));
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.row() == *pressed)
        emit rowTapped(index.row());
}

void RegisterListView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    if (!_dragRow)
        return;
    // The row in flight, see-through, under the pointer, and the gap it would drop into.
    QPainter painter(viewport());
    const QRect source = visualRect(_model->index(*_dragRow));
    const int target = _dropIndexAt(_dragPos);
    const int lineY = target < _model->rowCount() ? visualRect(_model->index(target)).top()
                                                  : visualRect(_model->index(_model->rowCount() - 1)).bottom();
    painter.fillRect(QRect(RegisterRowDelegate::sideMargin, lineY, viewport()->width() - 32, 2),
                     NeumorphicConstants::accentColor);
    painter.setOpacity(0.6);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = source.translated(0, _dragPos.y() - _pressPos.y());
    _delegate->paint(&painter, option, _model->index(*_dragRow));
}

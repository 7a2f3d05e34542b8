/*
 * Lists employees or vehicles as rows with a switch and closes with the ids that are switched on.
 * The dialog holds the data and the selection; the model and the delegate point back to it and ask
 * by row number, so they keep no copy. A tap or a key ends in toggleRow, which changes
 * _selectedIds and has the row painted again. Pictures are requested while a row is painted, and
 * the loader's finished signal triggers the repaint that shows them.
 */
#include "presentation/widgets/pickers/resource_selector.h"

#include "core/api/api_client.h"
#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/visible_text.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/network_image_loader.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/painting/material_icons.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"
#include "presentation/widgets/pickers/picker_elements.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <functional>

namespace {

// The delegate takes 6 off above and below, which leaves a surface of 60; the avatar of 40 then
// sits with 10 over and under it.
const int kRowHeight = 72;
const int kAvatar = 40;

// Rows are drawn from the dialog's own data; the model tells the view how many there are, and assistive technology
// what each row reads as (its two lines) and whether it is chosen (a check box each).
class RowModel : public QAbstractListModel {
public:
    // The count is a function, asked again at each use, so the model holds no number that could
    // differ from the dialog's lists.
    RowModel(const ResourceSelector* selector, std::function<int()> count, QObject* parent)
        : QAbstractListModel(parent), _selector(selector), _count(count) {}
    // A valid parent is a row, and the rows of a flat list have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : _count(); }
    QVariant data(const QModelIndex& index, int role) const override {
        // The dialog's row methods index their lists without a check, so an index past the end has
        // to be stopped here.
        if (!index.isValid() || index.row() >= _count())
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return _selector->firstLine(index.row());
        case Qt::AccessibleDescriptionRole:
            return _selector->secondLine(index.row()).value_or(QString());
        case Qt::CheckStateRole:
            return _selector->isOn(index.row()) ? Qt::Checked : Qt::Unchecked;
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // The flag announces a check box but does not make it editable: the model has no setData
        // of its own, and the inherited one refuses. Changes go through toggleRow.
        return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
    }
    void changedAll() {
        if (_count() > 0)
            emit dataChanged(index(0), index(_count() - 1));
    }

private:
    const ResourceSelector* _selector;
    std::function<int()> _count;
};

class RowDelegate : public QStyledItemDelegate {
public:
    // The switch serves as a model for pictures and sits in no layout, so it is given its size by
    // hand. The translucent background keeps the area around it see-through when it is drawn over
    // a row.
    RowDelegate(const ResourceSelector* selector, QObject* parent) : QStyledItemDelegate(parent), _selector(selector) {
        _switch.setSwitchHeight(24);
        _switch.setAttribute(Qt::WA_DontShowOnScreen);
        _switch.setAttribute(Qt::WA_TranslucentBackground);
        _switch.resize(_switch.sizeHint());
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return QSize(option.rect.width(), kRowHeight);
    }

    // Works from the outside in: surface, avatar, switch, then the text, whose width is what the
    // avatar and the switch leave over.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int row = index.row();
        const bool on = _selector->isOn(row);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        const QRectF surface = QRectF(option.rect).adjusted(8, 6, -10, -6);
        SoftShadowStyle s;
        s.depth = on ? -2 : 2;
        s.color = on ? NeumorphicConstants::getInputColor() : NeumorphicConstants::getBaseColor();
        s.lightShadow = NeumorphicConstants::getAdjustedShadowLightColor();
        s.radius = 12;
        SoftShadowPainter::paint(*painter, surface, s);
        // The row the keys act on, while the list has the focus.
        if (option.state & QStyle::State_HasFocus)
            SoftShadowPainter::paintFocusRing(*painter, surface.adjusted(-3, -3, 3, 3), 14);

        const QRectF avatar(surface.left() + 12, surface.center().y() - kAvatar / 2.0, kAvatar, kAvatar);
        paintAvatar(*painter, avatar, row);

        const QPixmap& sw = switchPixmap(on);
        // A pixmap counts device pixels, but the painter works in logical ones: 80 pixels at a
        // ratio of 2 take 40 on the row.
        const QSizeF swSize = QSizeF(sw.size()) / sw.devicePixelRatio();
        const QPointF switchAt(surface.right() - 12 - swSize.width(), surface.center().y() - swSize.height() / 2.0);
        painter->drawPixmap(switchAt, sw);

        // Keeps a gap of 12 on both sides. With the avatar ending at 60 and the switch starting at
        // 300, the text starts at 72, is 216 wide and ends at 288.
        const QRectF text(avatar.right() + 12, surface.top(), switchAt.x() - avatar.right() - 24, surface.height());
        QFont first = option.font;
        first.setPixelSize(15);
        first.setWeight(QFont::Bold);
        QFont second = option.font;
        second.setPixelSize(12);
        const QFontMetrics fm1(first), fm2(second);
        const auto subtitle = _selector->secondLine(row);
        // The lines are centred as one block. Heights of 18 and 15 with the gap of 2 make 35, so
        // the first line starts 17.5 above the centre; without a second line the first is centred
        // alone. A second line that is present but empty still takes its space.
        const double total = fm1.height() + (subtitle ? fm2.height() + 2 : 0);
        double y = text.center().y() - total / 2;
        painter->setFont(first);
        painter->setPen(NeumorphicConstants::getTextColor());
        painter->drawText(QRectF(text.left(), y, text.width(), fm1.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          fm1.elidedText(_selector->firstLine(row), Qt::ElideRight, int(text.width())));
        if (subtitle) {
            y += fm1.height() + 2;
            painter->setFont(second);
            painter->setPen(NeumorphicConstants::getSubtitleColor());
            painter->drawText(QRectF(text.left(), y, text.width(), fm2.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              fm2.elidedText(*subtitle, Qt::ElideRight, int(text.width())));
        }
        painter->restore();
    }

private:
    // The real switch, photographed once per look: rows stay cheap to paint.
    const QPixmap& switchPixmap(bool on) const {
        // The key joins the state with three theme colours, so a theme change leads to a new
        // picture instead of a stale one. Earlier pictures stay in the hash and are found again
        // when their colours return.
        const QString key = QStringLiteral("%1/%2/%3/%4")
                                .arg(on)
                                .arg(NeumorphicConstants::accentColor.rgba())
                                .arg(NeumorphicConstants::getBaseColor().rgba())
                                .arg(NeumorphicConstants::getInputColor().rgba());
        auto it = _switchPixmaps.find(key);
        if (it == _switchPixmaps.end()) {
            _switch.setValue(on);
            it = _switchPixmaps.insert(key, _switch.grab());
        }
        // Refers to an entry inside the hash, so it holds only until the next insert; paint draws
        // it before asking for another.
        return *it;
    }

    void paintAvatar(QPainter& painter, const QRectF& tile, int row) const {
        QColor background = NeumorphicConstants::getIconColor();
        background.setAlphaF(0.1);
        QPainterPath clip;
        clip.addRoundedRect(tile, 8, 8);
        painter.fillPath(clip, background);

        const QString url = _selector->imageUrl(row);
        auto& loader = NetworkImageLoader::instance();
        if (!url.isEmpty()) {
            // Only rows on screen ask for their picture.
            loader.request(url);
            const auto state = loader.state(url);
            if (state == NetworkImageLoader::State::Loaded) {
                const QImage image = loader.image(url);
                painter.save();
                painter.setClipPath(clip);
                // Fills the tile without distortion by letting the longer side overflow. A picture
                // of 200 by 100 becomes 80 by 40 in the tile of 40, and the clip cuts 20 off at
                // the left and at the right.
                const QSizeF scaled = QSizeF(image.size()).scaled(tile.size(), Qt::KeepAspectRatioByExpanding);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(QRectF(tile.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled),
                                  image);
                painter.restore();
                return;
            }
            if (state == NetworkImageLoader::State::Loading) {
                paintLoader(painter, tile);
                return;
            }
        }
        if (_selector->type() == SelectorType::employee) {
            QFont f = painter.font();
            f.setPixelSize(20);
            f.setWeight(QFont::Bold);
            painter.setFont(f);
            painter.setPen(NeumorphicConstants::getTextColor());
            painter.drawText(tile, Qt::AlignCenter, _selector->fallbackText(row));
        } else {
            QColor icon = NeumorphicConstants::getIconColor();
            icon.setAlphaF(0.4);
            MaterialIcons::paint(painter, tile, Icons::directions_car, icon, 24);
        }
    }

    // The busy ring of size 20, as NeumorphicCircularLoader draws it.
    static void paintLoader(QPainter& painter, const QRectF& tile) {
        painter.save();
        const QRectF ring(tile.center() - QPointF(8, 8), QSizeF(16, 16));
        painter.setPen(QPen(NeumorphicConstants::accentColor, 2.5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, and a negative span runs clockwise: this one
        // starts at the top and ends at nine o'clock, leaving the upper left quarter open.
        painter.drawArc(ring, 90 * 16, -270 * 16);
        painter.restore();
    }

    const ResourceSelector* _selector;
    // Mutable, like the hash below, because painting is const and yet has to set the switch before
    // grabbing it and store the result.
    mutable AppNeumorphicSwitch _switch;
    mutable QHash<QString, QPixmap> _switchPixmaps;
};

// The list of rows: Tab reaches it, the arrows go from row to row and Space, Return or Enter switch the row.
class RowList : public QListView {
public:
    RowList(std::function<void(int)> toggle, QWidget* parent) : QListView(parent), _toggle(std::move(toggle)) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
            event->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
            // Repeats of a held key are accepted too but do nothing, so holding Space switches the
            // row once instead of flickering, and the repeats do not travel on to the list's own
            // handling.
            event->accept();
            if (!event->isAutoRepeat())
                _toggle(currentIndex().row());
            return;
        }
        QListView::keyPressEvent(event);
    }

private:
    std::function<void(int)> _toggle;
};

// The space comes from the join, so a name or surname on its own gets none before or after it.
// With both missing, an empty string goes to VisibleText::of.
QString joinName(const std::optional<QString>& name, const std::optional<QString>& surname) {
    QStringList parts;
    if (name)
        parts << *name;
    if (surname)
        parts << *surname;
    return VisibleText::of(parts.join(QLatin1Char(' ')));
}

} // namespace

QString SelectorTypes::toString(SelectorType type) {
    return type == SelectorType::employee ? QStringLiteral("SelectorType.employee")
                                          : QStringLiteral("SelectorType.vehicle");
}

// Drops repeated ids but keeps their order: 3, 5, 3 becomes 3, 5. toggleRow takes out a single
// entry, so a repeated id would leave its row on after being switched off. The rows are not stored
// yet at this point, which is why build is left to the two constructors below.
ResourceSelector::ResourceSelector(SelectorType type, QList<int> selectedIds, QWidget* parent)
    : NeumorphicDialog<QList<int>>(parent), _type(type) {
    for (int id : selectedIds)
        if (!_selectedIds.contains(id))
            _selectedIds.append(id);
}

ResourceSelector::ResourceSelector(QList<Employee> employees, QList<int> selectedIds, QWidget* parent)
    : ResourceSelector(SelectorType::employee, std::move(selectedIds), parent) {
    // Stored before build, which hands the list a model that counts these rows.
    _employees = std::move(employees);
    build();
}

ResourceSelector::ResourceSelector(QList<Vehicle> vehicles, QList<int> selectedIds, QWidget* parent)
    : ResourceSelector(SelectorType::vehicle, std::move(selectedIds), parent) {
    _vehicles = std::move(vehicles);
    build();
}

void ResourceSelector::build() {
    setPanelWidth(380 + 2 * 24);
    auto* column = panelLayout();
    column->setSpacing(12);
    _title = PickerElements::largeTitle(title(), panel());
    column->addWidget(_title);

    _list = new RowList([this](int row) { toggleRow(row); }, panel());
    _list->setAccessibleName(title());
    _list->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row and use that height for the rest, which holds because the
    // delegate returns the same height for each row.
    _list->setUniformItemSizes(true);
    // What is chosen lives in _selectedIds, not in the view's selection. The view still has a
    // current row, which the keys move and switch.
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    // Reached by Tab; a tap switches a row without taking the focus, as the buttons do.
    _list->setFocusPolicy(Qt::TabFocus);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setMouseTracking(false);
    _list->viewport()->setAutoFillBackground(false);
    _list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    _list->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 110); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    auto* model = new RowModel(
        this, [this] { return rowCount(); }, _list);
    // Neither setModel nor setItemDelegate takes ownership, so the list is made the parent of both
    // and they are deleted with it.
    _list->setModel(model);
    _list->setItemDelegate(new RowDelegate(this, _list));
    connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) { toggleRow(index.row()); });
    // A picture that arrives repaints the rows on screen.
    connect(&NetworkImageLoader::instance(), &NetworkImageLoader::finished, _list->viewport(),
            qOverload<>(&QWidget::update));
    // The delegate reads the theme colours while it paints, so a repaint is enough to take over a
    // new theme.
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, _list->viewport(), qOverload<>(&QWidget::update));
    column->addWidget(_list, 1);

    column->addLayout(_buildButtons(panel()));
    connect(_cancel, &QAbstractButton::clicked, this, [this] { dismiss(); });
    // Hands over the ids as they stand: those passed in first, then new ones in the order they
    // were switched on. An id passed in that matches no row stays in the result, since no tap can
    // remove it.
    connect(_confirm, &QAbstractButton::clicked, this, [this] { closeWith(_selectedIds); });
    _loadSettings();
}

QString ResourceSelector::title() const {
    return _type == SelectorType::employee ? QStringLiteral("Seleziona Operatori")
                                           : QStringLiteral("Seleziona Veicoli");
}

int ResourceSelector::rowCount() const {
    return int(_type == SelectorType::employee ? _employees.size() : _vehicles.size());
}

// The row must lie between 0 and rowCount() - 1; neither this nor the other row methods check it.
int ResourceSelector::itemId(int row) const {
    return _type == SelectorType::employee ? _employees[row].id : _vehicles[row].id;
}

QString ResourceSelector::firstLine(int row) const {
    if (_type == SelectorType::employee)
        return joinName(_employees[row].name, _employees[row].surname);
    // The replacement text stands in for a missing name only; a name that is present but empty
    // does not get it.
    return _vehicles[row].name ? VisibleText::of(*_vehicles[row].name) : QStringLiteral("Veicolo senza nome");
}

// Stays optional so that paint can tell a missing phone number or plate from a text and centre the
// first line alone.
std::optional<QString> ResourceSelector::secondLine(int row) const {
    return _type == SelectorType::employee ? _employees[row].mobilePhone : _vehicles[row].plate;
}

// An empty result means no picture to paintAvatar, which then goes straight to the initial or the
// car.
QString ResourceSelector::imageUrl(int row) const {
    if (_type == SelectorType::employee) {
        const auto& e = _employees[row];
        return ApiClient::getImageUrl(QStringLiteral("employees/%1").arg(e.id), e.imageExtension);
    }
    const auto& v = _vehicles[row];
    return ApiClient::getImageUrl(QStringLiteral("vehicles/%1").arg(v.id), v.imageExtension);
}

QString ResourceSelector::fallbackText(int row) const {
    if (_type != SelectorType::employee)
        return {};
    const auto& name = _employees[row].name;
    return name && !name->isEmpty() ? name->left(1).toUpper() : QStringLiteral("?");
}

// Looks up the id, not the row number, so rows that share an id are on or off together.
bool ResourceSelector::isOn(int row) const {
    return _selectedIds.contains(itemId(row));
}

void ResourceSelector::toggleRow(int row) {
    const int id = itemId(row);
    // removeOne also reports whether the id was there, so one call both tests and removes. An id
    // switched off and on again moves to the end: 5, 3 becomes 3 and then 3, 5.
    if (!_selectedIds.removeOne(id))
        _selectedIds.append(id);
    _list->update(_list->model()->index(row, 0));
}

void ResourceSelector::resizeEvent(QResizeEvent* event) {
    NeumorphicDialog<QList<int>>::resizeEvent(event);
    // 80 % of the window's height, which the dialog covers.
    const QMargins m = panel()->contentsMargins();
    // The panel's own margins come on top, so the 80 % goes to what lies inside them: a height of
    // 1000 with margins of 20 above and below gives 840.
    panel()->setFixedHeight(int(height() * 0.8) + m.top() + m.bottom());
}

QCoro::Task<std::optional<QList<int>>> ResourceSelector::pickEmployees(QWidget* parent, QList<Employee> employees,
                                                                       QList<int> selectedIds) {
    // The lists arrive by value and are moved into the dialog, so it works on its own data while
    // the caller waits for the task.
    auto* dialog = new ResourceSelector(std::move(employees), std::move(selectedIds), parent);
    return dialog->showAsync();
}

QCoro::Task<std::optional<QList<int>>> ResourceSelector::pickVehicles(QWidget* parent, QList<Vehicle> vehicles,
                                                                      QList<int> selectedIds) {
    auto* dialog = new ResourceSelector(std::move(vehicles), std::move(selectedIds), parent);
    return dialog->showAsync();
}

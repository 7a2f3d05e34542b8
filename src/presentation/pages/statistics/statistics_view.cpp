/*
 * Shows a StatisticsState on screen: a row of choices above a stack with a busy ring, an error, an
 * empty notice and the table. A pick calls a setter of the state, and the state's changed signal
 * leads back to _syncFromState, which updates the boxes, the page and the rows. _applyMeasures
 * then fits headers, pictures and column widths to the current window; it also runs when the view
 * is shown or when the view, its panel or the window is resized. The view starts no load when it
 * is built.
 */
#include "presentation/pages/statistics/statistics_view.h"

#include "core/api/api_client.h"
#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/clock.h"
#include "presentation/app/app_context.h"
#include "presentation/pages/statistics/statistics_name_cell.h"
#include "presentation/pages/statistics/statistics_state.h"
#include "presentation/pages/statistics/statistics_table_model.h"
#include "presentation/pages/statistics/statistics_table_view.h"
#include "presentation/widgets/controls/flow_row.h"
#include "presentation/widgets/controls/network_image.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/controls/soft_combo_box.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QComboBox* comboBox(int width, QWidget* parent) {
    // As tall and soft as the filter field beside it.
    auto* box = new SoftComboBox(parent);
    box->setFixedWidth(width);
    return box;
}

void selectData(QComboBox* box, const QVariant& value) {
    // With signals blocked, a selection copied from the state isn't reported as a change of the
    // box.
    const QSignalBlocker blocker(box);
    // A missing value selects nothing, and so does one the box doesn't list, because findData then
    // gives -1.
    box->setCurrentIndex(value.isValid() ? box->findData(value) : -1);
}

QString capitalised(QString text) {
    // Indexing an empty string isn't allowed, so it is returned as it is.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

// Filters and content are built first: the first theme pass and the first sync use the boxes, the
// labels, the table and the model.
StatisticsView::StatisticsView(StatisticsState& state, QWidget* parent) : QWidget(parent), _state(state) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    _buildFilters();
    column->addWidget(_filtersRow);
    _buildContent();
    column->addWidget(_stack, 1);
    connect(&_state, &StatisticsState::changed, this, &StatisticsView::_syncFromState);
    connect(&_state.context().theme(), &ThemeProvider::changed, this, &StatisticsView::_applyTheme);
    _applyTheme();
    _syncFromState();
}

void StatisticsView::_buildFilters() {
    // Centred, and in more lines where the window is too narrow for one: the page never scrolls sideways.
    _filtersRow = new QWidget(this);
    auto* inner = _filtersRow;
    auto* row = new FlowRow(16, 8, inner);
    row->setCentred(true);
    row->setContentsMargins(16, 4, 16, 4);

    // A choice of the row: picking an item hands its number to the state.
    auto choice = [this, inner, row](int width, const QString& placeholder, const QList<std::pair<QString, int>>& items,
                                     std::function<void(int)> picked) {
        QComboBox* box = comboBox(width, inner);
        if (!placeholder.isEmpty())
            box->setPlaceholderText(placeholder);
        for (const auto& [text, value] : items)
            box->addItem(text, value);
        // activated comes from the user's picks, not from setCurrentIndex, so a sync can't start a
        // load. picked is copied into the connection because it has to outlive this function.
        connect(box, &QComboBox::activated, this, [box, picked](int index) { picked(box->itemData(index).toInt()); });
        row->addWidget(box);
        return box;
    };

    const bool admin = _state.isAdmin();
    // Other users have no entity box, which is why _syncFilters tests for it.
    if (admin)
        _entity = choice(150, {},
                         {{QStringLiteral("Operatori"), int(EntityType::employee)},
                          {QStringLiteral("Veicoli"), int(EntityType::vehicle)}},
                         [this](int entity) { _state.setSelectedEntityType(EntityType(entity)); });
    // activated also comes for the item already chosen: "Mensile" again goes back to the current month.
    _view = choice(150, {},
                   {{QStringLiteral("Totale"), int(ViewType::total)},
                    {QStringLiteral("Annuale"), int(ViewType::yearly)},
                    {QStringLiteral("Mensile"), int(ViewType::monthly)}},
                   [this](int view) { _state.setSelectedViewType(ViewType(view)); });

    QList<std::pair<QString, int>> years;
    const int thisYear = _state.clock().today().year();
    // Ten years, newest first: in 2024 the list runs from 2024 down to 2015.
    for (int year = thisYear; year > thisYear - 10; --year)
        years.append({QString::number(year), year});
    _year = choice(150, QStringLiteral("Anno"), years, [this](int year) { _state.setSelectedYear(year); });

    QList<std::pair<QString, int>> months;
    // The locale is named so that the months are Italian on any system. Only the month of the date
    // is printed, so the year 2000 is arbitrary; "gennaio" becomes "Gennaio".
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    for (int month = 1; month <= 12; ++month)
        months.append({capitalised(italian.toString(QDate(2000, month, 1), QStringLiteral("MMMM"))), month});
    _month = choice(180, QStringLiteral("Mese"), months, [this](int month) { _state.setSelectedMonth(month); });

    // Without administrator rights at most the own row is listed, so a name filter would have
    // nothing to choose from.
    if (admin) {
        _filter = new NeumorphicInputField(QStringLiteral("Filtra per nome..."), Icons::search, inner);
        _filter->setFixedWidth(250);
        connect(_filter, &NeumorphicInputField::changed, this, [this](const QString& text) {
            // The cross is offered only while there is text to clear.
            _filter->setSuffixIconData(text.isEmpty() ? std::nullopt : std::optional<IconData>(Icons::close),
                                       QStringLiteral("Cancella ricerca"));
            _filter->setSuffixActive(!text.isEmpty());
            // The field adds its button to a panel already on screen, where a new child stays hidden until shown.
            if (QWidget* cross = _filter->suffixButton())
                cross->show();
            _state.setFilterText(text);
        });
        connect(_filter, &NeumorphicInputField::suffixPressed, this, [this] { _filter->setText(QString()); });
        row->addWidget(_filter);
    }
}

void StatisticsView::_buildContent() {
    // The pages must be added in the order of the Content values, loading, error, empty, table,
    // because _syncFromState and content() convert between index and value by a plain cast.
    _stack = new QStackedWidget(this);

    auto* loading = new QWidget(_stack);
    auto* loadingLayout = new QVBoxLayout(loading);
    _loader = new NeumorphicCircularLoader(40, loading);
    loadingLayout->addWidget(_loader, 0, Qt::AlignCenter);
    _stack->addWidget(loading);

    _error = new QLabel(_stack);
    _error->setAlignment(Qt::AlignCenter);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    _stack->addWidget(_error);

    _empty = new QLabel(QStringLiteral("Nessun dato da mostrare per i filtri selezionati."), _stack);
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    _stack->addWidget(_empty);

    auto* tableArea = new QWidget(_stack);
    auto* tableLayout = new QVBoxLayout(tableArea);
    // The frame's floating export button (56 px, 16 px from the corner) sits over the page's bottom right: the
    // panel ends above it, so the last row's hours are never under it.
    tableLayout->setContentsMargins(16, 16, 16, 16 + 56 + 16);
    _panel = new NeumorphicContainer(tableArea);
    _panel->setDepth(4);
    _panel->setPadding(4);
    auto* panelLayout = new QVBoxLayout(_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    _table = new StatisticsTableView(_state.context().theme(), _panel);
    _table->setAccessibleName(QStringLiteral("Statistiche"));
    // As a child of the table, the model is destroyed with it.
    _model = new StatisticsTableModel(_table);
    _table->setModel(_model);
    panelLayout->addWidget(_table);
    tableLayout->addWidget(_panel);
    _stack->addWidget(tableArea);
    // Done after the table and the model exist, since a resize of the panel leads to
    // _applyMeasures, which uses both.
    _panel->installEventFilter(this);

    connect(_table->statisticsHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { _state.onHeaderTapped(section); });
}

// Starts at the parent, so it gives the view itself only when the view is a top-level widget.
QWidget* StatisticsView::frameWidget() const {
    // The app's main window when the page is in one, else the top-level widget the view sits in.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (w->inherits("QMainWindow"))
            return w;
    return window();
}

StatisticsView::Content StatisticsView::content() const {
    return Content(_stack->currentIndex());
}

// Reads both widths anew on each call: the window's, which settles narrow or wide, and the
// panel's.
StatisticsLayout StatisticsView::layoutNow() const {
    return {frameWidget()->width(), _panel->width()};
}

QStringList StatisticsView::columns() const {
    return _state.columns(isNarrow());
}

void StatisticsView::_syncFilters() {
    const ViewType view = _state.selectedViewType();
    if (_entity)
        selectData(_entity, int(_state.selectedEntityType()));
    selectData(_view, int(view));
    // Without a year the box shows its placeholder; the same goes for a year outside the ten
    // listed.
    selectData(_year, _state.selectedYear() ? QVariant(*_state.selectedYear()) : QVariant());
    selectData(_month, _state.selectedMonth() ? QVariant(*_state.selectedMonth()) : QVariant());
    _year->setVisible(view != ViewType::total);
    _month->setVisible(view == ViewType::monthly);
}

void StatisticsView::_syncFromState() {
    _syncFilters();
    // The order of the tests matters. A load empties the rows and a failed one leaves them empty,
    // so testing for empty rows first would show the empty notice instead of the ring or the
    // error.
    if (_state.isLoading()) {
        _stack->setCurrentIndex(int(Content::loading));
    } else if (_state.errorText()) {
        _error->setText(*_state.errorText());
        _stack->setCurrentIndex(int(Content::error));
    } else if (_state.filteredData().isEmpty()) {
        _stack->setCurrentIndex(int(Content::empty));
    } else {
        _stack->setCurrentIndex(int(Content::table));
    }
    // Runs for each page, so the table's model is emptied too when there is nothing to show.
    _showRows();
}

// Setting the rows resets the model and with it the name widgets; clearing _rowsShown makes
// _applyMeasures build them again.
void StatisticsView::_showRows() {
    const EntityType entity = _state.selectedEntityType();
    _model->setRows(entity, _state.filteredData());
    _table->statisticsHeader()->setSortIndicator(_state.sortColumnIndex(),
                                                 _state.sortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    _rowsShown = false;
    _applyMeasures();
}

// Brings the table in line with the current widths and rows. It first sets headers and paddings,
// then the name widgets if needed, and last the column widths, which rest on the headers and
// paddings just set. Running it again with nothing changed gives the same table.
void StatisticsView::_applyMeasures() {
    const StatisticsLayout measures = layoutNow();
    const bool narrow = measures.isNarrow();
    const StatisticsColumnPadding padding = StatisticsColumnPadding::of(measures);
    // Must precede the width calculation: labelWidth reads these labels, and they are shorter in a
    // narrow window.
    _model->setHeaders(_state.columns(narrow));
    _table->statisticsHeader()->setPadding(padding);
    _table->cellDelegate()->setPadding(padding);

    const EntityType entity = _model->entityType();
    const QList<StatisticsRow>& rows = _model->rows();
    // The pictures stand before the names on a wide window only; they are made again when that changes.
    if (!_rowsShown || narrow != _builtNarrow) {
        // Skipped on a resize that stays on the same side of the narrow limit; building the cells
        // each time would create every picture anew. The view owns the widgets set here and
        // deletes one when it is replaced or set to null.
        for (int i = 0; i < rows.size(); ++i) {
            const QModelIndex index = _model->index(i, 0);
            if (narrow)
                _table->setIndexWidget(index, nullptr);
            else
                _table->setIndexWidget(index,
                                       new StatisticsNameCell(buildAvatar(rows[i], entity), rows[i].displayName(entity),
                                                              padding.left[0], padding.right[0]));
        }
        _builtNarrow = narrow;
        _rowsShown = true;
    }

    // Column widths: the content between the paddings; the name takes 35 % of the window when narrow.
    const QFontMetrics metrics(_table->font());
    std::array<double, 3> content{};
    // Each column starts at the width of its label and the arrow, so short values never squeeze
    // the header.
    for (int c = 0; c < 3; ++c)
        content[c] = _table->statisticsHeader()->labelWidth(c);
    if (narrow) {
        // Replaces the label's width rather than widening it; longer names are elided by the
        // delegate.
        content[0] = measures.narrowNameWidth();
    } else {
        // Allows for the picture of 40 and the gap of 12: a name 100 px long needs 152. The 40
        // must match the size set in buildAvatar.
        for (const auto& row : rows)
            content[0] = std::max<double>(content[0], 40 + StatisticsNameCell::gap +
                                                          metrics.horizontalAdvance(row.displayName(entity)));
    }
    for (const auto& row : rows) {
        // Measured on the same text the model displays, so the widest number fits.
        content[1] = std::max<double>(content[1], metrics.horizontalAdvance(QString::number(row.totalEngagements)));
        content[2] =
            std::max<double>(content[2], metrics.horizontalAdvance(StatisticsState::roundToHalf(row.totalHours)));
    }
    std::array<int, 3> widths{};
    int total = 0;
    for (int c = 0; c < 3; ++c) {
        // Rounded up for each column, so no fraction of a pixel is taken from its text.
        widths[c] = int(std::ceil(content[c] + padding.left[c] + padding.right[c]));
        total += widths[c];
    }
    // At least as wide as the panel: what is left is shared out evenly. The room is the view's less the vertical
    // bar that the rows will need, or a table that fills the view exactly would scroll sideways once the bar shows.
    const QSize view = _table->maximumViewportSize();
    int room = view.width();
    // Asks whether the rows will overflow instead of whether the bar is visible, as it may not
    // have appeared yet. Rows are 48 high: 13 of them need 624, so in a view 600 high the bar's
    // width is taken off.
    if (int(rows.size()) * _table->verticalHeader()->defaultSectionSize() > view.height())
        room -= _table->verticalScrollBar()->sizeHint().width();
    if (total < room) {
        // With a total of 500 and room for 610, each column gets 110 / 3 = 36, and the last also
        // takes the 2 left over, so the widths add up to exactly 610. A table wider than the room
        // keeps its widths and scrolls sideways.
        const int extra = (room - total) / 3;
        for (int c = 0; c < 3; ++c)
            widths[c] += extra;
        widths[2] += room - total - 3 * extra;
    }
    for (int c = 0; c < 3; ++c)
        _table->setColumnWidth(c, widths[c]);
    // A name cell follows its column's paddings.
    if (!narrow)
        for (int i = 0; i < rows.size(); ++i)
            if (auto* cell = qobject_cast<StatisticsNameCell*>(_table->indexWidget(_model->index(i, 0))))
                cell->update();
}

// Empty when the row has no image extension, which buildAvatar takes as the sign to show the
// fallback. An employee with id 7 asks for "employees/7", a vehicle for "vehicles/7".
QString StatisticsView::avatarUrl(const StatisticsRow& row, EntityType entity) {
    if (!row.imageExtension || row.imageExtension->isEmpty())
        return {};
    const QString folder = entity == EntityType::employee ? QStringLiteral("employees/") : QStringLiteral("vehicles/");
    return ApiClient::getImageUrl(folder + QString::number(row.id), row.imageExtension);
}

// Without an image address the square holds just the fallback; otherwise a network image with a
// small ring as its loading view and the same fallback as its fallback view.
QWidget* StatisticsView::buildAvatar(const StatisticsRow& row, EntityType entity, QWidget* parent) {
    auto* square = new NeumorphicContainer(parent);
    square->setDepth(-2);
    square->setShape(SoftShadowStyle::Shape::RoundRect, 8);
    square->setShadowRoom(0);
    // 40 px leaves 4 above and below in a row of 48.
    square->setFixedSize(40, 40);
    square->setObjectName(QStringLiteral("statisticsAvatar"));
    auto* layout = new QVBoxLayout(square);
    layout->setContentsMargins(0, 0, 0, 0);

    // Keeps a reference to row, so it must be called before this function returns, as both uses
    // are.
    const auto fallback = [&row, entity]() -> QWidget* {
        auto* label = new QLabel();
        label->setAlignment(Qt::AlignCenter);
        label->setObjectName(QStringLiteral("avatarFallback"));
        if (entity == EntityType::employee) {
            const QString name = row.name.value_or(QString());
            // The first letter in upper case, "anna" giving "A", or a question mark when the name
            // is missing or empty.
            label->setText(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper());
            QFont f = label->font();
            f.setBold(true);
            f.setPixelSize(20);
            label->setFont(f);
        } else {
            // The car is a character of the icon font, so the label needs that font to show it.
            label->setFont(MaterialIcons::font(24));
            label->setText(MaterialIcons::text(Icons::directions_car));
        }
        return label;
    };
    const QString url = avatarUrl(row, entity);
    if (url.isEmpty()) {
        layout->addWidget(fallback());
        return square;
    }
    auto* image = new NetworkImage(url, square);
    image->setCornerRadius(8);
    auto* loading = new QWidget();
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->setContentsMargins(0, 0, 0, 0);
    loadingLayout->addWidget(new NeumorphicCircularLoader(20, loading), 0, Qt::AlignCenter);
    image->setLoadingView(loading);
    image->setFallbackView(fallback());
    layout->addWidget(image);
    return square;
}

// A style sheet holds the colour as fixed text and doesn't follow the theme by itself, so the
// sheets are written again on each change.
void StatisticsView::_applyTheme() {
    const QString text = NeumorphicConstants::getTextColor().name();
    _empty->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(text));
    _table->setStyleSheet(QStringLiteral("QTableView { background: transparent; color: %1; }"
                                         "QHeaderView { background: transparent; }"
                                         "QHeaderView::section { background: transparent; border: none; }")
                              .arg(text));
}

void StatisticsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _applyMeasures();
}

void StatisticsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window's width decides the layout; hear its resizes too.
    QWidget* frame = frameWidget();
    // The view can be shown again inside another window. The old one is let go first, and showing
    // it again in the same window adds nothing.
    if (frame != _watchedWindow) {
        if (_watchedWindow)
            _watchedWindow->removeEventFilter(this);
        _watchedWindow = frame;
        // As its own top-level widget the view already hears its resizes through resizeEvent.
        if (_watchedWindow != this)
            _watchedWindow->installEventFilter(this);
    }
    // Widths may have changed while the view was hidden.
    _applyMeasures();
}

bool StatisticsView::eventFilter(QObject* watched, QEvent* event) {
    // A page of the stack can get its size only when it becomes the current one, so the panel may
    // be resized while the view itself is not.
    if (event->type() == QEvent::Resize && (watched == _panel || watched == _watchedWindow))
        _applyMeasures();
    // The event is passed on, not consumed: the panel and the window still have to handle their
    // own resize.
    return QWidget::eventFilter(watched, event);
}

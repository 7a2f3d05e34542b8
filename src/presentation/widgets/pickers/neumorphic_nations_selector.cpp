/*
 * Lets the user pick a country from a list fetched from the holiday service. The constructor
 * builds four pages in a stack, for loading, error, empty and list, shows the first and starts
 * load(), which later switches to one of the others. On the list page the search box feeds
 * setFilterText(), and rebuildRows() replaces the row buttons with the countries that match. A
 * click on a row goes to choose(), which closes the dialog and then calls the callback; the choice
 * does not travel through the dialog's bool result.
 */
#include "presentation/widgets/pickers/neumorphic_nations_selector.h"

#include "core/api/app_exception.h"
#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/painting/material_icons.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"
#include "presentation/widgets/pickers/picker_elements.h"
#include "presentation/widgets/pickers/row_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// A glyph in a palette colour, repainted with the theme.
class Glyph : public QWidget {
public:
    // The widget is 4 larger than the glyph, which leaves 2 on each side. The colour function is
    // called at each paint and must be set.
    Glyph(IconData icon, int size, std::function<QColor()> color, QWidget* parent)
        : QWidget(parent), _icon(icon), _size(size), _color(std::move(color)) {
        setFixedSize(size + 4, size + 4);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        MaterialIcons::paint(painter, rect(), _icon, _color(), _size);
    }

private:
    IconData _icon;
    int _size;
    std::function<QColor()> _color;
};

QColor iconColor() {
    return NeumorphicConstants::getIconColor();
}

// Adds only the stretch above the content. The caller has to add a second one after its last
// widget, or the content sinks to the bottom instead of sitting in the middle.
QWidget* centredColumn(QWidget* parent, QVBoxLayout** layout) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(16);
    column->addStretch(1);
    *layout = column;
    return page;
}

} // namespace

NeumorphicNationsSelector::NeumorphicNationsSelector(std::function<void(const NagerCountry&)> onCountrySelected,
                                                     QWidget* parent)
    : NeumorphicDialog<bool>(parent), _onCountrySelected(std::move(onCountrySelected)) {
    // The holiday page opens it with a barrier that does not close it; Escape and the close buttons still do.
    setBarrierDismissible(false);
    // 438 in all: the holder's 390 and 24 on each side.
    setPanelWidth(390 + 2 * 24);
    auto* holder = new QWidget(panel());
    // The fixed size keeps the panel from jumping when the stack changes pages.
    holder->setFixedSize(390, 500);
    _stack = new QStackedLayout(holder);
    panelLayout()->addWidget(holder);

    // Reused for the first three pages: each centredColumn() call points it at the new page's
    // layout.
    QVBoxLayout* column = nullptr;
    _loadingPage = centredColumn(holder, &column);
    column->addWidget(new NeumorphicCircularLoader(40, _loadingPage), 0, Qt::AlignHCenter);
    auto* loadingText = PickerElements::label(QStringLiteral("Caricamento nazioni..."), _loadingPage, 15, false);
    loadingText->setAlignment(Qt::AlignCenter);
    column->addWidget(loadingText);
    column->addWidget(makeCloseButton(_loadingPage, View::Loading), 0, Qt::AlignHCenter);
    column->addStretch(1);
    _stack->addWidget(_loadingPage);

    _errorPage = centredColumn(holder, &column);
    column->addWidget(new Glyph(
                          Icons::error_outline, 48, [] { return QColor::fromRgba(0xFFF44336); }, _errorPage),
                      0, Qt::AlignHCenter);
    // Empty until showError() writes the message.
    _errorLabel = PickerElements::label(QString(), _errorPage, 15, false);
    _errorLabel->setAlignment(Qt::AlignCenter);
    _errorLabel->setWordWrap(true);
    column->addWidget(_errorLabel);
    column->addWidget(makeCloseButton(_errorPage, View::Error), 0, Qt::AlignHCenter);
    column->addStretch(1);
    _stack->addWidget(_errorPage);

    _emptyPage = centredColumn(holder, &column);
    auto* emptyText = PickerElements::label(QStringLiteral("Nessuna nazione trovata."), _emptyPage, 15, false);
    emptyText->setAlignment(Qt::AlignCenter);
    column->addWidget(emptyText);
    column->addWidget(makeCloseButton(_emptyPage, View::Empty), 0, Qt::AlignHCenter);
    column->addStretch(1);
    _stack->addWidget(_emptyPage);

    _listPage = new QWidget(holder);
    auto* list = new QVBoxLayout(_listPage);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(12);
    QWidget* rows = nullptr;
    auto* area = PickerElements::scrollArea(_listPage, &rows);
    // The rows keep a gutter on each side as wide as the scroll bar, which takes the right one when it shows, so
    // the rows stay centred; the title and the search box line up with the rows' surfaces.
    QScrollBar* bar = area->verticalScrollBar();
    // The edge adds the shadow's extent, rounded up, to the gutter. With a gutter of 10 and an
    // extent of 3.2 it would be 10 + 4 = 14.
    const int gutter = bar->sizeHint().width();
    const int edge = gutter + int(std::ceil(SoftShadowPainter::shadowExtent(2)));
    auto* header = new QHBoxLayout();
    header->setContentsMargins(edge, 0, 0, 0);
    header->addWidget(PickerElements::largeTitle(QStringLiteral("Seleziona Nazione"), _listPage), 1);
    auto* closeIcon = new NeumorphicButton(Icons::close, QString(), _listPage);
    closeIcon->setToolTip(QStringLiteral("Chiudi"));
    closeIcon->setDepth(0);
    closeIcon->setPadding(4, 4);
    closeIcon->setContentColor(iconColor());
    connect(closeIcon, &QAbstractButton::clicked, this, [this] { dismiss(); });
    // Filed under its view's index, as makeCloseButton() does for the other pages.
    _closeButtons[int(View::List)] = closeIcon;
    header->addWidget(closeIcon);
    list->addLayout(header);
    _search = new NeumorphicInputField(QStringLiteral("Cerca nazione..."), Icons::search, _listPage);
    _search->setObscureText(false);
    _search->setMaxLines(1);
    _search->setContentsMargins(edge, 0, edge, 0);
    connect(_search, &NeumorphicInputField::changed, this, &NeumorphicNationsSelector::setFilterText);
    list->addWidget(_search);
    _rows = new QVBoxLayout(rows);
    _rows->setContentsMargins(gutter, 0, gutter, 0);
    // A maximum above the minimum means that the rows do not fit and the bar shows. The bar then
    // takes the right gutter's place, so that margin drops to 0; otherwise it goes back to the
    // gutter.
    connect(bar, &QScrollBar::rangeChanged, this,
            [this, gutter](int min, int max) { _rows->setContentsMargins(gutter, 0, max > min ? 0 : gutter, 0); });
    _rows->setSpacing(2);
    // Keeps a short list at the top. It must stay the last item, and rebuildRows() inserts its
    // buttons before it.
    _rows->addStretch(1);
    list->addWidget(area, 1);
    _stack->addWidget(_listPage);

    _stack->setCurrentWidget(_loadingPage);
    // Comes last because the coroutine starts running at once, up to its first suspension, and all
    // that it may switch to has to be in place.
    load(QPointer<NeumorphicNationsSelector>(this));
}

// view only selects the slot in _closeButtons; the click does the same on every page.
NeumorphicButton* NeumorphicNationsSelector::makeCloseButton(QWidget* page, View view) {
    auto* button = PickerElements::adjustedButton(std::nullopt, QStringLiteral("Chiudi"), page);
    button->setContentColor(NeumorphicConstants::getTextColor());
    // The button is the connection's context, so the connection ends with the button and the
    // lambda cannot run on a deleted one.
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, button,
            [button] { button->setContentColor(NeumorphicConstants::getTextColor()); });
    connect(button, &QAbstractButton::clicked, this, [this] { dismiss(); });
    _closeButtons[int(view)] = button;
    return button;
}

void NeumorphicNationsSelector::reject() {
    // Escape leaves every view, though a tap outside does not.
    dismiss();
}

// The request may outlast the dialog, so the coroutine works through a QPointer and not through
// this. It touches the dialog only after the check that follows the wait. The service is a local
// and lives in the coroutine's frame until the answer is in.
QCoro::Task<void> NeumorphicNationsSelector::load(QPointer<NeumorphicNationsSelector> self) {
    std::optional<QList<NagerCountry>> countries;
    QString failure;
    NagerDateService service;
    try {
        auto request = service.getAvailableCountries();
        QList<NagerCountry> answer = co_await request;
        // Set only when the request succeeds, so countries itself tells success from failure. An
        // empty answer counts as success and leads to the empty page, not to the error page.
        countries = std::move(answer);
    } catch (const AppException& error) {
        // The text is only noted here and shown after the check that the dialog still exists.
        failure = error.toString();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return; // closed meanwhile
    if (countries)
        self->showCountries(std::move(*countries));
    else
        self->showError(failure);
    // Sent after success and failure alike, once the new page is showing, but not when the dialog
    // has gone.
    emit self->loaded();
}

void NeumorphicNationsSelector::showCountries(QList<NagerCountry> countries) {
    _countries = std::move(countries);
    if (_countries.isEmpty()) {
        _view = View::Empty;
        _stack->setCurrentWidget(_emptyPage);
        return;
    }
    // The rows are built before the page is shown, and with the current _filterText, so a filter
    // set during loading already applies.
    _view = View::List;
    rebuildRows();
    _stack->setCurrentWidget(_listPage);
}

void NeumorphicNationsSelector::showError(const QString& text) {
    _view = View::Error;
    _errorLabel->setText(QStringLiteral("Errore: ") + text);
    _stack->setCurrentWidget(_errorPage);
}

QString NeumorphicNationsSelector::errorText() const {
    return _errorLabel->text();
}

// Keeps the names that contain the filter anywhere, ignoring case: "IT" finds both "Italy" and
// "Mauritius". An empty filter keeps them all.
QList<NagerCountry> NeumorphicNationsSelector::filtered(const QList<NagerCountry>& countries, const QString& filter) {
    QList<NagerCountry> kept;
    const QString needle = filter.toLower();
    for (const auto& country : countries)
        if (needle.isEmpty() || country.name.toLower().contains(needle))
            kept.append(country);
    // QString's operator< compares UTF-16 code units, as asked.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const NagerCountry& a, const NagerCountry& b) { return a.name < b.name; });
    return kept;
}

// The text is stored in any view, but rows are rebuilt only while the list is showing;
// showCountries() picks up an earlier text.
void NeumorphicNationsSelector::setFilterText(const QString& text) {
    _filterText = text;
    if (_view == View::List)
        rebuildRows();
}

QStringList NeumorphicNationsSelector::shownNames() const {
    QStringList names;
    for (const auto& c : _shown)
        names << c.name;
    return names;
}

// Throws away all the rows and builds them anew from _countries. _shown and _rowButtons are filled
// in the same order, so an index means the same country in both.
void NeumorphicNationsSelector::rebuildRows() {
    for (auto* b : _rowButtons) {
        _rows->removeWidget(b);
        // deleteLater() acts only when control is back in the event loop. Until then the old
        // button would still be visible, so it is hidden at once.
        b->hide();
        b->deleteLater();
    }
    _rowButtons.clear();
    _shown = filtered(_countries, _filterText);
    // The widget inside the scroll area, on which the row layout sits.
    QWidget* parent = _rows->parentWidget();
    for (int i = 0; i < _shown.size(); ++i) {
        auto* button = new RowButton(ShadowColor::Adjusted, parent);
        auto* row = new QHBoxLayout(button);
        row->setContentsMargins(20, 14, 20, 14);
        row->setSpacing(12);
        row->addWidget(new Glyph(Icons::public_, 22, iconColor, button));
        auto* name = PickerElements::label(_shown[i].name, button, 15, false);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(name, 1);
        row->addWidget(new Glyph(
            Icons::chevron_right, 22,
            [] {
                QColor c = iconColor();
                // Halves whatever opacity the icon colour has, so an opaque 1.0 becomes 0.5 and
                // the chevron is fainter than the globe.
                c.setAlphaF(c.alphaF() * 0.5);
                return c;
            },
            button));
        // The click keeps its own copy of the country and not the index, because _shown is
        // replaced at each change of the filter.
        const NagerCountry country = _shown[i];
        connect(button, &QAbstractButton::clicked, this, [this, country] { choose(country); });
        // Position i puts the button after the earlier rows and before the stretch at the end.
        _rows->insertWidget(i, button);
        _rowButtons.append(button);
    }
}

// The callback is copied before dismiss(), so the later call does not read a member of a closed
// dialog. Without a callback the click just closes.
void NeumorphicNationsSelector::choose(const NagerCountry& country) {
    // Closed first, then the caller hears of the country.
    auto callback = _onCountrySelected;
    dismiss();
    if (callback)
        callback(country);
}

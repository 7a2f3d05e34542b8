/*
 * Builds the engagement editor's widgets, shows the model in them and passes the user's actions on
 * as signals. The constructor makes the fields first, then the two parts that hold them, then the
 * columns that hold the parts, since each step places what the one before created. Afterwards fill
 * writes a stored engagement into the fields, showModel refreshes what surrounds them, and texts
 * and validate read them back for a save. Resizes come in through eventFilter, which moves the
 * second part and the action bar between the columns and turns the row of times. Read-only mode is
 * fixed at construction and decides which widgets and connections exist.
 */
#include "presentation/pages/editor/engagement_form_view.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/pages/editor/engagement_action_bar.h"
#include "presentation/pages/editor/selector_panel.h"
#include "presentation/pages/editor/swatch_button.h"
#include "presentation/widgets/controls/loader_box.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QFrame* divider(QFrame::Shape shape, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    return line;
}

// A scrolling column: its scroll area over a content layout.
QScrollArea* scrollColumn(QWidget* column, QVBoxLayout** content) {
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(column);
    // Tab goes to the controls inside, and the view follows the one that has it; the view itself is no stop.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The content follows the viewport's width, so the fields stretch and shrink with the column.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    *content = new QVBoxLayout(inner);
    (*content)->setContentsMargins(0, 0, 0, 0);
    // QScrollArea needs the inner widget to have its layout before it is set, and owns the widget
    // from here on.
    scroll->setWidget(inner);
    // The scroll area takes the free height of the column's outer layout; _relayout later adds the
    // action bar below it, outside the scrolled content.
    layout->addWidget(scroll, 1);
    return scroll;
}

// A read-only resource: its glyph and the names beside it, in a sunken panel.
QLabel* readOnlyPanel(QVBoxLayout* resources, QWidget* parent, const QString& label, IconData icon) {
    resources->addWidget(boldLabel(label, parent));
    auto* panel = new NeumorphicContainer(parent);
    panel->setDepth(-2);
    auto* row = new QHBoxLayout(panel);
    auto* glyph = new QLabel(MaterialIcons::text(icon), panel);
    glyph->setFont(MaterialIcons::font(20));
    row->addWidget(glyph);
    auto* names = new QLabel(panel);
    names->setWordWrap(true);
    row->addWidget(names, 1);
    resources->addWidget(panel);
    // Only the names label is handed back: _showResources fills it on each refresh, while the
    // glyph and the heading stay as they are.
    return names;
}
} // namespace

EngagementFormView::EngagementFormView(bool readOnly, const QString& title, QWidget* parent)
    : QWidget(parent), _readOnly(readOnly) {
    auto* bodyLayout = new QVBoxLayout(this);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    _bodyStack = new QStackedWidget(this);
    _bodyStack->installEventFilter(this);
    bodyLayout->addWidget(_bodyStack);

    // The order of the pages matters: the loader is 0, the error text 1 and the form 2, the
    // numbers showModel switches by.
    _bodyStack->addWidget(new LoaderBox(_bodyStack));

    _errorLabel = new QLabel(_bodyStack);
    _errorLabel->setAlignment(Qt::AlignCenter);
    _errorLabel->setWordWrap(true);
    _bodyStack->addWidget(_errorLabel);

    _form = new QWidget(_bodyStack);
    _bodyStack->addWidget(_form);

    // The fields must exist before the parts are built, as _buildFirstPart and _buildSecondPart
    // only place them.
    _buildFields();
    _firstPart = new QWidget(_form);
    _pageTitle = new QLabel(title, _firstPart);
    QFont titleFont = _pageTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    _pageTitle->setFont(titleFont);
    // An explicit minimum replaces the label's own size hint, so a long title cannot keep the
    // column from getting narrower.
    _pageTitle->setMinimumWidth(1);
    _buildFirstPart();
    _buildSecondPart();
    _buildColumns();
    _bodyStack->setCurrentIndex(0);

    // A field with a button at its end is taller than a plain one: every one-line field takes the tallest height,
    // so that the fields side by side and one under the other line up.
    int tallest = 0;
    for (auto* field : _oneLineFields())
        tallest = std::max(tallest, field->sizeHint().height());
    // This is a minimum and not a fixed height, so a field can still grow. Measuring all of them
    // first and setting afterwards is what gives them one common value.
    for (auto* field : _oneLineFields())
        field->setMinimumHeight(tallest);
}

// Creates every field, its end button, its validator and its signals. The fields start as children
// of the view and move into their boxes when _labelled puts them in a layout. Read-only mode
// leaves out the validators and the pick requests but keeps calling and opening the map.
void EngagementFormView::_buildFields() {
    auto field = [this](const QString& hint, IconData icon) {
        auto* f = new NeumorphicInputField(hint, icon, this);
        f->setReadOnly(_readOnly);
        return f;
    };
    _titleField = field(QStringLiteral("Titolo Intervento (es. Consegna materiale)"), Icons::title);
    _dateField = field(QStringLiteral("gg/mm/aaaa"), Icons::calendar_today);
    _dateField->setSuffixIconData(Icons::calendar_today, QStringLiteral("Scegli la data"));
    _dateField->setSuffixActive(!_readOnly);
    _startTimeField = field(QStringLiteral("HH:mm"), Icons::access_time);
    _endTimeField = field(QStringLiteral("HH:mm"), Icons::access_time);
    for (auto* time : {_startTimeField, _endTimeField}) {
        time->setSuffixIconData(Icons::access_time, QStringLiteral("Scegli l'ora"));
        time->setSuffixActive(!_readOnly);
    }
    _destinationNameField = field(QStringLiteral("Nome Destinazione (es. Cantiere Rossi)"), Icons::person);
    _destinationPhoneField = field(QStringLiteral("Telefono Destinazione"), Icons::phone);
    _destinationPhoneField->setSuffixIconData(Icons::phone, QStringLiteral("Chiama"));
    _addressField = field(QStringLiteral("Indirizzo (es. Via Roma 1, Milano)"), Icons::place);
    _mapsField = field(QStringLiteral("Link Google Maps"), Icons::link);
    _mapsField->setSuffixIconData(Icons::map, QStringLiteral("Apri mappa"));
    _mapsField->setSuffixActive(true);
    _noteField = field(QStringLiteral("Note (Dettagli aggiuntivi...)"), Icons::notes);
    _noteField->setMaxLines(4);
    _colorField = field(QStringLiteral("Colore (es. #RRGGBB)"), Icons::palette);
    // Created without a parent and handed to the colour field below. showModel relies on this
    // being a SwatchButton when it casts the pointer.
    _colorButton = new SwatchButton(24);
    _colorButton->setEnabled(!_readOnly);
    _colorButton->setToolTip(QStringLiteral("Scegli colore"));
    _colorField->setSuffixWidget(_colorButton);

    if (!_readOnly) {
        _titleField->setValidator(&EngagementFormRules::titleError);
        _dateField->setValidator(&EngagementFormRules::dateError);
        _startTimeField->setValidator([](const QString& text) { return EngagementFormRules::timeError(text, true); });
        _endTimeField->setValidator([](const QString& text) { return EngagementFormRules::timeError(text, false); });
        _colorField->setValidator(&EngagementFormRules::colorError);
    }

    // While fill is writing, _filling holds this signal back, so a stored value is not reported as
    // something the user typed. The time and colour fields follow the same rule.
    connect(_dateField, &NeumorphicInputField::changed, this, [this](const QString& text) {
        if (!_filling)
            emit dateTyped(text);
    });
    // One handler serves both fields; start is captured by value, so each connection keeps its
    // own, true for the start time and false for the end time.
    for (bool start : {true, false})
        connect(start ? _startTimeField : _endTimeField, &NeumorphicInputField::changed, this,
                [this, start](const QString& text) {
                    if (!_filling)
                        emit timeTyped(start, text);
                });
    connect(_colorField, &NeumorphicInputField::changed, this, [this](const QString& text) {
        if (!_filling)
            emit colorTyped(text);
    });
    // No _filling check here: the call button has to follow the text whether the user typed it or
    // fill wrote it.
    connect(_destinationPhoneField, &NeumorphicInputField::changed, this,
            [this](const QString& text) { _destinationPhoneField->setSuffixActive(!text.isEmpty()); });
    if (!_readOnly) {
        connect(_dateField, &NeumorphicInputField::suffixPressed, this, &EngagementFormView::datePickRequested);
        connect(_startTimeField, &NeumorphicInputField::suffixPressed, this, [this] { emit timePickRequested(true); });
        connect(_endTimeField, &NeumorphicInputField::suffixPressed, this, [this] { emit timePickRequested(false); });
        connect(_colorButton, &QAbstractButton::clicked, this, &EngagementFormView::colorPickRequested);
    }
    // Connected in read-only mode too, and the text is checked again at the press, so an empty
    // number never leaves the view.
    connect(_destinationPhoneField, &NeumorphicInputField::suffixPressed, this, [this] {
        if (!_destinationPhoneField->text().isEmpty())
            emit callRequested(_destinationPhoneField->text());
    });
    // Unlike the call, the map request goes out even with an empty text, so the receiver must be
    // ready for one.
    connect(_mapsField, &NeumorphicInputField::suffixPressed, this, [this] { emit mapRequested(_mapsField->text()); });
}

// Stacks a bold label over the field. The field becomes a child of the box, and the box in turn of
// the part whose layout takes it.
QWidget* EngagementFormView::_labelled(const QString& label, QWidget* field) {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(4);
    layout->addWidget(boldLabel(label, box));
    layout->addWidget(field);
    // Taller beside a neighbour's error text, the box keeps its label and field at the top, in line with it.
    layout->addStretch(1);
    return box;
}

// Builds one selector: a clickable panel with icon, count and arrow, and below it a line for the
// chosen names. The signal to emit is passed as a member pointer, so operators and vehicles share
// this code.
EngagementFormView::ResourcePicker EngagementFormView::_addPicker(QVBoxLayout* resources, const QString& label,
                                                                  IconData icon, void (EngagementFormView::*asked)()) {
    // The layout must already be set on a widget, otherwise there is no parent here;
    // _buildFirstPart makes a box for this purpose.
    QWidget* parent = resources->parentWidget();
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(4);
    layout->addWidget(boldLabel(label, box));
    ResourcePicker picker;
    picker.panel = new SelectorPanel(box);
    picker.panel->setDepth(-2);
    picker.panel->setColor(PaletteColor::Input);
    // The panel's action emits whichever signal the caller named; the view itself opens no
    // selection.
    picker.panel->action = [this, asked] { emit(this->*asked)(); };
    auto* row = new QHBoxLayout(picker.panel);
    row->setContentsMargins(12, 6, 6, 6);
    auto* iconLabel = new QLabel(picker.panel);
    iconLabel->setFont(MaterialIcons::font(20));
    iconLabel->setText(MaterialIcons::text(icon));
    row->addWidget(iconLabel);
    picker.count = new QLabel(picker.panel);
    // The stretch gives the count all the spare width and so pushes the arrow to the right end.
    row->addWidget(picker.count, 1);
    // The arrow is drawn as part of the panel, which takes its clicks and the keys: one control, one Tab stop.
    auto* drop = new NeumorphicButton(Icons::arrow_drop_down, QString(), picker.panel);
    drop->setPadding(4, 2);
    drop->setFocusPolicy(Qt::NoFocus);
    drop->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(drop);
    layout->addWidget(picker.panel);
    resources->addWidget(box);
    picker.names = new QLabel(parent);
    picker.names->setWordWrap(true);
    QFont italic = picker.names->font();
    italic.setItalic(true);
    picker.names->setFont(italic);
    resources->addWidget(picker.names);
    return picker;
}

// The count and the names arrive separately, and the names line is shown by the count. With 0 the
// panel says "Nessuno selezionato" and the line disappears; with 2 it says "2 selezionati" and the
// names are joined by commas.
void EngagementFormView::ResourcePicker::show(int chosen, const QStringList& chosenNames, bool error) {
    count->setText(EngagementFormRules::selectionCount(chosen));
    names->setText(chosenNames.join(QStringLiteral(", ")));
    names->setVisible(chosen > 0);
    panel->setError(error);
}

// Places the page title, the main fields and the resources from top to bottom. The title label
// must already exist, which is why the constructor creates it before calling this.
void EngagementFormView::_buildFirstPart() {
    auto* first = new QVBoxLayout(_firstPart);
    first->setContentsMargins(16, 16, 16, 16);
    first->addWidget(_pageTitle);
    first->addWidget(_labelled(QStringLiteral("Titolo"), _titleField));
    first->addWidget(_labelled(QStringLiteral("Data Intervento"), _dateField));
    // A plain QBoxLayout, because _arrangeTimes changes its direction at run time; the equal
    // stretch below gives each time half the row.
    _timesRow = new QBoxLayout(QBoxLayout::LeftToRight);
    _timesRow->addWidget(_labelled(QStringLiteral("Ora Inizio"), _startTimeField), 1);
    _timesRow->addWidget(_labelled(QStringLiteral("Ora Fine"), _endTimeField), 1);
    first->addLayout(_timesRow);
    first->addWidget(boldLabel(QStringLiteral("Risorse Assegnate"), _firstPart));
    auto* line = divider(QFrame::HLine, _firstPart);
    line->setFrameShadow(QFrame::Sunken);
    first->addWidget(line);
    auto* resourcesBox = new QWidget(_firstPart);
    auto* resources = new QVBoxLayout(resourcesBox);
    resources->setContentsMargins(0, 0, 0, 0);
    _buildResources(resources);
    first->addWidget(resourcesBox);
    // The stretch takes the leftover height, so the fields stay together at the top of a tall
    // column.
    first->addStretch(1);
}

// Builds either the read-only labels or the pickers, never both. _showResources branches on the
// same flag, so it touches only the set that was made here; a new use of either set needs the same
// check.
void EngagementFormView::_buildResources(QVBoxLayout* resources) {
    QWidget* box = resources->parentWidget();
    if (_readOnly) {
        _readOnlyEmployees = readOnlyPanel(resources, box, QStringLiteral("Operatori"), Icons::group);
        _readOnlyVehicles = readOnlyPanel(resources, box, QStringLiteral("Veicoli"), Icons::directions_car);
        // The vehicle names are shown as links, which need rich text. Each link's target is the
        // vehicle's id, written by _showResources and turned back into a number in the handler
        // below.
        _readOnlyVehicles->setTextFormat(Qt::RichText);
        connect(_readOnlyVehicles, &QLabel::linkActivated, this,
                [this](const QString& link) { emit vehicleOpened(link.toInt()); });
        return;
    }
    _employeePicker =
        _addPicker(resources, QStringLiteral("Operatori"), Icons::group, &EngagementFormView::employeesPickRequested);
    _vehiclePicker = _addPicker(resources, QStringLiteral("Veicoli"), Icons::directions_car,
                                &EngagementFormView::vehiclesPickRequested);
}

void EngagementFormView::_buildSecondPart() {
    // Being a direct child of _form is a temporary state that _relayout reads as "not yet placed",
    // so the second part must not be put in a column here.
    _secondPart = new QWidget(_form);
    auto* second = new QVBoxLayout(_secondPart);
    second->setContentsMargins(16, 16, 16, 16);
    second->addWidget(_labelled(QStringLiteral("Nome Destinazione"), _destinationNameField));
    second->addWidget(_labelled(QStringLiteral("Telefono Destinazione"), _destinationPhoneField));
    second->addWidget(_labelled(QStringLiteral("Indirizzo"), _addressField));
    second->addWidget(_labelled(QStringLiteral("Link Google Maps"), _mapsField));
    second->addWidget(boldLabel(QStringLiteral("Altre Informazioni"), _secondPart));
    second->addWidget(divider(QFrame::HLine, _secondPart));
    second->addWidget(_noteField);
    second->addWidget(_labelled(QStringLiteral("Colore"), _colorField));
    // Left empty here; _showInfo writes its text, or hides it while there is no stored engagement
    // to describe.
    _infoLabel = new QLabel(_secondPart);
    _infoLabel->setWordWrap(true);
    _infoLabel->setTextFormat(Qt::RichText);
    second->addWidget(_infoLabel);
    second->addStretch(1);
}

void EngagementFormView::_buildColumns() {
    // Columns: the left one scrolls the first part (and, narrow, the second too); the right one scrolls the second
    // part with the action bar under it.
    auto* columns = new QHBoxLayout(_form);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    _leftColumn = new QWidget(_form);
    _leftScroll = scrollColumn(_leftColumn, &_leftContent);
    // Both columns have the same stretch and share the width equally. When _relayout hides the
    // right one and the divider, the left takes it all.
    columns->addWidget(_leftColumn, 1);
    _columnDivider = divider(QFrame::VLine, _form);
    columns->addWidget(_columnDivider);
    _rightColumn = new QWidget(_form);
    _rightScroll = scrollColumn(_rightColumn, &_rightContent);
    columns->addWidget(_rightColumn, 1);
    // Created without a place in any layout; the _relayout call below puts it under one of the
    // columns.
    _actionBar = new EngagementActionBar(_form);

    _leftContent->addWidget(_firstPart);
    _twoColumns = true; // forces the first layout
    _relayout();
    _leftScroll->viewport()->installEventFilter(this);
    // Comes last, since it measures against the left viewport and the first part's margins, which
    // must both exist.
    _fitTimeFields();
}

// Every field but the note, which has several lines. The list drives both the common height and
// fill's cursor reset, so a new one-line field left out of it would get neither.
QList<NeumorphicInputField*> EngagementFormView::_oneLineFields() const {
    return {_titleField,   _dateField, _startTimeField, _endTimeField, _destinationNameField, _destinationPhoneField,
            _addressField, _mapsField, _colorField};
}

// Carries the typed texts only. The date, the times and the chosen resources are not in here,
// because the model holds them and adds them in its own draft.
EngagementDraft EngagementFormView::texts() const {
    EngagementDraft texts;
    texts.title = _titleField->text();
    texts.destinationName = _destinationNameField->text();
    texts.destinationPhone = _destinationPhoneField->text();
    texts.address = _addressField->text();
    texts.maps = _mapsField->text();
    texts.note = _noteField->text();
    texts.colorText = _colorField->text();
    return texts;
}

bool EngagementFormView::validate() {
    bool valid = true;
    // The field's check stands before valid in the condition, so it runs even after an earlier
    // failure: with both title and date empty, each one gets checked and not just the first.
    for (auto* field : {_titleField, _dateField, _startTimeField, _endTimeField, _colorField})
        valid = field->validate() && valid;
    return valid;
}

// Writes a stored engagement into the fields, clearing those that have no value. The clock times
// come from the model and the date from the engagement, so the model must have been loaded before
// this is called.
void EngagementFormView::fill(const Engagement& engagement, const EngagementFormModel& model) {
    // The flag has to come down again at the end: an early return in between would leave the typed
    // signals silent for good.
    _filling = true;
    _titleField->setText(engagement.title.value_or(QString()));
    _destinationNameField->setText(engagement.destinationName.value_or(QString()));
    _destinationPhoneField->setText(engagement.destinationPhone.value_or(QString()));
    _addressField->setText(engagement.address.value_or(QString()));
    _mapsField->setText(engagement.maps.value_or(QString()));
    _noteField->setText(engagement.note.value_or(QString()));
    _colorField->setText(EngagementColor::formText(engagement.colorEng));
    _dateField->setText(engagement.dateIni ? EngagementFormRules::dateText(engagement.dateIni->date()) : QString());
    _startTimeField->setText(model.startTime() ? EngagementFormRules::timeText(*model.startTime()) : QString());
    _endTimeField->setText(model.endTime() ? EngagementFormRules::timeText(*model.endTime()) : QString());
    // Long texts show from their start, not scrolled to the cursor at their end.
    for (auto* field : _oneLineFields())
        field->lineEdit()->setCursorPosition(0);
    _filling = false;
}

// Puts a chosen day in the field. _filling is not raised here, so a change the field reports still
// goes out as dateTyped; showTime and showColorText work the same way.
void EngagementFormView::showDate(const QDate& day) {
    _dateField->setText(EngagementFormRules::dateText(day));
}

void EngagementFormView::showTime(bool start, const QTime& time) {
    (start ? _startTimeField : _endTimeField)->setText(EngagementFormRules::timeText(time));
}

void EngagementFormView::showColorText(const QString& text) {
    _colorField->setText(text);
}

// Can be called after any change of the model: it refreshes the visible page, the swatch, the
// resources, the information line and the title, but leaves the fields' texts alone, so typing is
// not overwritten.
void EngagementFormView::showModel(const EngagementFormModel& model) {
    // Loading is asked first, so a message left from an earlier attempt stays hidden while new
    // data is on its way.
    if (model.isLoading())
        _bodyStack->setCurrentIndex(0);
    else if (model.errorMessage()) {
        _errorLabel->setText(*model.errorMessage());
        _bodyStack->setCurrentIndex(1);
    } else
        _bodyStack->setCurrentIndex(2);
    static_cast<SwatchButton*>(_colorButton)->setSwatchColor(model.selectedColor());
    _destinationPhoneField->setSuffixActive(!_destinationPhoneField->text().isEmpty());
    _showResources(model);
    _showInfo(model);
    // A save that left a created engagement behind turns a new engagement's editor into its editor.
    _pageTitle->setText(model.title());
}

// Collects the vehicle names in two forms, plain for the picker and as links for the read-only
// panel, then fills whichever set of widgets _buildResources made.
void EngagementFormView::_showResources(const EngagementFormModel& model) {
    const QStringList employeeNames = model.selectedEmployeeNames();
    QStringList vehicleNames;
    QStringList vehicleLinks;
    for (const auto& v : model.selectedVehicles()) {
        const QString name = EngagementFormModel::vehicleName(v);
        vehicleNames << name;
        // The id is filled in first, then colour and name together in one pass, so a percent sign
        // followed by a digit in a name is not taken for a placeholder. The name is escaped
        // because it lands in rich text: "A & B" would otherwise be read as markup.
        vehicleLinks << QStringLiteral("<a href=\"%1\" style=\"color:%2\">%3</a>")
                            .arg(v.id)
                            .arg(NeumorphicConstants::accentColor.name(), name.toHtmlEscaped());
    }
    if (_readOnly) {
        _readOnlyEmployees->setText(employeeNames.isEmpty() ? QStringLiteral("Nessuno")
                                                            : employeeNames.join(QStringLiteral(", ")));
        _readOnlyVehicles->setText(vehicleLinks.isEmpty() ? QStringLiteral("Nessuno")
                                                          : vehicleLinks.join(QStringLiteral(", ")));
        return;
    }
    // One flag marks both pickers, because the model raises it only when neither an operator nor a
    // vehicle is chosen; picking either one clears both.
    const bool error = model.showsResourceError();
    _employeePicker.show(int(model.selectedEmployeeIds().size()), employeeNames, error);
    _vehiclePicker.show(int(model.selectedVehicleIds().size()), vehicleNames, error);
}

void EngagementFormView::_showInfo(const EngagementFormModel& model) {
    const auto& engagement = model.engagement();
    // A new engagement has no id yet, and an existing one has no data until it is read; in both
    // cases the line stays hidden.
    if (!model.engagementId() || !engagement) {
        _infoLabel->hide();
        return;
    }
    _infoLabel->setText(QStringLiteral("<hr/><b>ID Intervento:</b> %1<br/><b>Data Creazione:</b> %2 &nbsp;&nbsp; "
                                       "<b>Data Ultima Modifica:</b> %3")
                            .arg(engagement->id)
                            .arg(EngagementFormRules::stamp(engagement->creationDate),
                                 EngagementFormRules::stamp(engagement->changeDate)));
    _infoLabel->show();
}

// Watches two widgets: the body, whose width sets the number of columns, and the left viewport,
// whose width also depends on the column split and the scroll bar. It passes each event on to the
// base class, so the resize still reaches the widget.
bool EngagementFormView::eventFilter(QObject* watched, QEvent* event) {
    // The body's own width chooses between one and two columns.
    if (watched == _bodyStack && event->type() == QEvent::Resize)
        _relayout();
    // The body's filter is installed before _buildColumns creates _leftScroll, so the pointer is
    // tested before it is used.
    if (_leftScroll && watched == _leftScroll->viewport() && event->type() == QEvent::Resize)
        _arrangeTimes();
    return QWidget::eventFilter(watched, event);
}

bool EngagementFormView::_timesSideBySide() const {
    return _timesRow->direction() == QBoxLayout::LeftToRight;
}

void EngagementFormView::_fitTimeFields() {
    // The widest text the editor can write in the system's form, so that no width of the page cuts a time.
    int widest = 0;
    const QFontMetrics metrics(_startTimeField->lineEdit()->font());
    // Measures 48 texts in the form timeText gives, from "00:00" to "23:55", or from "12:00 AM" to
    // "11:55 PM" on a 12-hour clock.
    for (int hour = 0; hour < 24; ++hour)
        for (int minute : {0, 55})
            widest = std::max(widest, metrics.horizontalAdvance(EngagementFormRules::timeText(QTime(hour, minute))));
    for (auto* field : {_startTimeField, _endTimeField}) {
        QLineEdit* edit = field->lineEdit();
        // The text margins are space the time cannot use, so they are added on top: a widest text
        // of 60 with margins of 30 and 34 needs 60 + 30 + 34 + 4 = 128.
        const QMargins margins = edit->textMargins();
        // Qt keeps 2 px of its own on each side of a line edit's text.
        edit->setMinimumWidth(widest + margins.left() + margins.right() + 4);
    }
    // The new minimum widths change how much room the two fields need, so the row's direction is
    // decided again.
    _arrangeTimes();
}

void EngagementFormView::_arrangeTimes() {
    // Side by side in two halves while both show their time whole, else one under the other.
    const QMargins margins = _firstPart->layout()->contentsMargins();
    // Only the width inside the first part's margins counts: a viewport of 400 with 16 on each
    // side leaves 368. Two fields of 170 with a spacing of 6 need 346 and stay side by side; at a
    // viewport of 370 only 338 is left and they are stacked.
    const int room = _leftScroll->viewport()->width() - margins.left() - margins.right();
    // The fields' minimum hints are used, not their current widths, which depend on the direction
    // being chosen. A layout's spacing can be reported as -1, and the max keeps that from lowering
    // the sum.
    const int sideBySide = _startTimeField->minimumSizeHint().width() + _endTimeField->minimumSizeHint().width() +
                           std::max(0, _timesRow->spacing());
    const auto direction = sideBySide <= room ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Set only on a real change, so that ordinary resizes do not trigger another layout pass.
    if (_timesRow->direction() != direction)
        _timesRow->setDirection(direction);
}

// Chooses one or two columns from the body's width and moves the second part and the action bar
// accordingly. A width equal to twoColumnWidth already gives two.
void EngagementFormView::_relayout() {
    const int width = _bodyStack->width();
    const bool two = width >= twoColumnWidth;
    // Returns early when nothing changes, which is the case for most steps of a resize. The parent
    // test lets the first call through whatever _twoColumns says, since the second part is then
    // still directly in _form.
    if (two == _twoColumns && _secondPart->parentWidget() != _form)
        return;
    _twoColumns = two;
    if (two) {
        // Adding a widget to a layout also takes it out of the one it was in, so no explicit
        // removal is needed when the part changes column.
        _rightContent->addWidget(_secondPart);
        // The bar goes into the column's outer layout, not the scrolled content, so it stays in
        // view while the fields scroll. The cast holds because scrollColumn gives each column a
        // QVBoxLayout.
        static_cast<QVBoxLayout*>(_rightColumn->layout())->addWidget(_actionBar);
        _rightColumn->show();
        _columnDivider->show();
    } else {
        // In one column the second part follows the first in the same scroll area, and the bar
        // moves under the left column, as the right one is about to be hidden.
        _leftContent->addWidget(_secondPart);
        static_cast<QVBoxLayout*>(_leftColumn->layout())->addWidget(_actionBar);
        _rightColumn->hide();
        _columnDivider->hide();
    }
    // The title label belongs to the two-column form only; showModel keeps its text current even
    // while it is hidden, so it is right when the page widens.
    _pageTitle->setVisible(two);
}

/*
 * Shows a company's recurring holidays to an administrator, who can add, edit, delete, clear and
 * import them; other users get a refusal text alone. The first show event starts the loads, and
 * _loadHolidays refills _holidays, from which _rebuildTable makes the rows anew. Changes run as
 * coroutines through a HolidayWriter and are followed by a reload, so rows are not patched by
 * hand. The page may be gone after a wait, so a coroutine that goes on to touch it first checks
 * guard(), or the empty result of _changeWhileBusy, which stands for the same thing.
 */
#include "presentation/pages/holidays/holidays_page.h"

#include "core/database/database_exception.h"
#include "core/providers/theme_provider.h"
#include "core/services/connectivity_service.h"
#include "core/services/preferences_store.h"
#include "core/services/settings_service.h"
#include "core/theme/color_preferences.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/clock.h"
#include "core/utils/task_group.h"
#include "core/utils/visible_text.h"
#include "data/holiday_writer.h"
#include "data/repositories/holiday_repository.h"
#include "data/repositories/repositories.h"
#include "presentation/app/app_context.h"
#include "presentation/app/notices.h"
#include "presentation/app/user_error_text.h"
#include "presentation/pages/holidays/holiday_edit_dialog.h"
#include "presentation/pages/holidays/holiday_switches.h"
#include "presentation/pages/page_labels.h"
#include "presentation/pages/settings/busy_dialog.h"
#include "presentation/pages/settings/settings_tile.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/base_color_widget.h"
#include "presentation/widgets/controls/loader_box.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/readable_color.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/pickers/neumorphic_nations_selector.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <memory>

namespace {

// A read that found the service gone has just turned the app offline: asked again, the repository answers from the
// cache. A failure that leaves the app online (a refused status, a bad answer) stands.
// failed: where the failure is kept for the page's notice.
QCoro::Task<QList<Holiday>> holidaysOrCached(AppContext& context, int companyId,
                                             std::shared_ptr<std::exception_ptr> failed) {
    // settle hands a thrown failure back as a value, so the reason can be stored in failed before
    // it is rethrown. The page's failure callback takes no argument and reads the reason from
    // there.
    auto first = settle(context.call<HolidayRepository>(&HolidayRepository::getHolidaysByCompany, companyId));
    Settled<QList<Holiday>> read = co_await first;
    if (read.ok())
        co_return std::move(*read.value);
    *failed = read.failure;
    if (!context.connectivity().isOffline())
        std::rethrow_exception(read.failure);
    auto cached = settle(context.call<HolidayRepository>(&HolidayRepository::getHolidaysByCompany, companyId));
    Settled<QList<Holiday>> held = co_await cached;
    *failed = held.failure;
    // The second read's reason has replaced the first one by now, so the notice after a failed
    // cache read speaks of the cache and not of the lost connection.
    co_return std::move(held.get());
}

// What the page says of a failed load: a cache another program holds says so, anything else asks to retry later.
QString loadFailureText(const std::exception_ptr& failure) {
    if (DatabaseException::isBusy(failure)) {
        // An exception_ptr gives access to its exception only by rethrowing it. The catch takes a
        // DatabaseException alone, so this relies on isBusy being true for no other type; another
        // one would leave this function as an exception.
        try {
            std::rethrow_exception(failure);
        } catch (const DatabaseException& error) {
            return QStringLiteral("Impossibile caricare le festività. ") + error.message();
        }
    }
    return QStringLiteral("Impossibile caricare le festività. Riprova più tardi.");
}

const QString offlineEdit = QStringLiteral("     Sei offline. Impossibile gestire le festività.");
const QString offlineDelete = QStringLiteral("     Sei offline. Impossibile eliminare le festività.");
const QString offlineClear = QStringLiteral("     Sei offline. Impossibile svuotare le festività.");
const QString offlineImport = QStringLiteral("     Sei offline. Impossibile importare festività.");

// The fallback for the delete and clear buttons while no delete colour has been read: fully
// opaque, with red 244, green 67 and blue 54.
QColor redColor() {
    return QColor::fromRgba(0xFFF44336);
}

NeumorphicButton* smallButton(IconData icon, const QString& tip, QWidget* parent) {
    auto* button = new NeumorphicButton(icon, QString(), parent);
    button->setDepth(2);
    button->setPadding(6, 4);
    button->setIconSize(18);
    button->setToolTip(tip);
    return button;
}

QStringList textsOf(const QList<QLabel*>& labels) {
    QStringList texts;
    for (const QLabel* label : labels)
        texts.append(label->text());
    return texts;
}
} // namespace

HolidaysPage::HolidaysPage(AppContext& context, Employee employee, QWidget* parent)
    : Page(context, parent), _employee(std::move(employee)) {
    // A missing administrator flag counts as no.
    _isAdmin = _employee.isAdmin.value_or(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // For a user who is no administrator the constructor returns from this branch without building
    // the table, the buttons or the switches. showEvent must therefore start no loads for them,
    // because _loadHolidays uses _listStack without checking it.
    if (!_isAdmin) {
        auto* body = new BaseColorWidget(this);
        auto* layout = new QVBoxLayout(body);
        auto* denied = new QLabel(QStringLiteral("Accesso negato"), body);
        denied->setObjectName(QStringLiteral("accessDenied"));
        layout->addWidget(denied, 0, Qt::AlignCenter);
        _scaffold = new MainScaffold(context, _employee, body, QStringLiteral("Festività"), Icons::celebration, this);
        outer->addWidget(_scaffold);
        return;
    }

    auto* scroll = new QScrollArea(this);
    // Tab goes to the controls inside, and the view follows the one that has it; the view itself is no stop.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new BaseColorWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    layout->addWidget(_buildHolidaysSection(content));
    layout->addSpacing(24);
    layout->addWidget(_buildOtherHolidaysSection(content));
    layout->addSpacing(32);
    layout->addStretch();
    scroll->setWidget(content);
    _scaffold =
        new MainScaffold(context, _employee, scroll, QStringLiteral("Anagrafica Festività"), Icons::celebration, this);
    outer->addWidget(_scaffold);
    // Comes last because it needs the buttons built above. No stored colour has been read yet, so
    // this gives them the fallback colours until _loadSettings runs on the first show.
    _applyColors();
}

HolidaysPage::~HolidaysPage() = default;

void HolidaysPage::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    // A show event comes again whenever the page returns to view. _started limits the loads to the
    // first one, so coming back later shows the list as it is held, without a new read.
    if (_started || !_isAdmin)
        return;
    _started = true;
    _loadHolidays();
    run(_loadHolidayPreferences(), FailureNotice::quiet());
    _loadSettings();
}

QString HolidaysPage::getMonthName(int month) {
    static const QStringList names{"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                                   "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};
    // Months count from 1 and the list from 0: month 4 reads names[3], Aprile. A number outside 1
    // to 12, such as 0 or 13, gives the text for unknown instead of an index outside the list.
    if (month < 1 || month > 12)
        return QStringLiteral("Sconosciuto");
    return names[month - 1];
}

QString HolidaysPage::dateText(int day, int month) {
    return QString::number(day) + QLatin1Char(' ') + getMonthName(month);
}

QStringList HolidaysPage::shownNames() const {
    return textsOf(_rowNames);
}

QStringList HolidaysPage::shownDates() const {
    return textsOf(_rowDates);
}

// ---- loads ----

void HolidaysPage::_loadHolidays() {
    _isLoading = true;
    // Index 0 is the loader and index 1 the panel with the table, in the order in which
    // _buildHolidaysSection adds them to the stack.
    _listStack->setCurrentIndex(0);
    // A failed read is not an empty list: the table keeps what it showed, and the user is told.
    auto failed = std::make_shared<std::exception_ptr>();
    // Both callbacks go through _showHolidays, so the loader is taken away after a failure as
    // well. failed is shared between the read and the failure callback because this function may
    // have returned long before they use it.
    load(
        holidaysOrCached(context(), _employee.companyId, failed),
        [this](QList<Holiday> loaded) {
            _holidays = std::move(loaded);
            _showHolidays();
        },
        FailureNotice::quiet(QStringLiteral("Errore caricamento holidays: ")),
        [this, failed] {
            _showHolidays();
            notices().show(loadFailureText(*failed), Notices::red());
        });
}

void HolidaysPage::_showHolidays() {
    _isLoading = false;
    _rebuildTable();
    _listStack->setCurrentIndex(1);
}

QCoro::Task<> HolidaysPage::_loadHolidayPreferences() {
    auto alive = guard();
    auto read = HolidaySwitches::read();
    const HolidaySwitches switches = co_await read;
    if (!alive)
        co_return;
    // The fields and the controls are set together. The controls were built with the values the
    // fields had at construction, and would go on showing those if only the fields changed here.
    _showSaturday = switches.saturday;
    _showSunday = switches.sunday;
    _showEaster = switches.easter;
    _saturday->setValue(switches.saturday);
    _sunday->setValue(switches.sunday);
    _easter->setValue(switches.easter);
}

// Independent of the holiday read, which may end before or after this. Both this method and
// _rebuildTable finish with _applyColors, so the rows get the stored colours in either order.
void HolidaysPage::_loadSettings() {
    const AppCustomTheme theme = context().theme().customTheme();
    const PreferencesStore& store = context().preferences();
    _confirmButtonColor = ColorPreferences::readColor(store, ColorPreferences::btnTextColorConfirm, theme);
    _editButtonColor = ColorPreferences::readColor(store, ColorPreferences::btnTextColorEdit, theme);
    _deleteButtonColor = ColorPreferences::readColor(store, ColorPreferences::btnTextColorDelete, theme);
    _cancelButtonColor = ColorPreferences::readColor(store, ColorPreferences::btnTextColorCancel, theme);
    _applyColors();
}

void HolidaysPage::_applyColors() {
    // The import and clear buttons are built in the same method as _newButton, so this one test
    // covers them too. It is true on the page of a user who is no administrator, where there is
    // nothing to colour.
    if (!_newButton)
        return;
    _newButton->setContentColor(_confirmButtonColor.value_or(NeumorphicConstants::accentColor));
    // The edit colour where it can be read on the theme's base, else the text colour (the default is a dark grey).
    _importButton->setContentColor(ReadableColor::onBase(_editButtonColor.value_or(QColor::fromRgba(0xDE000000)),
                                                         NeumorphicConstants::getTextColor()));
    _clearButton->setContentColor(_deleteButtonColor.value_or(redColor()));
    // A missing edit colour and one that cannot be read on the base both end in the icon colour
    // here, whereas the import button falls back to the text colour.
    for (NeumorphicButton* button : _rowEditButtons)
        button->setContentColor(ReadableColor::onBase(_editButtonColor.value_or(NeumorphicConstants::getIconColor()),
                                                      NeumorphicConstants::getIconColor()));
    for (NeumorphicButton* button : _rowDeleteButtons)
        button->setContentColor(_deleteButtonColor.value_or(redColor()));
}

// ---- building ----

QWidget* HolidaysPage::_buildSection(const QString& text, int spacing, QWidget* parent) {
    auto* section = new QWidget(parent);
    // Callers cast the section's layout back to QVBoxLayout with a static_cast. Another layout
    // type here would still compile and break them at run time.
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    auto* label = PageLabels::boldLabel(text, 18, section);
    label->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(label);
    return section;
}

QWidget* HolidaysPage::_buildHolidaysSection(QWidget* parent) {
    QWidget* section = _buildSection(QStringLiteral("Festività ricorrenti"), 0, parent);
    auto* layout = static_cast<QVBoxLayout*>(section->layout());

    auto* listArea = new QWidget(section);
    _listStack = new QStackedLayout(listArea);
    _listStack->addWidget(new LoaderBox(listArea));

    auto* panel = new NeumorphicContainer(listArea);
    panel->setDepth(-3);
    panel->setPadding(12);
    auto* panelLayout = new QVBoxLayout(panel);
    auto* tableScroll = new QScrollArea(panel);
    _tableScroll = tableScroll;
    // The sideways view around the table is no stop: Tab goes to what it holds.
    tableScroll->setFocusPolicy(Qt::NoFocus);
    tableScroll->setWidgetResizable(true);
    tableScroll->setFrameShape(QFrame::NoFrame);
    // The table does not scroll downwards in its own view: this bar is off, and _rebuildTable
    // fixes the view's height to fit the rows. Moving up and down is left to the scroll area
    // around the whole page.
    tableScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableScroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    _tablePanel = new QWidget(tableScroll);
    _tablePanel->setAutoFillBackground(false);
    _table = new QGridLayout(_tablePanel);
    _table->setHorizontalSpacing(24);
    _table->setVerticalSpacing(8);
    // The headings take row 0 and stay for the life of the page. _rebuildTable fills the grid from
    // row 1 and deletes only what it has put in _rowWidgets itself.
    _table->addWidget(PageLabels::boldLabel(QStringLiteral("Nome Festività"), 14, _tablePanel), 0, 0);
    _table->addWidget(PageLabels::boldLabel(QStringLiteral("Data"), 14, _tablePanel), 0, 1);
    _table->addWidget(PageLabels::boldLabel(QStringLiteral("Azioni"), 14, _tablePanel), 0, 2);
    _table->setColumnStretch(0, 2);
    _table->setColumnStretch(1, 1);
    tableScroll->setWidget(_tablePanel);
    tableScroll->viewport()->setAutoFillBackground(false);
    panelLayout->addWidget(tableScroll);
    _listStack->addWidget(panel);
    layout->addWidget(listArea);
    layout->addSpacing(16);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    _newButton = new NeumorphicButton(Icons::add, QStringLiteral("Nuova"), section);
    _importButton = new NeumorphicButton(Icons::public_, QStringLiteral("Carica"), section);
    _clearButton = new NeumorphicButton(Icons::delete_forever, QStringLiteral("Svuota"), section);
    for (NeumorphicButton* button : {_newButton, _importButton, _clearButton}) {
        button->setBold(true);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(_newButton, &QAbstractButton::clicked, this, [this] { _showHolidayEditDialog(); });
    connect(_importButton, &QAbstractButton::clicked, this, [this] { _showCountrySelectionDialog(); });
    connect(_clearButton, &QAbstractButton::clicked, this, [this] { _clearAllHolidays(); });
    return section;
}

void HolidaysPage::_rebuildTable() {
    // Deleting a widget takes it out of the grid and destroys its children, so the edit and delete
    // buttons go with their actions widget. The lists hold plain pointers to all of these and must
    // be emptied right after, or shownNames and _applyColors would follow pointers to deleted
    // widgets.
    for (QWidget* widget : _rowWidgets)
        delete widget;
    _rowWidgets.clear();
    _rowNames.clear();
    _rowDates.clear();
    _rowEditButtons.clear();
    _rowDeleteButtons.clear();
    int row = 1;
    for (const Holiday& holiday : _holidays) {
        auto* name = new QLabel(holiday.name, _tablePanel);
        auto* date = new QLabel(dateText(holiday.day, holiday.month), _tablePanel);
        auto* actions = new QWidget(_tablePanel);
        auto* actionsLayout = new QHBoxLayout(actions);
        actionsLayout->setContentsMargins(0, 0, 0, 0);
        actionsLayout->setSpacing(8);
        auto* edit = smallButton(Icons::edit, QStringLiteral("Modifica"), actions);
        auto* remove = smallButton(Icons::delete_, QStringLiteral("Elimina"), actions);
        actionsLayout->addWidget(edit);
        actionsLayout->addWidget(remove);
        actionsLayout->addStretch();
        _table->addWidget(name, row, 0);
        _table->addWidget(date, row, 1);
        _table->addWidget(actions, row, 2);
        // Each handler keeps its own copy of the holiday, not a row number or a reference into
        // _holidays, since that list is replaced by the next load while the button may still be
        // there.
        connect(edit, &QAbstractButton::clicked, this, [this, holiday] { _showHolidayEditDialog(holiday); });
        connect(remove, &QAbstractButton::clicked, this, [this, holiday] { _deleteHoliday(holiday); });
        _rowWidgets << name << date << actions;
        _rowNames.append(name);
        _rowDates.append(date);
        _rowEditButtons.append(edit);
        _rowDeleteButtons.append(remove);
        ++row;
    }
    // Sideways scrolling only: the table is as tall as its rows.
    _tablePanel->adjustSize();
    // Room for the horizontal bar is added whether or not it is showing, so its appearance does
    // not hide part of the last row. With a grid of 200 pixels and a bar of 14, the view is fixed
    // at 214. This has to follow the loop, as the grid's size depends on the rows just added.
    const int scrollBar = _tableScroll->horizontalScrollBar()->sizeHint().height();
    _tableScroll->setFixedHeight(_table->sizeHint().height() + scrollBar);
    _applyColors();
}

QWidget* HolidaysPage::_buildOtherHolidaysSection(QWidget* parent) {
    QWidget* section = _buildSection(QStringLiteral("Altre Festività"), 12, parent);
    auto* layout = static_cast<QVBoxLayout*>(section->layout());
    // which ties a control to its setting, and _storeSwitch reads it by the same numbers: 0 for
    // Saturday, 1 for Sunday, 2 for Easter. The two places have to change together.
    const auto makeSwitch = [this, section](bool value, int which) {
        auto* control = new AppNeumorphicSwitch(value, section);
        control->setSwitchHeight(28);
        connect(control, &AppNeumorphicSwitch::changed, this, [this, control, which](bool on) {
            // The switch takes its new position at once; the write runs on its own and does not
            // hold it up.
            control->setValue(on);
            run(_storeSwitch(which, on), FailureNotice::quiet());
        });
        return control;
    };
    const auto addTile = [layout, section](IconData icon, const QString& title, const QString& subtitle,
                                           QWidget* trailing) {
        auto* tile = new SettingsTile(section);
        tile->setTitle(title);
        tile->setMark(icon, std::nullopt);
        tile->setSubtitle(subtitle);
        tile->setTrailing(trailing);
        layout->addWidget(tile);
    };
    _saturday = makeSwitch(_showSaturday, 0);
    _sunday = makeSwitch(_showSunday, 1);
    _easter = makeSwitch(_showEaster, 2);
    addTile(Icons::calendar_today, QStringLiteral("Sabato"), QStringLiteral("Colorare il sabato come festivo"),
            _saturday);
    addTile(Icons::calendar_today, QStringLiteral("Domenica"), QStringLiteral("Colorare la domenica come festivo"),
            _sunday);
    addTile(Icons::egg, QStringLiteral("Pasqua"), QStringLiteral("Colorare Pasqua e Lunedì dell'Angelo come festivi"),
            _easter);
    return section;
}

QCoro::Task<> HolidaysPage::_storeSwitch(int which, bool value) {
    // Each branch sets the field before it waits, so the page's state agrees with the switch while
    // the write is under way. Nothing of the page is touched after the wait, which is why no guard
    // is taken. Any number other than 0 and 1 is stored as Easter.
    if (which == 0) {
        _showSaturday = value;
        auto write = SettingsService::setHolidayShowSaturday(value);
        co_await write;
    } else if (which == 1) {
        _showSunday = value;
        auto write = SettingsService::setHolidayShowSunday(value);
        co_await write;
    } else {
        _showEaster = value;
        auto write = SettingsService::setHolidayShowEaster(value);
        co_await write;
    }
}

// ---- actions ----

void HolidaysPage::_showHolidayEditDialog(std::optional<Holiday> holiday) {
    // Asked before the dialog opens, so that nobody fills in a form that cannot be saved.
    if (refuseWhenOffline(offlineEdit))
        return;
    FailureNotice failure = FailureNotice::withPrefix(QStringLiteral("Errore: "));
    run(_edit(std::move(holiday)), failure);
}

// An empty holiday opens the form for a new entry, a given one for a change. It serves twice: as
// the form's starting values, and as the loaded state that goes to the writer with the draft.
QCoro::Task<> HolidaysPage::_edit(std::optional<Holiday> holiday) {
    auto alive = guard();
    const int companyId = _employee.companyId;
    AppContext* appContext = &context();
    // One opening of the dialog is one action: its "Salva" again after a failure retries the same create.
    const CreateKeys keys;
    // The saver holds values and the application context but not the page, because a save begun in
    // the dialog may outlast the page. _saveThrough is static for the same reason.
    HolidayEditDialog::Saver saver = [appContext, holiday, companyId, keys](HolidayDraft draft) {
        return HolidaysPage::_saveThrough(*appContext, companyId, keys, std::move(draft), holiday);
    };
    HolidayEditDialog::Colors colors;
    colors.confirm = _confirmButtonColor.value_or(NeumorphicConstants::accentColor);
    colors.cancel = _cancelButtonColor.value_or(ColorPreferences::fallbackCancel());
    auto* dialog = new HolidayEditDialog(holiday, colors, saver, notices(), window());
    auto shown = dialog->showAsync();
    const std::optional<bool> saved = co_await shown;
    if (!alive)
        co_return;
    // The cancel button gives false, and a dialog closed without a result gives an empty optional.
    // Neither changed anything, so neither causes a reload.
    if (saved.value_or(false))
        _loadHolidays();
}

void HolidaysPage::_deleteHoliday(Holiday holiday) {
    if (refuseWhenOffline(offlineDelete))
        return;
    run(_delete(std::move(holiday)), FailureNotice::withPrefix(QStringLiteral("Errore durante l'eliminazione: ")));
}

QCoro::Task<> HolidaysPage::_delete(Holiday holiday) {
    auto alive = guard();
    const QString message =
        QStringLiteral("Sei sicuro di voler eliminare la festività ") + VisibleText::quoted(holiday.name) + u'?';
    NeumorphicConfirmAlert::Options options =
        NeumorphicConfirmAlert::deleteQuestion(QStringLiteral("Conferma Eliminazione"), message, Icons::delete_outline);
    options.confirmTextColor = _deleteButtonColor;
    QWidget* parent = window();
    auto ask = NeumorphicConfirmAlert::ask(parent, options);
    const std::optional<bool> answer = co_await ask;
    // A question closed without an answer counts as no.
    if (!alive || !answer.value_or(false))
        co_return;
    auto repos = context().repositories();
    // Built without a company or create keys, unlike the writers that save or import: the
    // holiday's id is all that this delete hands over.
    HolidayWriter writer(repos.api(), repos.database());
    auto remove = writer.deleteHoliday(holiday.id);
    const HolidayChange removed = co_await remove;
    if (!alive)
        co_return;
    // A failed delete throws here, which skips the success notice and the reload and leaves the
    // telling to the failure notice given to run in _deleteHoliday.
    removed.throwIfFailed();
    notices().show(QStringLiteral("Festività eliminata."), Notices::green());
    _loadHolidays();
}

void HolidaysPage::_clearAllHolidays() {
    if (refuseWhenOffline(offlineClear))
        return;
    run(_clearAll(), FailureNotice::withPrefix(QStringLiteral("Errore durante svuotamento: ")));
}

QCoro::Task<> HolidaysPage::_clearAll() {
    auto alive = guard();
    NeumorphicConfirmAlert::Options options = NeumorphicConfirmAlert::question(
        QStringLiteral("Attenzione"),
        QStringLiteral(
            "Sei sicuro di voler eliminare TUTTE le festività ricorrenti? Questa azione non può essere annullata."),
        QStringLiteral("Svuota"), Icons::delete_forever);
    options.confirmTextColor = _deleteButtonColor.value_or(redColor());
    QWidget* parent = window();
    auto ask = NeumorphicConfirmAlert::ask(parent, options);
    const std::optional<bool> answer = co_await ask;
    if (!alive || !answer.value_or(false))
        co_return;
    // Taken from the list after the question has been answered, so a load that ended in the
    // meantime is counted in. Only holidays this page has loaded are deleted, not those added
    // elsewhere since.
    QList<int> ids;
    for (const Holiday& holiday : _holidays)
        ids.append(holiday.id);
    auto removeAll = _changeWhileBusy([ids](HolidayWriter& writer) { return writer.deleteHolidays(ids); });
    const std::optional<HolidayChange> removed = co_await removeAll;
    // Empty means that the page went away during the change, so its notices may not be used any
    // more.
    if (!removed)
        co_return;
    // Those deleted before the failure stay deleted: the notice says how many went.
    if (const int gone = removed->count(RecordChange::Write::remove); removed->failure && gone > 0) {
        const QString deletedWords =
            gone == 1 ? QStringLiteral("festività eliminata") : QStringLiteral("festività eliminate");
        // With 3 of 10 deleted, the text reads "Svuotamento interrotto: 3 festività eliminate su
        // 10, le altre restano: " and then the error. The error is joined on after the arg calls,
        // so a percent sign in it cannot be taken for a placeholder.
        notices().show(QStringLiteral("Svuotamento interrotto: %1 %2 su %3, le altre restano: ")
                               .arg(gone)
                               .arg(deletedWords)
                               .arg(ids.size()) +
                           UserErrorText::of(removed->failure),
                       Notices::red());
        co_return;
    }
    // A failure gets this far only when not a single holiday was deleted. It then throws, and the
    // failure notice given to run in _clearAllHolidays tells it. No reload is needed here, as
    // _changeWhileBusy has already started one.
    removed->throwIfFailed();
    notices().show(QStringLiteral("Tutte le festività sono state eliminate."), Notices::green());
}

void HolidaysPage::_showCountrySelectionDialog() {
    if (refuseWhenOffline(offlineImport))
        return;
    // The selector gets the window as its parent and so may outlive the page; the callback does
    // nothing once the page is gone.
    QPointer<HolidaysPage> self(this);
    auto* selector = new NeumorphicNationsSelector(
        [self](const NagerCountry& country) {
            if (self)
                self->_importHolidaysForCountry(country);
        },
        window());
    selector->setBarrierDismissible(false);
    // No pointer to the selector is kept, so it has to delete itself when it closes.
    selector->setAttribute(Qt::WA_DeleteOnClose);
    selector->open();
}

void HolidaysPage::_importHolidaysForCountry(NagerCountry country) {
    run(_import(std::move(country)), FailureNotice::withPrefix(QStringLiteral("Errore importazione: ")));
}

QCoro::Task<> HolidaysPage::_import(NagerCountry country) {
    // A copy, because the reload that _changeWhileBusy starts replaces _holidays. It tells the
    // writer which holidays the page already has.
    const QList<Holiday> known = _holidays;
    const int year = context().clock().today().year();
    const QString code = country.countryCode;
    const CreateKeys keys = _importKeys;
    auto import = _changeWhileBusy(
        [code, year, known](HolidayWriter& writer) { return writer.importPublicHolidays(code, year, known); }, keys);
    const std::optional<HolidayChange> imported = co_await import;
    if (!imported)
        co_return;
    // Those created before the failure stand, and the list shows them: the notice says how many.
    if (const int made = imported->count(RecordChange::Write::create); imported->failure && made > 0) {
        // One created holiday needs the singular: "Importazione interrotta: 1 nuova festività
        // aggiunta prima dell'errore: ", followed by the error. When nothing was created this
        // branch is passed over, and throwIfFailed below reports the failure with the general
        // prefix.
        const QString addedWords =
            made == 1 ? QStringLiteral("nuova festività aggiunta") : QStringLiteral("nuove festività aggiunte");
        notices().show(QStringLiteral("Importazione interrotta: %1 %2 prima dell'errore: ").arg(made).arg(addedWords) +
                           UserErrorText::of(imported->failure),
                       Notices::red());
        co_return;
    }
    imported->throwIfFailed();
    // Renewed only after an import that went through. The two exits above leave the keys alone, so
    // the next attempt after a failure goes out with the same ones and repeats the earlier creates
    // instead of asking for new ones.
    _importKeys = CreateKeys();
    // With 12 created and 2 skipped this reads "Importazione completata: 12 nuove festività
    // aggiunte (2 ignorate/già presenti)."
    notices().show(QStringLiteral("Importazione completata: ") +
                       QString::number(imported->count(RecordChange::Write::create)) +
                       QStringLiteral(" nuove festività aggiunte (") + QString::number(imported->skipped) +
                       QStringLiteral(" ignorate/già presenti)."),
                   Notices::green());
}

// Runs one long change behind the busy dialog and gives back its result, or an empty optional when
// the page was destroyed meanwhile. Failures come back inside the result and are not thrown for it
// here, so that the caller can first look at how much was written.
QCoro::Task<std::optional<HolidayChange>>
HolidaysPage::_changeWhileBusy(std::function<QCoro::Task<HolidayChange>(HolidayWriter&)> change, CreateKeys keys) {
    auto alive = guard();
    QPointer<BusyDialog> busy = BusyDialog::open(this);
    auto repos = context().repositories();
    HolidayWriter writer(repos.api(), repos.database(), _employee.companyId, std::move(keys));
    // change gets the writer by reference and may use it until its task is done. The writer is a
    // local of this coroutine, so it stays in the frame across the wait.
    auto changing = change(writer);
    const HolidayChange changed = co_await changing;
    // Done before the page is checked: the busy dialog must go away even when the page has gone,
    // and busy is a guarded pointer of its own that does not need the page.
    BusyDialog::finish(busy);
    std::optional<HolidayChange> shown;
    if (!alive)
        co_return shown;
    // Reloaded after a failure too: what the change wrote before it stands.
    _loadHolidays();
    shown = changed;
    co_return shown;
}

QCoro::Task<HolidayChange> HolidaysPage::_saveThrough(AppContext& context, int companyId, CreateKeys keys,
                                                      HolidayDraft draft, std::optional<Holiday> loaded) {
    // The repositories and the writer live in this coroutine's frame and so last until the save is
    // over, even if the dialog and the page are gone by then. The result is returned without being
    // judged; the dialog decides whether to close or to show a notice.
    auto repos = context.repositories();
    HolidayWriter writer(repos.api(), repos.database(), companyId, keys);
    auto save = writer.saveHoliday(draft, loaded);
    HolidayChange saved = co_await save;
    co_return saved;
}

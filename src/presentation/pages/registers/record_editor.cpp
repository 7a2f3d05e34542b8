/*
 * Runs the life of a register form: it builds captioned inputs, loads the record, and carries
 * saving and deletion through as coroutines around virtual steps that an editor fills in. Fields,
 * switches and dates stand in lists keyed by caption, so the caption a field is built with is also
 * the key to read or set it later. State changes go through a few flags and end in refreshView(),
 * while showStates() turns those flags into what is visible. The coroutines that wait take guard()
 * first and check it before they touch the editor again, because the page can go away in the
 * meantime.
 */
#include "presentation/pages/registers/record_editor.h"

#include "core/api/api_client.h"
#include "core/providers/theme_provider.h"
#include "core/theme/button_color_preferences.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/clock.h"
#include "core/utils/task_group.h"
#include "data/repositories/calendar_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/pages/registers/register_rules.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/base_color_widget.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_code.h"
#include "presentation/widgets/pickers/neumorphic_calendar_selector.h"
#include "presentation/widgets/pickers/neumorphic_date_selector.h"

#include <QLabel>

#include <QCoro/QCoroTimer>
#include <QEvent>
#include <QVBoxLayout>

namespace {
// Both the caption above the calendars field and its key for field().
const QString kCalendarLabel = QStringLiteral("Calendario di appartenenza");
const QColor kFailureRed(0xEA2828);

RecordEditor::DocumentsOpener& documentsOpener() {
    // A static inside the function: one opener shared by the editors, made at first use and empty
    // until one is set.
    static RecordEditor::DocumentsOpener opener;
    return opener;
}
} // namespace

void RecordEditor::setDocumentsOpener(DocumentsOpener opener) {
    documentsOpener() = std::move(opener);
}

void RecordEditor::openDocuments(int recordId, const Company& company, const std::function<void()>& showSheet) {
    if (documentsOpener())
        documentsOpener()(context(), this, recordId, company, _user);
    else
        showSheet();
}

RecordEditor::RecordEditor(AppContext& context, Employee user, QWidget* parent)
    : Page(context, parent), _user(std::move(user)) {}

RecordEditor::~RecordEditor() = default;

QString RecordEditor::imageUrl() const {
    const std::optional<PictureRef> picture = pictureRef();
    // Without a stored extension there is no picture to ask for, and the caller gets an empty
    // string.
    if (!picture || !picture->extension || picture->extension->isEmpty())
        return {};
    // The editor's own stamp wins over the record's change date. Folder "employees/" and id 7 ask
    // for "employees/7" with the extension and that stamp.
    const std::optional<QDateTime> stamp = _imageTimestamp ? _imageTimestamp : picture->changeDate;
    return ApiClient::getImageUrl(picture->folder + QString::number(picture->id), picture->extension, stamp);
}

// The first field with this caption is returned, so captions must be unique within a form; an
// unknown one gives nullptr.
NeumorphicInputField* RecordEditor::field(const QString& label) const {
    for (const auto& [name, input] : _fields)
        if (name == label)
            return input;
    return nullptr;
}

AppNeumorphicSwitch* RecordEditor::toggle(const QString& label) const {
    for (const auto& [name, toggle] : _switches)
        if (name == label)
            return toggle;
    return nullptr;
}

// No value means either that the date is empty or that no date field has this caption.
std::optional<QDateTime> RecordEditor::dateOf(const QString& label) const {
    for (const auto& [name, date] : _dates)
        if (name == label)
            return date;
    return std::nullopt;
}

QWidget* RecordEditor::actionBar() const {
    return _actionBar;
}

QWidget* RecordEditor::photoSection() const {
    return _pictureSection;
}
QWidget* RecordEditor::photoButtons() const {
    // The section exists only once addPictureSection() has run; a new record's form may not have
    // it yet.
    return _pictureSection ? _pictureSection->buttons() : nullptr;
}
QWidget* RecordEditor::changePhotoButton() const {
    return _pictureSection ? _pictureSection->changeButton() : nullptr;
}
QWidget* RecordEditor::deletePhotoButton() const {
    return _pictureSection ? _pictureSection->deleteButton() : nullptr;
}

// --- building ------------------------------------------------------------------------------------------------

void RecordEditor::setUpForm(QWidget* host, int wideWidth, bool tight) {
    _host = host;
    _wideWidth = wideWidth;
    _tight = tight;
    _states = StateStack::build(host);
    // The host's own resizes decide the layout, not the window's, so an editor embedded in a panel
    // goes by the panel's width.
    host->installEventFilter(this);
}

QVBoxLayout* RecordEditor::addColumn() {
    // A reference to the slot to fill: the first call sets _column1, the second _column2. A third
    // call would replace the second column's pointer, so a form calls this at most twice.
    QWidget*& column = _column1 ? _column2 : _column1;
    column = new BaseColorWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    return layout;
}

QWidget* RecordEditor::textField(const QString& label, IconData icon, bool required, Qt::InputMethodHints hints,
                                 bool readOnly) {
    auto* input = new NeumorphicInputField(label, icon);
    input->setKeyboardType(hints);
    input->setReadOnly(readOnly);
    if (required)
        input->setValidator(&RegisterForm::requiredText);
    // Being in the list is what makes the field reachable through field() and has validateForm()
    // check it at a save.
    _fields.append({label, input});
    return RegisterForm::labelled(label, input);
}

void RecordEditor::addAddressFields(QVBoxLayout* column, bool readOnly) {
    const QList<std::pair<QString, IconData>> fields = {{AddressLabels::address, Icons::location_on},
                                                        {AddressLabels::zip, Icons::markunread_mailbox},
                                                        {AddressLabels::city, Icons::location_city},
                                                        {AddressLabels::province, Icons::map},
                                                        {AddressLabels::country, Icons::public_}};
    for (const auto& [label, icon] : fields)
        column->addWidget(textField(label, icon, false, Qt::ImhNone, readOnly));
}

QWidget* RecordEditor::switchField(const QString& label, bool initial) {
    auto* toggle = new AppNeumorphicSwitch(initial);
    toggle->setEnabled(isAdmin());
    connect(toggle, &AppNeumorphicSwitch::changed, this, [this, toggle](bool value) {
        // Checked again besides the disabled state, so a change announced on another user's form
        // is not taken over.
        if (!isAdmin())
            return;
        toggle->setValue(value);
        refreshView(); // the operator's administrator switch counts for the delete button
    });
    _switches.append({label, toggle});
    return RegisterForm::switchRow(label, toggle);
}

QWidget* RecordEditor::dateField(const QString& label, DateEntry entry, bool editable) {
    NeumorphicInputField* input = nullptr;
    // A picked date gets its text through the picker or setDate(), so the field is read-only and
    // needs no validator; a typed one is free text and is validated.
    if (entry == DateEntry::Picked) {
        input = new NeumorphicInputField(label, Icons::event);
        input->setReadOnly(true);
        connect(input, &NeumorphicInputField::tapped, this,
                [this, label] { run(_selectDate(label, DateEntry::Picked)); });
    } else {
        input = new NeumorphicInputField(QStringLiteral("gg/mm/aaaa"), Icons::event);
        input->setReadOnly(!editable);
        input->setKeyboardType(Qt::ImhDate);
        input->setValidator(&RegisterRules::validateDateText);
        if (editable) {
            input->setSuffixIconData(Icons::calendar_today, QStringLiteral("Scegli la data"));
            input->setSuffixActive(true);
            connect(input, &NeumorphicInputField::suffixPressed, this,
                    [this, label] { run(_selectDate(label, DateEntry::Typed)); });
        }
        // Typing sets the date when the text reads as one and leaves it otherwise; it never rewrites the text.
        connect(input, &NeumorphicInputField::changed, this, [this, label](const QString& text) {
            // The entry is looked up by caption at each change: a pointer kept from the building
            // would dangle once later fields make the list move its entries.
            for (auto& [name, date] : _dates) {
                if (name != label)
                    continue;
                if (text.isEmpty())
                    date.reset();
                else if (auto parsed = RegisterRules::parseLenientDate(text))
                    date = parsed;
            }
        });
    }
    _fields.append({label, input});
    // The date starts empty beside its field; setDate(), or typing where allowed, fills it under
    // the same caption.
    _dates.append({label, std::nullopt});
    return RegisterForm::labelled(label, input);
}

RecordPictureSection* RecordEditor::addPictureSection(const RecordPictureSection::Options& options) {
    _pictureSection = new RecordPictureSection(*this, options);
    return _pictureSection;
}

QWidget* RecordEditor::calendarPicker(bool active) {
    _calendarField = new NeumorphicInputField(QStringLiteral("Seleziona calendario"), Icons::calendar_today);
    _calendarField->setReadOnly(true);
    // An inactive field still shows the summary of the chosen calendars, but nothing is connected
    // that would open the picker.
    if (active) {
        _calendarField->setSuffixIconData(Icons::arrow_drop_down, QStringLiteral("Scegli i calendari"));
        _calendarField->setSuffixActive(true);
        connect(_calendarField, &NeumorphicInputField::tapped, this, [this] { run(_pickCalendars()); });
        connect(_calendarField, &NeumorphicInputField::suffixPressed, this, [this] { run(_pickCalendars()); });
    }
    _fields.append({kCalendarLabel, _calendarField});
    return RegisterForm::labelled(kCalendarLabel, _calendarField);
}

QBoxLayout* RecordEditor::addActionBar() {
    _actionBar = RegisterForm::actionBar(&_actionButtons);
    return _actionButtons;
}

void RecordEditor::addActionButtons(std::optional<IconData> deleteGlyph) {
    // Needs addActionBar() first, which sets _actionButtons. The loader and the buttons share the
    // bar, and showStates() shows one or the other.
    _actionLoader = new NeumorphicCircularLoader(24);
    _actionButtons->addWidget(_actionLoader);
    if (deleteGlyph)
        _actionButtons->addWidget(_makeDeleteButton(*deleteGlyph));
    _saveButton = RegisterForm::textButton(Icons::save, QStringLiteral("Salva"), NeumorphicConstants::accentColor);
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(_saveButton, &QAbstractButton::clicked, this, &RecordEditor::save);
    _actionButtons->addWidget(_saveButton);
}

NeumorphicButton* RecordEditor::_makeDeleteButton(IconData glyph) {
    _deleteButton =
        RegisterForm::textButton(glyph, QStringLiteral("Elimina"), ButtonColorPreferences::fallbackDelete());
    _deleteButton->setObjectName(QStringLiteral("deleteButton"));
    _deleteButton->setToolTip(QStringLiteral("Elimina"));
    connect(_deleteButton, &QAbstractButton::clicked, this, &RecordEditor::deleteAfterQuestion);
    return _deleteButton;
}

void RecordEditor::addDeleteButton(IconData glyph) {
    // A second call adds nothing, and without "Salva" there is no place to insert before.
    if (_deleteButton || !_saveButton)
        return;
    // With the loader at 0 and "Salva" at 1, the new button goes in at 1 and "Salva" moves to 2.
    _actionButtons->insertWidget(_actionButtons->indexOf(_saveButton), _makeDeleteButton(glyph));
    // Tab reaches the buttons in the order they stand.
    QWidget::setTabOrder(_deleteButton, _saveButton);
}

void RecordEditor::finishForm() {
    // The first layout also calls refreshView(), so whatever that touches must be built before
    // this call.
    _relayout();
}

bool RecordEditor::eventFilter(QObject* watched, QEvent* event) {
    // Only crossing the threshold lays the form out again: with a wide width of 720, going from
    // 719 to 720 does, going from 720 to 900 does not.
    if (watched == _host && event->type() == QEvent::Resize && (_host->width() >= _wideWidth) != _wide)
        _relayout();
    return Page::eventFilter(watched, event);
}

void RecordEditor::_relayout() {
    // Stored before arranging, because the event filter compares the next resize with it.
    _wide = _host->width() >= _wideWidth;
    RegisterForm::arrangeColumns(_states.formHost, _column1, _column2, _actionBar, _wide, _tight);
    refreshView();
}

// --- state -----------------------------------------------------------------------------------------------------

QCoro::Task<> RecordEditor::loadWith(QCoro::Task<> read) {
    auto alive = guard();
    _isLoading = true;
    // A failure of an earlier load is dropped first, so that the loader is not shown together with
    // an old error.
    _errorMessage.reset();
    refreshView();
    // settle() turns a throw of the read into outcome.failure, so the loading state ends on either
    // way out and the failure becomes the text shown in place of the form.
    auto reading = settle(std::move(read));
    Settled<void> outcome = co_await reading;
    if (!alive)
        co_return;
    if (outcome.failure)
        _errorMessage = QStringLiteral("Errore nel caricamento dei dati: ") + failureText(outcome.failure);
    _isLoading = false;
    refreshView();
}

void RecordEditor::setSaving(bool saving, bool tell) {
    _isSaving = saving;
    refreshView();
    // The refresh comes first, so whoever is told finds the buttons already in their new state.
    if (tell)
        savingChanged(saving);
}

void RecordEditor::showStates(bool missing, const QString& missingText) {
    _states.show(_isLoading, _errorMessage, missing, missingText);
    // The loader and the buttons are each optional: a form may have no action buttons, and a new
    // record has no delete button until it is stored.
    if (_actionLoader)
        _actionLoader->setVisible(_isSaving);
    if (_saveButton) {
        _saveButton->setVisible(!_isSaving);
        _saveButton->setContentColor(_confirmColor.value_or(NeumorphicConstants::accentColor));
    }
    if (_deleteButton) {
        _deleteButton->setVisible(!_isSaving);
        _deleteButton->setContentColor(_deleteColor.value_or(ButtonColorPreferences::fallbackDelete()));
    }
    // The summary is worked out anew from the ids and the loaded calendars at each call, so
    // changing either needs only a refresh.
    if (_calendarField)
        _calendarField->setText(RegisterForm::calendarSummary(_selectedCalendarIds, _calendars));
}

void RecordEditor::setDate(const QString& label, const std::optional<QDateTime>& value) {
    // Needs a field already built under this caption. The date is stored after the text, so the
    // exact value stands whatever the text's change may have set.
    field(label)->setText(RegisterRules::formatDate(value));
    for (auto& [name, date] : _dates)
        if (name == label)
            date = value;
}

void RecordEditor::loadButtonColors() {
    // The values are read back by position: 0 confirm, 1 delete, 2 edit. A change in the order
    // here must be made below as well.
    const QStringList keys = {ButtonColorPreferences::btnTextColorConfirm, ButtonColorPreferences::btnTextColorDelete,
                              ButtonColorPreferences::btnTextColorEdit};
    const auto colors = ButtonColorPreferences::load(keys, context().theme().customTheme(),
                                                     ButtonColorPreferences::Parse::Strict, context().preferences());
    _confirmColor = colors.value(0);
    _deleteColor = colors.value(1);
    _editColor = colors.value(2);
}

// The caption is taken by value because the coroutine still needs it after the picker has closed.
QCoro::Task<> RecordEditor::_selectDate(QString label, DateEntry entry) {
    auto alive = guard();
    const QDateTime today(context().clock().today(), QTime(0, 0));
    // A picked date starts from the one chosen, a typed one from what the text reads as.
    const std::optional<QDateTime> current =
        entry == DateEntry::Picked ? dateOf(label) : RegisterRules::parseLenientDate(field(label)->text());
    QDateTime initial = current ? *current : today;
    QWidget* parent = this;
    const QString title = QStringLiteral("Seleziona Data");
    auto task = NeumorphicDateSelector::pick(parent, title, initial);
    std::optional<QDateTime> picked = co_await task;
    // A picker closed without a choice leaves the date and its text as they were.
    if (!alive || !picked)
        co_return;
    // Only the day counts: a pick that carries 15:30 is stored as 00:00 of the same day.
    setDate(label, QDateTime(picked->date(), QTime(0, 0)));
}

void RecordEditor::showInfo(const QList<QLabel*>& values, const QStringList& texts) {
    // Stops at the shorter list, so a form whose tiles are not built yet passes no labels and
    // nothing is set.
    for (qsizetype i = 0; i < texts.size() && i < values.size(); ++i)
        values[i]->setText(texts[i]);
}

QCoro::Task<> RecordEditor::readWithCalendars(int companyId, bool stored) {
    auto alive = guard();
    // The calendars come first, so their names are there when the record's ids are shown. If their
    // read throws, the failure passes to the caller and the record is not read.
    auto calendars = readCalendars(companyId);
    co_await calendars;
    if (!alive)
        co_return;
    if (!stored) {
        startWithDefaultCalendar();
        co_return;
    }
    auto record = readRecord();
    co_await record;
}

// --- calendars -------------------------------------------------------------------------------------------------

QCoro::Task<> RecordEditor::readCalendars(int companyId) {
    auto alive = guard();
    auto task = context().call<CalendarRepository>(&CalendarRepository::getCalendarsByCompany, companyId);
    QList<Calendar> list = co_await task;
    if (alive)
        _calendars = list;
}

void RecordEditor::startWithDefaultCalendar() {
    // Id 0 is the default calendar. Marking the selection as known lets the first save send it as
    // a link.
    _selectedCalendarIds = {0};
    _calendarIdsKnown = true;
}

void RecordEditor::takeCalendars(const std::optional<QList<int>>& calendarIds, const std::optional<int>& calendarId) {
    // Links {3, 5} are taken as they are. Without links, a main calendar 3 gives {3} and stays
    // unknown; an empty list without a main calendar gives {0} but counts as known.
    if (calendarIds && !calendarIds->isEmpty())
        _selectedCalendarIds = *calendarIds;
    else
        _selectedCalendarIds = {calendarId.value_or(0)};
    _calendarIdsKnown = calendarIds.has_value();
}

std::pair<int, std::optional<QList<int>>> RecordEditor::calendarLinks() {
    // {4, 0, 7} becomes {0, 4, 7} with main calendar 0, while {4, 7} stays and gives 4. The stored
    // selection itself is reordered, and an empty one gives 0 as the main calendar.
    if (const qsizetype zero = _selectedCalendarIds.indexOf(0); zero > 0)
        _selectedCalendarIds.move(zero, 0);
    const int calendarId = _selectedCalendarIds.value(0, 0);
    // Saving the fallback selection of a record without known links would replace every link by the main one.
    const std::optional<QList<int>> calendarIds =
        _calendarIdsKnown ? std::optional<QList<int>>(_selectedCalendarIds) : std::nullopt;
    return {calendarId, calendarIds};
}

QCoro::Task<> RecordEditor::_pickCalendars() {
    auto alive = guard();
    if (!isAdmin())
        co_return;
    QWidget* parent = this;
    QList<Calendar> calendars = _calendars;
    QList<int> selected = _selectedCalendarIds;
    auto task = NeumorphicCalendarSelector::pick(parent, calendars, selected);
    std::optional<QList<int>> chosen = co_await task;
    // Closing the picker without an answer keeps the selection, and also whether its links are
    // known.
    if (!alive || !chosen)
        co_return;
    _selectedCalendarIds = *chosen;
    // A choice made by hand counts as known even when the links could not be read, so the next
    // save sends it.
    _calendarIdsKnown = true;
    refreshView();
}

// --- frames ----------------------------------------------------------------------------------------------------

QCoro::Task<> RecordEditor::writePicture(std::optional<QString>, CreateKeys) {
    co_return;
}

bool RecordEditor::validateForm() {
    bool valid = true;
    for (const auto& [name, input] : _fields)
        valid = input->validate() && valid;
    return valid;
}

QCoro::Task<std::optional<RecordEditor::Saved>> RecordEditor::write() {
    // An editor that does not override this refuses each save: _saveFrame() takes no value as
    // refused and calls neither saved() nor recordStored().
    const std::optional<Saved> none;
    co_return none;
}

QCoro::Task<> RecordEditor::removeRecord() {
    co_return;
}

void RecordEditor::save() {
    // The prefix here serves a failure that escapes the frame; one thrown by write() is settled
    // and told inside it.
    run(_saveFrame(), FailureNotice::withPrefix(QStringLiteral("Errore durante il salvataggio: "), kFailureRed));
}

QCoro::Task<> RecordEditor::_saveFrame() {
    auto alive = guard();
    // The connection is checked before the fields, so an offline user gets that one notice and no
    // validation.
    if (refuseWhenOffline(QStringLiteral("     Sei offline. Impossibile salvare i dati.")))
        co_return;
    if (!validateForm())
        co_return;
    setSaving(true);
    auto writing = settle(write());
    Settled<std::optional<Saved>> outcome = co_await writing;
    if (!alive)
        co_return;
    // After a failure the saving state ends and the form stays with what was entered, ready for
    // another try.
    if (outcome.failure) {
        notices().show(QStringLiteral("Errore durante il salvataggio: ") + failureText(outcome.failure), kFailureRed);
        setSaving(false);
        co_return;
    }
    // No value here means a rule refused the save and has already told the user, so only the
    // saving state ends.
    const std::optional<Saved> done = *outcome.value;
    if (done)
        notices().show(done->notice, done->color);
    setSaving(false);
    // A record that stood despite a later failure is announced by the signal and the editor stays;
    // a full save goes to saved(). Nothing touches the editor after either call, so its receiver
    // may close it.
    if (done && done->stoodId)
        emit recordStored(*done->stoodId);
    else if (done)
        saved();
}

void RecordEditor::deleteAfterQuestion() {
    run(_deleteFrame());
}

QCoro::Task<> RecordEditor::_deleteFrame() {
    auto alive = guard();
    const Deletion words = deletion();
    // mayDelete() is asked only when online, as it may show a notice of its own and one refusal is
    // enough.
    if (refuseWhenOffline(words.offlineRefusal) || !mayDelete())
        co_return;
    QWidget* parent = this;
    NeumorphicConfirmCode::Options options;
    options.title = words.title;
    options.message = words.message;
    options.codeLength = 4;
    // Nothing to do on confirmation: the answer comes back through the awaited result.
    options.onConfirm = [] {};
    auto ask = NeumorphicConfirmCode::ask(parent, options);
    std::optional<bool> answer = co_await ask;
    // A dialog closed without an answer gives no value, which differs from true just as a refusal
    // does, so both stop here.
    if (!alive || answer != true)
        co_return;
    // The page around a vehicle form hears saves and pictures only.
    setSaving(true, false);
    auto removing = settle(removeRecord());
    Settled<void> outcome = co_await removing;
    if (!alive)
        co_return;
    if (outcome.failure) {
        notices().show(QStringLiteral("Errore durante l'eliminazione: ") + failureText(outcome.failure));
        setSaving(false, false);
        co_return;
    }
    notices().show(words.doneText);
    // The saving state stays on during the 300 ms, which keeps the buttons hidden for a record
    // that is already gone; the page may close meanwhile, hence the new check.
    if (words.pauses) {
        const std::chrono::milliseconds delay(300);
        auto wait = QCoro::sleepFor(delay);
        co_await wait;
        if (!alive)
            co_return;
    }
    setSaving(false, false);
    // Comes last because an editor may leave the screen here.
    deleted();
}

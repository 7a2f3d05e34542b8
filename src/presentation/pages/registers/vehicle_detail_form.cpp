/*
 * Builds and drives the editor for one vehicle: text fields, a calendar picker, an active switch
 * and one group of dates per kind of due date. The constructor makes the widgets first and then
 * starts the load, whose result is written into widgets looked up by their captions; write()
 * gathers the same widgets into a draft and hands it to VehicleWriter. RecordEditor supplies the
 * save, load and delete actions, and the overrides here fill in the vehicle's part. _vehicleId
 * tells a new vehicle from a stored one, and _vehicle holds the record last read or created. A
 * form opened for a new vehicle can turn into an editing one in place, when the create stood but a
 * later step failed.
 */
#include "presentation/pages/registers/vehicle_detail_form.h"

#include "core/theme/neumorphic_constants.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/vehicle_repository.h"
#include "data/vehicle_writer.h"
#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"
#include "presentation/pages/documents/documents_bottom_sheet.h"
#include "presentation/pages/registers/record_picture_section.h"
#include "presentation/pages/registers/register_form.h"
#include "presentation/pages/registers/register_rules.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// The captions double as the keys by which field() and toggle() find their widgets, so building,
// filling and saving have to use the same constants.
const QString kName = QStringLiteral("Nome Veicolo");
const QString kSerial = QStringLiteral("Numero di Serie");
const QString kPlate = QStringLiteral("Targa");
const QString kType = QStringLiteral("Tipo");
const QString kActive = QStringLiteral("Veicolo Attivo");

// An absent number becomes an empty text and not "0", so a days field that was never set stays
// blank, while 30 shows as "30".
QString numberText(const std::optional<int>& value) {
    return value ? QString::number(*value) : QString();
}
} // namespace

// Loading and the report after a save pair this list with DueDateRules::vehicleDueDates() by index
// alone: a reordered entry would show one kind's dates under another's captions without any error.
// The captions also have to differ from each other, because they are the lookup keys of the
// fields.
const QList<VehicleDetailForm::DateGroup>& VehicleDetailForm::dateGroups() {
    // Built once, on the first call; being static, the list outlives the references that callers
    // hold.
    static const QList<DateGroup> groups = {
        {QStringLiteral("Revisione"), QStringLiteral("Data Ultima Revisione"),
         QStringLiteral("Data Prossima Revisione"), QStringLiteral("Avviso Prossima Revisione"),
         QStringLiteral("Giorni di preavviso per la revisione")},
        {QStringLiteral("ISPESL"), QStringLiteral("Data Ultima ISPESL"), QStringLiteral("Data Prossima ISPESL"),
         QStringLiteral("Avviso Prossima ISPESL"), QStringLiteral("Giorni di preavviso per ISPESL")},
        {QStringLiteral("Bollo"), QStringLiteral("Data Ultimo Bollo"), QStringLiteral("Data Scadenza Bollo"),
         QStringLiteral("Avviso Scadenza Bollo"), QStringLiteral("Giorni di preavviso per Bollo")},
        {QStringLiteral("Assicurazione"), QStringLiteral("Data Ultima Assicurazione"),
         QStringLiteral("Data Scadenza Assicurazione"), QStringLiteral("Avviso Scadenza Assicurazione"),
         QStringLiteral("Giorni di preavviso per Assicurazione")},
    };
    return groups;
}

VehicleDetailForm::VehicleDetailForm(AppContext& context, std::optional<int> vehicleId, int companyId, Employee user,
                                     std::optional<double> position, std::function<void(bool)> onSaved,
                                     std::function<void(bool)> onSavingChanged, QWidget* parent)
    : RecordEditor(context, std::move(user), parent), _vehicleId(vehicleId), _companyId(companyId), _position(position),
      _onSaved(std::move(onSaved)), _onSavingChanged(std::move(onSavingChanged)) {
    setAutoFillBackground(false);
    _buildWidgets();
    loadButtonColors();
    // The load comes last because its result goes into the widgets built above. The flag is false
    // for a new vehicle, which has no id for readRecord() to dereference.
    run(loadWith(readWithCalendars(_companyId, _isEditing())));
}

VehicleDetailForm::~VehicleDetailForm() = default;

QWidget* VehicleDetailForm::documentsButton() const {
    // A form for a new vehicle has no picture section until the vehicle is stored, so callers must
    // expect null.
    return pictureSection() ? pictureSection()->documentsButton() : nullptr;
}

std::optional<RecordEditor::PictureRef> VehicleDetailForm::pictureRef() const {
    return pictureOf(QStringLiteral("vehicles/"), _vehicle);
}

// --- building ------------------------------------------------------------------------------------------------

QWidget* VehicleDetailForm::_buildTextField(const QString& label, IconData icon, bool required, bool numeric) {
    // The last argument is the read-only flag, hence the negation. Numeric fields get their digits
    // as an input method hint; write() still passes the days on as text.
    return textField(label, icon, required, numeric ? Qt::ImhDigitsOnly : Qt::ImhNone, !isAdmin());
}

// One block of the right column. The date fields take isAdmin() as it is, whereas
// _buildTextField() passes its negation: the two base helpers expect opposite flags.
QWidget* VehicleDetailForm::_buildDateGroup(const DateGroup& group) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 24);
    layout->setSpacing(8);
    layout->addWidget(RegisterForm::heading(group.heading, box));
    layout->addWidget(RegisterForm::insetLine(Qt::Horizontal));
    layout->addWidget(dateField(group.lastLabel, DateEntry::Typed, isAdmin()));
    layout->addWidget(dateField(group.nextLabel, DateEntry::Typed, isAdmin()));
    layout->addWidget(switchField(group.alertLabel, false));
    layout->addWidget(_buildTextField(group.daysLabel, Icons::notifications, false, true));
    return box;
}

void VehicleDetailForm::_buildActionBar() {
    QBoxLayout* buttons = addActionBar();
    // A reader's bar holds only the way back. The save button is not added on this path, which is
    // why refreshView() tests saveButton() before using it.
    if (!isAdmin()) {
        _backButton = RegisterForm::textButton(Icons::arrow_back, QStringLiteral("Indietro"), QColor(0x60, 0x7D, 0x8B));
        _backButton->setObjectName(QStringLiteral("backButton"));
        connect(_backButton, &QAbstractButton::clicked, this, [this] {
            // The form can also stand inside the list's detail panel, where there may be no page
            // to go back to.
            if (navigator().canPop())
                navigator().pop();
        });
        buttons->addWidget(_backButton);
        return;
    }
    // A new vehicle has nothing to delete, so no icon is passed; _becomeStored() adds that button
    // later.
    addActionButtons(_isEditing() ? std::optional<IconData>(Icons::delete_forever) : std::nullopt);
}

RecordPictureSection* VehicleDetailForm::_buildPicture() {
    RecordPictureSection::Options picture;
    picture.fallback = Icons::directions_car;
    picture.fallbackColor = QColor(0xBD, 0xBD, 0xBD);
    picture.editable = isAdmin();
    picture.deleteGlyph = Icons::delete_outline;
    picture.deleteQuestion = QStringLiteral("Sei sicuro di voler eliminare l'immagine del veicolo?");
    picture.confirmIcon = Icons::delete_forever;
    picture.changeName = QStringLiteral("changePhoto");
    picture.deleteName = QStringLiteral("deletePhoto");
    return addPictureSection(picture);
}

QWidget* VehicleDetailForm::_buildInfo() {
    const QList<QStringList> info = {{QStringLiteral("ID Veicolo"), QStringLiteral("ID Azienda")},
                                     {QStringLiteral("Data Creazione"), QStringLiteral("Data Ultima Modifica")}};
    // The value labels are collected in _infoValues, which refreshView() passes to showStamps()
    // once the record is there.
    _infoBlock = RegisterForm::infoBlock(info, 48, &_infoValues);
    _infoBlock->setObjectName(QStringLiteral("infoBlock"));
    _infoBlock->layout()->setSpacing(8);
    return _infoBlock;
}

// Adds to a form built without an id what _buildWidgets() adds at once for a stored vehicle. It
// must run once at most, and not on a form opened with an id, or the picture and the info block
// would appear twice.
void VehicleDetailForm::_becomeStored() {
    _left->insertWidget(0, _buildPicture());
    // Below the due dates, above the column's closing stretch.
    _right->insertWidget(_right->count() - 1, _buildInfo());
    if (isAdmin())
        addDeleteButton(Icons::delete_forever);
}

void VehicleDetailForm::_buildWidgets() {
    setUpForm(this, wideWidth, true);

    QVBoxLayout* left = addColumn();
    // Both columns are remembered so that _becomeStored() can insert into them later.
    _left = left;
    left->setSpacing(4);
    if (_isEditing())
        left->addWidget(_buildPicture());
    left->addWidget(_buildTextField(kName, Icons::directions_car, true, false));
    left->addWidget(_buildTextField(kSerial, Icons::qr_code, false, false));
    left->addWidget(_buildTextField(kPlate, Icons::badge, false, false));
    left->addWidget(_buildTextField(kType, Icons::category, false, false));
    left->addWidget(calendarPicker(isAdmin()));
    left->addSpacing(8);
    // A new vehicle starts as active, the same value that loading assumes when the stored flag is
    // missing.
    left->addWidget(switchField(kActive, true));
    left->addStretch(1);

    QVBoxLayout* right = addColumn();
    _right = right;
    right->setSpacing(4);
    for (const DateGroup& group : dateGroups())
        right->addWidget(_buildDateGroup(group));
    if (_isEditing())
        right->addWidget(_buildInfo());
    // The stretch has to stay the last item: _becomeStored() inserts at count() - 1, which then
    // falls between the fourth date group and the stretch.
    right->addStretch(1);
    _buildActionBar();
    // Comes after both columns and the action bar have been filled.
    finishForm();
}

// Puts the state on screen.
void VehicleDetailForm::refreshView() {
    // A new vehicle has no id and so does not meet this condition; an edited one meets it until a
    // read has filled _vehicle.
    showStates(_isEditing() && !_vehicle, QStringLiteral("Nessun dato trovato per il veicolo."));
    // In a narrow layout a reader loses the bar, which holds nothing but the back button; an
    // administrator keeps it for saving and deleting.
    actionBar()->setVisible(isWideLayout() || isAdmin());
    if (saveButton())
        saveButton()->setEnabled(!isLoading());

    if (RecordPictureSection* picture = pictureSection()) {
        picture->setBusy(isWideLayout() && isSaving(), false);
        picture->showPicture(imageUrl(), editColor(), deleteColor());
        // Both records must be loaded before the company's setting is looked at; until then the
        // button is off.
        const bool drive = _vehicle && _company && _company->storageService == 1;
        picture->setDocumentsButton(drive, QStringLiteral("Documenti Veicolo"), [this] {
            // This runs on a later click, so the optionals are tested again before they are
            // dereferenced.
            if (_vehicle && _company)
                openDocuments(_vehicle->id, *_company, [this] {
                    context().tasks().start(DocumentsBottomSheet::open(context(), this, DocumentKind::vehicle(),
                                                                       _vehicle->id, *_company, user()));
                });
        });
    }
    // The block is null for a new vehicle, and the record is empty until the read has finished.
    if (_infoBlock && _vehicle)
        showStamps(_infoValues, *_vehicle, _company);
}

// --- loading ---------------------------------------------------------------------------------------------------

QCoro::Task<> VehicleDetailForm::readRecord() {
    // Taken before the first co_await: the form can be destroyed while the read is suspended, and
    // then no member may be touched.
    auto alive = guard();
    auto read = readWithCompany(&VehicleRepository::getVehicleById, *_vehicleId, _companyId);
    std::pair<Vehicle, Company> both = co_await read;
    if (alive)
        _initializeControllers(both.first, both.second);
}

void VehicleDetailForm::_initializeControllers(const Vehicle& vehicle, const Company& company) {
    _vehicle = vehicle;
    _company = company;
    field(kName)->setText(vehicle.name.value_or(QString()));
    field(kSerial)->setText(vehicle.serial.value_or(QString()));
    field(kPlate)->setText(vehicle.plate.value_or(QString()));
    field(kType)->setText(vehicle.type.value_or(QString()));
    const QList<DueDateRules::VehicleDueDate>& kinds = DueDateRules::vehicleDueDates();
    // Entry i of both lists describes the same kind: for i = 0 the "Revisione" captions receive
    // the days, dates and alert of kinds[0]. The kinds hold pointers to members, so
    // vehicle.*kinds[i].last picks the matching field of the record. The second bound keeps a kind
    // without captions from reading past the group list.
    for (qsizetype i = 0; i < kinds.size() && i < dateGroups().size(); ++i) {
        const DateGroup& group = dateGroups()[i];
        field(group.daysLabel)->setText(numberText(vehicle.*kinds[i].days));
        setDate(group.lastLabel, vehicle.*kinds[i].last);
        setDate(group.nextLabel, vehicle.*kinds[i].next);
        // A missing alert flag counts as off.
        toggle(group.alertLabel)->setValue((vehicle.*kinds[i].alert).value_or(false));
    }
    // A missing flag counts as active, unlike the alerts above.
    toggle(kActive)->setValue(vehicle.isActive.value_or(true));
    takeCalendars(vehicle.calendarIds, vehicle.calendarId);
}

// --- writes ----------------------------------------------------------------------------------------------------

void VehicleDetailForm::savingChanged(bool saving) {
    // The callback is optional, and calling an empty std::function throws std::bad_function_call;
    // the list's panel passes none.
    if (_onSavingChanged)
        _onSavingChanged(saving);
}

// Sends the form's content to the service and returns the notice to show. An empty result means
// that the form was destroyed during an await; a failed save leaves as an exception. The awaits
// split the method, and after each one the guard is tested before any member is used.
QCoro::Task<std::optional<RecordEditor::Saved>> VehicleDetailForm::write() {
    auto alive = guard();
    const std::optional<Saved> gone;
    const std::pair<int, std::optional<QList<int>>> links = calendarLinks();
    VehicleDraft draft;
    Vehicle::Changes& changes = draft.changes;
    changes.name = field(kName)->text();
    changes.serial = field(kSerial)->text();
    changes.plate = field(kPlate)->text();
    changes.type = field(kType)->text();
    changes.isActive = toggle(kActive)->value();
    changes.calendarId = links.first;
    changes.calendarIds = links.second;
    // The draft gets its due dates in the order of dateGroups(), one entry per group, even when
    // the dates are empty.
    for (const DateGroup& group : dateGroups())
        draft.dueDates.append({dateOf(group.lastLabel), dateOf(group.nextLabel), toggle(group.alertLabel)->value(),
                               field(group.daysLabel)->text()});

    auto repos = context().repositories();
    VehicleWriter writer(repos.api(), repos.database(), _saveKeys);
    // Local copies live in the coroutine's frame, so the arguments below do not refer to members
    // of a form that may be gone before the await ends.
    const std::optional<Vehicle> stored = _vehicle;
    const int companyId = _companyId;
    const std::optional<double> lastPosition = _position;
    // The stored record decides between update and create, not the id. Once a create has stood,
    // _vehicle is set and the next save takes the update branch.
    auto writing = stored ? writer.updateVehicle(draft, *stored) : writer.createVehicle(draft, companyId, lastPosition);
    VehicleWriter::Result result = co_await writing;
    if (!alive)
        co_return gone;
    // A new vehicle whose calendars failed stands: from now on this form changes it, with what was typed and chosen
    // kept for the retry, which then makes no second vehicle. A change is read anew after the save, so the form
    // keeps the record it had.
    if (const std::optional<Saved> stood = stoodAfterCreate(result, QStringLiteral("Veicolo salvato"))) {
        _vehicle = result.record;
        _vehicleId = result.record->id;
        // settle() turns a failed read into a value: the vehicle is stored already, so missing
        // company data must not make the save look failed. _company then stays empty and the
        // documents button stays off.
        auto companyRead = settle(context().call<CompanyRepository>(&CompanyRepository::getCompanyById, companyId));
        const Settled<Company> company = co_await companyRead;
        if (!alive)
            co_return gone;
        if (company.ok())
            _company = *company.value;
        _becomeStored();
        co_return stood;
    }
    // Has to come before the keys are replaced: when it throws, _saveKeys remains as it was.
    result.throwIfFailed();
    // Saved: a failed save keeps its keys for the user's retry, a later save is an action of its own.
    _saveKeys = CreateKeys();
    QStringList kept; // the captions of emptied fields that the service still holds
    bool keptNumber = false;
    const QList<DueDateRules::VehicleDueDate>& kinds = DueDateRules::vehicleDueDates();
    // Translates the columns the service kept into captions. If only kinds[1].daysColumn was kept,
    // the list becomes "Giorni di preavviso per ISPESL" and keptNumber turns true.
    for (qsizetype i = 0; i < kinds.size() && i < dateGroups().size(); ++i) {
        if (result.keptColumns.contains(kinds[i].lastColumn))
            kept << dateGroups()[i].lastLabel;
        if (result.keptColumns.contains(kinds[i].nextColumn))
            kept << dateGroups()[i].nextLabel;
        if (result.keptColumns.contains(kinds[i].daysColumn)) {
            kept << dateGroups()[i].daysLabel;
            keptNumber = true;
        }
    }
    // The second wording speaks of dates only, so a single kept number switches the whole message
    // to the general one.
    const QString keptWords = keptNumber
                                  ? QStringLiteral("Veicolo salvato, ma il servizio ha tenuto il valore di prima di: ")
                                  : QStringLiteral("Veicolo salvato, ma queste date non sono state cancellate: ");
    // Kept values do not make the save a failure: the user gets an orange notice that lists them
    // instead of the green one.
    const std::optional<Saved> done = kept.isEmpty()
                                          ? Saved{QStringLiteral("Veicolo salvato con successo!"), Notices::green()}
                                          : Saved{keptWords + kept.join(QStringLiteral(", ")), Notices::orange()};
    co_return done;
}

void VehicleDetailForm::saved() {
    // False tells the owner that the vehicle was saved, not deleted; deleted() passes true through
    // the same callback.
    if (_onSaved)
        _onSaved(false);
}

RecordEditor::Deletion VehicleDetailForm::deletion() const {
    return {QStringLiteral("     Sei offline. Impossibile eliminare il veicolo."), QStringLiteral("Elimina Veicolo"),
            QStringLiteral("Sei sicuro di voler eliminare questo veicolo? L'azione non è reversibile."),
            QStringLiteral("Veicolo eliminato con successo."), true};
}

QCoro::Task<> VehicleDetailForm::removeRecord() {
    // Dereferences the record without a test, so it may run only when mayDelete() holds.
    return softDeleteThrough<VehicleWriter>(*_vehicle);
}

void VehicleDetailForm::deleted() {
    if (_onSaved)
        _onSaved(true);
}

// Changes the picture of the stored vehicle and then loads the record again. The reload goes
// through readRecord(), which refills all the fields from the stored record and not just the
// picture.
QCoro::Task<> VehicleDetailForm::writePicture(std::optional<QString> path, CreateKeys keys) {
    auto alive = guard();
    // A vehicle that is not stored yet has no record to attach a picture to.
    if (!_vehicle)
        co_return;
    auto writing = changePictureThrough<VehicleWriter>(*_vehicle, path, keys);
    co_await writing;
    if (!alive)
        co_return;
    // Read anew: the picture's stamp is the service's.
    auto reload = loadWith(readRecord());
    co_await reload;
}

#include "presentation/pages/registers/vehicle_detail_form.h"

#include "core/theme/neumorphic_constants.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/vehicle_repository.h"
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

#include <QDebug>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const QString kName = QStringLiteral("Nome Veicolo");
const QString kSerial = QStringLiteral("Numero di Serie");
const QString kPlate = QStringLiteral("Targa");
const QString kType = QStringLiteral("Tipo");
const QString kActive = QStringLiteral("Veicolo Attivo");

std::optional<int> wholeNumber(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString numberText(const std::optional<int>& value) {
    return value ? QString::number(*value) : QString();
}
} // namespace

const QList<VehicleDetailForm::DateGroup>& VehicleDetailForm::dateGroups() {
    static const QList<DateGroup> groups = {
        {QStringLiteral("Revisione"), QStringLiteral("Data Ultima Revisione"),
         QStringLiteral("Data Prossima Revisione"), QStringLiteral("Avviso Prossima Revisione"),
         QStringLiteral("Giorni di preavviso per la revisione"), &Vehicle::dateLastRevision, &Vehicle::dateNextRevision,
         &Vehicle::alertNextRevision, &Vehicle::alertDaysBeforeRevision, QStringLiteral("VE01_DATE_LAST_REV"),
         QStringLiteral("VE01_DATE_NEXT_REV")},
        {QStringLiteral("ISPESL"), QStringLiteral("Data Ultima ISPESL"), QStringLiteral("Data Prossima ISPESL"),
         QStringLiteral("Avviso Prossima ISPESL"), QStringLiteral("Giorni di preavviso per ISPESL"),
         &Vehicle::dateLastIspesl, &Vehicle::dateNextIspesl, &Vehicle::alertNextIspesl, &Vehicle::alertDaysBeforeIspesl,
         QStringLiteral("VE01_DATE_LAST_ISPESL"), QStringLiteral("VE01_DATE_NEXT_ISPESL")},
        {QStringLiteral("Bollo"), QStringLiteral("Data Ultimo Bollo"), QStringLiteral("Data Scadenza Bollo"),
         QStringLiteral("Avviso Scadenza Bollo"), QStringLiteral("Giorni di preavviso per Bollo"),
         &Vehicle::dateLastBollo, &Vehicle::dateNextBollo, &Vehicle::alertNextBollo, &Vehicle::alertDaysBeforeBollo,
         QStringLiteral("VE01_DATE_LAST_BOLLO"), QStringLiteral("VE01_DATE_NEXT_BOLLO")},
        {QStringLiteral("Assicurazione"), QStringLiteral("Data Ultima Assicurazione"),
         QStringLiteral("Data Scadenza Assicurazione"), QStringLiteral("Avviso Scadenza Assicurazione"),
         QStringLiteral("Giorni di preavviso per Assicurazione"), &Vehicle::dateLastInsurance,
         &Vehicle::dateNextInsurance, &Vehicle::alertNextInsurance, &Vehicle::alertDaysBeforeInsurance,
         QStringLiteral("VE01_DATE_LAST_INSURANCE"), QStringLiteral("VE01_DATE_NEXT_INSURANCE")},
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
    run(loadWith(readWithCalendars(_companyId, _isEditing())));
}

VehicleDetailForm::~VehicleDetailForm() = default;

QWidget* VehicleDetailForm::documentsButton() const {
    return pictureSection() ? pictureSection()->documentsButton() : nullptr;
}

std::optional<RecordEditor::PictureRef> VehicleDetailForm::pictureRef() const {
    return pictureOf(QStringLiteral("vehicles/"), _vehicle);
}

// --- building ------------------------------------------------------------------------------------------------

QWidget* VehicleDetailForm::_buildTextField(const QString& label, IconData icon, bool required, bool numeric) {
    return textField(label, icon, required, numeric ? Qt::ImhDigitsOnly : Qt::ImhNone, !isAdmin());
}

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
    if (!isAdmin()) {
        _backButton = RegisterForm::textButton(Icons::arrow_back, QStringLiteral("Indietro"), QColor(0x60, 0x7D, 0x8B));
        _backButton->setObjectName(QStringLiteral("backButton"));
        connect(_backButton, &QAbstractButton::clicked, this, [this] {
            if (navigator().canPop())
                navigator().pop();
        });
        buttons->addWidget(_backButton);
        return;
    }
    addActionButtons(_isEditing() ? std::optional<IconData>(Icons::delete_forever) : std::nullopt);
}

void VehicleDetailForm::_buildWidgets() {
    setUpForm(this, wideWidth, true);

    QVBoxLayout* left = addColumn();
    left->setSpacing(4);
    if (_isEditing()) {
        RecordPictureSection::Options picture;
        picture.fallback = Icons::directions_car;
        picture.fallbackColor = QColor(0xBD, 0xBD, 0xBD);
        picture.editable = isAdmin();
        picture.deleteGlyph = Icons::delete_outline;
        picture.deleteQuestion = QStringLiteral("Sei sicuro di voler eliminare l'immagine del veicolo?");
        picture.confirmIcon = Icons::delete_forever;
        picture.changeName = QStringLiteral("changePhoto");
        picture.deleteName = QStringLiteral("deletePhoto");
        left->addWidget(addPictureSection(picture));
    }
    left->addWidget(_buildTextField(kName, Icons::directions_car, true, false));
    left->addWidget(_buildTextField(kSerial, Icons::qr_code, false, false));
    left->addWidget(_buildTextField(kPlate, Icons::badge, false, false));
    left->addWidget(_buildTextField(kType, Icons::category, false, false));
    left->addWidget(calendarPicker(isAdmin()));
    left->addSpacing(8);
    left->addWidget(switchField(kActive, true));
    left->addStretch(1);

    QVBoxLayout* right = addColumn();
    right->setSpacing(4);
    for (const DateGroup& group : dateGroups())
        right->addWidget(_buildDateGroup(group));
    if (_isEditing()) {
        const QList<QStringList> info = {{QStringLiteral("ID Veicolo"), QStringLiteral("ID Azienda")},
                                         {QStringLiteral("Data Creazione"), QStringLiteral("Data Ultima Modifica")}};
        _infoBlock = RegisterForm::infoBlock(info, 48, &_infoValues);
        _infoBlock->setObjectName(QStringLiteral("infoBlock"));
        _infoBlock->layout()->setSpacing(8);
        right->addWidget(_infoBlock);
    }
    right->addStretch(1);
    _buildActionBar();
    finishForm();
}

// Puts the state on screen.
void VehicleDetailForm::refreshView() {
    showStates(_isEditing() && !_vehicle, QStringLiteral("Nessun dato trovato per il veicolo."));
    actionBar()->setVisible(isWideLayout() || isAdmin());
    if (saveButton())
        saveButton()->setEnabled(!isLoading());

    if (RecordPictureSection* picture = pictureSection()) {
        picture->setBusy(isWideLayout() && isSaving(), false);
        picture->showPicture(imageUrl(), editColor(), deleteColor());
        const bool drive = _vehicle && _company && _company->storageService == 1;
        picture->setDocumentsButton(drive, QStringLiteral("Documenti Veicolo"), [this] {
            if (_vehicle && _company)
                openDocuments(_vehicle->id, *_company, [this] {
                    context().tasks().start(DocumentsBottomSheet::open(context(), this, DocumentKind::vehicle(),
                                                                       _vehicle->id, *_company, user()));
                });
        });
    }
    if (_infoBlock && _vehicle)
        showStamps(_infoValues, *_vehicle, _company);
}

// --- loading ---------------------------------------------------------------------------------------------------

QCoro::Task<> VehicleDetailForm::readRecord() {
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
    for (const DateGroup& group : dateGroups()) {
        field(group.daysLabel)->setText(numberText(vehicle.*group.days));
        setDate(group.lastLabel, vehicle.*group.last);
        setDate(group.nextLabel, vehicle.*group.next);
        toggle(group.alertLabel)->setValue((vehicle.*group.alert).value_or(false));
    }
    toggle(kActive)->setValue(vehicle.isActive.value_or(true));
    takeCalendars(vehicle.calendarIds, vehicle.calendarId);
}

// --- writes ----------------------------------------------------------------------------------------------------

void VehicleDetailForm::savingChanged(bool saving) {
    if (_onSavingChanged)
        _onSavingChanged(saving);
}

QCoro::Task<std::optional<RecordEditor::Saved>> VehicleDetailForm::write() {
    auto alive = guard();
    const std::optional<Saved> gone;
    const std::pair<int, std::optional<QList<int>>> links = calendarLinks();
    const std::optional<QList<int>> calendarIds = links.second;
    Vehicle::Changes changes;
    changes.name = field(kName)->text();
    changes.serial = field(kSerial)->text();
    changes.plate = field(kPlate)->text();
    changes.type = field(kType)->text();
    changes.isActive = toggle(kActive)->value();
    changes.calendarId = links.first;
    changes.calendarIds = calendarIds;
    // The due dates as shown: an emptied date goes empty (copyWith would keep it), an unreadable number keeps the
    // stored one.
    auto withDueDates = [this](Vehicle record) {
        for (const DateGroup& group : dateGroups()) {
            record.*group.last = dateOf(group.lastLabel);
            record.*group.next = dateOf(group.nextLabel);
            record.*group.alert = toggle(group.alertLabel)->value();
            if (const std::optional<int> days = wholeNumber(field(group.daysLabel)->text()))
                record.*group.days = days;
        }
        return record;
    };

    QStringList kept; // emptied dates that the service still holds
    auto repos = context().repositories();
    auto vehicles = repos.make<VehicleRepository>();
    if (!_vehicle) {
        Vehicle fresh;
        fresh.companyId = _companyId;
        changes.position = _position.value_or(0.0) + 10.0;
        Vehicle record = withDueDates(fresh.copyWith(changes));
        record.calendarIds.reset();
        // The lists read only rows marked not deleted; the service leaves an unsent flag empty.
        record.isDeleted = false;
        qInfo().noquote() << "--- JSON inviato per creazione veicolo ---";
        qInfo().noquote() << QString::fromStdString(record.toJson().dump());
        qInfo().noquote() << QString(40, u'-');
        // The record first, then its links as an update: once it exists this form edits it, so a failure
        // of the links followed by another save does not create it twice.
        auto create = vehicles.createVehicle(record, _saveKeys);
        Vehicle created = co_await create;
        if (!alive)
            co_return gone;
        _vehicle = created;
        _vehicleId = created.id;
        if (calendarIds) {
            Vehicle linked = created.copyWith(Vehicle::Changes{.calendarIds = calendarIds});
            const QStringList none;
            auto link = vehicles.updateVehicle(linked, none, _saveKeys);
            Vehicle updated = co_await link;
            if (!alive)
                co_return gone;
            _vehicle = updated;
        }
    } else {
        Vehicle record = withDueDates(_vehicle->copyWith(changes));
        if (!calendarIds)
            record.calendarIds.reset();
        // The lists read only rows marked not deleted; the service leaves an unsent flag empty.
        record.isDeleted = false;
        // A stored date emptied here is named, so that the service clears it.
        QStringList cleared;
        QStringList clearedLabels;
        for (const DateGroup& group : dateGroups()) {
            const QList<std::tuple<QString, QString, std::optional<QDateTime> Vehicle::*>> dates = {
                {group.lastLabel, group.lastColumn, group.last}, {group.nextLabel, group.nextColumn, group.next}};
            for (const auto& [label, column, member] : dates)
                if (!dateOf(label) && (*_vehicle).*member) {
                    cleared << column;
                    clearedLabels << label;
                }
        }
        qInfo().noquote() << "--- JSON inviato per aggiornamento veicolo ---";
        qInfo().noquote() << QString::fromStdString(record.toJson().dump());
        qInfo().noquote() << QString(43, u'-');
        auto update = vehicles.updateVehicle(record, cleared, _saveKeys);
        Vehicle updated = co_await update;
        if (!alive)
            co_return gone;
        for (const DateGroup& group : dateGroups()) {
            if (clearedLabels.contains(group.lastLabel) && updated.*group.last)
                kept << group.lastLabel;
            if (clearedLabels.contains(group.nextLabel) && updated.*group.next)
                kept << group.nextLabel;
        }
    }
    // Saved: a failed save keeps its keys for the user's retry, a later save is an action of its own.
    _saveKeys = CreateKeys();
    const std::optional<Saved> done =
        kept.isEmpty() ? Saved{QStringLiteral("Veicolo salvato con successo!"), Notices::green()}
                       : Saved{QStringLiteral("Veicolo salvato, ma queste date non sono state cancellate: ") +
                                   kept.join(QStringLiteral(", ")),
                               Notices::orange()};
    co_return done;
}

void VehicleDetailForm::saved() {
    if (_onSaved)
        _onSaved(false);
}

RecordEditor::Deletion VehicleDetailForm::deletion() const {
    return {QStringLiteral("     Sei offline. Impossibile eliminare il veicolo."), QStringLiteral("Elimina Veicolo"),
            QStringLiteral("Sei sicuro di voler eliminare questo veicolo? L'azione non è reversibile."),
            QStringLiteral("Veicolo eliminato con successo."), true};
}

QCoro::Task<> VehicleDetailForm::removeRecord() {
    return softDelete(&VehicleRepository::softDeleteVehicle, *_vehicle);
}

void VehicleDetailForm::deleted() {
    if (_onSaved)
        _onSaved(true);
}

QCoro::Task<> VehicleDetailForm::writePicture(std::optional<QString> path) {
    return storeImageAndReload<VehicleRepository>(&VehicleRepository::changeVehicleImage,
                                                  &VehicleRepository::deleteVehicleImage, path);
}

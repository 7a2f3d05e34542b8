#include "presentation/pages/registers/vehicle_detail_form.h"

#include "core/api/api_client.h"
#include "core/api/app_exception.h"
#include "core/providers/theme_provider.h"
#include "core/services/connectivity_service.h"
#include "core/theme/button_color_preferences.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/clock.h"
#include "data/repositories/calendar_repository.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/vehicle_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/app/image_picker.h"
#include "presentation/app/navigator.h"
#include "presentation/app/user_error_text.h"
#include "presentation/pages/documents/vehicle_documents_bottom_sheet.h"
#include "presentation/pages/registers/register_form.h"
#include "presentation/pages/registers/register_rules.h"
#include "presentation/widgets/controls/base_color_widget.h"
#include "presentation/widgets/controls/flow_row.h"
#include "presentation/widgets/controls/network_image.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_image_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/controls/neumorphic_switch.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_code.h"
#include "presentation/widgets/pickers/neumorphic_calendar_selector.h"
#include "presentation/widgets/pickers/neumorphic_date_selector.h"

#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kName = QStringLiteral("Nome Veicolo");
const QString kSerial = QStringLiteral("Numero di Serie");
const QString kPlate = QStringLiteral("Targa");
const QString kType = QStringLiteral("Tipo");
const QString kActive = QStringLiteral("Veicolo Attivo");

VehicleDetailForm::DocumentsOpener& documentsOpener() {
    static VehicleDetailForm::DocumentsOpener opener;
    return opener;
}

void openDocuments(AppContext& context, QWidget* parent, int id, const Company& company, const Employee& user) {
    if (documentsOpener()) {
        documentsOpener()(context, parent, id, company, user);
        return;
    }
    auto shown = VehicleDocumentsBottomSheet::show(context, parent, id, company, user);
}

std::optional<int> wholeNumber(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString numberText(const std::optional<int>& value) {
    return value ? QString::number(*value) : QString();
}

} // namespace

void VehicleDetailForm::setDocumentsOpener(DocumentsOpener opener) {
    documentsOpener() = std::move(opener);
}

VehicleDetailForm::VehicleDetailForm(AppContext& context, std::optional<int> vehicleId, int companyId, Employee user,
                                     std::optional<double> position, std::function<void(bool)> onSaved,
                                     std::function<void(bool)> onSavingChanged, QWidget* parent)
    : Page(context, parent), _vehicleId(vehicleId), _companyId(companyId), _user(std::move(user)), _position(position),
      _onSaved(std::move(onSaved)), _onSavingChanged(std::move(onSavingChanged)) {
    setAutoFillBackground(false);
    _buildWidgets();
    _loadSettings();
    run(_loadInitialData());
}

VehicleDetailForm::~VehicleDetailForm() = default;

bool VehicleDetailForm::_offline() const {
    return context().connectivity().isOffline();
}

NeumorphicInputField* VehicleDetailForm::field(const QString& label) const {
    for (const auto& [name, input] : _fields)
        if (name == label)
            return input;
    for (const auto& [name, date] : _dates)
        if (name == label)
            return date.field;
    return label == QStringLiteral("Calendario di appartenenza") ? _calendarField : nullptr;
}

AppNeumorphicSwitch* VehicleDetailForm::toggle(const QString& label) const {
    for (const auto& [name, toggle] : _switches)
        if (name == label)
            return toggle;
    return nullptr;
}

std::optional<QDateTime> VehicleDetailForm::dateOf(const QString& label) const {
    for (const auto& [name, date] : _dates)
        if (name == label)
            return date.date;
    return std::nullopt;
}

QString VehicleDetailForm::imageUrl() const {
    if (!_vehicle || !_vehicle->imageExtension || _vehicle->imageExtension->isEmpty())
        return {};
    const std::optional<QDateTime> stamp = _imageTimestamp ? _imageTimestamp : _vehicle->changeDate;
    return ApiClient::getImageUrl(QStringLiteral("vehicles/") + QString::number(_vehicle->id), _vehicle->imageExtension,
                                  stamp);
}

// --- building ------------------------------------------------------------------------------------------------

QWidget* VehicleDetailForm::_buildTextField(const QString& label, bool required, bool numeric) {
    IconData icon = RegisterIcons::notifications;
    if (label == kName)
        icon = Icons::directions_car;
    else if (label == kSerial)
        icon = RegisterIcons::qr_code;
    else if (label == kPlate)
        icon = RegisterIcons::badge;
    else if (label == kType)
        icon = RegisterIcons::category;
    auto* input = new NeumorphicInputField(label, icon);
    input->setReadOnly(!_isAdmin());
    if (numeric)
        input->setKeyboardType(Qt::ImhDigitsOnly);
    if (required)
        input->setValidator(&RegisterForm::requiredText);
    _fields.append({label, input});
    return RegisterForm::labelled(label, input);
}

QWidget* VehicleDetailForm::_buildDateField(const QString& label) {
    auto* input = new NeumorphicInputField(QStringLiteral("gg/mm/aaaa"), RegisterIcons::event);
    input->setReadOnly(!_isAdmin());
    input->setKeyboardType(Qt::ImhDate);
    input->setValidator(&RegisterRules::validateDateText);
    if (_isAdmin()) {
        input->setSuffixIconData(Icons::calendar_today);
        input->setSuffixActive(true);
        connect(input, &NeumorphicInputField::suffixPressed, this, [this, label] { run(_selectDate(label)); });
    }
    _dates.append({label, DateField{input, std::nullopt}});
    // Typing sets the date when the text reads as one and leaves it otherwise; it never rewrites the text.
    connect(input, &NeumorphicInputField::changed, this, [this, label](const QString& text) {
        for (auto& [name, date] : _dates) {
            if (name != label)
                continue;
            if (text.isEmpty())
                date.date.reset();
            else if (auto parsed = RegisterRules::parseLenientDate(text))
                date.date = parsed;
        }
    });
    return RegisterForm::labelled(label, input);
}

QWidget* VehicleDetailForm::_buildDateGroup(const DateGroup& group) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 24);
    layout->setSpacing(8);
    auto* heading = RegisterForm::caption(group.heading, box);
    QFont font = heading->font();
    font.setPixelSize(18);
    heading->setFont(font);
    layout->addWidget(heading);
    layout->addWidget(RegisterForm::insetLine(Qt::Horizontal));
    layout->addWidget(_buildDateField(group.lastLabel));
    layout->addWidget(_buildDateField(group.nextLabel));
    auto* alert = new AppNeumorphicSwitch(false);
    alert->setEnabled(_isAdmin());
    connect(alert, &AppNeumorphicSwitch::changed, this, [this, alert](bool value) {
        if (_isAdmin())
            alert->setValue(value);
    });
    _switches.append({group.alertLabel, alert});
    layout->addWidget(RegisterForm::switchRow(group.alertLabel, alert));
    layout->addWidget(_buildTextField(group.daysLabel, false, true));
    return box;
}

QWidget* VehicleDetailForm::_buildImageManagementSection() {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("photoSection"));
    auto* row = new QHBoxLayout(section);
    row->setContentsMargins(0, 0, 0, 24);
    row->setSpacing(12);

    auto* frame = new NeumorphicContainer;
    frame->setDepth(-2);
    frame->setShape(SoftShadowStyle::Shape::RoundRect, 6);
    frame->setFixedSize(113, 113);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(6, 6, 6, 6);
    _pictureFrame = frame;
    row->addWidget(frame, 0, Qt::AlignTop);

    auto* buttons = new QWidget;
    auto* column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* first = new FlowRow(12, 16);
    if (_isAdmin()) {
        auto* camera = RegisterForm::iconTile(Icons::photo_camera, 22, NeumorphicConstants::getTextColor());
        camera->setFixedSize(40, 40);
        auto* change =
            new NeumorphicImageButton([this] { run(_handleChangeImage()); }, camera, QStringLiteral("Modifica foto"));
        change->setObjectName(QStringLiteral("changePhoto"));
        _changePhotoButton = change;
        first->addWidget(change);
    }
    column->addLayout(first);
    if (_isAdmin()) {
        auto* bin = RegisterForm::iconTile(RegisterIcons::delete_outline, 22, QColor(0xEA2828));
        bin->setFixedSize(40, 40);
        auto* remove =
            new NeumorphicImageButton([this] { run(_handleDeleteImage()); }, bin, QStringLiteral("Elimina foto"));
        remove->setObjectName(QStringLiteral("deletePhoto"));
        _deletePhotoButton = remove;
        auto* second = new QHBoxLayout;
        second->addWidget(remove);
        second->addStretch(1);
        column->addLayout(second);
    }
    column->addStretch(1);
    _photoButtons = buttons;
    row->addWidget(buttons, 1);
    return section;
}

void VehicleDetailForm::_buildActionBar() {
    _actionBar = RegisterForm::actionBar(&_actionButtons);
    const QColor blueGrey(0x60, 0x7D, 0x8B);
    if (!_isAdmin()) {
        _backButton = RegisterForm::textButton(RegisterIcons::arrow_back, QStringLiteral("Indietro"), blueGrey);
        _backButton->setObjectName(QStringLiteral("backButton"));
        connect(_backButton, &QAbstractButton::clicked, this, [this] {
            if (navigator().canPop())
                navigator().pop();
        });
        _actionButtons->addWidget(_backButton);
        return;
    }
    _actionLoader = new NeumorphicCircularLoader(24);
    _actionButtons->addWidget(_actionLoader);
    if (_isEditing()) {
        _deleteButton = RegisterForm::textButton(Icons::delete_forever, QStringLiteral("Elimina"),
                                                 ButtonColorPreferences::fallbackDelete());
        _deleteButton->setObjectName(QStringLiteral("deleteButton"));
        _deleteButton->setToolTip(QStringLiteral("Elimina"));
        connect(_deleteButton, &QAbstractButton::clicked, this, &VehicleDetailForm::deleteVehicle);
        _actionButtons->addWidget(_deleteButton);
    }
    _saveButton = RegisterForm::textButton(Icons::save, QStringLiteral("Salva"), NeumorphicConstants::accentColor);
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(_saveButton, &QAbstractButton::clicked, this, &VehicleDetailForm::saveVehicle);
    _actionButtons->addWidget(_saveButton);
}

void VehicleDetailForm::_buildWidgets() {
    _states = RegisterForm::stateStack(this);

    _column1 = new BaseColorWidget;
    auto* left = new QVBoxLayout(_column1);
    left->setContentsMargins(16, 16, 16, 16);
    left->setSpacing(4);
    if (_isEditing()) {
        _photoSection = _buildImageManagementSection();
        left->addWidget(_photoSection);
    }
    left->addWidget(_buildTextField(kName, true, false));
    left->addWidget(_buildTextField(kSerial, false, false));
    left->addWidget(_buildTextField(kPlate, false, false));
    left->addWidget(_buildTextField(kType, false, false));

    _calendarField = new NeumorphicInputField(QStringLiteral("Seleziona calendario"), Icons::calendar_today);
    _calendarField->setReadOnly(true);
    if (_isAdmin()) {
        _calendarField->setSuffixIconData(Icons::arrow_drop_down);
        _calendarField->setSuffixActive(true);
        connect(_calendarField, &NeumorphicInputField::tapped, this, [this] { run(_showCalendarPicker()); });
        connect(_calendarField, &NeumorphicInputField::suffixPressed, this, [this] { run(_showCalendarPicker()); });
    }
    left->addWidget(RegisterForm::labelled(QStringLiteral("Calendario di appartenenza"), _calendarField));
    left->addSpacing(8);
    auto* active = new AppNeumorphicSwitch(true);
    active->setEnabled(_isAdmin());
    connect(active, &AppNeumorphicSwitch::changed, this, [this, active](bool value) {
        if (!_isAdmin())
            return;
        _isActive = value;
        active->setValue(value);
    });
    _switches.append({kActive, active});
    left->addWidget(RegisterForm::switchRow(kActive, active));
    left->addStretch(1);

    _column2 = new BaseColorWidget;
    auto* right = new QVBoxLayout(_column2);
    right->setContentsMargins(16, 16, 16, 16);
    right->setSpacing(4);
    const QList<DateGroup> groups = {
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
    for (const DateGroup& group : groups)
        right->addWidget(_buildDateGroup(group));
    if (_isEditing()) {
        _infoBlock = new QWidget;
        _infoBlock->setObjectName(QStringLiteral("infoBlock"));
        auto* info = new QVBoxLayout(_infoBlock);
        info->setContentsMargins(0, 48, 0, 0);
        info->setSpacing(8);
        info->addWidget(RegisterForm::insetLine(Qt::Horizontal));
        auto* row1 = new QHBoxLayout;
        auto* idTile = RegisterForm::infoTile(QStringLiteral("ID Veicolo"), QString());
        auto* companyTile = RegisterForm::infoTile(QStringLiteral("ID Azienda"), QString());
        row1->addWidget(idTile, 1);
        row1->addWidget(companyTile, 1);
        info->addLayout(row1);
        auto* row2 = new QHBoxLayout;
        auto* created = RegisterForm::infoTile(QStringLiteral("Data Creazione"), QString());
        auto* changed = RegisterForm::infoTile(QStringLiteral("Data Ultima Modifica"), QString());
        row2->addWidget(created, 1);
        row2->addWidget(changed, 1);
        info->addLayout(row2);
        _infoVehicleId = idTile->findChild<QLabel*>(QStringLiteral("value"));
        _infoCompany = companyTile->findChild<QLabel*>(QStringLiteral("value"));
        _infoCreated = created->findChild<QLabel*>(QStringLiteral("value"));
        _infoChanged = changed->findChild<QLabel*>(QStringLiteral("value"));
        right->addWidget(_infoBlock);
    }
    right->addStretch(1);
    _buildActionBar();
    _relayout();
    _refresh();
}

void VehicleDetailForm::resizeEvent(QResizeEvent* event) {
    Page::resizeEvent(event);
    if ((event->size().width() >= wideWidth) != _wide)
        _relayout();
}

void VehicleDetailForm::_relayout() {
    _wide = width() >= wideWidth;
    RegisterForm::arrangeColumns(_states.formHost, _column1, _column2, _actionBar, _wide, true);
    _refresh();
}

// Puts the state on screen.
void VehicleDetailForm::_refresh() {
    _states.show(_isLoading, _errorMessage, _isEditing() && !_vehicle,
                 QStringLiteral("Nessun dato trovato per il veicolo."));

    _actionBar->setVisible(_wide || _isAdmin());
    if (_actionLoader)
        _actionLoader->setVisible(_isSaving);
    if (_saveButton) {
        _saveButton->setVisible(!_isSaving);
        _saveButton->setEnabled(!_isLoading);
        _saveButton->setContentColor(_confirmButtonColor.value_or(NeumorphicConstants::accentColor));
    }
    if (_deleteButton) {
        _deleteButton->setVisible(!_isSaving && _isEditing());
        _deleteButton->setContentColor(_deleteButtonColor.value_or(ButtonColorPreferences::fallbackDelete()));
    }
    _calendarField->setText(RegisterForm::calendarSummary(_selectedCalendarIds, _calendars));

    if (_photoSection) {
        _photoButtons->setVisible(!(_wide && _isSaving));
        const QString url = imageUrl();
        RegisterForm::showPicture(_picture, _pictureFrame, url, Icons::directions_car, QColor(0xBD, 0xBD, 0xBD));
        if (_changePhotoButton)
            RegisterForm::paintLabel(static_cast<NeumorphicImageButton*>(_changePhotoButton)->child(),
                                     RegisterForm::photoChangeColor(_editButtonColor));
        if (_deletePhotoButton) {
            const bool hasPicture = _vehicle && _vehicle->imageExtension && !_vehicle->imageExtension->isEmpty();
            _deletePhotoButton->setEnabled(hasPicture);
            RegisterForm::paintLabel(static_cast<NeumorphicImageButton*>(_deletePhotoButton)->child(),
                                     _deleteButtonColor.value_or(QColor(0xEA2828)));
        }
        const bool drive = _vehicle && _company && _company->storageService == 1;
        if (drive && !_documentsButton) {
            auto* content = new QWidget;
            auto* contentLayout = new QHBoxLayout(content);
            contentLayout->setContentsMargins(6, 6, 8, 6);
            contentLayout->addWidget(
                RegisterForm::iconTile(RegisterIcons::description, 20, NeumorphicConstants::getTextColor()));
            contentLayout->addWidget(RegisterForm::caption(QStringLiteral("Documenti")));
            auto* documents = new NeumorphicImageButton(
                [this] {
                    if (_vehicle && _company)
                        openDocuments(context(), this, _vehicle->id, *_company, _user);
                },
                content, QStringLiteral("Documenti Veicolo"));
            documents->setObjectName(QStringLiteral("documentsButton"));
            _documentsButton = documents;
            _photoButtons->layout()->itemAt(0)->layout()->addWidget(documents);
        } else if (!drive && _documentsButton) {
            delete _documentsButton;
            _documentsButton = nullptr;
        }
    }
    if (_infoBlock && _vehicle) {
        _infoVehicleId->setText(QString::number(_vehicle->id));
        const QString companyName = _company && _company->companyName && !_company->companyName->isEmpty()
                                        ? *_company->companyName
                                        : QStringLiteral("...");
        _infoCompany->setText(QString::number(_vehicle->companyId) + QStringLiteral(" - ") + companyName);
        _infoCreated->setText(RegisterRules::formatStamp(_vehicle->creationDate));
        _infoChanged->setText(RegisterRules::formatStamp(_vehicle->changeDate));
    }
}

// --- loading ---------------------------------------------------------------------------------------------------

void VehicleDetailForm::_loadSettings() {
    const QStringList keys = {ButtonColorPreferences::btnTextColorConfirm, ButtonColorPreferences::btnTextColorDelete,
                              ButtonColorPreferences::btnTextColorEdit};
    const auto colors = ButtonColorPreferences::load(keys, context().theme().customTheme(),
                                                     ButtonColorPreferences::Parse::Strict, context().preferences());
    _confirmButtonColor = colors.value(0);
    _deleteButtonColor = colors.value(1);
    _editButtonColor = colors.value(2);
}

QCoro::Task<> VehicleDetailForm::_loadInitialData() {
    auto alive = guard();
    _isLoading = true;
    _errorMessage.reset();
    _refresh();
    std::exception_ptr failure;
    try {
        auto repos = context().repositories();
        auto calendars = repos.make<CalendarRepository>();
        const int companyId = _companyId;
        auto task = calendars.getCalendarsByCompany(companyId);
        QList<Calendar> list = co_await task;
        if (!alive)
            co_return;
        _calendars = list;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        _errorMessage = QStringLiteral("Errore nel caricamento dei dati: ") + Page::failureText(failure);
        _isLoading = false;
        _refresh();
        co_return;
    }
    if (!_isEditing()) {
        _selectedCalendarIds = {0};
        _calendarIdsKnown = true;
        _isLoading = false;
        _refresh();
        co_return;
    }
    auto load = _loadVehicleData();
    co_await load;
}

QCoro::Task<> VehicleDetailForm::_loadVehicleData() {
    auto alive = guard();
    _isLoading = true;
    _errorMessage.reset();
    _refresh();
    std::exception_ptr failure;
    try {
        auto repos = context().repositories();
        auto vehicles = repos.make<VehicleRepository>();
        auto companies = repos.make<CompanyRepository>();
        const int vehicleId = *_vehicleId;
        const int companyId = _companyId;
        // Both reads run together.
        auto vehicleTask = vehicles.getVehicleById(vehicleId);
        auto companyTask = companies.getCompanyById(companyId);
        Vehicle vehicle = co_await vehicleTask;
        Company company = co_await companyTask;
        if (!alive)
            co_return;
        _initializeControllers(vehicle, company);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure)
        _errorMessage = QStringLiteral("Errore nel caricamento dei dati: ") + Page::failureText(failure);
    _isLoading = false;
    _refresh();
}

void VehicleDetailForm::_initializeControllers(const Vehicle& vehicle, const Company& company) {
    _vehicle = vehicle;
    _company = company;
    field(kName)->setText(vehicle.name.value_or(QString()));
    field(kSerial)->setText(vehicle.serial.value_or(QString()));
    field(kPlate)->setText(vehicle.plate.value_or(QString()));
    field(kType)->setText(vehicle.type.value_or(QString()));
    const QList<std::pair<QString, std::optional<int>>> days = {
        {QStringLiteral("Giorni di preavviso per la revisione"), vehicle.alertDaysBeforeRevision},
        {QStringLiteral("Giorni di preavviso per ISPESL"), vehicle.alertDaysBeforeIspesl},
        {QStringLiteral("Giorni di preavviso per Bollo"), vehicle.alertDaysBeforeBollo},
        {QStringLiteral("Giorni di preavviso per Assicurazione"), vehicle.alertDaysBeforeInsurance},
    };
    for (const auto& [label, value] : days)
        field(label)->setText(numberText(value));
    const QList<std::pair<QString, std::optional<QDateTime>>> dates = {
        {QStringLiteral("Data Ultima Revisione"), vehicle.dateLastRevision},
        {QStringLiteral("Data Prossima Revisione"), vehicle.dateNextRevision},
        {QStringLiteral("Data Ultima ISPESL"), vehicle.dateLastIspesl},
        {QStringLiteral("Data Prossima ISPESL"), vehicle.dateNextIspesl},
        {QStringLiteral("Data Ultimo Bollo"), vehicle.dateLastBollo},
        {QStringLiteral("Data Scadenza Bollo"), vehicle.dateNextBollo},
        {QStringLiteral("Data Ultima Assicurazione"), vehicle.dateLastInsurance},
        {QStringLiteral("Data Scadenza Assicurazione"), vehicle.dateNextInsurance},
    };
    for (const auto& [label, value] : dates) {
        for (auto& [name, date] : _dates)
            if (name == label) {
                date.field->setText(RegisterRules::formatDate(value));
                date.date = value;
            }
    }
    const QList<std::pair<QString, std::optional<bool>>> alerts = {
        {QStringLiteral("Avviso Prossima Revisione"), vehicle.alertNextRevision},
        {QStringLiteral("Avviso Prossima ISPESL"), vehicle.alertNextIspesl},
        {QStringLiteral("Avviso Scadenza Bollo"), vehicle.alertNextBollo},
        {QStringLiteral("Avviso Scadenza Assicurazione"), vehicle.alertNextInsurance},
    };
    for (const auto& [label, value] : alerts)
        toggle(label)->setValue(value.value_or(false));
    _isActive = vehicle.isActive.value_or(true);
    toggle(kActive)->setValue(_isActive);
    if (vehicle.calendarIds && !vehicle.calendarIds->isEmpty())
        _selectedCalendarIds = *vehicle.calendarIds;
    else
        _selectedCalendarIds = {vehicle.calendarId.value_or(0)};
    // A record read from the cache, or whose links could not be read, comes without them.
    _calendarIdsKnown = vehicle.calendarIds.has_value();
}

// --- actions ---------------------------------------------------------------------------------------------------

void VehicleDetailForm::_setSaving(bool saving, bool tellCaller) {
    _isSaving = saving;
    _refresh();
    if (tellCaller && _onSavingChanged)
        _onSavingChanged(saving);
}

QCoro::Task<> VehicleDetailForm::_selectDate(QString label) {
    auto alive = guard();
    DateField* target = nullptr;
    for (auto& [name, date] : _dates)
        if (name == label)
            target = &date;
    if (!target)
        co_return;
    const QDateTime today(context().clock().today(), QTime(0, 0));
    const std::optional<QDateTime> typed = RegisterRules::parseLenientDate(target->field->text());
    QDateTime initial = typed ? *typed : today;
    QWidget* parent = this;
    const QString title = QStringLiteral("Seleziona Data");
    auto task = NeumorphicDateSelector::pick(parent, title, initial);
    std::optional<QDateTime> picked = co_await task;
    if (!alive || !picked)
        co_return;
    for (auto& [name, date] : _dates)
        if (name == label) {
            const QDateTime day(picked->date(), QTime(0, 0));
            date.field->setText(RegisterRules::formatDate(day));
            date.date = day;
        }
}

QCoro::Task<> VehicleDetailForm::_showCalendarPicker() {
    auto alive = guard();
    if (!_isAdmin())
        co_return;
    QWidget* parent = this;
    QList<Calendar> calendars = _calendars;
    QList<int> selected = _selectedCalendarIds;
    auto task = NeumorphicCalendarSelector::pick(parent, calendars, selected);
    std::optional<QList<int>> chosen = co_await task;
    if (!alive || !chosen)
        co_return;
    _selectedCalendarIds = *chosen;
    _calendarIdsKnown = true;
    _refresh();
}

const QList<VehicleDetailForm::ClearableDate>& VehicleDetailForm::clearableDates() {
    static const QList<ClearableDate> dates = {
        {QStringLiteral("Data Ultima Revisione"), QStringLiteral("VE01_DATE_LAST_REV"), &Vehicle::dateLastRevision},
        {QStringLiteral("Data Prossima Revisione"), QStringLiteral("VE01_DATE_NEXT_REV"), &Vehicle::dateNextRevision},
        {QStringLiteral("Data Ultima ISPESL"), QStringLiteral("VE01_DATE_LAST_ISPESL"), &Vehicle::dateLastIspesl},
        {QStringLiteral("Data Prossima ISPESL"), QStringLiteral("VE01_DATE_NEXT_ISPESL"), &Vehicle::dateNextIspesl},
        {QStringLiteral("Data Ultimo Bollo"), QStringLiteral("VE01_DATE_LAST_BOLLO"), &Vehicle::dateLastBollo},
        {QStringLiteral("Data Scadenza Bollo"), QStringLiteral("VE01_DATE_NEXT_BOLLO"), &Vehicle::dateNextBollo},
        {QStringLiteral("Data Ultima Assicurazione"), QStringLiteral("VE01_DATE_LAST_INSURANCE"),
         &Vehicle::dateLastInsurance},
        {QStringLiteral("Data Scadenza Assicurazione"), QStringLiteral("VE01_DATE_NEXT_INSURANCE"),
         &Vehicle::dateNextInsurance},
    };
    return dates;
}

void VehicleDetailForm::saveVehicle() {
    run(_save(), {.prefix = QStringLiteral("Errore durante il salvataggio: "), .color = QColor(0xEA2828)});
}

QCoro::Task<> VehicleDetailForm::_save() {
    auto alive = guard();
    if (_offline()) {
        notices().show(QStringLiteral("     Sei offline. Impossibile salvare i dati."), Notices::orange());
        co_return;
    }
    bool valid = true;
    for (const auto& [name, input] : _fields)
        valid = input->validate() && valid;
    for (const auto& [name, date] : _dates)
        valid = date.field->validate() && valid;
    if (!valid)
        co_return;
    _setSaving(true, true);

    auto days = [this](const QString& label) { return wholeNumber(field(label)->text()); };
    auto date = [this](const QString& label) { return dateOf(label); };
    auto alert = [this](const QString& label) { return toggle(label)->value(); };
    if (const qsizetype zero = _selectedCalendarIds.indexOf(0); zero > 0)
        _selectedCalendarIds.move(zero, 0);
    const int calendarId = _selectedCalendarIds.value(0, 0);
    // Links go to the service only when known: a record from the cache carries none, and saving its fallback
    // selection would replace every link by the main calendar.
    const std::optional<QList<int>> calendarIds =
        _calendarIdsKnown ? std::optional<QList<int>>(_selectedCalendarIds) : std::nullopt;

    Vehicle::Changes changes;
    changes.name = field(kName)->text();
    changes.serial = field(kSerial)->text();
    changes.plate = field(kPlate)->text();
    changes.type = field(kType)->text();
    changes.dateLastRevision = date(QStringLiteral("Data Ultima Revisione"));
    changes.dateNextRevision = date(QStringLiteral("Data Prossima Revisione"));
    changes.alertNextRevision = alert(QStringLiteral("Avviso Prossima Revisione"));
    changes.alertDaysBeforeRevision = days(QStringLiteral("Giorni di preavviso per la revisione"));
    changes.dateLastIspesl = date(QStringLiteral("Data Ultima ISPESL"));
    changes.dateNextIspesl = date(QStringLiteral("Data Prossima ISPESL"));
    changes.alertNextIspesl = alert(QStringLiteral("Avviso Prossima ISPESL"));
    changes.alertDaysBeforeIspesl = days(QStringLiteral("Giorni di preavviso per ISPESL"));
    changes.dateLastBollo = date(QStringLiteral("Data Ultimo Bollo"));
    changes.dateNextBollo = date(QStringLiteral("Data Scadenza Bollo"));
    changes.alertNextBollo = alert(QStringLiteral("Avviso Scadenza Bollo"));
    changes.alertDaysBeforeBollo = days(QStringLiteral("Giorni di preavviso per Bollo"));
    changes.dateLastInsurance = date(QStringLiteral("Data Ultima Assicurazione"));
    changes.dateNextInsurance = date(QStringLiteral("Data Scadenza Assicurazione"));
    changes.alertNextInsurance = alert(QStringLiteral("Avviso Scadenza Assicurazione"));
    changes.alertDaysBeforeInsurance = days(QStringLiteral("Giorni di preavviso per Assicurazione"));
    changes.isActive = _isActive;
    changes.calendarId = calendarId;
    changes.calendarIds = calendarIds;

    std::exception_ptr failure;
    QStringList kept; // emptied dates that the service still holds
    try {
        auto repos = context().repositories();
        auto vehicles = repos.make<VehicleRepository>();
        if (!_vehicle) {
            Vehicle fresh;
            fresh.companyId = _companyId;
            changes.position = _position.value_or(0.0) + 10.0;
            Vehicle record = fresh.copyWith(changes);
            record.calendarIds.reset();
            // The lists read only rows marked not deleted; the service leaves an unsent flag empty.
            record.isDeleted = false;
            qInfo().noquote() << "--- JSON inviato per creazione veicolo ---";
            qInfo().noquote() << QString::fromStdString(record.toJson().dump());
            qInfo().noquote() << QString(40, u'-');
            // The record first, then its links as an update: once it exists this form edits it, so a failure
            // of the links followed by another save does not create it twice.
            auto create = vehicles.createVehicle(record);
            Vehicle created = co_await create;
            if (!alive)
                co_return;
            _vehicle = created;
            if (calendarIds) {
                Vehicle linked = created.copyWith(Vehicle::Changes{.calendarIds = calendarIds});
                auto link = vehicles.updateVehicle(linked);
                Vehicle updated = co_await link;
                if (!alive)
                    co_return;
                _vehicle = updated;
            }
        } else {
            Vehicle record = _vehicle->copyWith(changes);
            if (!calendarIds)
                record.calendarIds.reset();
            // The lists read only rows marked not deleted; the service leaves an unsent flag empty.
            record.isDeleted = false;
            // copyWith keeps a date it is given none for: an emptied one is cleared here and sent as such.
            QStringList cleared;
            for (const ClearableDate& date : clearableDates())
                if (!dateOf(date.label) && (*_vehicle).*date.member) {
                    record.*date.member = std::nullopt;
                    cleared << date.column;
                }
            qInfo().noquote() << "--- JSON inviato per aggiornamento veicolo ---";
            qInfo().noquote() << QString::fromStdString(record.toJson().dump());
            qInfo().noquote() << QString(43, u'-');
            auto update = vehicles.updateVehicle(record, cleared);
            Vehicle updated = co_await update;
            if (!alive)
                co_return;
            for (const ClearableDate& date : clearableDates())
                if (cleared.contains(date.column) && updated.*date.member)
                    kept << date.label;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (!_vehicleId && _vehicle)
        _vehicleId = _vehicle->id;
    if (failure) {
        notices().show(QStringLiteral("Errore durante il salvataggio: ") + Page::failureText(failure),
                       QColor(0xEA2828));
    } else if (!kept.isEmpty()) {
        notices().show(QStringLiteral("Veicolo salvato, ma queste date non sono state cancellate: ") +
                           kept.join(QStringLiteral(", ")),
                       Notices::orange());
    } else {
        notices().show(QStringLiteral("Veicolo salvato con successo!"), Notices::green());
    }
    _setSaving(false, true);
    if (!failure && _onSaved)
        _onSaved(false);
}

void VehicleDetailForm::deleteVehicle() {
    run(_delete());
}

QCoro::Task<> VehicleDetailForm::_delete() {
    auto alive = guard();
    if (_offline()) {
        notices().show(QStringLiteral("     Sei offline. Impossibile eliminare il veicolo."), Notices::orange());
        co_return;
    }
    if (!_vehicle)
        co_return;
    QWidget* parent = this;
    NeumorphicConfirmCode::Options options;
    options.title = QStringLiteral("Elimina Veicolo");
    options.message = QStringLiteral("Sei sicuro di voler eliminare questo veicolo? L'azione non è reversibile.");
    options.codeLength = 4;
    options.onConfirm = [] {};
    auto ask = NeumorphicConfirmCode::ask(parent, options);
    std::optional<bool> answer = co_await ask;
    if (!alive || answer != true)
        co_return;
    _setSaving(true, false);
    std::exception_ptr failure;
    try {
        auto repos = context().repositories();
        auto vehicles = repos.make<VehicleRepository>();
        const int id = _vehicle->id;
        const std::optional<QString> extension = _vehicle->imageExtension;
        auto task = vehicles.softDeleteVehicle(id, extension);
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        notices().show(QStringLiteral("Errore durante l'eliminazione: ") + Page::failureText(failure));
        _setSaving(false, false);
        co_return;
    }
    notices().show(QStringLiteral("Veicolo eliminato con successo."));
    const std::chrono::milliseconds delay(300);
    auto wait = QCoro::sleepFor(delay);
    co_await wait;
    if (!alive)
        co_return;
    _setSaving(false, false);
    if (_onSaved)
        _onSaved(true);
}

QCoro::Task<> VehicleDetailForm::_handleChangeImage() {
    auto alive = guard();
    if (_offline()) {
        notices().show(QStringLiteral("     Sei offline. Impossibile modificare l'immagine."), Notices::orange());
        co_return;
    }
    const QString file = ImagePicker::pickImage(this);
    if (file.isEmpty() || !alive || !_vehicle)
        co_return;
    const std::optional<QString> picked = file;
    auto change = _changeImage(picked);
    co_await change;
}

QCoro::Task<> VehicleDetailForm::_handleDeleteImage() {
    auto alive = guard();
    if (_offline()) {
        notices().show(QStringLiteral("     Sei offline. Impossibile eliminare l'immagine."), Notices::orange());
        co_return;
    }
    if (!_vehicle || !_vehicle->imageExtension || _vehicle->imageExtension->isEmpty())
        co_return;
    QWidget* parent = this;
    const QString question = QStringLiteral("Sei sicuro di voler eliminare l'immagine del veicolo?");
    auto ask = RegisterForm::askImageDeletion(parent, question, Icons::delete_forever);
    std::optional<bool> answer = co_await ask;
    if (!alive || answer != true)
        co_return;
    const std::optional<QString> none;
    auto change = _changeImage(none);
    co_await change;
}

QCoro::Task<> VehicleDetailForm::_changeImage(std::optional<QString> file) {
    auto alive = guard();
    _setSaving(true, true);
    std::exception_ptr failure;
    try {
        auto repos = context().repositories();
        auto vehicles = repos.make<VehicleRepository>();
        const int id = _vehicle->id;
        // Scaled here: the file as picked may be far larger than what the store keeps, or no picture at all.
        std::optional<ImagePicker::PreparedPicture> picture;
        if (file)
            picture.emplace(*file, ImagePicker::registerPicture);
        const QString path = picture ? picture->path() : QString();
        const QString extension = _vehicle->imageExtension.value_or(QString());
        auto task = file ? vehicles.changeVehicleImage(id, path) : vehicles.deleteVehicleImage(id, extension);
        co_await task;
        if (!alive)
            co_return;
        auto reload = _loadVehicleData();
        co_await reload;
        if (!alive)
            co_return;
        _imageTimestamp = context().clock().now();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    const QString lead = file ? QStringLiteral("Errore durante la modifica dell'immagine: ")
                              : QStringLiteral("Errore durante l'eliminazione dell'immagine: ");
    if (failure)
        notices().show(lead + UserErrorText::of(failure));
    _setSaving(false, true);
}

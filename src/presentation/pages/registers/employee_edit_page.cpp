#include "presentation/pages/registers/employee_edit_page.h"

#include "core/api/api_client.h"
#include "core/providers/theme_provider.h"
#include "core/services/connectivity_service.h"
#include "core/theme/button_color_preferences.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/clock.h"
#include "data/repositories/calendar_repository.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/employee_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/app/image_picker.h"
#include "presentation/app/navigator.h"
#include "presentation/app/url_opener.h"
#include "presentation/app/user_error_text.h"
#include "presentation/pages/documents/employee_documents_bottom_sheet.h"
#include "presentation/pages/registers/register_form.h"
#include "presentation/pages/registers/register_rules.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/base_color_widget.h"
#include "presentation/widgets/controls/flow_row.h"
#include "presentation/widgets/controls/network_image.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_image_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/controls/neumorphic_switch.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_code.h"
#include "presentation/widgets/pickers/neumorphic_calendar_selector.h"
#include "presentation/widgets/pickers/neumorphic_date_selector.h"

#include <QCoro/QCoroTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kSurname = QStringLiteral("Cognome");
const QString kName = QStringLiteral("Nome");
const QString kPhone = QStringLiteral("Numero di cellulare");
const QString kConfirm = QStringLiteral("Conferma Nuova Password");
const QString kEmail = QStringLiteral("Email");
const QString kAddress = QStringLiteral("Indirizzo");
const QString kZip = QStringLiteral("CAP");
const QString kCity = QStringLiteral("Città");
const QString kProvince = QStringLiteral("Provincia");
const QString kCountry = QStringLiteral("Nazione");
const QString kTaxCode = QStringLiteral("Codice Fiscale");
const QString kActive = QStringLiteral("Operatore Attivo");
const QString kAdmin = QStringLiteral("Amministratore");
const QString kLicenseType = QStringLiteral("Tipo Patente");
const QString kLicenseNum = QStringLiteral("Numero Patente");
const QString kNextLicense = QStringLiteral("Scadenza Patente");
const QString kAlertLicense = QStringLiteral("Avviso Scadenza Patente");
const QString kDaysLicense = QStringLiteral("Giorni di Preavviso Patente");
const QString kLastMedical = QStringLiteral("Data Ultima Visita");
const QString kNextMedical = QStringLiteral("Data Scadenza Visita");
const QString kAlertMedical = QStringLiteral("Avviso Scadenza Visita");
const QString kDaysMedical = QStringLiteral("Giorni di Preavviso Visita");
const QColor kLastAdminColor(0xFD, 0x63, 0x28);

EmployeeEditPage::DocumentsOpener& documentsOpener() {
    static EmployeeEditPage::DocumentsOpener opener;
    return opener;
}

void openDocuments(AppContext& context, QWidget* parent, int id, const Company& company, const Employee& user) {
    if (documentsOpener()) {
        documentsOpener()(context, parent, id, company, user);
        return;
    }
    auto shown = EmployeeDocumentsBottomSheet::show(context, parent, id, company, user);
}

int wholeOrZero(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

using RegisterForm::paintLabel;
} // namespace

void EmployeeEditPage::setDocumentsOpener(DocumentsOpener opener) {
    documentsOpener() = std::move(opener);
}

EmployeeEditPage::EmployeeEditPage(AppContext& context, std::optional<int> employeeId, int companyId,
                                   std::optional<double> position, QList<Employee> allEmployees, Employee user,
                                   bool embedded, std::function<void(bool)> onSaved)
    : Page(context), _employeeId(employeeId), _companyId(companyId), _position(position),
      _allEmployees(std::move(allEmployees)), _user(std::move(user)), _embedded(embedded),
      _onSaved(std::move(onSaved)) {
    _passwordLabel =
        _isEditMode() ? QStringLiteral("Nuova Password (lascia vuoto per non modificare)") : QStringLiteral("Password");
    _buildWidgets();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (_embedded) {
        setAutoFillBackground(false);
        layout->addWidget(_content);
    } else {
        _scaffold = new MainScaffold(context, _user, _content, QStringLiteral("Dati Operatore"), Icons::person, this);
        auto* busy = new QWidget;
        (new QHBoxLayout(busy))->addWidget(new NeumorphicCircularLoader(24));
        _busy = busy;
        QList<QWidget*> actions{busy};
        if (_isAdmin()) {
            auto* back = new NeumorphicButton(RegisterIcons::arrow_back, QString());
            back->setObjectName(QStringLiteral("backToList"));
            back->setToolTip(QStringLiteral("Torna alla lista"));
            back->setShape(SoftShadowStyle::Shape::Circle);
            back->setPadding(8, 8);
            connect(back, &QAbstractButton::clicked, this, [this] {
                if (navigator().currentPage() == this)
                    navigator().pop();
            });
            _back = back;
            actions.append(back);
        }
        _scaffold->setActions(actions);
        busy->hide();
        layout->addWidget(_scaffold);
    }
    _loadSettings();
    run(_loadInitialData());
}

EmployeeEditPage::~EmployeeEditPage() = default;

bool EmployeeEditPage::_offline() const {
    return context().connectivity().isOffline();
}

NeumorphicInputField* EmployeeEditPage::field(const QString& label) const {
    for (const auto& [name, input] : _fields)
        if (name == label)
            return input;
    return label == QStringLiteral("Calendario di appartenenza") ? _calendarField : nullptr;
}

AppNeumorphicSwitch* EmployeeEditPage::toggle(const QString& label) const {
    for (const auto& [name, toggle] : _switches)
        if (name == label)
            return toggle;
    return nullptr;
}

QWidget* EmployeeEditPage::actionBar() const {
    return _actionBar;
}

QString EmployeeEditPage::imageUrl() const {
    if (!_employee || !_employee->imageExtension || _employee->imageExtension->isEmpty())
        return {};
    const std::optional<QDateTime> stamp = _imageTimestamp ? _imageTimestamp : _employee->changeDate;
    return ApiClient::getImageUrl(QStringLiteral("employees/") + QString::number(_employee->id),
                                  _employee->imageExtension, stamp);
}

// --- building ------------------------------------------------------------------------------------------------

QWidget* EmployeeEditPage::_buildTextField(const QString& label, bool required, Qt::InputMethodHints hints) {
    static const QList<std::pair<QString, IconData>> icons = {{kSurname, Icons::person},
                                                              {kName, Icons::person},
                                                              {kPhone, RegisterIcons::smartphone},
                                                              {kConfirm, Icons::lock},
                                                              {kEmail, Icons::email},
                                                              {kAddress, RegisterIcons::location_on},
                                                              {kZip, RegisterIcons::markunread_mailbox},
                                                              {kCity, RegisterIcons::location_city},
                                                              {kProvince, RegisterIcons::map},
                                                              {kCountry, Icons::public_},
                                                              {kTaxCode, RegisterIcons::badge},
                                                              {kLicenseType, RegisterIcons::category},
                                                              {kLicenseNum, RegisterIcons::badge},
                                                              {kDaysLicense, RegisterIcons::notifications},
                                                              {kDaysMedical, RegisterIcons::notifications}};
    IconData icon = Icons::lock; // the password
    for (const auto& [name, glyph] : icons)
        if (name == label)
            icon = glyph;
    auto* input = new NeumorphicInputField(label, icon);
    input->setKeyboardType(hints);
    if (required)
        input->setValidator(&RegisterForm::requiredText);
    _fields.append({label, input});
    return RegisterForm::labelled(label, input);
}

QWidget* EmployeeEditPage::_buildDateField(const QString& label) {
    auto* input = new NeumorphicInputField(label, RegisterIcons::event);
    input->setReadOnly(true);
    connect(input, &NeumorphicInputField::tapped, this, [this, label] { run(_selectDate(label)); });
    _fields.append({label, input});
    _dates.append({label, std::nullopt});
    return RegisterForm::labelled(label, input);
}

QWidget* EmployeeEditPage::_buildSwitch(const QString& label) {
    auto* toggle = new AppNeumorphicSwitch(label == kActive);
    toggle->setEnabled(_isAdmin());
    connect(toggle, &AppNeumorphicSwitch::changed, this, [this, toggle](bool value) {
        if (!_isAdmin())
            return;
        toggle->setValue(value);
        _refresh(); // the administrator switch counts for the delete button
    });
    _switches.append({label, toggle});
    return RegisterForm::switchRow(label, toggle);
}

QWidget* EmployeeEditPage::_buildImageManagementSection() {
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("photoSection"));
    auto* row = new QHBoxLayout(section);
    row->setContentsMargins(0, 0, 0, 24);
    row->setSpacing(12);
    auto* frame = new NeumorphicContainer;
    frame->setDepth(-2);
    frame->setShape(SoftShadowStyle::Shape::RoundRect, 6);
    frame->setFixedSize(113, 113);
    (new QVBoxLayout(frame))->setContentsMargins(6, 6, 6, 6);
    _pictureFrame = frame;
    row->addWidget(frame, 0, Qt::AlignTop);

    auto* buttons = new QWidget;
    auto* column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* first = new FlowRow(12, 16);
    auto* camera = RegisterForm::iconTile(Icons::photo_camera, 22, NeumorphicConstants::getTextColor());
    camera->setFixedSize(40, 40);
    auto* change =
        new NeumorphicImageButton([this] { run(_handleChangeImage()); }, camera, QStringLiteral("Modifica foto"));
    _changePhotoButton = change;
    first->addWidget(change);
    column->addLayout(first);
    auto* bin = RegisterForm::iconTile(Icons::delete_, 22, QColor(0xEA2828));
    bin->setFixedSize(40, 40);
    auto* remove =
        new NeumorphicImageButton([this] { run(_handleDeleteImage()); }, bin, QStringLiteral("Elimina foto"));
    _deletePhotoButton = remove;
    auto* second = new QHBoxLayout;
    second->addWidget(remove);
    second->addStretch(1);
    column->addLayout(second);
    column->addStretch(1);
    _photoButtons = buttons;
    row->addWidget(buttons, 1);
    _photoBusy = new NeumorphicCircularLoader(24);
    row->addWidget(_photoBusy, 0, Qt::AlignVCenter);
    return section;
}

void EmployeeEditPage::_buildWidgets() {
    _content = new QWidget;
    _content->installEventFilter(this);
    _states = RegisterForm::stateStack(_content);

    _column1 = new BaseColorWidget;
    auto* left = new QVBoxLayout(_column1);
    left->setContentsMargins(16, 16, 16, 16);
    left->setSpacing(4);
    if (_isEditMode()) {
        _photoSection = _buildImageManagementSection();
        left->addWidget(_photoSection);
    }
    left->addWidget(_buildTextField(kSurname, true));
    left->addWidget(_buildTextField(kName, true));
    left->addWidget(_buildTextField(kPhone, true, Qt::ImhDialableCharactersOnly));
    left->addWidget(_buildTextField(_passwordLabel, false));
    left->addWidget(_buildTextField(kConfirm, false));
    left->addWidget(_buildTextField(kEmail, false, Qt::ImhEmailCharactersOnly));
    if (_isAdmin()) {
        _calendarField = new NeumorphicInputField(QStringLiteral("Seleziona calendario"), Icons::calendar_today);
        _calendarField->setReadOnly(true);
        _calendarField->setSuffixIconData(Icons::arrow_drop_down);
        _calendarField->setSuffixActive(true);
        connect(_calendarField, &NeumorphicInputField::tapped, this, [this] { run(_showCalendarPicker()); });
        connect(_calendarField, &NeumorphicInputField::suffixPressed, this, [this] { run(_showCalendarPicker()); });
        left->addWidget(RegisterForm::labelled(QStringLiteral("Calendario di appartenenza"), _calendarField));
    }
    left->addStretch(1);

    _column2 = new BaseColorWidget;
    auto* right = new QVBoxLayout(_column2);
    right->setContentsMargins(16, 16, 16, 16);
    right->setSpacing(4);
    right->addWidget(_buildTextField(kAddress, false));
    for (const QString& label : {kZip, kCity, kProvince, kCountry, kTaxCode})
        right->addWidget(_buildTextField(label, false));
    right->addWidget(_buildSwitch(kActive));
    right->addWidget(_buildSwitch(kAdmin));
    auto heading = [](const QString& text) {
        auto* label = RegisterForm::caption(text);
        QFont font = label->font();
        font.setPixelSize(18);
        label->setFont(font);
        return label;
    };
    right->addSpacing(16);
    right->addWidget(heading(QStringLiteral("Patente")));
    right->addWidget(_buildTextField(kLicenseType, false));
    right->addWidget(_buildTextField(kLicenseNum, false));
    right->addWidget(_buildDateField(kNextLicense));
    right->addWidget(_buildSwitch(kAlertLicense));
    right->addWidget(_buildTextField(kDaysLicense, false, Qt::ImhDigitsOnly));
    right->addSpacing(16);
    right->addWidget(heading(QStringLiteral("Visita medica")));
    right->addWidget(_buildDateField(kLastMedical));
    right->addWidget(_buildDateField(kNextMedical));
    right->addWidget(_buildSwitch(kAlertMedical));
    right->addWidget(_buildTextField(kDaysMedical, false, Qt::ImhDigitsOnly));
    if (_isEditMode()) {
        _infoBlock = new QWidget;
        auto* info = new QVBoxLayout(_infoBlock);
        info->setContentsMargins(0, 24, 0, 0);
        info->addWidget(RegisterForm::insetLine(Qt::Horizontal));
        const QStringList labels = {QStringLiteral("ID Operatore"), QStringLiteral("ID Azienda"),
                                    QStringLiteral("Data Creazione"), QStringLiteral("Data Ultima Modifica")};
        for (int r = 0; r < 2; ++r) {
            auto* rowLayout = new QHBoxLayout;
            for (int c = 0; c < 2; ++c) {
                auto* tile = RegisterForm::infoTile(labels[r * 2 + c], QString());
                _infoValues.append(tile->findChild<QLabel*>(QStringLiteral("value")));
                rowLayout->addWidget(tile, 1);
            }
            info->addLayout(rowLayout);
        }
        right->addWidget(_infoBlock);
    }
    right->addStretch(1);

    // Password fields hide their text; the end button shows or hides it.
    for (const QString& label : {_passwordLabel, kConfirm}) {
        NeumorphicInputField* input = field(label);
        input->setObscureText(true);
        input->setSuffixIconData(RegisterIcons::visibility_off);
        input->setSuffixActive(true);
        connect(input, &NeumorphicInputField::suffixPressed, this, [this, label] {
            bool& visible = label == kConfirm ? _isConfirmPasswordVisible : _isPasswordVisible;
            visible = !visible;
            _refresh();
        });
    }
    // The link buttons follow their field's text.
    const QList<std::pair<QString, IconData>> links = {
        {kPhone, Icons::phone}, {kEmail, Icons::email}, {kAddress, RegisterIcons::map}};
    for (const auto& [label, icon] : links) {
        NeumorphicInputField* input = field(label);
        input->setSuffixIconData(icon);
        connect(input, &NeumorphicInputField::changed, this, [this] { _refresh(); });
    }
    connect(field(kPhone), &NeumorphicInputField::suffixPressed, this, &EmployeeEditPage::_makePhoneCall);
    connect(field(kEmail), &NeumorphicInputField::suffixPressed, this, &EmployeeEditPage::_sendEmail);
    connect(field(kAddress), &NeumorphicInputField::suffixPressed, this, &EmployeeEditPage::_openMap);

    QBoxLayout* buttons = nullptr;
    _actionBar = RegisterForm::actionBar(&buttons);
    _actionLoader = new NeumorphicCircularLoader(24);
    buttons->addWidget(_actionLoader);
    if (_isEditMode() && _isAdmin()) {
        _deleteButton = RegisterForm::textButton(Icons::delete_, QStringLiteral("Elimina"),
                                                 ButtonColorPreferences::fallbackDelete());
        _deleteButton->setObjectName(QStringLiteral("deleteButton"));
        _deleteButton->setToolTip(QStringLiteral("Elimina"));
        connect(_deleteButton, &QAbstractButton::clicked, this, &EmployeeEditPage::deleteEmployee);
        buttons->addWidget(_deleteButton);
    }
    _saveButton = RegisterForm::textButton(Icons::save, QStringLiteral("Salva"), NeumorphicConstants::accentColor);
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(_saveButton, &QAbstractButton::clicked, this, &EmployeeEditPage::saveEmployee);
    buttons->addWidget(_saveButton);
    _relayout();
}

bool EmployeeEditPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _content && event->type() == QEvent::Resize && (_content->width() >= wideWidth) != _wide)
        _relayout();
    return Page::eventFilter(watched, event);
}

void EmployeeEditPage::_relayout() {
    _wide = _content->width() >= wideWidth;
    RegisterForm::arrangeColumns(_states.formHost, _column1, _column2, _actionBar, _wide, false);
    _refresh();
}

void EmployeeEditPage::_refresh() {
    _states.show(_isLoading, _errorMessage, _isEditMode() && !_employee,
                 QStringLiteral("Nessun dato trovato per l'operatore."));

    _actionLoader->setVisible(_isSaving);
    _saveButton->setVisible(!_isSaving);
    _saveButton->setContentColor(_confirmButtonColor.value_or(NeumorphicConstants::accentColor));
    if (_deleteButton) {
        _deleteButton->setVisible(!_isSaving);
        _deleteButton->setEnabled(canDeleteEmployee());
        _deleteButton->setContentColor(_deleteButtonColor.value_or(ButtonColorPreferences::fallbackDelete()));
    }
    if (_busy)
        _busy->setVisible(_isSaving);
    if (_back)
        _back->setVisible(!_isSaving);
    if (_calendarField)
        _calendarField->setText(RegisterForm::calendarSummary(_selectedCalendarIds, _calendars));

    field(_passwordLabel)->setObscureText(!_isPasswordVisible);
    field(_passwordLabel)
        ->setSuffixIconData(_isPasswordVisible ? RegisterIcons::visibility : RegisterIcons::visibility_off);
    field(_passwordLabel)->setSuffixActive(!_isPasswordVisible);
    field(kConfirm)->setObscureText(!_isConfirmPasswordVisible);
    field(kConfirm)->setSuffixIconData(_isConfirmPasswordVisible ? RegisterIcons::visibility
                                                                 : RegisterIcons::visibility_off);
    field(kConfirm)->setSuffixActive(!_isConfirmPasswordVisible);
    for (const QString& label : {kPhone, kEmail, kAddress})
        field(label)->setSuffixActive(!field(label)->text().isEmpty());

    if (_photoSection) {
        _photoButtons->setVisible(!_isSaving);
        _photoBusy->setVisible(_isSaving && !_wide);
        const QString url = imageUrl();
        RegisterForm::showPicture(_picture, _pictureFrame, url, Icons::person, QColor(0x9E, 0x9E, 0x9E));
        paintLabel(static_cast<NeumorphicImageButton*>(_changePhotoButton)->child(),
                   RegisterForm::photoChangeColor(_editButtonColor));
        paintLabel(static_cast<NeumorphicImageButton*>(_deletePhotoButton)->child(),
                   _deleteButtonColor.value_or(QColor(0xEA2828)));
        _deletePhotoButton->setEnabled(!imageUrl().isEmpty());
        const bool drive = _employee && _company && _company->storageService == 1;
        if (drive && !_documentsButton) {
            auto* content = new QWidget;
            auto* contentLayout = new QHBoxLayout(content);
            contentLayout->setContentsMargins(6, 6, 8, 6);
            contentLayout->addWidget(
                RegisterForm::iconTile(RegisterIcons::description, 20, NeumorphicConstants::getTextColor()));
            contentLayout->addWidget(RegisterForm::caption(QStringLiteral("Documenti")));
            auto* documents = new NeumorphicImageButton(
                [this] {
                    if (_employee && _company)
                        openDocuments(context(), this, _employee->id, *_company, _user);
                },
                content, QStringLiteral("Documenti Operatore"));
            documents->setObjectName(QStringLiteral("documentsButton"));
            _documentsButton = documents;
            _photoButtons->layout()->itemAt(0)->layout()->addWidget(documents);
        }
    }
    if (_infoBlock && _employee) {
        _infoValues[0]->setText(QString::number(_employee->id));
        const QString companyName = _company && _company->companyName && !_company->companyName->isEmpty()
                                        ? *_company->companyName
                                        : QStringLiteral("...");
        _infoValues[1]->setText(QString::number(_employee->companyId) + QStringLiteral(" - ") + companyName);
        _infoValues[2]->setText(RegisterRules::formatStamp(_employee->creationDate));
        _infoValues[3]->setText(RegisterRules::formatStamp(_employee->changeDate));
    }
}

// --- loading ---------------------------------------------------------------------------------------------------

void EmployeeEditPage::_loadSettings() {
    const QStringList keys = {ButtonColorPreferences::btnTextColorConfirm, ButtonColorPreferences::btnTextColorDelete,
                              ButtonColorPreferences::btnTextColorEdit};
    const auto colors = ButtonColorPreferences::load(keys, context().theme().customTheme(),
                                                     ButtonColorPreferences::Parse::Strict, context().preferences());
    _confirmButtonColor = colors.value(0);
    _deleteButtonColor = colors.value(1);
    _editButtonColor = colors.value(2);
}

QCoro::Task<> EmployeeEditPage::_loadInitialData() {
    auto alive = guard();
    _isLoading = true;
    _errorMessage.reset();
    _refresh();
    std::exception_ptr failure;
    try {
        if (_calendars.isEmpty()) {
            auto repos = context().repositories();
            auto calendars = repos.make<CalendarRepository>();
            const int companyId = _companyId;
            auto task = calendars.getCalendarsByCompany(companyId);
            QList<Calendar> list = co_await task;
            if (!alive)
                co_return;
            _calendars = list;
        }
        if (!_isEditMode()) {
            _selectedCalendarIds = {0};
            _calendarIdsKnown = true;
            _isLoading = false;
            _refresh();
            co_return;
        }
        auto load = _loadEmployeeData();
        co_await load;
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    _errorMessage = QStringLiteral("Errore nel caricamento dei dati: ") + Page::failureText(failure);
    _isLoading = false;
    _refresh();
}

QCoro::Task<> EmployeeEditPage::_loadEmployeeData() {
    auto alive = guard();
    if (_employee)
        co_return;
    _isLoading = true;
    _errorMessage.reset();
    _refresh();
    std::exception_ptr failure;
    try {
        auto repos = context().repositories();
        auto employees = repos.make<EmployeeRepository>();
        auto companies = repos.make<CompanyRepository>();
        const int employeeId = *_employeeId;
        const int companyId = _companyId;
        auto employeeTask = employees.getEmployeeById(employeeId);
        auto companyTask = companies.getCompanyById(companyId);
        Employee employee = co_await employeeTask;
        Company company = co_await companyTask;
        if (!alive)
            co_return;
        _initializeControllers(employee);
        _company = company;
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

void EmployeeEditPage::_initializeControllers(const Employee& employee) {
    _employee = employee;
    const QList<std::pair<QString, std::optional<QString>>> texts = {{kSurname, employee.surname},
                                                                     {kName, employee.name},
                                                                     {kPhone, employee.mobilePhone},
                                                                     {kEmail, employee.email},
                                                                     {kAddress, employee.address},
                                                                     {kZip, employee.zipCode},
                                                                     {kCity, employee.city},
                                                                     {kProvince, employee.province},
                                                                     {kCountry, employee.country},
                                                                     {kTaxCode, employee.taxCode},
                                                                     {kLicenseType, employee.licenseType},
                                                                     {kLicenseNum, employee.licenseNum}};
    for (const auto& [label, value] : texts)
        field(label)->setText(value.value_or(QString()));
    const QList<std::pair<QString, std::optional<QDateTime>>> dates = {{kNextLicense, employee.dateNextLicense},
                                                                       {kLastMedical, employee.dateLastMedical},
                                                                       {kNextMedical, employee.dateNextMedical}};
    for (const auto& [label, value] : dates) {
        for (auto& [name, date] : _dates)
            if (name == label)
                date = value;
        field(label)->setText(RegisterRules::formatDate(value));
    }
    field(kDaysLicense)->setText(QString::number(employee.alertDaysBeforeLicense.value_or(0)));
    field(kDaysMedical)->setText(QString::number(employee.alertDaysBeforeMedical.value_or(0)));
    toggle(kActive)->setValue(employee.isActive.value_or(true));
    toggle(kAdmin)->setValue(employee.isAdmin.value_or(false));
    toggle(kAlertLicense)->setValue(employee.alertNextLicense.value_or(false));
    toggle(kAlertMedical)->setValue(employee.alertNextMedical.value_or(false));
    if (employee.calendarIds && !employee.calendarIds->isEmpty())
        _selectedCalendarIds = *employee.calendarIds;
    else
        _selectedCalendarIds = {employee.calendarId.value_or(0)};
    // A record read from the cache, or whose links could not be read, comes without them.
    _calendarIdsKnown = employee.calendarIds.has_value();
}

// --- rules -----------------------------------------------------------------------------------------------------

bool EmployeeEditPage::_otherActiveAdminIn(const QList<Employee>& employees) const {
    const int self = _employee ? _employee->id : _employeeId.value_or(0);
    for (const Employee& other : employees)
        if (other.id != self && RegisterRules::isActiveAdmin(other))
            return true;
    return false;
}

bool EmployeeEditPage::canDeleteEmployee() const {
    if (!_isEditMode() || !_employee)
        return true;
    // Stored or switched as an administrator: deleting needs another one who stays.
    const bool admin = _employee->isAdmin == true || toggle(kAdmin)->value();
    if (!admin)
        return true;
    return _otherActiveAdminIn(_allEmployees);
}

// --- actions ---------------------------------------------------------------------------------------------------

void EmployeeEditPage::_setSaving(bool saving) {
    _isSaving = saving;
    _refresh();
}

QCoro::Task<> EmployeeEditPage::_selectDate(QString label) {
    auto alive = guard();
    std::optional<QDateTime> current;
    for (const auto& [name, date] : _dates)
        if (name == label)
            current = date;
    QDateTime initial = current ? *current : QDateTime(context().clock().today(), QTime(0, 0));
    QWidget* parent = this;
    const QString title = QStringLiteral("Seleziona Data");
    auto task = NeumorphicDateSelector::pick(parent, title, initial);
    std::optional<QDateTime> picked = co_await task;
    if (!alive || !picked)
        co_return;
    const QDateTime day(picked->date(), QTime(0, 0));
    for (auto& [name, date] : _dates)
        if (name == label)
            date = day;
    field(label)->setText(RegisterRules::formatDate(day));
}

QCoro::Task<> EmployeeEditPage::_showCalendarPicker() {
    auto alive = guard();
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

void EmployeeEditPage::_makePhoneCall() {
    const QString number = field(kPhone)->text();
    if (number.isEmpty())
        return;
    if (!context().urlOpener().open(RegisterRules::telUrl(number)))
        notices().show(QStringLiteral("Impossibile avviare la chiamata a ") + number);
}

void EmployeeEditPage::_sendEmail() {
    const QString address = field(kEmail)->text();
    if (address.isEmpty())
        return;
    if (!context().urlOpener().open(RegisterRules::mailtoUrl(address)))
        notices().show(QStringLiteral("Impossibile inviare l'email a ") + address);
}

void EmployeeEditPage::_openMap() {
    if (field(kAddress)->text().isEmpty())
        return;
    const QString text = RegisterRules::mapText(field(kAddress)->text(), field(kZip)->text(), field(kCity)->text());
    if (!context().urlOpener().open(RegisterRules::mapUrl(context().installation().mapBase, text)))
        notices().show(QStringLiteral("Impossibile aprire la mappa per l'indirizzo: ") + text);
}

void EmployeeEditPage::saveEmployee() {
    run(_save(), {.prefix = QStringLiteral("Errore durante il salvataggio: "), .color = QColor(0xEA2828)});
}

QCoro::Task<> EmployeeEditPage::_save() {
    auto alive = guard();
    if (_offline()) {
        notices().show(QStringLiteral("     Sei offline. Impossibile salvare i dati."), Notices::orange());
        co_return;
    }
    bool valid = true;
    for (const auto& [name, input] : _fields)
        valid = input->validate() && valid;
    if (!valid)
        co_return;
    _setSaving(true);

    // The last administrator cannot switch themselves out of the role.
    const bool staysAdmin = toggle(kAdmin)->value() && toggle(kActive)->value();
    if (_employee && RegisterRules::isActiveAdmin(*_employee) && !staysAdmin && !_otherActiveAdminIn(_allEmployees)) {
        notices().show(QStringLiteral("Non è possibile rimuovere l'ultimo amministratore."), kLastAdminColor);
        _setSaving(false);
        co_return;
    }

    // The phone must be the operator's own. Opened for one's own data the list holds only oneself: read the
    // company's operators so that another's number is not taken.
    const QString cleaned = EmployeeRepository::cleanPhone(field(kPhone)->text());
    QList<Employee> others = _allEmployees;
    const bool onlySelf = std::none_of(others.cbegin(), others.cend(),
                                       [this](const Employee& e) { return !_employeeId || e.id != *_employeeId; });
    std::exception_ptr failure;
    if (onlySelf) {
        try {
            auto repos = context().repositories();
            auto employees = repos.make<EmployeeRepository>();
            const int companyId = _companyId;
            auto task = employees.getEmployeesByCompany(companyId);
            others = co_await task;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive)
            co_return;
    }
    if (!failure) {
        const Employee* clash = nullptr;
        for (const Employee& other : others) {
            if (other.isDeleted == true || (_isEditMode() && other.id == *_employeeId))
                continue;
            if (EmployeeRepository::cleanPhone(other.mobilePhone.value_or(QString())) == cleaned) {
                clash = &other;
                break;
            }
        }
        if (clash) {
            const QString message = QStringLiteral("Il numero di cellulare ") + cleaned +
                                    QStringLiteral(" è già utilizzato dall'operatore \"") +
                                    clash->name.value_or(QString()) + u' ' + clash->surname.value_or(QString()) +
                                    QStringLiteral("\".\n\nNon è possibile avere due operatori con lo stesso "
                                                   "numero di cellulare.");
            QWidget* parent = this;
            const QString title = QStringLiteral("Numero di cellulare già in uso");
            const QString ok = QStringLiteral("OK");
            auto inform = NeumorphicConfirmAlert::inform(parent, title, message, ok);
            co_await inform;
            if (!alive)
                co_return;
            _setSaving(false);
            co_return;
        }
        const QString password = field(_passwordLabel)->text();
        if (!password.isEmpty() && password != field(kConfirm)->text()) {
            notices().show(QStringLiteral("Le password non coincidono."));
            _setSaving(false);
            co_return;
        }
        if (const qsizetype zero = _selectedCalendarIds.indexOf(0); zero > 0)
            _selectedCalendarIds.move(zero, 0);
        const int calendarId = _selectedCalendarIds.value(0, 0);
        const std::optional<QList<int>> calendarIds =
            _calendarIdsKnown ? std::optional<QList<int>>(_selectedCalendarIds) : std::nullopt;
        auto dateOf = [this](const QString& label) {
            for (const auto& [name, date] : _dates)
                if (name == label)
                    return date;
            return std::optional<QDateTime>();
        };
        Employee::Changes changes;
        changes.name = field(kName)->text();
        changes.surname = field(kSurname)->text();
        changes.mobilePhone = field(kPhone)->text();
        changes.email = field(kEmail)->text();
        changes.address = field(kAddress)->text();
        changes.zipCode = field(kZip)->text();
        changes.city = field(kCity)->text();
        changes.province = field(kProvince)->text();
        changes.country = field(kCountry)->text();
        changes.taxCode = field(kTaxCode)->text();
        changes.isActive = toggle(kActive)->value();
        changes.isAdmin = toggle(kAdmin)->value();
        changes.calendarId = calendarId;
        changes.calendarIds = calendarIds;
        changes.licenseType = field(kLicenseType)->text();
        changes.licenseNum = field(kLicenseNum)->text();
        changes.dateNextLicense = dateOf(kNextLicense);
        changes.alertNextLicense = toggle(kAlertLicense)->value();
        changes.alertDaysBeforeLicense = wholeOrZero(field(kDaysLicense)->text());
        changes.dateLastMedical = dateOf(kLastMedical);
        changes.dateNextMedical = dateOf(kNextMedical);
        changes.alertNextMedical = toggle(kAlertMedical)->value();
        changes.alertDaysBeforeMedical = wholeOrZero(field(kDaysMedical)->text());

        if (!_employee && password.isEmpty()) {
            notices().show(QStringLiteral("La password è obbligatoria per i nuovi operatori."));
            _setSaving(false);
            co_return;
        }
        try {
            auto repos = context().repositories();
            auto employees = repos.make<EmployeeRepository>();
            if (!_employee) {
                Employee fresh;
                fresh.companyId = _companyId;
                changes.position = _position.value_or(0.0) + 10.0;
                Employee record = fresh.copyWith(changes);
                record.calendarIds.reset();
                // The lists read only rows marked neither deleted nor hidden; the service leaves unsent flags empty.
                record.isDeleted = false;
                record.hidden = false;
                // The record first, then its links as an update: once it exists this page edits it, so a failure
                // of the links followed by another save does not create it twice.
                auto create = employees.createEmployee(record, password);
                Employee created = co_await create;
                if (!alive)
                    co_return;
                _employee = created;
                _employeeId = created.id;
                if (calendarIds) {
                    Employee linked = created.copyWith(Employee::Changes{.calendarIds = calendarIds});
                    const QString keep;
                    auto link = employees.updateEmployee(linked, keep);
                    Employee updated = co_await link;
                    if (!alive)
                        co_return;
                    _employee = updated;
                }
            } else {
                Employee record = _employee->copyWith(changes);
                if (!calendarIds)
                    record.calendarIds.reset();
                auto update = employees.updateEmployee(record, password);
                Employee updated = co_await update;
                if (!alive)
                    co_return;
                _employee = updated;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive)
            co_return;
    }
    if (failure) {
        notices().show(QStringLiteral("Errore durante il salvataggio: ") + Page::failureText(failure),
                       QColor(0xEA2828));
        _setSaving(false);
        co_return;
    }
    notices().show(QStringLiteral("Operatore salvato con successo!"), Notices::green());
    _setSaving(false);
    if (_embedded) {
        if (_onSaved)
            _onSaved(false);
    } else if (_isAdmin() && navigator().currentPage() == this) {
        navigator().pop(true);
    }
}

void EmployeeEditPage::deleteEmployee() {
    run(_delete());
}

QCoro::Task<> EmployeeEditPage::_delete() {
    auto alive = guard();
    if (_offline()) {
        notices().show(QStringLiteral("     Sei offline. Impossibile eliminare l'operatore."), Notices::orange());
        co_return;
    }
    if (!_employee)
        co_return;
    if (_employee->companyCreator == true) {
        notices().show(QStringLiteral("Impossibile eliminare il creatore dell'azienda."), Notices::red());
        co_return;
    }
    // Deleting oneself here would leave the session on a deleted record; the settings deletion logs out.
    if (_employee->id == _user.id) {
        notices().show(QStringLiteral("Per eliminare il proprio account usare Impostazioni."), kLastAdminColor);
        co_return;
    }
    if (!canDeleteEmployee()) {
        notices().show(QStringLiteral("Non è possibile eliminare l'ultimo amministratore."), kLastAdminColor);
        co_return;
    }
    QWidget* parent = this;
    NeumorphicConfirmCode::Options options;
    options.title = QStringLiteral("Elimina Operatore");
    options.message =
        QStringLiteral("Sei sicuro di voler eliminare questo operatore? Questa azione non può essere annullata.");
    options.codeLength = 4;
    options.onConfirm = [] {};
    auto ask = NeumorphicConfirmCode::ask(parent, options);
    std::optional<bool> answer = co_await ask;
    if (!alive || answer != true)
        co_return;
    _setSaving(true);
    std::exception_ptr failure;
    try {
        auto repos = context().repositories();
        auto employees = repos.make<EmployeeRepository>();
        const int id = _employee->id;
        const std::optional<QString> extension = _employee->imageExtension;
        auto task = employees.softDeleteEmployee(id, extension);
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        notices().show(QStringLiteral("Errore durante l'eliminazione: ") + Page::failureText(failure));
        _setSaving(false);
        co_return;
    }
    notices().show(QStringLiteral("Operatore eliminato con successo."));
    if (_embedded) {
        const std::chrono::milliseconds delay(300);
        auto wait = QCoro::sleepFor(delay);
        co_await wait;
        if (!alive)
            co_return;
        _setSaving(false);
        if (_onSaved)
            _onSaved(true);
        co_return;
    }
    _setSaving(false);
    if (navigator().currentPage() == this)
        navigator().pop(true);
}

QCoro::Task<> EmployeeEditPage::_handleChangeImage() {
    auto alive = guard();
    if (_offline()) {
        notices().show(QStringLiteral("     Sei offline. Impossibile modificare l'immagine."), Notices::orange());
        co_return;
    }
    const QString file = ImagePicker::pickImage(this);
    if (file.isEmpty() || !alive || !_employee)
        co_return;
    const std::optional<QString> picked = file;
    auto change = _changeImage(picked);
    co_await change;
}

QCoro::Task<> EmployeeEditPage::_handleDeleteImage() {
    auto alive = guard();
    if (_offline()) {
        notices().show(QStringLiteral("     Sei offline. Impossibile eliminare l'immagine."), Notices::orange());
        co_return;
    }
    if (!_employee || !_employee->imageExtension || _employee->imageExtension->isEmpty()) {
        notices().show(QStringLiteral("Nessuna immagine da eliminare."));
        co_return;
    }
    QWidget* parent = this;
    const QString question = QStringLiteral("Sei sicuro di voler eliminare l'immagine del profilo?");
    auto ask = RegisterForm::askImageDeletion(parent, question, Icons::delete_);
    std::optional<bool> answer = co_await ask;
    if (!alive || answer != true)
        co_return;
    const std::optional<QString> none;
    auto change = _changeImage(none);
    co_await change;
}

QCoro::Task<> EmployeeEditPage::_changeImage(std::optional<QString> file) {
    auto alive = guard();
    _setSaving(true);
    std::exception_ptr failure;
    try {
        auto repos = context().repositories();
        auto employees = repos.make<EmployeeRepository>();
        const int id = _employee->id;
        // Scaled here: the file as picked may be far larger than what the store keeps, or no picture at all.
        std::optional<ImagePicker::PreparedPicture> picture;
        if (file)
            picture.emplace(*file, ImagePicker::registerPicture);
        const QString path = picture ? picture->path() : QString();
        const QString extension = _employee->imageExtension.value_or(QString());
        auto task = file ? employees.changeEmployeeImage(id, path) : employees.deleteEmployeeImage(id, extension);
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    const QString lead = file ? QStringLiteral("Errore durante la modifica dell'immagine: ")
                              : QStringLiteral("Errore durante l'eliminazione dell'immagine: ");
    if (failure)
        notices().show(lead + UserErrorText::of(failure));
    else {
        const QString extension = file ? QStringLiteral("jpg") : QString();
        _employee = _employee->copyWith(Employee::Changes{.imageExtension = extension});
        _imageTimestamp = context().clock().now();
    }
    _setSaving(false);
}

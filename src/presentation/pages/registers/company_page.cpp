#include "presentation/pages/registers/company_page.h"

#include "core/api/api_client.h"
#include "core/providers/theme_provider.h"
#include "core/services/connectivity_service.h"
#include "core/services/google_drive_service.h"
#include "core/theme/button_color_preferences.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/clock.h"
#include "data/repositories/company_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/app/image_picker.h"
#include "presentation/app/url_opener.h"
#include "presentation/app/user_error_text.h"
#include "presentation/pages/documents/company_documents_bottom_sheet.h"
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
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const QString kCompanyName = QStringLiteral("Ragione Sociale");
const QString kAddress = QStringLiteral("Indirizzo");
const QString kZip = QStringLiteral("CAP");
const QString kCity = QStringLiteral("Città");
const QString kProvince = QStringLiteral("Provincia");
const QString kCountry = QStringLiteral("Nazione");
const QString kTaxCode = QStringLiteral("Codice Fiscale");
const QString kVat = QStringLiteral("Partita IVA");
const QString kPhone = QStringLiteral("Telefono");
const QString kMobile = QStringLiteral("Cellulare");
const QString kEmail = QStringLiteral("Email");
const QString kPec = QStringLiteral("Email PEC");
const QString kSdi = QStringLiteral("Codice SDI");

CompanyPage::DocumentsOpener& documentsOpener() {
    static CompanyPage::DocumentsOpener opener;
    return opener;
}

using RegisterForm::paintLabel;
} // namespace

void CompanyPage::setDocumentsOpener(DocumentsOpener opener) {
    documentsOpener() = std::move(opener);
}

CompanyPage::CompanyPage(AppContext& context, Employee user) : Page(context), _user(std::move(user)) {
    _buildWidgets();
    _scaffold = new MainScaffold(context, _user, _content, QStringLiteral("Dati Azienda"), Icons::business, this);
    auto* busy = new QWidget;
    (new QHBoxLayout(busy))->addWidget(new NeumorphicCircularLoader(24));
    _busyAction = busy;
    _scaffold->setActions({busy});
    busy->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);
    setFocusPolicy(Qt::StrongFocus);
    _loadCompanyData();
    _loadSettings();
}

CompanyPage::~CompanyPage() = default;

bool CompanyPage::_offline() const {
    return context().connectivity().isOffline();
}

NeumorphicInputField* CompanyPage::field(const QString& label) const {
    for (const auto& [name, input] : _fields)
        if (name == label)
            return input;
    return nullptr;
}

QWidget* CompanyPage::saveBar() const {
    return _saveBar;
}

QString CompanyPage::imageUrl() const {
    if (!_company || !_company->imageExtension || _company->imageExtension->isEmpty())
        return {};
    const std::optional<QDateTime> stamp = _imageTimestamp ? _imageTimestamp : _company->changeDate;
    return ApiClient::getImageUrl(QStringLiteral("companies/") + QString::number(_company->id),
                                  _company->imageExtension, stamp);
}

QWidget* CompanyPage::_buildTextFormField(const QString& label, IconData icon, bool required,
                                          Qt::InputMethodHints hints) {
    auto* input = new NeumorphicInputField(label, icon);
    input->setKeyboardType(hints);
    input->setReadOnly(!_isAdmin());
    if (required)
        input->setValidator(&RegisterForm::requiredText);
    _fields.append({label, input});
    return RegisterForm::labelled(label, input);
}

void CompanyPage::_buildWidgets() {
    _content = new QWidget;
    _content->installEventFilter(this);
    _states = RegisterForm::stateStack(_content);

    _column1 = new BaseColorWidget;
    auto* left = new QVBoxLayout(_column1);
    left->setContentsMargins(16, 16, 16, 16);
    // The picture section, centred.
    auto* section = new QWidget;
    auto* sectionRow = new QHBoxLayout(section);
    sectionRow->setContentsMargins(0, 0, 0, 24);
    sectionRow->setSpacing(12);
    sectionRow->addStretch(1);
    auto* frame = new NeumorphicContainer;
    frame->setDepth(-2);
    frame->setShape(SoftShadowStyle::Shape::RoundRect, 6);
    frame->setFixedSize(113, 113);
    (new QVBoxLayout(frame))->setContentsMargins(6, 6, 6, 6);
    _pictureFrame = frame;
    sectionRow->addWidget(frame);
    if (_isAdmin()) {
        _photoButtons = new QWidget;
        auto* column = new QVBoxLayout(_photoButtons);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        auto* first = new FlowRow(12, 16);
        auto* camera = RegisterForm::iconTile(Icons::photo_camera, 22, NeumorphicConstants::getTextColor());
        camera->setFixedSize(40, 40);
        _changePhotoButton =
            new NeumorphicImageButton([this] { run(_handleChangeImage()); }, camera, QStringLiteral("Modifica foto"));
        first->addWidget(_changePhotoButton);

        auto* docsContent = new QWidget;
        auto* docsLayout = new QHBoxLayout(docsContent);
        docsLayout->setContentsMargins(10, 8, 12, 8);
        docsLayout->addWidget(
            RegisterForm::iconTile(RegisterIcons::description, 20, NeumorphicConstants::getTextColor()));
        docsLayout->addWidget(RegisterForm::caption(QStringLiteral("Documenti")));
        _documentsButton = new NeumorphicImageButton(
            [this] {
                if (!_company)
                    return;
                if (documentsOpener()) {
                    documentsOpener()(context(), this, *_company, _user);
                    return;
                }
                auto shown = CompanyDocumentsBottomSheet::show(context(), this, *_company, _user);
            },
            docsContent, QStringLiteral("Documenti"));
        _documentsButton->setObjectName(QStringLiteral("documentsButton"));
        first->addWidget(_documentsButton);
        _driveBusy = new NeumorphicCircularLoader(30);
        first->addWidget(_driveBusy);
        auto* connectContent = new QWidget;
        auto* connectLayout = new QHBoxLayout(connectContent);
        connectLayout->setContentsMargins(10, 8, 12, 8);
        connectLayout->addWidget(
            RegisterForm::iconTile(RegisterIcons::add_to_drive, 24, NeumorphicConstants::accentColor));
        auto* connectLabel = RegisterForm::caption(QStringLiteral("Collega Drive"));
        paintLabel(connectLabel, NeumorphicConstants::accentColor);
        connectLayout->addWidget(connectLabel);
        _connectButton = new NeumorphicImageButton([this] { _handleConnectGoogleDrive(); }, connectContent,
                                                   QStringLiteral("Collega Drive"));
        _connectButton->setObjectName(QStringLiteral("connectDriveButton"));
        first->addWidget(_connectButton);
        column->addLayout(first);
        auto* bin = RegisterForm::iconTile(Icons::delete_, 22, QColor(0xEA2828));
        bin->setFixedSize(40, 40);
        _deletePhotoButton =
            new NeumorphicImageButton([this] { run(_handleDeleteImage()); }, bin, QStringLiteral("Elimina foto"));
        auto* second = new QHBoxLayout;
        second->addWidget(_deletePhotoButton);
        second->addStretch(1);
        column->addLayout(second);
        sectionRow->addWidget(_photoButtons);
    }
    sectionRow->addStretch(1);
    left->addWidget(section);
    left->addWidget(_buildTextFormField(kCompanyName, Icons::business, true));
    left->addWidget(_buildTextFormField(kAddress, RegisterIcons::location_on));
    left->addWidget(_buildTextFormField(kZip, RegisterIcons::markunread_mailbox));
    left->addWidget(_buildTextFormField(kCity, RegisterIcons::location_city));
    left->addWidget(_buildTextFormField(kProvince, RegisterIcons::map));
    left->addWidget(_buildTextFormField(kCountry, Icons::public_));
    left->addStretch(1);

    _column2 = new BaseColorWidget;
    auto* right = new QVBoxLayout(_column2);
    right->setContentsMargins(16, 16, 16, 16);
    right->addWidget(_buildTextFormField(kTaxCode, RegisterIcons::badge));
    right->addWidget(_buildTextFormField(kVat, RegisterIcons::receipt));
    right->addWidget(_buildTextFormField(kPhone, Icons::phone, false, Qt::ImhDialableCharactersOnly));
    right->addWidget(_buildTextFormField(kMobile, RegisterIcons::smartphone, false, Qt::ImhDialableCharactersOnly));
    right->addWidget(_buildTextFormField(kEmail, Icons::email, false, Qt::ImhEmailCharactersOnly));
    right->addWidget(_buildTextFormField(kPec, RegisterIcons::mark_email_read, false, Qt::ImhEmailCharactersOnly));
    right->addWidget(_buildTextFormField(kSdi, RegisterIcons::qr_code));
    auto* info = new QWidget;
    auto* infoLayout = new QVBoxLayout(info);
    infoLayout->setContentsMargins(0, 16, 0, 0);
    infoLayout->addWidget(RegisterForm::insetLine(Qt::Horizontal));
    auto* idRow = new QHBoxLayout;
    auto* idTile = RegisterForm::infoTile(QStringLiteral("ID Azienda"), QString());
    idRow->addWidget(idTile, 1);
    idRow->addStretch(1);
    infoLayout->addLayout(idRow);
    auto* datesRow = new QHBoxLayout;
    auto* created = RegisterForm::infoTile(QStringLiteral("Data Creazione"), QString());
    auto* changed = RegisterForm::infoTile(QStringLiteral("Data Ultima Modifica"), QString());
    datesRow->addWidget(created, 1);
    datesRow->addWidget(changed, 1);
    infoLayout->addLayout(datesRow);
    for (QWidget* tile : {idTile, created, changed})
        _infoValues.append(tile->findChild<QLabel*>(QStringLiteral("value")));
    right->addWidget(info);
    right->addStretch(1);

    // The link buttons, for every user; each acts only while its text is not empty.
    field(kAddress)->setSuffixIconData(RegisterIcons::map);
    connect(field(kAddress), &NeumorphicInputField::suffixPressed, this, &CompanyPage::_openMap);
    for (const QString& label : {kPhone, kMobile}) {
        field(label)->setSuffixIconData(Icons::phone);
        connect(field(label), &NeumorphicInputField::suffixPressed, this,
                [this, label] { _makePhoneCall(field(label)->text()); });
    }
    for (const QString& label : {kEmail, kPec}) {
        field(label)->setSuffixIconData(RegisterIcons::send);
        connect(field(label), &NeumorphicInputField::suffixPressed, this,
                [this, label] { _sendEmail(field(label)->text()); });
    }
    for (const QString& label : {kAddress, kPhone, kMobile, kEmail, kPec})
        connect(field(label), &NeumorphicInputField::changed, this, [this] { _refresh(); });

    QBoxLayout* buttons = nullptr;
    _saveBar = RegisterForm::actionBar(&buttons);
    _saveLoader = new NeumorphicCircularLoader(24);
    buttons->addWidget(_saveLoader);
    _saveButton = RegisterForm::textButton(Icons::save, QStringLiteral("Salva"), NeumorphicConstants::accentColor);
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(_saveButton, &QAbstractButton::clicked, this, &CompanyPage::_saveCompany);
    buttons->addWidget(_saveButton);
    _relayout();
}

bool CompanyPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _content && event->type() == QEvent::Resize && (_content->width() >= wideWidth) != _wide)
        _relayout();
    return Page::eventFilter(watched, event);
}

void CompanyPage::keyPressEvent(QKeyEvent* event) {
    // The desktop's pull-down reload.
    if (event->key() == Qt::Key_F5 && !_isLoading && !_errorMessage && _company) {
        _loadCompanyData();
        return;
    }
    Page::keyPressEvent(event);
}

void CompanyPage::_relayout() {
    _wide = _content->width() >= wideWidth;
    RegisterForm::arrangeColumns(_states.formHost, _column1, _column2, _saveBar, _wide, false);
    _refresh();
}

void CompanyPage::_refresh() {
    _states.show(_isLoading, _errorMessage, !_company, QStringLiteral("Nessun dato trovato per l'azienda."));

    _saveBar->setVisible(_isAdmin());
    _saveLoader->setVisible(_isSaving);
    _saveButton->setVisible(!_isSaving);
    _saveButton->setContentColor(_saveButtonColor.value_or(NeumorphicConstants::accentColor));
    if (_busyAction)
        _busyAction->setVisible(_isSaving);
    for (const QString& label : {kAddress, kPhone, kMobile, kEmail, kPec})
        field(label)->setSuffixActive(!field(label)->text().isEmpty());

    const QString url = imageUrl();
    RegisterForm::showPicture(_picture, _pictureFrame, url, Icons::business, QColor(0x9E, 0x9E, 0x9E));
    if (_photoButtons) {
        _photoButtons->setVisible(!_isSaving);
        paintLabel(static_cast<NeumorphicImageButton*>(_changePhotoButton)->child(),
                   RegisterForm::photoChangeColor(_editButtonColor));
        paintLabel(static_cast<NeumorphicImageButton*>(_deletePhotoButton)->child(),
                   _deleteButtonColor.value_or(QColor(0xEA2828)));
        _deletePhotoButton->setEnabled(!url.isEmpty());
        const bool drive = _company && _company->storageService == 1;
        const bool connected = _company && _company->isGoogleDriveActive == true &&
                               !_company->googleDriveToken.value_or(QString()).isEmpty();
        _documentsButton->setVisible(drive && connected);
        _driveBusy->setVisible(drive && !connected && _isConnectingDrive);
        _connectButton->setVisible(drive && !connected && !_isConnectingDrive);
    }
    if (_company) {
        _infoValues[0]->setText(QString::number(_company->id));
        _infoValues[1]->setText(RegisterRules::formatStamp(_company->creationDate));
        _infoValues[2]->setText(RegisterRules::formatStamp(_company->changeDate));
    }
}

void CompanyPage::_loadSettings() {
    const QStringList keys = {ButtonColorPreferences::btnTextColorEdit, ButtonColorPreferences::btnTextColorDelete,
                              ButtonColorPreferences::btnTextColorConfirm};
    const auto colors = ButtonColorPreferences::load(keys, context().theme().customTheme(),
                                                     ButtonColorPreferences::Parse::Strict, context().preferences());
    _editButtonColor = colors.value(0);
    _deleteButtonColor = colors.value(1);
    _saveButtonColor = colors.value(2);
    _refresh();
}

void CompanyPage::_loadCompanyData() {
    run(_load());
}

QCoro::Task<> CompanyPage::_load() {
    auto alive = guard();
    _isLoading = true;
    _errorMessage.reset();
    _refresh();
    std::exception_ptr failure;
    try {
        auto repos = context().repositories();
        auto companies = repos.make<CompanyRepository>();
        const int companyId = _user.companyId;
        auto task = companies.getCompanyById(companyId);
        Company company = co_await task;
        if (!alive)
            co_return;
        _initializeControllers(company);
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

void CompanyPage::_initializeControllers(const Company& company) {
    _company = company;
    const QList<std::pair<QString, std::optional<QString>>> texts = {{kCompanyName, company.companyName},
                                                                     {kAddress, company.address},
                                                                     {kZip, company.zipcode},
                                                                     {kCity, company.city},
                                                                     {kProvince, company.province},
                                                                     {kCountry, company.country},
                                                                     {kTaxCode, company.taxCode},
                                                                     {kVat, company.vat},
                                                                     {kPhone, company.phone1},
                                                                     {kMobile, company.mobile1},
                                                                     {kEmail, company.email1},
                                                                     {kPec, company.emailPec},
                                                                     {kSdi, company.sdi}};
    for (const auto& [label, value] : texts)
        field(label)->setText(value.value_or(QString()));
    _driveFolderId = company.googleDriveId.value_or(QString());
}

void CompanyPage::setDriveConnecting(bool connecting) {
    _isConnectingDrive = connecting;
    _refresh();
}

void CompanyPage::setConnectedCompany(Company company) {
    _driveFolderId = company.googleDriveId.value_or(QString());
    _company = std::move(company);
    _refresh();
}

std::unique_ptr<GoogleDriveService> CompanyPage::_makeDriveService() {
    auto config = GoogleDriveService::Config::from(context().installation());
    AppContext* appContext = &context();
    return std::make_unique<GoogleDriveService>(
        config, [appContext](const QUrl& url) { return appContext->urlOpener().open(url); });
}

void CompanyPage::_handleConnectGoogleDrive() {
    run(_connectGoogleDrive());
}

QCoro::Task<> CompanyPage::_connectGoogleDrive() {
    auto alive = guard();
    if (!_company || _isConnectingDrive)
        co_return;
    setDriveConnecting(true);
    QWidget* parent = window();
    // The login ends by itself (its own time-out at the latest) and never fails.
    std::unique_ptr<GoogleDriveService> drive = _makeDriveService();
    auto login = drive->loginAndSetupDrive();
    const std::optional<GoogleDriveService::LoginResult> result = co_await login;
    if (!alive)
        co_return;
    if (!result) {
        setDriveConnecting(false);
        co_return;
    }
    Company::Changes changes;
    changes.googleDriveId = result->value(GoogleDriveService::kFolderId);
    changes.googleDriveToken = result->value(GoogleDriveService::kRefreshToken);
    changes.isGoogleDriveActive = true;
    const Company copy = _company->copyWith(changes);
    std::exception_ptr failure;
    try {
        auto repos = context().repositories();
        auto companies = repos.make<CompanyRepository>();
        auto update = companies.updateCompany(copy);
        co_await update;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    _isConnectingDrive = false;
    if (failure) {
        _refresh();
        const QString message = QStringLiteral("Non è stato possibile collegare Google Drive: ") + failureText(failure);
        auto inform = NeumorphicConfirmAlert::inform(parent, QStringLiteral("Errore"), message, QStringLiteral("Ok"));
        co_await inform;
        co_return;
    }
    setConnectedCompany(copy);
    const QString message = QStringLiteral(
        "La cartella \"Flottaxis App\" è stata creata e configurata correttamente sul tuo Google Drive.");
    auto inform =
        NeumorphicConfirmAlert::inform(parent, QStringLiteral("Drive Collegato"), message, QStringLiteral("Ottimo"));
    co_await inform;
}

void CompanyPage::_openMap() {
    if (field(kAddress)->text().isEmpty())
        return;
    const QString text = RegisterRules::mapText(field(kAddress)->text(), field(kZip)->text(), field(kCity)->text());
    if (!context().urlOpener().open(RegisterRules::mapUrl(context().installation().mapBase, text)))
        notices().show(QStringLiteral("Impossibile aprire la mappa per l'indirizzo: ") + text);
}

void CompanyPage::_makePhoneCall(const QString& number) {
    if (number.isEmpty())
        return;
    if (!context().urlOpener().open(RegisterRules::telUrl(number)))
        notices().show(QStringLiteral("Impossibile avviare la chiamata a ") + number);
}

void CompanyPage::_sendEmail(const QString& address) {
    if (address.isEmpty())
        return;
    if (!context().urlOpener().open(RegisterRules::mailtoUrl(address)))
        notices().show(QStringLiteral("Impossibile inviare l'email a ") + address);
}

void CompanyPage::_saveCompany() {
    run(_save());
}

QCoro::Task<> CompanyPage::_save() {
    auto alive = guard();
    if (_offline()) {
        notices().show(QStringLiteral("     Sei offline. Impossibile salvare i dati."), Notices::orange());
        co_return;
    }
    if (!field(kCompanyName)->validate() || !_company)
        co_return;
    _isSaving = true;
    _refresh();
    Company::Changes changes;
    changes.companyName = field(kCompanyName)->text();
    changes.address = field(kAddress)->text();
    changes.zipcode = field(kZip)->text();
    changes.city = field(kCity)->text();
    changes.province = field(kProvince)->text();
    changes.country = field(kCountry)->text();
    changes.vat = field(kVat)->text();
    changes.taxCode = field(kTaxCode)->text();
    changes.phone1 = field(kPhone)->text();
    changes.mobile1 = field(kMobile)->text();
    changes.email1 = field(kEmail)->text();
    changes.emailPec = field(kPec)->text();
    changes.sdi = field(kSdi)->text();
    changes.googleDriveId = _driveFolderId;
    const Company record = _company->copyWith(changes);
    std::exception_ptr failure;
    try {
        auto repos = context().repositories();
        auto companies = repos.make<CompanyRepository>();
        auto task = companies.updateCompany(record);
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    _isSaving = false;
    if (failure) {
        notices().show(QStringLiteral("Errore durante il salvataggio: ") + Page::failureText(failure),
                       QColor(0xEA2828));
        _refresh();
        co_return;
    }
    notices().show(QStringLiteral("Dati azienda salvati con successo!"), Notices::green());
    _loadCompanyData();
}

QCoro::Task<> CompanyPage::_handleChangeImage() {
    auto alive = guard();
    if (_offline()) {
        notices().show(QStringLiteral("     Sei offline. Impossibile modificare l'immagine."), Notices::orange());
        co_return;
    }
    const QString file = ImagePicker::pickImage(this);
    if (file.isEmpty() || !alive || !_company)
        co_return;
    const std::optional<QString> picked = file;
    auto change = _changeImage(picked);
    co_await change;
}

QCoro::Task<> CompanyPage::_handleDeleteImage() {
    auto alive = guard();
    if (_offline()) {
        notices().show(QStringLiteral("     Sei offline. Impossibile eliminare l'immagine."), Notices::orange());
        co_return;
    }
    if (!_company)
        co_return;
    QWidget* parent = this;
    const QString question = QStringLiteral("Sei sicuro di voler eliminare l'immagine dell'azienda?");
    auto ask = RegisterForm::askImageDeletion(parent, question, Icons::delete_forever);
    std::optional<bool> answer = co_await ask;
    if (!alive || answer != true)
        co_return;
    const std::optional<QString> none;
    auto change = _changeImage(none);
    co_await change;
}

QCoro::Task<> CompanyPage::_changeImage(std::optional<QString> file) {
    auto alive = guard();
    _isSaving = true;
    _refresh();
    std::exception_ptr failure;
    try {
        auto repos = context().repositories();
        auto companies = repos.make<CompanyRepository>();
        const int id = _company->id;
        // Scaled here: the file as picked may be far larger than what the store keeps, or no picture at all.
        std::optional<ImagePicker::PreparedPicture> picture;
        if (file)
            picture.emplace(*file, ImagePicker::companyPicture);
        const QString path = picture ? picture->path() : QString();
        const QString extension = _company->imageExtension.value_or(QString());
        auto task = file ? companies.changeCompanyImage(id, path) : companies.deleteCompanyImage(id, extension);
        co_await task;
        if (!alive)
            co_return;
        auto reload = _load();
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
    _isSaving = false;
    _refresh();
}

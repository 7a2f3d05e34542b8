/*
 * Shows the company of the signed-in user in an editable form, read-only for anyone but
 * administrators, and links it to Google Drive. Loading runs from _reload through readRecord into
 * _initializeControllers, which fills the fields; saving reads the fields back into a set of
 * changes and then loads again. The record in _company drives refreshView, which decides what is
 * visible. Work that waits resumes later, possibly after the page is gone, so such steps check a
 * guard before they touch the page again.
 */
#include "presentation/pages/registers/company_page.h"

#include "core/services/google_drive_service.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/task_group.h"
#include "data/company_writer.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/repositories.h"
#include "presentation/app/app_context.h"
#include "presentation/app/notices.h"
#include "presentation/app/prepared_picture.h"
#include "presentation/app/url_opener.h"
#include "presentation/pages/documents/documents_bottom_sheet.h"
#include "presentation/pages/registers/contact_actions.h"
#include "presentation/pages/registers/register_form.h"
#include "presentation/pages/registers/register_rules.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/flow_row.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_image_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// These captions also serve as lookup keys: the fields are created under them in _buildWidgets and
// found again by field() when the record is filled in, saved or linked to a contact button. Two
// fields must not share a caption.
const QString kCompanyName = QStringLiteral("Ragione Sociale");
const QString kCompanyTaxCode = QStringLiteral("Codice Fiscale");
const QString kVat = QStringLiteral("Partita IVA");
const QString kCompanyPhone = QStringLiteral("Telefono");
const QString kMobile = QStringLiteral("Cellulare");
const QString kCompanyEmail = QStringLiteral("Email");
const QString kPec = QStringLiteral("Email PEC");
const QString kSdi = QStringLiteral("Codice SDI");

// The icon takes the given colour in any case; paintText extends it to the caption, which
// otherwise keeps its own colour.
QWidget* labelledButton(IconData glyph, int size, const QColor& color, const QString& text, bool paintText) {
    auto* content = new QWidget;
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(10, 8, 12, 8);
    layout->addWidget(RegisterForm::iconTile(glyph, size, color));
    QLabel* label = RegisterForm::caption(text);
    if (paintText)
        RegisterForm::paintLabel(label, color);
    layout->addWidget(label);
    return content;
}
} // namespace

CompanyPage::CompanyPage(AppContext& context, Employee user) : RecordEditor(context, std::move(user)) {
    loadButtonColors();
    // The form comes before the scaffold, which needs _content to wrap.
    _buildWidgets();
    auto* scaffold =
        new MainScaffold(context, this->user(), _content, QStringLiteral("Dati Azienda"), Icons::business, this);
    _busyAction = RegisterForm::busyAction();
    scaffold->setActions({_busyAction});
    _busyAction->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
    // F5 reaches the page from any of its controls, and a click on its ground gives it the keys; Tab passes it by.
    setFocusPolicy(Qt::ClickFocus);
    _reload();
}

// The weak pointer yields a service only while a login is still holding it, so nothing happens
// here when none is running.
CompanyPage::~CompanyPage() {
    // A login left waiting for the browser would hold its port until its time-out.
    if (const auto login = _driveLogin.lock())
        login->cancelLogin();
}

std::optional<RecordEditor::PictureRef> CompanyPage::pictureRef() const {
    return pictureOf(QStringLiteral("companies/"), _company);
}

// Called for administrators, after the picture section exists, since the widgets go into its first
// row. They are created once, and refreshView later chooses which of them to show.
void CompanyPage::_buildDriveButtons() {
    FlowRow* row = pictureSection()->firstRow();
    _documentsButton = new NeumorphicImageButton(
        [this] {
            if (!_company)
                return;
            // The record is read when the callback runs, not when the button is pressed. The check
            // above still holds then, because later loads replace _company and do not empty it.
            openDocuments(_company->id, *_company, [this] {
                context().tasks().start(DocumentsBottomSheet::open(context(), this, DocumentKind::company(),
                                                                   _company->id, *_company, user()));
            });
        },
        labelledButton(Icons::description, 20, NeumorphicConstants::getTextColor(), QStringLiteral("Documenti"), false),
        QStringLiteral("Documenti"));
    _documentsButton->setObjectName(QStringLiteral("documentsButton"));
    row->addWidget(_documentsButton);
    _driveBusy = new NeumorphicCircularLoader(30);
    row->addWidget(_driveBusy);
    // The login waits for the browser (three minutes at most): the user may give it up.
    _cancelDriveButton = new NeumorphicImageButton(
        [this] {
            // Cancelling ends the login that _connectGoogleDrive is waiting for, and that method
            // then brings the connect button back.
            if (const auto login = _driveLogin.lock())
                login->cancelLogin();
        },
        labelledButton(Icons::close, 20, NeumorphicConstants::getTextColor(), QStringLiteral("Annulla"), false),
        QStringLiteral("Annulla collegamento"));
    _cancelDriveButton->setObjectName(QStringLiteral("cancelDriveButton"));
    row->addWidget(_cancelDriveButton);
    _connectButton = new NeumorphicImageButton([this] { run(_connectGoogleDrive()); },
                                               labelledButton(Icons::add_to_drive, 24, NeumorphicConstants::accentColor,
                                                              QStringLiteral("Collega Drive"), true),
                                               QStringLiteral("Collega Drive"));
    _connectButton->setObjectName(QStringLiteral("connectDriveButton"));
    row->addWidget(_connectButton);
}

// Builds the form once, without data: picture and address on the left, the other fields and the
// record's stamps on the right. The values arrive later through _initializeControllers.
void CompanyPage::_buildWidgets() {
    _content = new QWidget;
    setUpForm(_content, wideWidth, false);
    // Administrators alone may edit; the flag reaches the text fields through the lambda below and
    // the address fields through addAddressFields.
    const bool readOnly = !isAdmin();
    auto text = [this, readOnly](const QString& label, IconData icon, bool required = false,
                                 Qt::InputMethodHints hints = Qt::ImhNone) {
        return textField(label, icon, required, hints, readOnly);
    };

    QVBoxLayout* left = addColumn();
    RecordPictureSection::Options picture;
    picture.fallback = Icons::business;
    picture.fallbackColor = QColor(0x9E, 0x9E, 0x9E);
    picture.size = ImagePicker::companyPicture;
    picture.buttons = picture.editable = isAdmin();
    picture.deleteQuestion = QStringLiteral("Sei sicuro di voler eliminare l'immagine dell'azienda?");
    picture.confirmIcon = Icons::delete_forever;
    picture.centred = true;
    left->addWidget(addPictureSection(picture));
    // For other users the Drive widgets are not created, which is why refreshView touches them
    // only under photoButtons().
    if (isAdmin())
        _buildDriveButtons();
    left->addWidget(text(kCompanyName, Icons::business, true));
    addAddressFields(left, readOnly);
    left->addStretch(1);

    QVBoxLayout* right = addColumn();
    right->addWidget(text(kCompanyTaxCode, Icons::badge));
    right->addWidget(text(kVat, Icons::receipt));
    right->addWidget(text(kCompanyPhone, Icons::phone, false, Qt::ImhDialableCharactersOnly));
    right->addWidget(text(kMobile, Icons::smartphone, false, Qt::ImhDialableCharactersOnly));
    right->addWidget(text(kCompanyEmail, Icons::email, false, Qt::ImhEmailCharactersOnly));
    right->addWidget(text(kPec, Icons::mark_email_read, false, Qt::ImhEmailCharactersOnly));
    right->addWidget(text(kSdi, Icons::qr_code));
    // The value labels are collected in _infoValues in this order, so showInfo in refreshView must
    // supply the id, the creation date and the change date in the same order.
    const QList<QStringList> info = {{QStringLiteral("ID Azienda")},
                                     {QStringLiteral("Data Creazione"), QStringLiteral("Data Ultima Modifica")}};
    right->addWidget(RegisterForm::infoBlock(info, 16, &_infoValues));
    right->addStretch(1);

    // The link buttons, for every user.
    _contacts = new ContactActions(*this);
    // The contact buttons look up fields by caption, so they can be added only after both columns
    // are complete.
    _contacts->addAddress(field(AddressLabels::address), field(AddressLabels::zip), field(AddressLabels::city));
    _contacts->addPhone(field(kCompanyPhone), Icons::phone);
    _contacts->addPhone(field(kMobile), Icons::phone);
    _contacts->addMail(field(kCompanyEmail), Icons::send);
    _contacts->addMail(field(kPec), Icons::send);

    addActionBar();
    addActionButtons(std::nullopt);
    finishForm();
}

void CompanyPage::keyPressEvent(QKeyEvent* event) {
    // The desktop's pull-down reload.
    if (event->key() == Qt::Key_F5 && !isLoading() && !errorMessage() && _company) {
        // Starts the same load as opening the page, and the return keeps the base class from
        // handling the key too. While loading, after an error or without a record, F5 goes to the
        // base class instead.
        _reload();
        return;
    }
    RecordEditor::keyPressEvent(event);
}

// Brings the whole page in line with the current state and leaves the text fields' contents alone,
// so it may be called at any change of state without losing what was typed.
void CompanyPage::refreshView() {
    showStates(!_company, QStringLiteral("Nessun dato trovato per l'azienda."));
    actionBar()->setVisible(isAdmin());
    // The constructor creates the busy action after _buildWidgets, so a refresh during the build
    // has to do without it.
    if (_busyAction)
        _busyAction->setVisible(isSaving());
    _contacts->refresh();
    pictureSection()->showPicture(imageUrl(), editColor(), deleteColor());
    if (photoButtons()) {
        pictureSection()->setBusy(isSaving(), false);
        const bool drive = _company && _company->storageService == 1;
        // Both the flag and a non-empty token are needed; a company whose flag is true but whose
        // token is missing still gets the connect button.
        const bool connected = _company && _company->isGoogleDriveActive == true &&
                               !_company->googleDriveToken.value_or(QString()).isEmpty();
        // With Drive as the storage, one of three states shows: documents when connected, loader
        // and cancel while a login runs, or the connect button. With any other storage all four
        // widgets are hidden.
        _documentsButton->setVisible(drive && connected);
        _driveBusy->setVisible(drive && !connected && _isConnectingDrive);
        _cancelDriveButton->setVisible(drive && !connected && _isConnectingDrive);
        _connectButton->setVisible(drive && !connected && !_isConnectingDrive);
    }
    if (_company)
        showInfo(_infoValues, {QString::number(_company->id), RegisterRules::formatStamp(_company->creationDate),
                               RegisterRules::formatStamp(_company->changeDate)});
}

void CompanyPage::_reload() {
    run(loadWith(readRecord()));
}

// Reads the company named by the user's companyId. The guard is taken before the wait and tested
// after it, because the page may be destroyed in between.
QCoro::Task<> CompanyPage::readRecord() {
    auto alive = guard();
    auto task = context().call<CompanyRepository>(&CompanyRepository::getCompanyById, user().companyId);
    Company company = co_await task;
    if (alive)
        _initializeControllers(company);
}

// Replaces the record and overwrites the text of the fields, including anything typed but not
// saved.
void CompanyPage::_initializeControllers(const Company& company) {
    _company = company;
    const QList<std::pair<QString, std::optional<QString>>> texts = {{kCompanyName, company.companyName},
                                                                     {AddressLabels::address, company.address},
                                                                     {AddressLabels::zip, company.zipcode},
                                                                     {AddressLabels::city, company.city},
                                                                     {AddressLabels::province, company.province},
                                                                     {AddressLabels::country, company.country},
                                                                     {kCompanyTaxCode, company.taxCode},
                                                                     {kVat, company.vat},
                                                                     {kCompanyPhone, company.phone1},
                                                                     {kMobile, company.mobile1},
                                                                     {kCompanyEmail, company.email1},
                                                                     {kPec, company.emailPec},
                                                                     {kSdi, company.sdi}};
    // An absent value shows as an empty field, and write() later takes the field's text, not the
    // absence.
    for (const auto& [label, value] : texts)
        field(label)->setText(value.value_or(QString()));
    // The folder id has no field of its own, so it is kept aside for write() to send along.
    _driveFolderId = company.googleDriveId.value_or(QString());
}

void CompanyPage::setDriveConnecting(bool connecting) {
    _isConnectingDrive = connecting;
    refreshView();
}

// Takes over the record after a Drive connection without refilling the fields, unlike
// _initializeControllers, so unsaved typing stays in the form.
void CompanyPage::setConnectedCompany(Company company) {
    // The id must be read before the move on the next line empties the parameter.
    _driveFolderId = company.googleDriveId.value_or(QString());
    _company = std::move(company);
    refreshView();
}

std::unique_ptr<GoogleDriveService> CompanyPage::makeDriveService() {
    auto config = GoogleDriveService::Config::from(context().installation());
    AppContext* appContext = &context();
    // The opener captures the application context and not the page, so the service can still call
    // it after the page is gone; the context has to outlive the service.
    return std::make_unique<GoogleDriveService>(
        config, [appContext](const QUrl& url) { return appContext->urlOpener().open(url); });
}

// Runs in three stages: the browser login, the storing of folder and token in the company, and a
// closing dialog. The connecting flag is set from the start until the first stage fails or the
// second ends.
QCoro::Task<> CompanyPage::_connectGoogleDrive() {
    auto alive = guard();
    // The flag keeps a second login from starting while one is waiting.
    if (!_company || _isConnectingDrive)
        co_return;
    setDriveConnecting(true);
    QWidget* parent = window();
    // The login ends by itself (its own time-out at the latest, or the user's cancel) and never fails.
    std::shared_ptr<GoogleDriveService> drive = makeDriveService();
    // The page keeps a weak reference, while this coroutine's shared pointer keeps the service
    // alive during the login; the cancel button and the destructor reach it through lock().
    _driveLogin = drive;
    auto login = drive->loginWithOutcome();
    const GoogleDriveService::LoginOutcome loggedIn = co_await login;
    if (!alive)
        co_return;
    _driveLogin.reset();
    const std::optional<GoogleDriveService::LoginResult>& result = loggedIn.result;
    // A login without a result may come with no notice at all, in which case the buttons simply
    // return to their earlier state.
    if (!result) {
        setDriveConnecting(false);
        if (const std::optional<QString> notice = loggedIn.notice()) {
            // Giving up is the user's own choice, so its notice has the default colour; any other
            // ending with a notice is shown in red.
            const bool givenUp = loggedIn.end == GoogleDriveService::LoginEnd::cancelled;
            notices().show(*notice, givenUp ? Notices::defaultColor() : Notices::red());
        }
        co_return;
    }
    const QString folderId = result->value(GoogleDriveService::kFolderId);
    const QString token = result->value(GoogleDriveService::kRefreshToken);
    // A copy, so that the writer works from a fixed record even if a reload replaces _company
    // during the wait.
    const Company loaded = *_company;
    auto repos = context().repositories();
    CompanyWriter writer(repos.api(), repos.database());
    auto connecting = writer.connectDrive(loaded, folderId, token);
    const CompanyChange outcome = co_await connecting;
    if (!alive)
        co_return;
    // The flag is cleared directly because both paths below refresh the view themselves, the
    // successful one through setConnectedCompany.
    _isConnectingDrive = false;
    if (!outcome.succeeded()) {
        // Refreshing before the dialog puts the connect button back while the message is still
        // open.
        refreshView();
        const QString message =
            QStringLiteral("Non è stato possibile collegare Google Drive: ") + failureText(outcome.failure);
        auto inform = NeumorphicConfirmAlert::inform(parent, QStringLiteral("Errore"), message, QStringLiteral("Ok"));
        co_await inform;
        co_return;
    }
    setConnectedCompany(*outcome.record);
    const QString message = QStringLiteral(
        "La cartella \"Flottaxis App\" è stata creata e configurata correttamente sul tuo Google Drive.");
    auto inform =
        NeumorphicConfirmAlert::inform(parent, QStringLiteral("Drive Collegato"), message, QStringLiteral("Ottimo"));
    // The page may be closed while the dialog is open; nothing after this wait touches it, so the
    // guard is not tested again.
    co_await inform;
}

bool CompanyPage::validateForm() {
    // The base class checks the fields first, then the record must be loaded, because write()
    // dereferences _company without a test of its own.
    return RecordEditor::validateForm() && _company;
}

QCoro::Task<std::optional<RecordEditor::Saved>> CompanyPage::write() {
    Company::Changes changes;
    changes.companyName = field(kCompanyName)->text();
    changes.address = field(AddressLabels::address)->text();
    changes.zipcode = field(AddressLabels::zip)->text();
    changes.city = field(AddressLabels::city)->text();
    changes.province = field(AddressLabels::province)->text();
    changes.country = field(AddressLabels::country)->text();
    changes.vat = field(kVat)->text();
    changes.taxCode = field(kCompanyTaxCode)->text();
    changes.phone1 = field(kCompanyPhone)->text();
    changes.mobile1 = field(kMobile)->text();
    changes.email1 = field(kCompanyEmail)->text();
    changes.emailPec = field(kPec)->text();
    changes.sdi = field(kSdi)->text();
    changes.googleDriveId = _driveFolderId;
    // The changes hold the text of the form, and this copy holds the record as it was loaded; the
    // writer gets both.
    const Company loaded = *_company;
    auto repos = context().repositories();
    CompanyWriter writer(repos.api(), repos.database());
    auto saving = writer.saveCompany(loaded, changes);
    const CompanyChange outcome = co_await saving;
    // A failed save leaves as an exception, so the success message below is reached only when the
    // company was stored. No guard is needed, as the page is not touched after the wait.
    outcome.throwIfFailed();
    const std::optional<Saved> done = Saved{QStringLiteral("Dati azienda salvati con successo!"), Notices::green()};
    co_return done;
}

// Loading again after a save shows the stored record, with its new change date, in place of the
// typed text.
void CompanyPage::saved() {
    _reload();
}

QCoro::Task<> CompanyPage::writePicture(std::optional<QString> path, CreateKeys keys) {
    auto alive = guard();
    const Company company = _company.value_or(Company{});
    auto repos = context().repositories();
    CompanyWriter writer(repos.api(), repos.database());
    auto storing = writer.storePicture(company, path, keys);
    const CompanyChange outcome = co_await storing;
    // Thrown before the guard is tested, so a failure reaches the caller even when the page has
    // gone.
    outcome.throwIfFailed();
    if (!alive)
        co_return;
    // Awaited here, where _reload starts it and returns at once, so the picture task ends only
    // after the record has been read again.
    auto reload = loadWith(readRecord());
    co_await reload;
}

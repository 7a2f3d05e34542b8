/*
 * Shows and edits one operator, either as a page of its own inside a MainScaffold or embedded in
 * another widget. The constructor builds the form and starts the read; readRecord() fills the
 * controls, refreshView() derives buttons, icons and pictures from the page's state, and write()
 * gathers the controls into a draft for EmployeeWriter. Whether _employee is set decides between
 * update and creation, and a creation that stands only in part turns the page into an edit page.
 * After a save or a deletion the page answers its host through a callback when embedded, otherwise
 * through the navigator.
 */
#include "presentation/pages/registers/employee_edit_page.h"

#include "core/theme/neumorphic_constants.h"
#include "data/employee_writer.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/employee_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"
#include "presentation/pages/documents/documents_bottom_sheet.h"
#include "presentation/pages/registers/contact_actions.h"
#include "presentation/pages/registers/record_picture_section.h"
#include "presentation/pages/registers/register_form.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// These texts are both the visible labels and the keys by which field(), toggle(), setDate() and
// dateOf() find a control. Building and reading must therefore use the same constant.
const QString kSurname = QStringLiteral("Cognome");
const QString kName = QStringLiteral("Nome");
const QString kPhone = QStringLiteral("Numero di cellulare");
const QString kConfirm = QStringLiteral("Conferma Nuova Password");
const QString kEmail = QStringLiteral("Email");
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
} // namespace

EmployeeEditPage::EmployeeEditPage(AppContext& context, std::optional<int> employeeId, int companyId,
                                   std::optional<double> position, QList<Employee> allEmployees, Employee user,
                                   bool embedded, std::function<void(bool)> onSaved)
    : RecordEditor(context, std::move(user)), _employeeId(employeeId), _companyId(companyId), _position(position),
      _allEmployees(std::move(allEmployees)), _embedded(embedded), _onSaved(std::move(onSaved)) {
    // Kept as a member because it is also the key of the password field. It stays as chosen here
    // even after _becomeStored(): the field was built under this text and would not be found under
    // another.
    _passwordLabel =
        _isEditMode() ? QStringLiteral("Nuova Password (lascia vuoto per non modificare)") : QStringLiteral("Password");
    // Has to come first: it creates _content, which both branches below place in a layout, and the
    // fields that the read fills.
    _buildWidgets();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Embedded, the content stands alone. The busy ring and the back button are made only in the
    // other branch, which is why refreshView() tests both pointers.
    if (_embedded) {
        setAutoFillBackground(false);
        layout->addWidget(_content);
    } else {
        _scaffold =
            new MainScaffold(context, this->user(), _content, QStringLiteral("Dati Operatore"), Icons::person, this);
        _busy = RegisterForm::busyAction();
        QList<QWidget*> actions{_busy};
        // Only an administrator gets the way back to the list, in step with saved(), which pops
        // the page for administrators alone.
        if (isAdmin()) {
            _back = RegisterForm::backToListButton(this);
            actions.append(_back);
        }
        _scaffold->setActions(actions);
        _busy->hide();
        layout->addWidget(_scaffold);
    }
    loadButtonColors();
    run(loadWith(readWithCalendars(_companyId, _isEditMode())));
}

EmployeeEditPage::~EmployeeEditPage() = default;

// Null as long as there is no picture section, as with a new operator until _becomeStored() builds
// one.
QWidget* EmployeeEditPage::documentsButton() const {
    return pictureSection() ? pictureSection()->documentsButton() : nullptr;
}

std::optional<RecordEditor::PictureRef> EmployeeEditPage::pictureRef() const {
    return pictureOf(QStringLiteral("employees/"), _employee);
}

// --- building ------------------------------------------------------------------------------------------------

QWidget* EmployeeEditPage::_buildTextField(const QString& label, bool required, Qt::InputMethodHints hints) {
    // The password label is left out because its text depends on the mode. It matches no entry and
    // keeps the lock set below, as would a label forgotten here; "Email", for example, replaces
    // the lock with the mail icon.
    static const QList<std::pair<QString, IconData>> icons = {{kSurname, Icons::person},
                                                              {kName, Icons::person},
                                                              {kPhone, Icons::smartphone},
                                                              {kConfirm, Icons::lock},
                                                              {kEmail, Icons::email},
                                                              {kTaxCode, Icons::badge},
                                                              {kLicenseType, Icons::category},
                                                              {kLicenseNum, Icons::badge},
                                                              {kDaysLicense, Icons::notifications},
                                                              {kDaysMedical, Icons::notifications}};
    IconData icon = Icons::lock; // the password
    for (const auto& [name, glyph] : icons)
        if (name == label)
            icon = glyph;
    return textField(label, icon, required, hints, false);
}

void EmployeeEditPage::_buildWidgets() {
    _content = new QWidget;
    setUpForm(_content, wideWidth, false);

    QVBoxLayout* left = addColumn();
    // Both columns are kept as members so that _becomeStored() can later insert the picture and
    // the record's data, which are built here only for a stored operator.
    _left = left;
    left->setSpacing(4);
    if (_isEditMode())
        left->addWidget(_buildPicture());
    left->addWidget(_buildTextField(kSurname, true));
    left->addWidget(_buildTextField(kName, true));
    left->addWidget(_buildTextField(kPhone, true, Qt::ImhDialableCharactersOnly));
    left->addWidget(_buildTextField(_passwordLabel, false));
    left->addWidget(_buildTextField(kConfirm, false));
    left->addWidget(_buildTextField(kEmail, false, Qt::ImhEmailCharactersOnly));
    // Without the picker the calendars still travel: _initializeControllers() hands them to
    // takeCalendars() and write() asks calendarLinks() whoever the user is.
    if (isAdmin())
        left->addWidget(calendarPicker(true));
    left->addStretch(1);

    QVBoxLayout* right = addColumn();
    _right = right;
    right->setSpacing(4);
    addAddressFields(right, false);
    right->addWidget(_buildTextField(kTaxCode, false));
    right->addWidget(switchField(kActive, true));
    right->addWidget(switchField(kAdmin, false));
    right->addSpacing(16);
    right->addWidget(RegisterForm::heading(QStringLiteral("Patente")));
    right->addWidget(_buildTextField(kLicenseType, false));
    right->addWidget(_buildTextField(kLicenseNum, false));
    right->addWidget(dateField(kNextLicense, DateEntry::Picked, true));
    right->addWidget(switchField(kAlertLicense, false));
    right->addWidget(_buildTextField(kDaysLicense, false, Qt::ImhDigitsOnly));
    right->addSpacing(16);
    right->addWidget(RegisterForm::heading(QStringLiteral("Visita medica")));
    right->addWidget(dateField(kLastMedical, DateEntry::Picked, true));
    right->addWidget(dateField(kNextMedical, DateEntry::Picked, true));
    right->addWidget(switchField(kAlertMedical, false));
    right->addWidget(_buildTextField(kDaysMedical, false, Qt::ImhDigitsOnly));
    if (_isEditMode())
        right->addWidget(_buildInfo());
    // _becomeStored() counts on this stretch being the last item. With 20 items it inserts the
    // info block at index 19 and the stretch moves to 20; a widget added after the stretch would
    // end up below the block, with the gap above both.
    right->addStretch(1);

    // The password set-up and the contact actions look their fields up by label, so they can run
    // only after both columns are filled, the address fields included.
    _buildPasswordFields();
    _contacts = new ContactActions(*this);
    _contacts->addPhone(field(kPhone), Icons::phone);
    _contacts->addMail(field(kEmail), Icons::email);
    _contacts->addAddress(field(AddressLabels::address), field(AddressLabels::zip), field(AddressLabels::city));

    addActionBar();
    // Deleting needs a stored record and an administrator. On a page opened for a new operator the
    // button is missing at first and _becomeStored() adds it.
    addActionButtons(_isEditMode() && isAdmin() ? std::optional<IconData>(Icons::delete_) : std::nullopt);
    finishForm();
}

RecordPictureSection* EmployeeEditPage::_buildPicture() {
    RecordPictureSection::Options picture;
    picture.fallback = Icons::person;
    picture.fallbackColor = QColor(0x9E, 0x9E, 0x9E);
    picture.deleteQuestion = QStringLiteral("Sei sicuro di voler eliminare l'immagine del profilo?");
    picture.nothingToDelete = QStringLiteral("Nessuna immagine da eliminare.");
    picture.busyRing = true;
    return addPictureSection(picture);
}

// Builds the labels only. The value labels come out through _infoValues, and refreshView() fills
// them once the employee is there.
QWidget* EmployeeEditPage::_buildInfo() {
    const QList<QStringList> info = {{QStringLiteral("ID Operatore"), QStringLiteral("ID Azienda")},
                                     {QStringLiteral("Data Creazione"), QStringLiteral("Data Ultima Modifica")}};
    _infoBlock = RegisterForm::infoBlock(info, 24, &_infoValues);
    return _infoBlock;
}

// Adds what _buildWidgets() left out for a new operator, in the same places: the picture above the
// surname, the data at the foot of the right column, the delete button for an administrator. It
// does not check for earlier calls, so a second one would insert the picture and the data twice;
// write() calls it when a creation first stands.
void EmployeeEditPage::_becomeStored() {
    _left->insertWidget(0, _buildPicture());
    // Below the medical visit, above the column's closing stretch.
    _right->insertWidget(_right->count() - 1, _buildInfo());
    if (isAdmin())
        addDeleteButton(Icons::delete_);
}

void EmployeeEditPage::_buildPasswordFields() {
    // Password fields hide their text; the end button shows or hides it.
    for (const QString& label : {_passwordLabel, kConfirm}) {
        NeumorphicInputField* input = field(label);
        input->setObscureText(true);
        input->setSuffixIconData(Icons::visibility_off, NeumorphicInputField::revealToolTip(false));
        input->setSuffixActive(true);
        // The loop variable refers into a temporary list that ends with the loop, so the lambda
        // copies the label; a captured reference would dangle at the first press.
        connect(input, &NeumorphicInputField::suffixPressed, this, [this, label] {
            // Each field has its own flag, so revealing the password leaves the confirmation
            // hidden. The first press turns false into true, and refreshView() then shows the text
            // and changes the icon.
            bool& visible = label == kConfirm ? _isConfirmPasswordVisible : _isPasswordVisible;
            visible = !visible;
            refreshView();
        });
    }
}

// Derives everything from the current state and keeps none of its own, so it can run after any
// change. Parts that exist only in some modes are tested for null first.
void EmployeeEditPage::refreshView() {
    // A new operator has no _employee either, so the mode is part of the test; without it the
    // creation form would count as a record that was not found.
    showStates(_isEditMode() && !_employee, QStringLiteral("Nessun dato trovato per l'operatore."));
    if (deleteButton())
        deleteButton()->setEnabled(canDeleteEmployee());
    if (_busy)
        _busy->setVisible(isSaving());
    // Ring and back button take turns: while a save runs the ring is shown and the way back is
    // hidden.
    if (_back)
        _back->setVisible(!isSaving());

    // One flag drives three things: a hidden password has obscured text, the crossed-out eye and
    // an active button; a visible one has the opposite of each.
    const QList<std::pair<QString, bool>> passwords = {{_passwordLabel, _isPasswordVisible},
                                                       {kConfirm, _isConfirmPasswordVisible}};
    for (const auto& [label, visible] : passwords) {
        field(label)->setObscureText(!visible);
        field(label)->setSuffixIconData(visible ? Icons::visibility : Icons::visibility_off,
                                        NeumorphicInputField::revealToolTip(visible));
        field(label)->setSuffixActive(!visible);
    }
    _contacts->refresh();

    if (RecordPictureSection* picture = pictureSection()) {
        picture->setBusy(isSaving(), isSaving() && !isWideLayout());
        picture->showPicture(imageUrl(), editColor(), deleteColor());
        // Either record can still be missing: before the read has ended, or when the company could
        // not be read after a creation. The documents button is then not set up.
        if (_employee && _company && _company->storageService == 1)
            picture->setDocumentsButton(true, QStringLiteral("Documenti Operatore"), [this] {
                // The button outlives this call, so the press tests both records again instead of
                // relying on the test made when the button was set up.
                if (_employee && _company)
                    openDocuments(_employee->id, *_company, [this] {
                        context().tasks().start(DocumentsBottomSheet::open(context(), this, DocumentKind::employee(),
                                                                           _employee->id, *_company, user()));
                    });
            });
    }
    if (_infoBlock && _employee)
        showStamps(_infoValues, *_employee, _company);
}

// --- loading ---------------------------------------------------------------------------------------------------

QCoro::Task<> EmployeeEditPage::readRecord() {
    // The page can be destroyed while the read is under way. The guard tells so afterwards, and no
    // member may be touched before it is asked.
    auto alive = guard();
    // Needs an employee id, which is taken from _employeeId without a test, so this read belongs
    // to edit mode.
    auto read = readWithCompany(&EmployeeRepository::getEmployeeById, *_employeeId, _companyId);
    std::pair<Employee, Company> both = co_await read;
    if (!alive)
        co_return;
    _initializeControllers(both.first);
    _company = both.second;
}

// Overwrites what was typed in the fields it lists, so it is meant for a fresh read. The two
// password fields are left alone, since the record's password is not shown.
void EmployeeEditPage::_initializeControllers(const Employee& employee) {
    _employee = employee;
    const QList<std::pair<QString, std::optional<QString>>> texts = {{kSurname, employee.surname},
                                                                     {kName, employee.name},
                                                                     {kPhone, employee.mobilePhone},
                                                                     {kEmail, employee.email},
                                                                     {AddressLabels::address, employee.address},
                                                                     {AddressLabels::zip, employee.zipCode},
                                                                     {AddressLabels::city, employee.city},
                                                                     {AddressLabels::province, employee.province},
                                                                     {AddressLabels::country, employee.country},
                                                                     {kTaxCode, employee.taxCode},
                                                                     {kLicenseType, employee.licenseType},
                                                                     {kLicenseNum, employee.licenseNum}};
    for (const auto& [label, value] : texts)
        field(label)->setText(value.value_or(QString()));
    setDate(kNextLicense, employee.dateNextLicense);
    setDate(kLastMedical, employee.dateLastMedical);
    setDate(kNextMedical, employee.dateNextMedical);
    // Days that are not set appear as 0, and as write() sends the field's text, the next save
    // passes on "0" in their place.
    field(kDaysLicense)->setText(QString::number(employee.alertDaysBeforeLicense.value_or(0)));
    field(kDaysMedical)->setText(QString::number(employee.alertDaysBeforeMedical.value_or(0)));
    // A missing active flag counts as active, the other missing flags as off. write() reads the
    // switches, so these defaults become explicit values with the next save.
    toggle(kActive)->setValue(employee.isActive.value_or(true));
    toggle(kAdmin)->setValue(employee.isAdmin.value_or(false));
    toggle(kAlertLicense)->setValue(employee.alertNextLicense.value_or(false));
    toggle(kAlertMedical)->setValue(employee.alertNextMedical.value_or(false));
    takeCalendars(employee.calendarIds, employee.calendarId);
}

// --- rules -----------------------------------------------------------------------------------------------------

bool EmployeeEditPage::canDeleteEmployee() const {
    // A new operator, or one not yet read, gives no reason to hold the button back; mayDelete()
    // turns down a missing record on its own.
    if (!_isEditMode() || !_employee)
        return true;
    // Stored or switched as an administrator: deleting needs another one who stays.
    const bool admin = _employee->isAdmin == true || toggle(kAdmin)->value();
    if (!admin)
        return true;
    // Judged on the list given to the constructor. If the operator is a stored administrator and
    // the list has no other active one, the answer is false, even when the switch has just been
    // turned off but not saved.
    return RegisterRules::hasOtherActiveAdmin(_allEmployees, _employee->id);
}

// Collects the input of the save rules in one snapshot. The phone owners start as the known list,
// and write() replaces them when that list does not suffice.
RegisterRules::EmployeeSaveFacts EmployeeEditPage::_saveFacts() const {
    RegisterRules::EmployeeSaveFacts facts;
    facts.stored = _employee;
    facts.employeeId = _employeeId;
    facts.adminSwitch = toggle(kAdmin)->value();
    facts.activeSwitch = toggle(kActive)->value();
    facts.knownEmployees = _allEmployees;
    facts.phoneOwners = _allEmployees;
    facts.phone = field(kPhone)->text();
    facts.password = field(_passwordLabel)->text();
    facts.confirmation = field(kConfirm)->text();
    return facts;
}

// --- writes ----------------------------------------------------------------------------------------------------

QCoro::Task<std::optional<RecordEditor::Saved>> EmployeeEditPage::write() {
    using Kind = RegisterRules::EmployeeSaveRefusal::Kind;
    auto alive = guard();
    // An empty result stands for "nothing saved to report": it is returned for each refusal and
    // also when the page has gone during a wait.
    const std::optional<Saved> refused;
    RegisterRules::EmployeeSaveFacts facts = _saveFacts();
    // The last administrator's rule needs no read.
    if (auto refusal = RegisterRules::employeeSaveRefusal(facts); refusal && refusal->kind == Kind::LastAdmin) {
        notices().show(refusal->text, kLastAdminColor);
        co_return refused;
    }
    // Opened for one's own data the list holds only oneself: the company's operators are read so that another's
    // number is not taken.
    if (RegisterRules::needsPhoneOwners(_allEmployees, _employeeId)) {
        // The repositories, the id and the task are named locals so that they live in the
        // coroutine's frame across the wait. The id is copied because the page and its members may
        // be gone by then.
        auto repos = context().repositories();
        auto employees = repos.make<EmployeeRepository>();
        const int companyId = _companyId;
        auto task = employees.getEmployeesByCompany(companyId);
        QList<Employee> owners = co_await task;
        if (!alive)
            co_return refused;
        facts.phoneOwners = owners;
    }
    // The same rules run again, now with the full list of phone owners. A refusal of another kind
    // that the first run passed over, such as one about the password, comes out here.
    if (const auto refusal = RegisterRules::employeeSaveRefusal(facts)) {
        // A number already in use is told in a dialog that waits for OK; the other refusals are
        // passing notices.
        if (refusal->kind != Kind::PhoneInUse) {
            notices().show(refusal->text);
            co_return refused;
        }
        QWidget* parent = this;
        const QString title = QStringLiteral("Numero di cellulare già in uso");
        const QString message = refusal->text;
        const QString ok = QStringLiteral("OK");
        auto inform = NeumorphicConfirmAlert::inform(parent, title, message, ok);
        // No guard is asked after this wait because nothing of the page is touched any more, only
        // the local result is returned.
        co_await inform;
        co_return refused;
    }

    // The first part is the single calendar id, the second the optional list; the draft carries
    // both.
    const std::pair<int, std::optional<QList<int>>> links = calendarLinks();
    EmployeeDraft draft;
    Employee::Changes& changes = draft.changes;
    // The whole form goes into the draft, edited or not. An emptied field goes in as empty text
    // instead of being skipped.
    changes.name = field(kName)->text();
    changes.surname = field(kSurname)->text();
    changes.mobilePhone = field(kPhone)->text();
    changes.email = field(kEmail)->text();
    changes.address = field(AddressLabels::address)->text();
    changes.zipCode = field(AddressLabels::zip)->text();
    changes.city = field(AddressLabels::city)->text();
    changes.province = field(AddressLabels::province)->text();
    changes.country = field(AddressLabels::country)->text();
    changes.taxCode = field(kTaxCode)->text();
    changes.isActive = toggle(kActive)->value();
    changes.isAdmin = toggle(kAdmin)->value();
    changes.calendarId = links.first;
    changes.calendarIds = links.second;
    changes.licenseType = field(kLicenseType)->text();
    changes.licenseNum = field(kLicenseNum)->text();
    changes.dateNextLicense = dateOf(kNextLicense);
    changes.alertNextLicense = toggle(kAlertLicense)->value();
    changes.dateLastMedical = dateOf(kLastMedical);
    changes.dateNextMedical = dateOf(kNextMedical);
    changes.alertNextMedical = toggle(kAlertMedical)->value();
    // The days are passed on as typed; this page does not turn them into numbers.
    draft.alertDaysBeforeLicense = field(kDaysLicense)->text();
    draft.alertDaysBeforeMedical = field(kDaysMedical)->text();
    // Taken from the snapshot and not from the field, so the password that passed the rules is the
    // one sent, even if the field was edited during a wait.
    draft.password = facts.password;

    auto repos = context().repositories();
    EmployeeWriter writer(repos.api(), repos.database(), _saveKeys);
    // Copied before the wait so that the writer's arguments do not depend on the page staying
    // alive. The copy also picks the operation: after a creation that stood with failed calendars
    // it holds the new record, so the retry updates.
    const std::optional<Employee> stored = _employee;
    const int companyId = _companyId;
    const std::optional<double> lastPosition = _position;
    auto writing =
        stored ? writer.updateEmployee(draft, *stored) : writer.createEmployee(draft, companyId, lastPosition);
    EmployeeWriter::Result result = co_await writing;
    if (!alive)
        co_return refused;
    // A new operator whose calendars failed stands: from now on this page changes it, with what was typed and
    // chosen kept for the retry, which then makes no second operator.
    if (const std::optional<Saved> stood = stoodAfterCreate(result, QStringLiteral("Operatore salvato"))) {
        _employee = result.record;
        _employeeId = result.record->id;
        // settle() turns a failed read into a result that can be tested, so it cannot undo the
        // report of a saved operator. The company serves the documents button and the record's
        // data; without it _company stays as it was.
        auto companyRead = settle(context().call<CompanyRepository>(&CompanyRepository::getCompanyById, companyId));
        const Settled<Company> company = co_await companyRead;
        if (!alive)
            co_return refused;
        if (company.ok())
            _company = *company.value;
        _becomeStored();
        co_return stood;
    }
    // Taken over before throwIfFailed(), since a result can hold both a record and a failure.
    // Thrown first, the failure would leave the page on the old record and the next save would
    // start from outdated data.
    if (result.record) {
        _employee = result.record;
        _employeeId = result.record->id;
    }
    result.throwIfFailed();
    // Saved: a failed save keeps its keys for the user's retry, a later save is an action of its own.
    _saveKeys = CreateKeys();
    const std::optional<Saved> done = Saved{QStringLiteral("Operatore salvato con successo!"), Notices::green()};
    co_return done;
}

// The callback's flag tells the host what happened: false here after a save, true in deleted(). A
// user who is not an administrator stays on the page.
void EmployeeEditPage::saved() {
    if (_embedded) {
        if (_onSaved)
            _onSaved(false);
    } else if (isAdmin() && navigator().currentPage() == this) {
        navigator().pop(true);
    }
}

RecordEditor::Deletion EmployeeEditPage::deletion() const {
    return {QStringLiteral("     Sei offline. Impossibile eliminare l'operatore."), QStringLiteral("Elimina Operatore"),
            QStringLiteral("Sei sicuro di voler eliminare questo operatore? Questa azione non può essere annullata."),
            QStringLiteral("Operatore eliminato con successo."), _embedded};
}

// The first reason that applies is the one told: a company creator who tries to delete himself
// reads about the creator, not about the settings. A missing record is refused without a notice.
bool EmployeeEditPage::mayDelete() {
    if (!_employee)
        return false;
    if (_employee->companyCreator == true) {
        notices().show(QStringLiteral("Impossibile eliminare il creatore dell'azienda."), Notices::red());
        return false;
    }
    // Deleting oneself here would leave the session on a deleted record; the settings deletion logs out.
    if (_employee->id == user().id) {
        notices().show(QStringLiteral("Per eliminare il proprio account usare Impostazioni."), kLastAdminColor);
        return false;
    }
    // Asked again although the button is disabled by the same rule, because the button shows only
    // the state at the last refreshView().
    if (!canDeleteEmployee()) {
        notices().show(QStringLiteral("Non è possibile eliminare l'ultimo amministratore."), kLastAdminColor);
        return false;
    }
    return true;
}

// Needs a loaded employee, the first thing mayDelete() checks.
QCoro::Task<> EmployeeEditPage::removeRecord() {
    return softDeleteThrough<EmployeeWriter>(*_employee);
}

// Unlike saved(), this leaves the page whatever the user's role, as its record is no longer there
// to edit.
void EmployeeEditPage::deleted() {
    if (_embedded) {
        if (_onSaved)
            _onSaved(true);
    } else if (navigator().currentPage() == this) {
        navigator().pop(true);
    }
}

QCoro::Task<> EmployeeEditPage::writePicture(std::optional<QString> path, CreateKeys keys) {
    auto alive = guard();
    // An operator not yet stored has no record to attach a picture to, so the call ends without
    // doing anything.
    if (!_employee)
        co_return;
    auto writing = changePictureThrough<EmployeeWriter>(*_employee, path, keys);
    Employee changed = co_await writing;
    // Only the record is replaced, not the controls: going through _initializeControllers() would
    // wipe out what the user has typed but not saved.
    if (alive)
        _employee = changed;
}

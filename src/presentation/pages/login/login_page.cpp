/*
 * Signs an operator in, either from the stored number and password as soon as the page is built or
 * from the form, and then replaces the page with the operator's first one. Both ways end in
 * _proceedToApp, which stamps the login, stores or removes the password, prepares the company data
 * and navigates. The page's state sits in a few flags that _refresh copies into the widgets, so it
 * has to run after a flag changes. Coroutines that touch the widgets after an await take a guard
 * first and test it, since the page may go while they wait.
 */
#include "presentation/pages/login/login_page.h"

#include "app_version.h"
#include "core/api/app_exception.h"
#include "core/api/general_exception.h"
#include "core/api/untrusted_service_exception.h"
#include "core/providers/theme_provider.h"
#include "core/services/connectivity_service.h"
#include "core/services/image_cache_service.h"
#include "core/services/preferences_store.h"
#include "core/services/public_ip_service.h"
#include "core/services/settings_service.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/clock.h"
#include "core/utils/task_group.h"
#include "data/employee_writer.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/employee_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/app/credential_store.h"
#include "presentation/app/navigator.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/login/accent_button.h"
#include "presentation/pages/login/form_scroll_area.h"
#include "presentation/pages/login/login_rules.h"
#include "presentation/pages/shell/offline_banner.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/base_color_widget.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/controls/neumorphic_text.h"
#include "presentation/widgets/painting/material_icons.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"
#include "presentation/widgets/pickers/neumorphic_company_selector.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {
// noquote() keeps the debug stream from wrapping the line in quotation marks and escaping its
// special characters.
void print(const QString& line) {
    qInfo().noquote() << line;
}

// The answer is the field's error message, and nullopt accepts the text. The test is for an empty
// text, so a single blank passes.
std::optional<QString> required(const QString& text) {
    if (text.isEmpty())
        return QStringLiteral("Campo obbligatorio");
    return std::nullopt;
}

// Keys that change a line edit's text.
bool editsText(const QKeyEvent* key) {
    if (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Undo))
        return true;
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
        return true;
    // What is left counts when it would type a character: "a" does, an arrow key carries no text,
    // Enter carries a control character, and Ctrl+C is ruled out by its modifier.
    return !key->text().isEmpty() && key->text().at(0).isPrint() &&
           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}
} // namespace

// The order matters: _refresh uses the widgets of both views and the banner, so they exist before
// its first call and before the connectivity and theme signals can reach it. The busy view enters
// the stack first and the form second, which gives them the indexes 0 and 1 that _refresh switches
// between. The automatic login starts last because it fills the fields and calls _refresh itself.
LoginPage::LoginPage(AppContext& context, QWidget* parent) : Page(context, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _views = new QStackedWidget(this);
    layout->addWidget(_views);

    // While the automatic login runs: only a busy ring.
    auto* busy = new BaseColorWidget;
    auto* busyLayout = new QVBoxLayout(busy);
    _autoLoginRing = new NeumorphicCircularLoader(40, busy);
    busyLayout->addWidget(_autoLoginRing, 0, Qt::AlignCenter);
    _views->addWidget(busy);
    _views->addWidget(_buildForm());

    _banner = new OfflineBanner(this);
    connect(_banner, &OfflineBanner::tapped, this, &LoginPage::_handleBannerTap);

    _isOffline = context.connectivity().isOffline();
    connect(&context.connectivity(), &ConnectivityService::offlineStream, this, &LoginPage::_setOffline);
    connect(&context.theme(), &ThemeProvider::changed, this, &LoginPage::_refresh);
    _refresh();

    run(_tryAutoLogin(), {.prefix = {}, .dropExceptionPrefix = true, .color = Notices::defaultColor(), .silent = true});
}

LoginPage::~LoginPage() = default;

// The stretches at both ends of the column keep the form in the middle when the page is taller
// than it. Enter in either field and a click on the button lead to the same handler, which runs
// the validators set here.
QWidget* LoginPage::_buildForm() {
    auto* scroll = new FormScrollArea(400, 16);
    QWidget* form = scroll->form();
    QVBoxLayout* column = scroll->column();
    column->addStretch(1);

    // The application's icon in a raised convex frame.
    auto* iconFrame = new NeumorphicContainer(form);
    iconFrame->setDepth(8);
    iconFrame->setShape(SoftShadowStyle::Shape::RoundRect, 32);
    iconFrame->setPadding(8);
    auto* iconLayout = new QVBoxLayout(iconFrame);
    auto* icon = new QLabel(iconFrame);
    icon->setObjectName(QStringLiteral("appIcon"));
    // Scaled from the large icon ahead of time: its decode and smooth scaling took milliseconds at every start.
    const bool sharp = icon->devicePixelRatioF() > 1;
    QPixmap logo(sharp ? QStringLiteral(":/assets/icon/icon_160@2x.png")
                       : QStringLiteral(":/assets/icon/icon_160.png"));
    // A device pixel ratio of 2 halves the size at which the pixmap is drawn: 320 pixels fill the
    // label's 160 on a dense screen.
    if (sharp)
        logo.setDevicePixelRatio(2);
    icon->setPixmap(logo);
    icon->setFixedSize(160, 160);
    iconLayout->addWidget(icon);
    column->addWidget(iconFrame, 0, Qt::AlignHCenter);

    auto* title = new NeumorphicText(QStringLiteral("Flottaxis"), form);
    title->setPixelSize(32);
    title->setBold(true);
    column->addWidget(title);

    _phone = new NeumorphicInputField(QStringLiteral("Numero di cellulare"), Icons::phone_android, form);
    _phone->setKeyboardType(Qt::ImhDialableCharactersOnly);
    _phone->setValidator(required);
    column->addWidget(_phone);

    _password = new NeumorphicInputField(QStringLiteral("Password"), Icons::lock, form);
    _password->setObscureText(true);
    _password->setValidator(required);
    _password->setSuffixIconData(Icons::visibility_off, NeumorphicInputField::revealToolTip(false));
    connect(_password, &NeumorphicInputField::suffixPressed, this, &LoginPage::_togglePasswordVisible);
    // The filter sees the field's events before the line edit does, which lets it empty a
    // remembered password before the new character arrives.
    _password->lineEdit()->installEventFilter(this);
    // The context menu's actions change the text without a key press, so eventFilter would miss
    // them and a remembered password could be edited in place.
    _password->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
    connect(_password->lineEdit(), &QLineEdit::returnPressed, this, &LoginPage::_onLoginPressed);
    connect(_phone->lineEdit(), &QLineEdit::returnPressed, this, &LoginPage::_onLoginPressed);
    column->addWidget(_password);

    auto* saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    auto* saveLabel = new QLabel(QStringLiteral("Salva password"), form);
    _texts << saveLabel;
    saveRow->addWidget(saveLabel);
    _saveSwitch = new AppNeumorphicSwitch(false, form);
    _saveSwitch->setSwitchHeight(28);
    saveLabel->setBuddy(_saveSwitch);
    connect(_saveSwitch, &AppNeumorphicSwitch::changed, this, [this](bool value) {
        _savePassword = value;
        _refresh();
    });
    saveRow->addWidget(_saveSwitch);
    column->addLayout(saveRow);

    // The busy ring takes the button's place in a slot as tall as the taller of them: nothing below moves.
    auto* slot = new QWidget(form);
    auto* slotColumn = new QVBoxLayout(slot);
    slotColumn->setContentsMargins(0, 0, 0, 0);
    slotColumn->setSpacing(0);
    slotColumn->addStretch(1);
    _loginButton = new AccentButton(QStringLiteral("Accedi"), slot);
    connect(_loginButton, &AccentButton::clicked, this, &LoginPage::_onLoginPressed);
    slotColumn->addWidget(_loginButton);
    _loginRing = new NeumorphicCircularLoader(40, slot);
    slotColumn->addWidget(_loginRing, 0, Qt::AlignHCenter);
    slotColumn->addStretch(1);
    slot->setMinimumHeight(std::max(_loginButton->sizeHint().height(), _loginRing->sizeHint().height()));
    column->addWidget(slot);

    auto* registerRow = new QHBoxLayout;
    registerRow->addStretch(1);
    auto* question = new QLabel(QStringLiteral("Non hai un account?"), form);
    _texts << question;
    registerRow->addWidget(question);
    _registerButton = new QPushButton(QStringLiteral("REGISTRATI"), form);
    _registerButton->setFlat(true);
    _registerButton->setCursor(Qt::PointingHandCursor);
    SoftShadowPainter::ringWhenFocused(_registerButton, 6);
    connect(_registerButton, &QPushButton::clicked, this, &LoginPage::_onRegister);
    registerRow->addWidget(_registerButton);
    registerRow->addStretch(1);
    column->addLayout(registerRow);
    column->addStretch(1);
    return scroll;
}

// Brings the widgets in line with the flags and the current theme. It sets everything anew from
// the state, so it can be called again at any time once the constructor has built the widgets.
void LoginPage::_refresh() {
    _views->setCurrentIndex(_isAutoLogin ? 0 : 1);
    _loginButton->setVisible(!_isLoading);
    _loginRing->setVisible(_isLoading);
    _saveSwitch->setValue(_savePassword);
    _password->setObscureText(!_isPasswordVisible);
    _password->setSuffixIconData(_isPasswordVisible ? Icons::visibility : Icons::visibility_off,
                                 NeumorphicInputField::revealToolTip(_isPasswordVisible));
    _password->setSuffixActive(_isPasswordVisible);
    const QColor text = NeumorphicConstants::getTextColor();
    // The text colour is read again on each run, because a theme change arrives here and a palette
    // set earlier would keep the old colour.
    for (QLabel* label : _texts) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, text);
        label->setPalette(palette);
    }
    QPalette linkPalette = _registerButton->palette();
    linkPalette.setColor(QPalette::ButtonText, NeumorphicConstants::accentColor);
    _registerButton->setPalette(linkPalette);
    QFont bold = _registerButton->font();
    bold.setBold(true);
    _registerButton->setFont(bold);
    // The banner stays away during the automatic login, even offline. isVisible() is also false
    // while a parent is hidden, so a banner on a page that is not shown yet is not placed here.
    _banner->setVisible(_isOffline && !_isAutoLogin);
    if (_banner->isVisible())
        _banner->place();
    update();
    // At start-up the window waits hidden before it shows: the form is drawn once off screen meanwhile, so that its
    // first frame on screen finds its shadows and glyphs ready.
    if (!_isAutoLogin && !_formDrawnOffScreen && !window()->isVisible()) {
        _formDrawnOffScreen = true;
        // The zero timer puts the drawing off until control is back in the event loop. The window
        // may have been shown by then, in which case the grab would be wasted work, so visibility
        // is tested again.
        QTimer::singleShot(0, this, [this] {
            if (!window()->isVisible())
                _views->currentWidget()->grab();
        });
    }
}

// The banner is a child of the page but in no layout, so it has to be placed again by hand when
// the size changes.
void LoginPage::resizeEvent(QResizeEvent* event) {
    Page::resizeEvent(event);
    if (_banner->isVisible())
        _banner->place();
}

void LoginPage::_setOffline(bool offline) {
    _isOffline = offline;
    _refresh();
}

// Nothing changes on the page here: the banner goes when the connectivity service reports the new
// state to _setOffline.
void LoginPage::_handleBannerTap() {
    context().connectivity().resetLogicalOffline();
}

void LoginPage::_togglePasswordVisible() {
    // A remembered password stays hidden.
    if (_passwordFromStore)
        return;
    _isPasswordVisible = !_isPasswordVisible;
    _refresh();
}

// Marks the text as remembered, which makes _togglePasswordVisible refuse to reveal it. Visibility
// is switched off first, as the user may have had a typed password on show. setText() sends no key
// press, so eventFilter leaves the mark in place.
void LoginPage::_fillStoredPassword(const QString& password) {
    _isPasswordVisible = false;
    _passwordFromStore = true;
    _password->setText(password);
    _refresh();
}

bool LoginPage::eventFilter(QObject* watched, QEvent* event) {
    // Typing into a remembered password starts a new one, so its characters can never be revealed.
    if (watched == _password->lineEdit() && _passwordFromStore) {
        // The event is still passed on after the field is emptied. With eight remembered
        // characters in the field, pressing "a" leaves just "a", and Backspace leaves nothing. The
        // mark is cleared too, so the next key edits normally; arrows and copying leave the
        // remembered password alone.
        if (event->type() == QEvent::KeyPress && editsText(static_cast<QKeyEvent*>(event))) {
            _passwordFromStore = false;
            _password->setText(QString());
        } else if (event->type() == QEvent::InputMethod || event->type() == QEvent::Drop) {
            _passwordFromStore = false;
            _password->setText(QString());
        }
    }
    return Page::eventFilter(watched, event);
}

void LoginPage::_onRegister() {
    if (refuseWhenOffline(QStringLiteral("     Sei offline. Impossibile registrarsi."), std::chrono::seconds(4)))
        return;
    auto pushed = navigator().push(PageFactory::registrationPage(context()));
}

void LoginPage::_onLoginPressed() {
    if (_isLoading || _isAutoLogin)
        return;
    // Both fields are validated before either result is looked at. Joined in one condition, an
    // empty number would skip the password's check and its message would not appear until the next
    // try.
    const bool phoneOk = _phone->validate();
    const bool passwordOk = _password->validate();
    if (!phoneOk || !passwordOk)
        return;
    _isLoading = true;
    _refresh();
    run(_login(), {.prefix = {}, .dropExceptionPrefix = true, .color = Notices::defaultColor(), .silent = false});
}

// Tries the stored credentials and ends in one of two ways: _proceedToApp replaces the page, or
// _isAutoLogin is cleared and the form appears. A number that cannot be read is logged and treated
// like a missing one.
QCoro::Task<> LoginPage::_tryAutoLogin() {
    auto alive = guard();
    std::optional<QString> number;
    try {
        number = context().preferences().getString(lastNumberKey);
    } catch (const std::exception& error) {
        print(QStringLiteral("Preferenza ") + lastNumberKey + QStringLiteral(" illeggibile: ") +
              QString::fromUtf8(error.what()));
    }
    const QString passwordKey = CredentialStore::savedPasswordKey;
    auto readPassword = context().credentials().read(passwordKey);
    std::optional<QString> password = co_await readPassword;
    if (!alive)
        co_return;
    // The number is filled in even when no password is stored, so the user has just the password
    // left to type.
    if (number)
        _phone->setText(*number);
    if (!number || !password) {
        _isAutoLogin = false;
        _refresh();
        co_return;
    }
    // The field and the flag are set before the login because _proceedToApp reads both later: it
    // takes the password from the field, and with _savePassword off it would remove the stored
    // one.
    _fillStoredPassword(*password);
    _savePassword = true;
    std::optional<qint64> companyId;
    try {
        // An unreadable company leaves companyId empty, and the first valid employee is taken
        // below.
        companyId = context().preferences().getInt(lastCompanyKey);
    } catch (const std::exception&) {
    }

    bool failed = false;
    bool nobody = false;
    std::exception_ptr refusal;
    try {
        auto repos = context().repositories();
        auto employees = repos.make<EmployeeRepository>();
        const QString phone = *number;
        const QString secret = *password;
        auto login = employees.login(phone, secret);
        QList<Employee> found = co_await login;
        if (!alive)
            co_return;
        auto filter = _filterValidEmployees(found);
        QList<Employee> valid = co_await filter;
        if (!alive)
            co_return;
        if (valid.isEmpty()) {
            nobody = true;
        } else {
            // The company used last wins if it is still among the valid ones. With companies 3, 7
            // and 9, a stored 7 picks the second employee, while a stored 5 matches none and the
            // first stays chosen.
            Employee chosen = valid.first();
            for (const Employee& e : valid)
                if (companyId && e.companyId == *companyId) {
                    chosen = e;
                    break;
                }
            auto proceed = _proceedToApp(chosen);
            co_await proceed;
        }
    } catch (const std::exception& error) {
        print(QStringLiteral("Login automatico non riuscito: ") + QString::fromUtf8(error.what()));
        failed = true;
        // The exception is kept beyond the handler so that the page is touched only after the
        // guard has been tested.
        refusal = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failed) {
        _fillStoredPassword(*password);
        _savePassword = true;
    }
    // A refused certificate is no wrong password: whoever sits here must know that the service is not trusted.
    if (UntrustedServiceException::is(refusal))
        notices().show(failureText(refusal, true));
    // After a success neither flag is set, so the busy ring stays until the new page takes over
    // and the form does not flash up in between.
    if (failed || nobody) {
        _isAutoLogin = false;
        _refresh();
    }
}

// Keeps the employees whose company can be read and is not deleted, in their given order. The
// failure of one read drops that employee alone: with three companies, the second unreadable and
// the third deleted, the first remains. If none remains, the automatic login falls back to the
// form. A company without a value for isDeleted counts as active.
QCoro::Task<QList<Employee>> LoginPage::_filterValidEmployees(QList<Employee> employees) {
    auto repos = context().repositories();
    auto companies = repos.make<CompanyRepository>();
    QList<Employee> valid;
    for (const Employee& employee : employees) {
        const int companyId = employee.companyId;
        auto read = companies.getCompanyById(companyId);
        auto checked = settle(std::move(read));
        const Settled<Company> company = co_await checked;
        if (!company.ok()) {
            print(QStringLiteral("Errore verifica stato azienda %1: ").arg(companyId) +
                  AppException::describe(company.failure));
            continue;
        }
        if (!company.value->isDeleted.value_or(false))
            valid.append(employee);
    }
    co_return valid;
}

// settle() turns an exception into a value, so the ring is replaced by the button after a failure
// as well as after a success. Only then does get() pass the failure on to run(), which started
// this coroutine.
QCoro::Task<> LoginPage::_login() {
    auto alive = guard();
    auto signIn = _signIn();
    auto attempt = settle(std::move(signIn));
    const Settled<void> outcome = co_await attempt;
    if (!alive)
        co_return;
    _isLoading = false;
    _refresh();
    outcome.get();
}

QCoro::Task<> LoginPage::_signIn() {
    auto alive = guard();
    auto repos = context().repositories();
    auto employees = repos.make<EmployeeRepository>();
    // Number and password are copied before the first await, so typing during the request does not
    // alter what is sent.
    const QString phone = LoginRules::cleanPhoneNumber(_phone->text());
    const QString password = _password->text();
    QElapsedTimer elapsed;
    elapsed.start();
    auto details = employees.loginWithDetails(phone, password);
    QList<LoginDetails> rows = co_await details;
    print(QStringLiteral("--- PERF [LoginWithDetails]: %1ms ---").arg(elapsed.elapsed()));
    const QList<Employee> found = LoginRules::employeesFromDetails(rows);
    if (!alive)
        co_return;
    if (found.isEmpty())
        throw GeneralException(QStringLiteral("Credenziali errate o nessuna azienda attiva associata."));
    // A single employee goes straight on; with two or more the user has to pick the company first.
    if (found.size() == 1) {
        auto proceed = _proceedToApp(found.first());
        co_await proceed;
    } else {
        auto choose = _showCompanySelectionDialog(found);
        co_await choose;
    }
}

// Unlike _filterValidEmployees, a company that cannot be read ends the whole attempt here: the
// exception leaves through _signIn and reaches _login.
QCoro::Task<> LoginPage::_showCompanySelectionDialog(QList<Employee> employees) {
    auto alive = guard();
    auto repos = context().repositories();
    auto companies = repos.make<CompanyRepository>();
    // All reads at once, then each awaited in the operators' order.
    std::vector<QCoro::Task<Company>> reads;
    for (const Employee& employee : employees)
        reads.push_back(companies.getCompanyById(employee.companyId));
    QList<CompanyAccount> accounts;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        QCoro::Task<Company>& read = reads[i];
        Company company = co_await read;
        // The reads were added in the order of the employees, so the same index pairs each company
        // with its employee.
        accounts.append(CompanyAccount{employees[qsizetype(i)], company});
    }
    if (!alive)
        co_return;
    auto pick = NeumorphicCompanySelector::pick(this, accounts);
    std::optional<Employee> chosen = co_await pick;
    // A dialog closed without a choice is no error: the coroutine simply ends, and _login brings
    // the button back.
    if (!alive || !chosen)
        co_return;
    auto proceed = _proceedToApp(*chosen);
    co_await proceed;
}

// The last stretch shared by the automatic login, the single employee and the company dialog. The
// login stamp and the company data log their exceptions instead of passing them on, so neither
// keeps the user out. The password field must still hold the password used, since it is read here
// for storing.
QCoro::Task<> LoginPage::_proceedToApp(Employee employee) {
    auto alive = guard();
    context().preferences().setInt(lastCompanyKey, employee.companyId);
    auto stamp = _updateLoginInfo(employee);
    co_await stamp;
    if (!alive)
        co_return;
    // The number stored for the next start comes from the employee's record, not from the field; a
    // missing one becomes an empty text.
    const QString phone = LoginRules::cleanPhoneNumber(employee.mobilePhone.value_or(QString()));
    const QString password = _password->text();
    auto save = _saveCredentials(phone, password);
    co_await save;
    if (!alive)
        co_return;
    auto logo = _preCacheCompanyData(employee);
    co_await logo;
    if (!alive)
        co_return;
    auto readSetting = SettingsService::getDefaultPage();
    const QString setting = co_await readSetting;
    if (!alive)
        co_return;
    // Three page names are told apart, and whatever else firstPageFor returns opens the home page.
    const QString first = LoginRules::firstPageFor(employee, setting);
    Page* page = nullptr;
    if (first == QLatin1String("VehicleCalendarPage"))
        page = PageFactory::vehicleCalendarPage(context(), employee);
    else if (first == QLatin1String("EmployeeCalendarPage"))
        page = PageFactory::employeeCalendarPage(context(), employee);
    else if (first == QLatin1String("MonthlyCalendarPage"))
        page = PageFactory::monthlyCalendarPage(context(), employee);
    else
        page = PageFactory::homePage(context(), employee);
    context().setEmployee(employee);
    // This comes last because the page may go with the replacement; the employee is already set in
    // the context when the new page takes over.
    navigator().replace(page);
}

QCoro::Task<> LoginPage::_updateLoginInfo(Employee employee) {
    try {
        // A version set on the application at run time takes precedence over the one compiled in.
        const QString version = QCoreApplication::applicationVersion().isEmpty()
                                    ? QStringLiteral(FLOTTAXIS_VERSION)
                                    : QCoreApplication::applicationVersion();
        // The address stays empty when offline or when the echo fails, and the login is stamped
        // without it.
        QString ip;
        // Offline the echo cannot answer; skipping it keeps the login quick.
        if (isOffline()) {
            print(QStringLiteral("Errore recupero IP pubbllico: offline"));
        } else {
            const QString base = context().installation().publicIpBase;
            auto read = PublicIpService::publicIp(base);
            auto answered = settle(std::move(read));
            const Settled<QString> echo = co_await answered;
            if (echo.ok())
                ip = *echo.value;
            else
                print(QStringLiteral("Errore recupero IP pubbllico: ") + AppException::describe(echo.failure));
        }
        QString device = QSysInfo::machineHostName();
        if (device.isEmpty()) {
            print(QStringLiteral("Errore recupero modello dispositivo: nome del computer non disponibile"));
            device = QStringLiteral("Unknown");
        }
        auto repos = context().repositories();
        EmployeeWriter writer(repos.api(), repos.database());
        const int id = employee.id;
        const QDateTime now = context().clock().now();
        auto stamp = writer.stampLogin(id, version, device, ip, now);
        const EmployeeWriter::Result stamped = co_await stamp;
        // A write that failed comes back as a result, not as an exception; this turns it into one
        // so that the handler below logs it.
        stamped.throwIfFailed();
    } catch (const std::exception& error) {
        print(QStringLiteral("Errore tracciamento login: ") + QString::fromUtf8(error.what()));
    }
}

// The number is stored in both cases. With the switch off the password is removed, so the next
// _tryAutoLogin finds a number without a password and opens the form with the number filled in.
QCoro::Task<> LoginPage::_saveCredentials(QString phone, QString password) {
    context().preferences().setString(lastNumberKey, phone);
    const QString key = CredentialStore::savedPasswordKey;
    if (_savePassword) {
        auto write = context().credentials().write(key, password);
        co_await write;
    } else {
        auto remove = context().credentials().remove(key);
        co_await remove;
    }
}

QCoro::Task<> LoginPage::_preCacheCompanyData(Employee employee) {
    auto cache = _cacheCompanyData(std::move(employee));
    auto cached = settle(std::move(cache));
    const Settled<void> outcome = co_await cached;
    if (!outcome.ok())
        print(QStringLiteral("Errore (non bloccante) durante il pre-caching dei dati azienda: ") +
              AppException::describe(outcome.failure));
}

// The company is set before the logo is looked at, so a logo that cannot be fetched leaves the
// company in place. Exceptions from here end in the log of _preCacheCompanyData.
QCoro::Task<> LoginPage::_cacheCompanyData(Employee employee) {
    auto alive = guard();
    // The context outlives the page, which may go while the logo downloads.
    AppContext& appContext = context();
    auto repos = appContext.repositories();
    auto companies = repos.make<CompanyRepository>();
    const int companyId = employee.companyId;
    auto read = companies.getCompanyById(companyId);
    Company company = co_await read;
    if (alive)
        appContext.setCompany(company);
    const QString extension = company.imageExtension.value_or(QString());
    if (extension.isEmpty())
        co_return;
    // The name holds company and extension: company 12 with "png" gives company_12_logo.png. An
    // image cached under that name is reused without a download, while a changed extension leads
    // to a new name and a new download.
    const QString name = QStringLiteral("company_%1_logo.%2").arg(companyId).arg(extension);
    ImageCacheService& cache = appContext.imageCache();
    auto cached = cache.getCachedImage(name);
    std::optional<QString> existing = co_await cached;
    if (existing)
        co_return;
    if (appContext.connectivity().isOffline())
        throw GeneralException(QStringLiteral("offline, logo non scaricato"));
    const QString path = QStringLiteral("companies/%1").arg(companyId);
    const std::optional<QString> ext = extension;
    const QString url = ApiClient::getImageUrl(path, ext);
    // _proceedToApp waits for this download before it opens the next page, so it is given the same
    // time limit as the address echo.
    auto download = cache.cacheImageWithin(url, name, PublicIpService::timeLimit());
    co_await download;
}

/*
 * Builds the registration form and carries a new account from the typed fields to the home page.
 * Each edit and each turn of the terms switch passes through _updateButtonState, which decides
 * whether the button can be pressed. A press goes through _onRegisterPressed, which checks the
 * input and sets _isLoading, then _register, which settles the result, and _createAccount, which
 * does the work. Since the page can disappear during a wait, the coroutines test their guard after
 * waiting and before touching it again.
 */
#include "presentation/pages/login/registration_page.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/task_group.h"
#include "data/company_writer.h"
#include "data/repositories/employee_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"
#include "presentation/app/page_factory.h"
#include "presentation/app/url_opener.h"
#include "presentation/pages/login/accent_button.h"
#include "presentation/pages/login/form_scroll_area.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/base_color_widget.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/painting/material_icons.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

RegistrationPage::RegistrationPage(AppContext& context, QWidget* parent) : Page(context, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The app bar with its back button.
    auto* bar = new NeumorphicContainer(this);
    bar->setDepth(2);
    bar->setColor(PaletteColor::Toolbar);
    bar->setShape(SoftShadowStyle::Shape::RoundRect, 0);
    bar->setShadowRoom(0);
    bar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 0, 8, 0);
    _backButton = new QToolButton(bar);
    _backButton->setAutoRaise(true);
    _backButton->setFixedSize(48, 48);
    _backButton->setIconSize(QSize(24, 24));
    _backButton->setToolTip(QStringLiteral("Indietro"));
    SoftShadowPainter::ringWhenFocused(_backButton, 8);
    connect(_backButton, &QToolButton::clicked, this, [this] { navigator().pop(); });
    barRow->addWidget(_backButton);
    _appBarTitle = new QLabel(QStringLiteral("Registra Nuova Azienda"), bar);
    QFont barFont = _appBarTitle->font();
    barFont.setPixelSize(20);
    barFont.setBold(true);
    _appBarTitle->setFont(barFont);
    barRow->addWidget(_appBarTitle);
    barRow->addStretch(1);
    layout->addWidget(bar);

    auto* scroll = new FormScrollArea(500, 14, this);
    QWidget* form = scroll->form();
    QVBoxLayout* column = scroll->column();
    layout->addWidget(scroll, 1);

    // Also collects the label in _headings, from which _applyTheme colours it.
    auto heading = [&](const QString& text) {
        auto* label = new QLabel(text, form);
        QFont f = label->font();
        f.setPixelSize(22);
        f.setBold(true);
        label->setFont(f);
        _headings << label;
        column->addWidget(label);
    };
    heading(QStringLiteral("Dati Azienda"));
    _companyName = _buildNeumorphicInputField(QStringLiteral("Nome Azienda"), Icons::business);
    column->addWidget(_companyName);
    heading(QStringLiteral("Dati Utente Amministratore"));
    _surname = _buildNeumorphicInputField(QStringLiteral("Cognome"), Icons::person);
    column->addWidget(_surname);
    _name = _buildNeumorphicInputField(QStringLiteral("Nome"), Icons::person_outline);
    column->addWidget(_name);
    _mobile = _buildNeumorphicInputField(QStringLiteral("Numero di cellulare"), Icons::phone_android,
                                         Qt::ImhDialableCharactersOnly);
    column->addWidget(_mobile);
    // Each password field has its own flag, so revealing one leaves the other hidden.
    _password = _buildPasswordField(QStringLiteral("Password *"), &_isPasswordVisible);
    column->addWidget(_password);
    _confirm = _buildPasswordField(QStringLiteral("Conferma Password *"), &_isConfirmPasswordVisible);
    column->addWidget(_confirm);

    auto* termsRow = new QHBoxLayout;
    _termsSwitch = new AppNeumorphicSwitch(false, form);
    _termsSwitch->setSwitchHeight(28);
    // _acceptedTerms is what the rest of the page reads, so it must be set before the button's
    // state is worked out again.
    connect(_termsSwitch, &AppNeumorphicSwitch::changed, this, [this](bool value) {
        _acceptedTerms = value;
        _updateButtonState();
    });
    termsRow->addWidget(_termsSwitch);
    termsRow->addSpacing(8);
    _termsText = new QLabel(QStringLiteral("Ho letto e accetto i "), form);
    termsRow->addWidget(_termsText);
    _termsLink = new QLabel(form);
    _termsLink->setTextFormat(Qt::RichText);
    _termsLink->setCursor(Qt::PointingHandCursor);
    _termsLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The link's target is ignored, since the href is only a marker; the address comes from
    // termsUrl() when the link is followed.
    connect(_termsLink, &QLabel::linkActivated, this, [this](const QString&) { _launchURL(); });
    termsRow->addWidget(_termsLink);
    termsRow->addStretch(1);
    column->addLayout(termsRow);

    _registerButton = new AccentButton(QStringLiteral("REGISTRATI E ACCEDI"), form);
    _registerButton->setPixelSize(14);
    connect(_registerButton, &AccentButton::clicked, this, &RegistrationPage::_onRegisterPressed);
    column->addWidget(_registerButton);
    _ring = new NeumorphicCircularLoader(40, form);
    column->addWidget(_ring, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // The button depends on all six fields, so each of them has to trigger the update.
    for (NeumorphicInputField* field : {_companyName, _surname, _name, _mobile, _password, _confirm})
        connect(field, &NeumorphicInputField::changed, this, &RegistrationPage::_updateButtonState);
    connect(&context.theme(), &ThemeProvider::changed, this, &RegistrationPage::_applyTheme);
    // Both calls come last because they use widgets created above. This first _applyTheme also
    // gives the terms link its text, which is empty until then.
    _applyTheme();
    _updateButtonState();
}

RegistrationPage::~RegistrationPage() = default;

// Removes every trailing slash before adding the path, so a base ending in none, one or two
// slashes gives the same address with a single slash in between.
QString RegistrationPage::termsUrl() const {
    QString base = context().installation().productWebSite;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/termini-e-condizioni/");
}

// Adds the " *" that marks a required field, so callers pass the bare label: "Cognome" is shown as
// "Cognome *". The field has no parent yet; the constructor hands it to the form's column.
NeumorphicInputField* RegistrationPage::_buildNeumorphicInputField(const QString& label, IconData icon,
                                                                   Qt::InputMethodHints keyboard) {
    auto* field = new NeumorphicInputField(label + QStringLiteral(" *"), icon);
    field->setKeyboardType(keyboard);
    field->setValidator([](const QString& text) -> std::optional<QString> {
        if (text.isEmpty())
            return QStringLiteral("Questo campo è obbligatorio");
        return std::nullopt;
    });
    return field;
}

// Unlike the plain fields, the hint is used as given, so the caller writes the asterisk itself.
// visibleFlag must point to something that lives as long as the page, because the handler keeps
// the pointer and writes through it on each press; the constructor passes members.
NeumorphicInputField* RegistrationPage::_buildPasswordField(const QString& hint, bool* visibleFlag) {
    auto* field = new NeumorphicInputField(hint, Icons::lock);
    field->setObscureText(true);
    field->setSuffixIconData(Icons::visibility_off, NeumorphicInputField::revealToolTip(false));
    field->setValidator([](const QString& text) -> std::optional<QString> {
        if (text.isEmpty())
            return QStringLiteral("Campo obbligatorio");
        return std::nullopt;
    });
    connect(field, &NeumorphicInputField::suffixPressed, this, [this, field, visibleFlag] {
        *visibleFlag = !*visibleFlag;
        // The flag has just been flipped: the first press turns false into true, so the text is
        // shown, the icon becomes the open eye and the suffix is marked active. A second press
        // undoes all of it.
        field->setObscureText(!*visibleFlag);
        field->setSuffixIconData(*visibleFlag ? Icons::visibility : Icons::visibility_off,
                                 NeumorphicInputField::revealToolTip(*visibleFlag));
        field->setSuffixActive(*visibleFlag);
    });
    return field;
}

// Tells only whether the form is filled in and the terms are accepted. Differing passwords still
// enable the button and are reported after the press.
bool RegistrationPage::isRegisterButtonEnabled() const {
    for (NeumorphicInputField* field : {_companyName, _surname, _name, _mobile, _password, _confirm})
        if (field->text().isEmpty())
            return false;
    return _acceptedTerms;
}

// Brings the controls in line with _acceptedTerms, the fields and _isLoading, so it has to be
// called after any of them changes. The button and the ring share one place in the form: exactly
// one of them is meant to show.
void RegistrationPage::_updateButtonState() {
    _termsSwitch->setValue(_acceptedTerms);
    _registerButton->setEnabled(isRegisterButtonEnabled());
    _registerButton->setVisible(!_isLoading);
    _ring->setVisible(_isLoading);
}

// Runs at construction and on each theme change. Colours stored in palettes, icons and rich text
// do not follow the theme by themselves, so they are set again here.
void RegistrationPage::_applyTheme() {
    const QColor text = NeumorphicConstants::getTextColor();
    QList<QLabel*> labels = _headings;
    labels << _appBarTitle << _termsText;
    for (QLabel* label : labels) {
        // Works on a copy of the label's palette, so its other colours stay as they were.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, text);
        label->setPalette(palette);
    }
    _backButton->setIcon(MaterialIcons::icon(Icons::arrow_back, NeumorphicConstants::getIconColor(), 24));
    // The link's colour is part of its HTML, so the whole text is written again.
    _termsLink->setText(QStringLiteral("<a href=\"terms\" style=\"color:%1; text-decoration: underline;\">"
                                       "Termini e Condizioni</a>")
                            .arg(NeumorphicConstants::accentColor.name()));
    // The switch is named by the sentence beside it, link included.
    _termsSwitch->setAccessibleName(_termsText->text() + QStringLiteral("Termini e Condizioni"));
    _registerButton->update();
}

// When the address cannot be opened, the notice spells it out so that the user can still reach it
// by hand.
void RegistrationPage::_launchURL() {
    const QString address = termsUrl();
    if (!context().urlOpener().open(QUrl(address)))
        notices().show(QStringLiteral("Impossibile aprire il link: ") + address, Notices::red());
}

void RegistrationPage::_onRegisterPressed() {
    // _isLoading keeps a second press from starting another registration while one is under way.
    if (_isLoading || !isRegisterButtonEnabled())
        return;
    bool valid = true;
    // validate() stands before "&& valid" on purpose: the other way round, the first failure would
    // skip the remaining fields and they would not be validated.
    for (NeumorphicInputField* field : {_companyName, _surname, _name, _mobile, _password, _confirm})
        valid = field->validate() && valid;
    if (!valid)
        return;
    if (_password->text() != _confirm->text()) {
        notices().show(QStringLiteral("Le password non coincidono."), Notices::red(), std::chrono::seconds(4));
        return;
    }
    // Set before the task starts, so the ring is already showing during the first request.
    // _register clears it again if no account comes out of it.
    _isLoading = true;
    _updateButtonState();
    run(_register(), {.prefix = QStringLiteral("Errore durante la registrazione: "),
                      .dropExceptionPrefix = false,
                      .color = Notices::red(),
                      .silent = false});
}

// Wraps _createAccount so that the form comes back to life both when the user stops and when a
// request fails.
QCoro::Task<> RegistrationPage::_register() {
    auto alive = guard();
    auto create = _createAccount();
    auto attempt = settle(std::move(create));
    Settled<bool> outcome = co_await attempt;
    // Once the account is made the home page replaced this one.
    if (!alive || (outcome.ok() && *outcome.value))
        co_return;
    _isLoading = false;
    _updateButtonState();
    // Called last and only for its effect: a failure held in the outcome is raised again here and
    // reaches run() with its message prefix. When the user merely stopped, the result is false and
    // nothing is raised.
    outcome.get();
}

// Checks the number, asks when it is already in use, creates the company and its operator, then
// hands over to the home page. Failures leave as exceptions, while false means that the user
// declined or the page went away.
QCoro::Task<bool> RegistrationPage::_createAccount() {
    auto alive = guard();
    bool made = false;
    auto repos = context().repositories();
    auto employees = repos.make<EmployeeRepository>();
    // The fields are read before the first wait, so the number that is checked is also the one
    // registered.
    RegistrationDraft draft;
    draft.companyName = _companyName->text();
    draft.surname = _surname->text();
    draft.name = _name->text();
    draft.mobilePhone = _mobile->text();
    draft.password = _password->text();

    const QString mobile = draft.mobilePhone;
    auto check = employees.checkIfPhoneExists(mobile);
    const bool inUse = co_await check;
    if (!alive)
        co_return made;
    // A number already in use does not forbid the registration; it only needs the user's consent.
    if (inUse) {
        NeumorphicConfirmAlert::Options o = NeumorphicConfirmAlert::question(
            QStringLiteral("Numero di cellulare già in uso"),
            QStringLiteral("Questo numero di cellulare risulta già associato a un altro account. Vuoi continuare lo "
                           "stesso e creare una nuova azienda?"),
            QStringLiteral("Continua"), Icons::check);
        o.confirmTextColor = NeumorphicConstants::accentColor;
        auto ask = NeumorphicConfirmAlert::ask(this, o);
        std::optional<bool> answer = co_await ask;
        // Only an explicit yes goes on. A dialog closed without an answer gives an empty optional,
        // which differs from true just as false does.
        if (!alive || answer != std::optional<bool>(true))
            co_return made;
    }
    CompanyWriter writer(repos.api(), repos.database());
    // The keys belong to the page and are not renewed here, so another press after a failure sends
    // the same ones.
    const CreateKeys keys = _registrationKeys;
    auto registering = writer.registerCompany(draft, keys);
    const RegistrationChange registered = co_await registering;
    if (!alive)
        co_return made;
    // Must come before the record is read, since a failed registration need not have one.
    registered.throwIfFailed();
    const Registration account = *registered.record;
    notices().show(QStringLiteral("Registrazione completata con successo!"), Notices::defaultColor(),
                   std::chrono::seconds(4));
    // The context gets the operator and the company before the home page is built from it.
    context().setEmployee(account.creator);
    context().setCompany(account.company);
    // Takes this page off the navigator, so from here on only locals are used. The true returned
    // tells _register to leave the widgets alone.
    navigator().replaceAll(PageFactory::homePage(context(), account.creator));
    made = true;
    co_return made;
}

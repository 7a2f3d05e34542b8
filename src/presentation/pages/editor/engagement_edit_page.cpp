/*
 * Runs the engagement editor, for a new engagement or a stored one. The model holds the state; the
 * view and its action bar send signals, which change the model or start a coroutine, and
 * _refresh() draws the model on the screen again. Reads and dialogs are coroutines that the page
 * may not outlive, so they take guard() before the first wait and check it before they touch a
 * member again. The constructor builds the view first, then the scaffold around it, and starts the
 * reads once both exist.
 */
#include "presentation/pages/editor/engagement_edit_page.h"

#include "core/api/app_exception.h"
#include "core/providers/theme_provider.h"
#include "core/services/google_drive_service.h"
#include "core/services/preferences_store.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/clock.h"
#include "core/utils/task_group.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/employee_repository.h"
#include "data/repositories/engagement_repository.h"
#include "data/repositories/engagement_type_repository.h"
#include "data/repositories/link_engagement_employee_repository.h"
#include "data/repositories/link_engagement_vehicle_repository.h"
#include "data/repositories/repositories.h"
#include "data/repositories/vehicle_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"
#include "presentation/app/notices.h"
#include "presentation/app/page_factory.h"
#include "presentation/app/url_opener.h"
#include "presentation/pages/documents/documents_bottom_sheet.h"
#include "presentation/pages/editor/engagement_action_bar.h"
#include "presentation/pages/editor/engagement_form_view.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/dialogs/neumorphic_check_conflict.h"
#include "presentation/widgets/painting/material_icons.h"
#include "presentation/widgets/pickers/neumorphic_color_picker_dialog.h"
#include "presentation/widgets/pickers/neumorphic_date_selector.h"
#include "presentation/widgets/pickers/neumorphic_time_selector.h"
#include "presentation/widgets/pickers/resource_selector.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The drive login of the editor, with the browser opened through the app's URL opener.
QCoro::Task<std::optional<QMap<QString, QString>>> loginToDrive(AppContext* context) {
    // The config and the service are locals of the coroutine and live until the login has ended.
    // Only the context is used from outside, so the login needs nothing of the page and the
    // context has to outlive it.
    auto config = GoogleDriveService::Config::from(context->installation());
    GoogleDriveService drive(config, [context](const QUrl& url) { return context->urlOpener().open(url); });
    auto login = drive.loginAndSetupDrive();
    auto answer = co_await login;
    std::optional<QMap<QString, QString>> result;
    if (answer)
        result = *answer;
    co_return result;
}

// The company's operators and vehicles, read together: a failure is thrown once both reads ended.
struct CompanyResources {
    QList<Employee> employees;
    QList<Vehicle> vehicles;
};
QCoro::Task<CompanyResources> readResources(AppContext* context, int companyId) {
    auto repos = context->repositories();
    // The repositories stay in the coroutine's frame until both reads have ended. Both tasks are
    // created before the first is awaited, so the reads overlap instead of running one after the
    // other.
    auto employees = repos.make<EmployeeRepository>();
    auto vehicles = repos.make<VehicleRepository>();
    auto employeesRead = settle(employees.getEmployeesByCompany(companyId));
    auto vehiclesRead = settle(vehicles.getVehiclesByCompany(companyId));
    Settled<QList<Employee>> employeeList = co_await employeesRead;
    Settled<QList<Vehicle>> vehicleList = co_await vehiclesRead;
    // Has to come before the values are dereferenced: a read that failed has none. settle() keeps
    // each failure as data, which is why the second read is still awaited when the first one
    // failed.
    rethrowFirst({employeeList.failure, vehicleList.failure});
    CompanyResources resources{std::move(*employeeList.value), std::move(*vehicleList.value)};
    co_return resources;
}

} // namespace

// ---- opening ----

EngagementEditPage::EngagementEditPage(AppContext& context, Employee employee, std::optional<int> engagementId,
                                       QWidget* parent)
    : Page(context, parent), _model(std::move(employee), engagementId) {
    // The documents sheet, the drive login and the conflict dialog are reached through callables
    // held by the page, so each can be replaced without touching the code that calls it. The
    // sheet's task is let go at once: a QCoro task runs on without its handle, and the page does
    // not wait for the sheet to close.
    openDocuments = [this](int key, const Company& company, const Employee& user) {
        auto shown = DocumentsBottomSheet::open(this->context(), this, DocumentKind::engagement(), key, company, user);
    };
    AppContext* appContext = &context;
    connectDriveLogin = [appContext]() { return loginToDrive(appContext); };
    // This lambda is a coroutine, so it must capture nothing: captures live in the lambda object
    // and not in the coroutine's frame. What it needs comes as parameters, which the frame keeps.
    // Unlike the documents sheet, the dialog is awaited, so a caller can go on after it is closed.
    showConflictDialog = [](QWidget* host, ConflictCheckResult result, QColor color) -> QCoro::Task<> {
        std::optional<QColor> confirmColor = color;
        auto shown = NeumorphicCheckConflict::showConflicts(host, result, confirmColor);
        co_await shown;
    };

    _view = new EngagementFormView(_model.isReadOnly(), _model.title(), this);
    _connectView();
    const IconData icon = engagementId ? Icons::edit_calendar : Icons::add_circle_outline;
    _scaffold = new MainScaffold(context, _model.user(), _view, _model.title(), icon, this);
    // The button and the loader are made without a parent; the layout of `actions` gives them one
    // when they are added below.
    _appBarBack = new NeumorphicButton(Icons::arrow_back, QString());
    _appBarBack->setFixedSize(44, 44);
    _appBarBack->setToolTip(QStringLiteral("Torna al calendario"));
    MainScaffold::markAsBackAction(_appBarBack);
    connect(_appBarBack, &QAbstractButton::clicked, this, [this] { navigator().pop(); });
    _appBarLoader = new NeumorphicCircularLoader(24);
    auto* actions = new QWidget;
    auto* actionsLayout = new QHBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->addWidget(_appBarLoader);
    actionsLayout->addWidget(_appBarBack);
    _scaffold->setActions({actions});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);

    run(_loadCompany(), FailureNotice::quiet());
    // A new engagement can be filled in at once, while the operators and vehicles arrive later. A
    // stored one stays in the loading state until _loadEngagementData() has all its parts or an
    // error to show.
    if (!engagementId) {
        _setInitialTimesForNewEngagement();
        _initializeDefaultColor();
        _loadAvailableResources();
        _model.setLoading(false);
    } else {
        run(_loadEngagementData(), FailureNotice::quiet());
    }
    _loadSettings();
    _refresh();
}

EngagementEditPage::~EngagementEditPage() = default;

void EngagementEditPage::_connectView() {
    connect(_view, &EngagementFormView::dateTyped, this, [this](const QString& text) { _model.typeDate(text); });
    connect(_view, &EngagementFormView::timeTyped, this,
            [this](bool start, const QString& text) { _model.typeTime(start, text); });
    // The typed text goes to the model, and the page is drawn again only when typeColor() returns
    // true. Typed dates and times reach the model without any redraw.
    connect(_view, &EngagementFormView::colorTyped, this, [this](const QString& text) {
        if (_model.typeColor(text))
            _refresh();
    });
    connect(_view, &EngagementFormView::datePickRequested, this, [this] { run(_pickDate()); });
    connect(_view, &EngagementFormView::timePickRequested, this, [this](bool start) { run(_pickTime(start)); });
    connect(_view, &EngagementFormView::employeesPickRequested, this, [this] { run(_pickEmployees()); });
    connect(_view, &EngagementFormView::vehiclesPickRequested, this, [this] { run(_pickVehicles()); });
    connect(_view, &EngagementFormView::colorPickRequested, this, [this] { run(_pickColor()); });
    connect(_view, &EngagementFormView::callRequested, this, &EngagementEditPage::_callPhone);
    connect(_view, &EngagementFormView::mapRequested, this, &EngagementEditPage::_openMapLink);
    connect(_view, &EngagementFormView::vehicleOpened, this, &EngagementEditPage::_openVehicle);
    EngagementActionBar* bar = _view->actionBar();
    connect(bar, &EngagementActionBar::backPressed, this, [this] { navigator().pop(); });
    connect(bar, &EngagementActionBar::documentsPressed, this, &EngagementEditPage::_openDocuments);
    connect(bar, &EngagementActionBar::connectDrivePressed, this, &EngagementEditPage::_connectDrive);
    connect(bar, &EngagementActionBar::duplicatePressed, this, &EngagementEditPage::_duplicateEngagement);
    connect(bar, &EngagementActionBar::deletePressed, this, &EngagementEditPage::_deleteEngagement);
    connect(bar, &EngagementActionBar::savePressed, this, &EngagementEditPage::_saveEngagement);
}

void EngagementEditPage::_setInitialTimesForNewEngagement() {
    // Must come first: it gives the model its date and both times, which the next lines
    // dereference without a check.
    _model.startNew(context().clock().now());
    _view->showDate(_model.selectedDate()->date());
    _view->showTime(true, *_model.startTime());
    _view->showTime(false, *_model.endTime());
}

QCoro::Task<> EngagementEditPage::_loadCompany() {
    // Taken before the wait, since the page may be closed before the answer comes. After every
    // co_await it has to be tested before a member is used, or the coroutine would work on a
    // destroyed page.
    auto alive = guard();
    const int companyId = _model.user().companyId;
    auto reading = settle(context().call<CompanyRepository>(&CompanyRepository::getCompanyById, companyId));
    Settled<Company> company = co_await reading;
    if (!alive)
        co_return;
    // A company that cannot be read shows neither documents nor drive.
    _model.setCompany(company.value);
    _refresh();
}

void EngagementEditPage::_loadSettings() {
    const QString suffix = context().theme().isDark() ? QStringLiteral("_dark") : QStringLiteral("_light");
    // Each theme has its own stored value, so the delete colour of the dark theme is read from
    // "btnTextColorDelete_dark". The fallback is the same for both themes.
    auto read = [&](const QString& base, QRgb fallback) {
        const auto text = context().preferences().getString(base + suffix);
        return text ? EngagementFormRules::hexToColor(*text) : QColor::fromRgba(fallback);
    };
    EngagementFormModel::ButtonColors colors;
    colors.remove = read(QStringLiteral("btnTextColorDelete"), 0xFFCA2A2A);
    colors.confirm = read(QStringLiteral("btnTextColorConfirm"), 0xFF495AB9);
    colors.duplicate = read(QStringLiteral("btnTextColorDuplicate"), 0xFFF17100);
    colors.cancel = read(QStringLiteral("btnTextColorCancel"), 0xFF6E6E6E);
    // The cancel colour is filled in whether it was stored or not, so this flag alone tells a
    // chosen colour from the fallback. The read-only action bar relies on it: without a chosen
    // colour its back button takes the text colour.
    colors.cancelChosen = context().preferences().getString(QStringLiteral("btnTextColorCancel") + suffix).has_value();
    _model.setButtonColors(colors);
    _refresh();
}

void EngagementEditPage::_initializeDefaultColor() {
    const bool dark = context().theme().isDark();
    const QString key =
        dark ? QStringLiteral("defaultEngagementColor_dark") : QStringLiteral("defaultEngagementColor_light");
    const QString text =
        context().preferences().getString(key).value_or(dark ? QStringLiteral("#03A9F4") : QStringLiteral("#4FC3F7"));
    // The field shows the text as stored, while the model gets the colour parsed from it; both
    // have to be set, or the field and the selected colour would differ.
    _view->showColorText(text);
    _model.setSelectedColor(EngagementFormRules::hexToColor(text));
    _refresh();
}

void EngagementEditPage::_loadAvailableResources() {
    load(
        readResources(&context(), _model.user().companyId),
        [this](CompanyResources resources) {
            _model.setAvailable(std::move(resources.employees), std::move(resources.vehicles));
            _refresh();
            // Started from the success handler, so the named colours are read only after the
            // operators and vehicles are in the model. For a stored engagement
            // _loadEngagementData() keeps the same order.
            run(_loadEngagementTypes(), FailureNotice::quiet());
        },
        FailureNotice::withPrefix(QStringLiteral("Errore nel caricamento degli operatori: "), Notices::defaultColor()));
}

QCoro::Task<> EngagementEditPage::_loadEngagementTypes() {
    auto alive = guard();
    const int companyId = _model.user().companyId;
    auto reading = settle(
        context().call<EngagementTypeRepository>(&EngagementTypeRepository::getEngagementTypesByCompany, companyId));
    Settled<QList<EngagementType>> types = co_await reading;
    // Without them the colour picker offers no named colours.
    if (types.failure) {
        // Logged even when the page is gone: this branch uses no member, so it can run before the
        // guard is tested.
        qWarning().noquote() << QStringLiteral("Errore caricamento tipologie intervento: ") +
                                    AppException::describe(types.failure);
        co_return;
    }
    if (alive)
        _model.setEngagementTypes(*types.value);
}

QCoro::Task<> EngagementEditPage::_loadEngagementData() {
    auto alive = guard();
    _model.setLoading(true);
    _model.setErrorMessage(std::nullopt);
    _refresh();
    // The context, the company id and the engagement id are copied before the first wait. The
    // second round of reads starts without testing the guard, so it may use only these locals and
    // nothing of the page.
    AppContext* ctx = &context();
    const int companyId = _model.user().companyId;
    // Dereferenced without a check: the constructor starts this read only when it was given an id.
    const int id = *_model.engagementId();
    auto engagementRead = settle(ctx->call<EngagementRepository>(&EngagementRepository::getEngagementById, id));
    Settled<Engagement> engagement = co_await engagementRead;
    std::exception_ptr failure = engagement.failure;
    Settled<CompanyResources> resources;
    Settled<QList<LinkEngagementEmployee>> employeeLinks;
    Settled<QList<LinkEngagementVehicle>> vehicleLinks;
    // The remaining reads start only once the engagement itself was read, so an engagement that
    // cannot be loaded costs one request and not a whole round.
    if (!failure) {
        std::optional<QList<int>> ids = QList<int>{id};
        auto resourcesRead = settle(readResources(ctx, companyId));
        auto employeeLinksRead = settle(ctx->call<LinkEngagementEmployeeRepository>(
            &LinkEngagementEmployeeRepository::getLinksByCompany, companyId, ids));
        auto vehicleLinksRead = settle(ctx->call<LinkEngagementVehicleRepository>(
            &LinkEngagementVehicleRepository::getLinksByCompany, companyId, ids));
        // All three tasks already run at this point, and each is awaited whatever became of the
        // others. Their failures are compared afterwards, so no read is left open when the page
        // shows its error.
        resources = co_await resourcesRead;
        employeeLinks = co_await employeeLinksRead;
        vehicleLinks = co_await vehicleLinksRead;
        failure = firstFailure({resources.failure, employeeLinks.failure, vehicleLinks.failure});
    }
    if (!alive)
        co_return;
    if (failure) {
        // The failure ends here as a message in the model and is not thrown on, so the user reads
        // it on the page itself. The loading state has to be cleared on this path too, or the page
        // would keep waiting.
        _model.setErrorMessage(QStringLiteral("Errore nel caricamento dei dati dell'intervento: ") +
                               AppException::describe(failure));
        _model.setLoading(false);
        _refresh();
        co_return;
    }
    // With no failure left, every Settled holds a value and can be dereferenced. The model is
    // loaded before the view is filled, because fill() is given the model along with the
    // engagement.
    _model.loadEngagement(*engagement.value, std::move(resources.value->employees),
                          std::move(resources.value->vehicles), *employeeLinks.value, *vehicleLinks.value);
    _view->fill(*engagement.value, _model);
    _model.setLoading(false);
    _refresh();
    run(_loadEngagementTypes(), FailureNotice::quiet());
}

// ---- screen ----

void EngagementEditPage::resizeEvent(QResizeEvent* event) {
    Page::resizeEvent(event);
    // The window's width decides whether the edit bar has a back button: 699 gives none, 700 gives
    // one. arrange() returns early for an unchanged layout, so the bar is not rebuilt at every
    // step of a resize.
    _refreshActionBar();
}

void EngagementEditPage::_refresh() {
    // Everything shown is taken from the model again, so a caller changes the model first and then
    // calls this. The null tests below let it run before the scaffold and the app bar's button
    // exist.
    _view->showModel(_model);
    _refreshActionBar();
    if (QLabel* frameTitle = _scaffold ? _scaffold->titleLabel() : nullptr)
        frameTitle->setText(_model.title());
    if (!_appBarBack)
        return;
    // The done state counts as busy: after a successful save the ring stays and the back button
    // stays hidden until the page is closed.
    const bool busy = _model.isSaving() || _model.isDone();
    _appBarLoader->setVisible(busy);
    _appBarBack->setVisible(!busy);
    const auto& cancel = _model.buttonColors().cancel;
    _appBarBack->setContentColor(cancel ? *cancel : NeumorphicConstants::getIconColor());
}

void EngagementEditPage::_refreshActionBar() {
    const auto& company = _model.company();
    EngagementActionBar::Layout layout;
    layout.readOnly = _model.isReadOnly();
    layout.saving = _model.isSaving() || _model.isDone();
    layout.editing = _model.engagementId().has_value();
    layout.wideWindow = window() && window()->width() >= EngagementActionBar::backButtonWindowWidth;
    layout.companyHasStorage = _model.companyHasStorage();
    // companyHasStorage stands first in both conditions because it guards the access to the
    // company, which may be absent. It therefore has to be false whenever there is no company.
    layout.hasDriveToken = layout.companyHasStorage && company->googleDriveToken.has_value();
    // An empty token counts as not linked, so the edit bar then offers to connect the drive
    // instead of opening the documents.
    layout.driveLinked = layout.companyHasStorage && !company->googleDriveToken.value_or(QString()).isEmpty();
    layout.colors = _model.buttonColors();
    _view->actionBar()->arrange(layout);
}

void EngagementEditPage::_setLoading(bool loading) {
    _model.setLoading(loading);
    _refresh();
}

void EngagementEditPage::_setSaving(bool saving) {
    _model.setSaving(saving);
    _refresh();
}

void EngagementEditPage::_closeDone() {
    // Marked before the route is closed, so that the bar keeps its ring and offers no second save
    // in between. The true passed to close() is the page's result for whoever opened it.
    _model.markDone();
    _refresh();
    // This page's own route: the page on top may be another one by now (the menu's new engagement, pushed while the
    // save waited for its answer), and popping that one would leave this editor open with a save that stood.
    navigator().close(this, true);
}

// ---- pickers ----

QCoro::Task<> EngagementEditPage::_pickDate() {
    auto alive = guard();
    QDateTime initial = _model.selectedDate().value_or(context().clock().now());
    QString heading = QStringLiteral("Seleziona Data");
    QWidget* host = window();
    auto pick = NeumorphicDateSelector::pick(host, heading, initial);
    auto chosen = co_await pick;
    if (!alive || !chosen)
        co_return;
    // Choosing the date already set changes nothing, so the model and the text in the field stay
    // as they are.
    if (const auto current = _model.selectedDate(); !current || *chosen != *current) {
        _model.setSelectedDate(*chosen);
        _view->showDate(chosen->date());
    }
}

QCoro::Task<> EngagementEditPage::_pickTime(bool start) {
    auto alive = guard();
    const auto current = start ? _model.startTime() : _model.endTime();
    // A time already set is offered unchanged; only the clock's time is rounded before it is
    // proposed. The choice is rounded again below, and that one value goes to both the model and
    // the field, so the two agree.
    QTime initial = current.value_or(EngagementFormRules::roundToFive(context().clock().now().time()));
    QWidget* host = window();
    auto pick = NeumorphicTimeSelector::pick(host, initial);
    auto chosen = co_await pick;
    if (!alive || !chosen)
        co_return;
    const QTime rounded = EngagementFormRules::roundToFive(*chosen);
    _model.setTime(start, rounded);
    _view->showTime(start, rounded);
}

// Not a coroutine itself: it opens the dialog and hands the dialog's task to _takeSelection(),
// which does the waiting and the guard test for operators and vehicles alike.
QCoro::Task<> EngagementEditPage::_pickEmployees() {
    QList<Employee> offered = _model.offeredEmployees();
    QList<int> selected = _model.selectedEmployeeIds();
    QWidget* host = window();
    auto pick = ResourceSelector::pickEmployees(host, offered, selected);
    return _takeSelection(std::move(pick), true);
}

QCoro::Task<> EngagementEditPage::_pickVehicles() {
    QList<Vehicle> offered = _model.availableVehicles();
    QList<int> selected = _model.selectedVehicleIds();
    QWidget* host = window();
    auto pick = ResourceSelector::pickVehicles(host, offered, selected);
    return _takeSelection(std::move(pick), false);
}

QCoro::Task<> EngagementEditPage::_takeSelection(QCoro::Task<std::optional<QList<int>>> pick, bool employees) {
    auto alive = guard();
    auto chosen = co_await pick;
    // No value means that the dialog gave no choice, and the selection stays. An empty list is a
    // choice and clears the selection.
    if (!alive || !chosen)
        co_return;
    // The dialog's set replaces the selection as a whole.
    if (employees)
        _model.selectEmployees(*chosen);
    else
        _model.selectVehicles(*chosen);
    _refresh();
}

QCoro::Task<> EngagementEditPage::_pickColor() {
    auto alive = guard();
    QColor initial = _model.selectedColor();
    std::optional<QList<EngagementType>> types = _model.engagementTypes();
    QWidget* host = window();
    auto pick = NeumorphicColorPickerDialog::pick(host, initial, types);
    auto chosen = co_await pick;
    if (!alive || !chosen)
        co_return;
    _model.setSelectedColor(*chosen);
    // The field's text is written from the chosen colour, the reverse of typing, where the text is
    // parsed into the colour. Without it the field would still show the former colour.
    _view->showColorText(EngagementFormRules::colorToHex(*chosen));
    _refresh();
}

// ---- links handed to the system ----

void EngagementEditPage::_openMapLink(const QString& link) {
    QString address = link;
    // An empty link is no error: it opens the general map page of this installation.
    if (address.isEmpty())
        address = context().installation().mapBase + QStringLiteral("/maps");
    // Strict parsing makes a malformed address invalid instead of having Qt repair it, so what is
    // opened is what was written. Only the spaces around the link are removed.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    // Only web addresses go to the system: a typed or stored link could name any scheme.
    const QString scheme = url.scheme().toLower();
    // A file: link fails on its scheme, and an https: link without a host fails on the last
    // condition. Both end in the notice, which shows the address as given.
    const bool web = url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) &&
                     !url.host().isEmpty();
    // The order matters: the opener is called only when `web` is true, so a refused address never
    // reaches the system.
    if (!web || !context().urlOpener().open(url))
        notices().show(QStringLiteral("Impossibile aprire il link della mappa: ") + address);
}

void EngagementEditPage::_callPhone(const QString& number) {
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    // Set as a path instead of being parsed as part of a URL text, so a '#' in the number stays in
    // the number and does not start a fragment.
    url.setPath(number);
    if (!url.isValid() || !context().urlOpener().open(url))
        notices().show(QStringLiteral("Impossibile avviare la chiamata a ") + number);
}

void EngagementEditPage::_openVehicle(int vehicleId) {
    const Employee& user = _model.user();
    Page* editor = PageFactory::vehicleEditPage(context(), vehicleId, user.companyId, std::nullopt, user);
    // Its result is not used.
    auto pushed = navigator().push(editor);
    Q_UNUSED(pushed);
}

// ---- documents and drive ----

void EngagementEditPage::_openDocuments() {
    // The model gives no key while there is nothing stored to attach documents to, and the user is
    // then asked to save first. With a key but no company, nothing opens and no notice appears.
    if (const std::optional<int> key = _model.documentsKey()) {
        if (_model.company())
            openDocuments(*key, *_model.company(), _model.user());
        return;
    }
    notices().show(QStringLiteral("Salva l'intervento prima di gestire i documenti."));
}

void EngagementEditPage::_connectDrive() {
    // _runConnectDrive() throws its failures on, and this prefix is put before them in the notice.
    // The coroutine itself therefore reports only success.
    run(_runConnectDrive(),
        FailureNotice::withPrefix(QStringLiteral("Errore collegamento Drive: "), Notices::defaultColor()));
}

QCoro::Task<> EngagementEditPage::_runConnectDrive() {
    auto alive = guard();
    _setLoading(true);
    auto login = settle(connectDriveLogin());
    Settled<std::optional<QMap<QString, QString>>> answer = co_await login;
    if (!alive)
        co_return;
    std::exception_ptr failure = answer.failure;
    // There are two levels here: answer.value is present when the login did not fail, and the
    // optional inside it is empty when the login gave no result. The empty case is no failure: it
    // drops to the end, where only the loading state is cleared.
    if (!failure && *answer.value && _model.company()) {
        // Only the token and the folder id are named as changes; copyWith() works from the company
        // at hand. The page's own company stays untouched until the update has succeeded, so a
        // failed write leaves the bar offering the connection as before.
        Company::Changes changes;
        changes.googleDriveToken = (*answer.value)->value(GoogleDriveService::kRefreshToken);
        changes.googleDriveId = (*answer.value)->value(GoogleDriveService::kFolderId);
        Company copy = _model.company()->copyWith(changes);
        auto updating = settle(context().call<CompanyRepository>(&CompanyRepository::updateCompany, copy));
        Settled<Company> updated = co_await updating;
        if (!alive)
            co_return;
        failure = updated.failure;
        if (!failure) {
            // Set before _setLoading(), whose refresh builds the bar from the company: with the
            // new token in place the drive button gives way to the documents button.
            _model.setCompany(copy);
            _setLoading(false);
            notices().show(QStringLiteral("Google Drive collegato con successo!"));
            co_return;
        }
    }
    // Has to precede the rethrow, since nothing after it would run and the page would stay in its
    // loading state.
    _setLoading(false);
    if (failure)
        std::rethrow_exception(failure);
}

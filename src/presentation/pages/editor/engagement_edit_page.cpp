#include "presentation/pages/editor/engagement_edit_page.h"

#include "core/api/app_exception.h"
#include "core/providers/theme_provider.h"
#include "core/services/connectivity_service.h"
#include "core/services/google_drive_service.h"
#include "core/services/preferences_store.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/clock.h"
#include "data/engagement_changer.h"
#include "data/models/link_engagement_employee.h"
#include "data/models/link_engagement_vehicle.h"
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
#include "presentation/pages/documents/engagement_documents_bottom_sheet.h"
#include "presentation/pages/editor/swatch_button.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/dialogs/neumorphic_check_conflict.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/dialogs/neumorphic_duplicate_delete_alert.h"
#include "presentation/widgets/painting/material_icons.h"
#include "presentation/widgets/pickers/neumorphic_color_picker_dialog.h"
#include "presentation/widgets/pickers/neumorphic_date_selector.h"
#include "presentation/widgets/pickers/neumorphic_emp_veh_selector.h"
#include "presentation/widgets/pickers/neumorphic_multi_date_selector.h"
#include "presentation/widgets/pickers/neumorphic_time_selector.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {
namespace EditorIcons {
inline constexpr IconData group{0xe7ef};
inline constexpr IconData access_time{0xe192};
inline constexpr IconData map{0xe55b};
inline constexpr IconData place{0xe55f};
inline constexpr IconData link{0xe157};
inline constexpr IconData notes{0xe26c};
inline constexpr IconData title{0xe264};
inline constexpr IconData edit_calendar{0xe742};
inline constexpr IconData add_circle_outline{0xe148};
inline constexpr IconData arrow_back{0xe5c4};
inline constexpr IconData description{0xe873};
inline constexpr IconData add_to_drive{0xe65c};
} // namespace EditorIcons

const QColor warningOrange = QColor::fromRgba(0xFFFF9800);
const QColor missingFields = QColor::fromRgba(0xFFFD6328);
const QColor timeOrderRed = QColor::fromRgba(0xFFEA2828);
const QColor successGreen = QColor::fromRgba(0xFF4CAF50);

const QRegularExpression& colorPattern() {
    static const QRegularExpression pattern(QStringLiteral("^#([0-9a-fA-F]{6})$"));
    return pattern;
}

// The sunken panel of a resource selector: a tap anywhere runs its action; an error draws a red border.
class SelectorPanel : public NeumorphicContainer {
public:
    explicit SelectorPanel(QWidget* parent) : NeumorphicContainer(parent) {}
    std::function<void()> action;
    void setError(bool error) {
        setProperty("error", error);
        update();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action)
            action();
    }
    void paintEvent(QPaintEvent* event) override {
        NeumorphicContainer::paintEvent(event);
        if (!property("error").toBool())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(Qt::red), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(surfaceRect().adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QString employeeName(const Employee& e) {
    return e.name.value_or(QString()) + QLatin1Char(' ') + e.surname.value_or(QString());
}

QString vehicleName(const Vehicle& v) {
    return v.name.value_or(QStringLiteral("Senza nome"));
}

// Awaits one of several reads that run together: its value goes to into, and the first failure among them is kept.
template <class T> QCoro::Task<> settle(QCoro::Task<T>& read, T* into, std::exception_ptr* failure) {
    try {
        *into = co_await read;
    } catch (...) {
        if (!*failure)
            *failure = std::current_exception();
    }
}

QString stamp(const std::optional<QDateTime>& moment) {
    if (!moment || !moment->isValid())
        return QStringLiteral("N/D");
    return moment->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

} // namespace

// ---- colour, time and date texts ----

QColor EngagementEditPage::_hexToColor(const QString& text) {
    QString cleaned = text;
    cleaned.remove(QStringLiteral("&h00"));
    cleaned.remove(QLatin1Char('#'));
    cleaned.prepend(QLatin1Char('#'));
    QString digits;
    if (cleaned.size() == 7)
        digits = QStringLiteral("ff") + cleaned.mid(1);
    else if (cleaned.size() == 9)
        digits = cleaned.mid(1);
    else
        return defaultColor();
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{8}$"));
    if (!hex.match(digits).hasMatch())
        return defaultColor();
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    return ok ? QColor::fromRgba(value) : defaultColor();
}

QString EngagementEditPage::_colorToHex(const QColor& color) {
    return QStringLiteral("#%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

namespace {
std::optional<QLocale>& standInSystem() {
    static std::optional<QLocale> locale;
    return locale;
}
} // namespace

QLocale EngagementEditPage::systemLocale() {
    return standInSystem().value_or(QLocale::system());
}

void EngagementEditPage::setSystemLocale(std::optional<QLocale> locale) {
    standInSystem() = std::move(locale);
}

QString EngagementEditPage::_timeText(const QTime& time, const QLocale& system) {
    // The AM/PM marker of the format, outside its quoted literal texts, is what makes a clock 12-hour.
    static const QRegularExpression quoted(QStringLiteral("'[^']*'"));
    const QString format = system.timeFormat(QLocale::ShortFormat).remove(quoted);
    const bool twelveHour = format.contains(QLatin1Char('a'), Qt::CaseInsensitive);
    if (!twelveHour)
        return time.toString(QStringLiteral("HH:mm"));
    int hour = time.hour() % 12;
    if (hour == 0)
        hour = 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

std::optional<QTime> EngagementEditPage::_parseTimeFromString(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    const QString lower = text.toLower();
    if (!lower.contains(QLatin1Char('a')) && !lower.contains(QLatin1Char('p')) && !lower.contains(QLatin1Char('m'))) {
        const QStringList parts = text.split(QLatin1Char(':'));
        if (parts.size() == 2) {
            bool hourOk = false;
            bool minuteOk = false;
            const int hour = parts[0].trimmed().toInt(&hourOk);
            const int minute = parts[1].trimmed().toInt(&minuteOk);
            if (hourOk && minuteOk && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59)
                return QTime(hour, minute);
        }
    }
    // A 12-hour text with its marker ("9:05 PM", "9:05pm", "9:05 p.m.").
    static const QRegularExpression twelve(
        QStringLiteral("^\\s*(\\d{1,2})\\s*[:.]\\s*(\\d{1,2})\\s*([ap])\\.?\\s*(m\\.?)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = twelve.match(text);
    if (match.hasMatch()) {
        const int hour = match.captured(1).toInt();
        const int minute = match.captured(2).toInt();
        if (hour >= 1 && hour <= 12 && minute >= 0 && minute <= 59) {
            const bool pm = match.captured(3).compare(QStringLiteral("p"), Qt::CaseInsensitive) == 0;
            return QTime((hour % 12) + (pm ? 12 : 0), minute);
        }
    }
    const QTime strict = QTime::fromString(text.trimmed(), QStringLiteral("HH:mm"));
    if (strict.isValid())
        return strict;
    return std::nullopt;
}

QTime EngagementEditPage::_roundToFive(const QTime& time) {
    const int m = int(std::lround(time.minute() / 5.0)) * 5;
    if (m == 60)
        return QTime((time.hour() + 1) % 24, 0);
    return QTime(time.hour(), m);
}

std::optional<QDate> EngagementEditPage::_parseDateLeniently(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return std::nullopt;
    bool dayOk = false;
    bool monthOk = false;
    bool yearOk = false;
    const int day = parts[0].toInt(&dayOk);
    const int month = parts[1].toInt(&monthOk);
    const int year = parts[2].toInt(&yearOk);
    if (!dayOk || !monthOk || !yearOk)
        return std::nullopt;
    // Out-of-range months and days roll over, as a calendar's own date arithmetic does.
    const QDate date = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

namespace {
// The drive login of the editor, with the browser opened through the app's URL opener.
QCoro::Task<std::optional<QMap<QString, QString>>> loginToDrive(AppContext* context) {
    auto config = GoogleDriveService::Config::from(context->installation());
    GoogleDriveService drive(config, [context](const QUrl& url) { return context->urlOpener().open(url); });
    auto login = drive.loginAndSetupDrive();
    auto answer = co_await login;
    std::optional<QMap<QString, QString>> result;
    if (answer)
        result = *answer;
    co_return result;
}
} // namespace

// ---- opening ----

EngagementEditPage::EngagementEditPage(AppContext& context, Employee employee, std::optional<int> engagementId,
                                       QWidget* parent)
    : Page(context, parent), _employee(std::move(employee)), _engagementId(engagementId) {
    _isReadOnly = !(_employee.isAdmin && *_employee.isAdmin);
    openDocuments = [this](int key, const Company& company, const Employee& user) {
        auto shown = EngagementDocumentsBottomSheet::show(this->context(), this, key, company, user);
    };
    AppContext* appContext = &context;
    connectDriveLogin = [appContext]() { return loginToDrive(appContext); };
    showConflictDialog = [](QWidget* host, ConflictCheckResult result, QColor color) -> QCoro::Task<> {
        std::optional<QColor> confirmColor = color;
        auto shown = NeumorphicCheckConflict::showConflicts(host, result, confirmColor);
        co_await shown;
    };
    _buildScreen();

    FailureNotice silent;
    silent.silent = true;
    run(_loadCompany(), silent);
    if (!_engagementId) {
        _setInitialTimesForNewEngagement();
        run(_initializeDefaultColor(), silent);
        run(_loadAvailableResources(),
            FailureNotice::withPrefix(QStringLiteral("Errore nel caricamento degli operatori: "),
                                      Notices::defaultColor()));
        _isLoading = false;
    } else {
        run(_loadEngagementData(), silent);
    }
    run(_loadSettings(), silent);
    _refresh();
}

EngagementEditPage::~EngagementEditPage() = default;

QString EngagementEditPage::title() const {
    if (_isReadOnly)
        return QStringLiteral("Dettagli Intervento");
    return _engagementId ? QStringLiteral("Modifica Intervento") : QStringLiteral("Nuovo Intervento");
}

void EngagementEditPage::_setInitialTimesForNewEngagement() {
    if (_engagementId || _initialTimesSet)
        return;
    const QDateTime now = context().clock().now();
    _selectedDate = QDateTime(now.date(), QTime(0, 0), Qt::LocalTime);
    const QDateTime nextHour = QDateTime(now.date(), QTime(now.time().hour(), 0), Qt::LocalTime).addSecs(3600);
    _startTime = QTime(nextHour.time().hour(), 0);
    _endTime = nextHour.addSecs(3600).time();
    _dateField->setText(_selectedDate->toString(QStringLiteral("dd/MM/yyyy")));
    _startTimeField->setText(_timeText(*_startTime));
    _endTimeField->setText(_timeText(*_endTime));
    _initialTimesSet = true;
}

QCoro::Task<> EngagementEditPage::_loadCompany() {
    auto alive = guard();
    auto repos = context().repositories();
    auto companies = repos.make<CompanyRepository>();
    const int companyId = _employee.companyId;
    std::optional<Company> company;
    try {
        auto read = companies.getCompanyById(companyId);
        company = co_await read;
    } catch (...) {
    }
    if (!alive)
        co_return;
    _company = company;
    _isLoadingCompany = false;
    _refresh();
}

QCoro::Task<> EngagementEditPage::_loadSettings() {
    auto alive = guard();
    const QString suffix = context().theme().isDark() ? QStringLiteral("_dark") : QStringLiteral("_light");
    auto read = [&](const QString& base, QRgb fallback) {
        const auto text = context().preferences().getString(base + suffix);
        return text ? _hexToColor(*text) : QColor::fromRgba(fallback);
    };
    _deleteButtonColor = read(QStringLiteral("btnTextColorDelete"), 0xFFCA2A2A);
    _confirmButtonColor = read(QStringLiteral("btnTextColorConfirm"), 0xFF495AB9);
    _duplicateButtonColor = read(QStringLiteral("btnTextColorDuplicate"), 0xFFF17100);
    _cancelButtonColor = read(QStringLiteral("btnTextColorCancel"), 0xFF6E6E6E);
    _cancelColorChosen = context().preferences().getString(QStringLiteral("btnTextColorCancel") + suffix).has_value();
    if (alive)
        _refresh();
    co_return;
}

QCoro::Task<> EngagementEditPage::_initializeDefaultColor() {
    const bool dark = context().theme().isDark();
    const QString key =
        dark ? QStringLiteral("defaultEngagementColor_dark") : QStringLiteral("defaultEngagementColor_light");
    const QString text =
        context().preferences().getString(key).value_or(dark ? QStringLiteral("#03A9F4") : QStringLiteral("#4FC3F7"));
    _colorField->setText(text);
    _selectedColor = _hexToColor(text);
    _refresh();
    co_return;
}

QCoro::Task<> EngagementEditPage::_loadAvailableResources() {
    auto alive = guard();
    auto repos = context().repositories();
    auto employees = repos.make<EmployeeRepository>();
    auto vehicles = repos.make<VehicleRepository>();
    const int companyId = _employee.companyId;
    auto employeeRead = employees.getEmployeesByCompany(companyId);
    auto vehicleRead = vehicles.getVehiclesByCompany(companyId);
    std::exception_ptr failure;
    QList<Employee> employeeList;
    QList<Vehicle> vehicleList;
    auto employeesDone = settle(employeeRead, &employeeList, &failure);
    co_await employeesDone;
    auto vehiclesDone = settle(vehicleRead, &vehicleList, &failure);
    co_await vehiclesDone;
    if (!alive)
        co_return;
    if (failure)
        std::rethrow_exception(failure);
    _availableEmployees = employeeList;
    _availableVehicles = vehicleList;
    _refresh();
    FailureNotice silent;
    silent.silent = true;
    run(_loadEngagementTypes(), silent);
}

QCoro::Task<> EngagementEditPage::_loadEngagementTypes() {
    auto alive = guard();
    auto repos = context().repositories();
    auto types = repos.make<EngagementTypeRepository>();
    const int companyId = _employee.companyId;
    try {
        auto read = types.getEngagementTypesByCompany(companyId);
        auto list = co_await read;
        if (!alive)
            co_return;
        _engagementTypes = list;
    } catch (...) {
        qWarning().noquote() << QStringLiteral("Errore caricamento tipologie intervento: ") +
                                    AppException::describe(std::current_exception());
    }
}

QCoro::Task<> EngagementEditPage::_loadEngagementData() {
    auto alive = guard();
    _isLoading = true;
    _errorMessage.reset();
    _refresh();
    auto repos = context().repositories();
    auto engagements = repos.make<EngagementRepository>();
    auto employees = repos.make<EmployeeRepository>();
    auto vehicles = repos.make<VehicleRepository>();
    auto employeeLinks = repos.make<LinkEngagementEmployeeRepository>();
    auto vehicleLinks = repos.make<LinkEngagementVehicleRepository>();
    const int companyId = _employee.companyId;
    const int id = *_engagementId;
    std::exception_ptr failure;
    Engagement engagement;
    QList<Employee> employeeList;
    QList<Vehicle> vehicleList;
    QList<LinkEngagementEmployee> employeeLinkList;
    QList<LinkEngagementVehicle> vehicleLinkList;
    auto read = engagements.getEngagementById(id);
    auto engagementDone = settle(read, &engagement, &failure);
    co_await engagementDone;
    if (!failure) {
        std::optional<QList<int>> ids = QList<int>{id};
        auto employeeRead = employees.getEmployeesByCompany(companyId);
        auto vehicleRead = vehicles.getVehiclesByCompany(companyId);
        auto employeeLinkRead = employeeLinks.getLinksByCompany(companyId, ids);
        auto vehicleLinkRead = vehicleLinks.getLinksByCompany(companyId, ids);
        auto employeesDone = settle(employeeRead, &employeeList, &failure);
        co_await employeesDone;
        auto vehiclesDone = settle(vehicleRead, &vehicleList, &failure);
        co_await vehiclesDone;
        auto employeeLinksDone = settle(employeeLinkRead, &employeeLinkList, &failure);
        co_await employeeLinksDone;
        auto vehicleLinksDone = settle(vehicleLinkRead, &vehicleLinkList, &failure);
        co_await vehicleLinksDone;
    }
    if (!alive)
        co_return;
    if (failure) {
        _errorMessage =
            QStringLiteral("Errore nel caricamento dei dati dell'intervento: ") + AppException::describe(failure);
        _isLoading = false;
        _refresh();
        co_return;
    }
    _refreshing = true;
    _engagement = engagement;
    _availableEmployees = employeeList;
    _availableVehicles = vehicleList;
    _titleField->setText(engagement.title.value_or(QString()));
    _destinationNameField->setText(engagement.destinationName.value_or(QString()));
    _destinationPhoneField->setText(engagement.destinationPhone.value_or(QString()));
    _addressField->setText(engagement.address.value_or(QString()));
    _mapsField->setText(engagement.maps.value_or(QString()));
    _noteField->setText(engagement.note.value_or(QString()));
    const QString color = EngagementColor::formText(engagement.colorEng);
    _colorField->setText(color);
    _selectedColor = _hexToColor(color);
    if (engagement.dateIni) {
        _selectedDate = *engagement.dateIni;
        _dateField->setText(engagement.dateIni->toString(QStringLiteral("dd/MM/yyyy")));
        _startTime = QTime(engagement.dateIni->time().hour(), engagement.dateIni->time().minute());
        _startTimeField->setText(_timeText(*_startTime));
    } else {
        _selectedDate.reset();
        _dateField->setText(QString());
        _startTime.reset();
        _startTimeField->setText(QString());
    }
    if (engagement.dateEnd) {
        _endTime = QTime(engagement.dateEnd->time().hour(), engagement.dateEnd->time().minute());
        _endTimeField->setText(_timeText(*_endTime));
    } else {
        _endTime.reset();
        _endTimeField->setText(QString());
    }
    _selectedEmployeeIds.clear();
    for (const auto& link : employeeLinkList)
        if (!_selectedEmployeeIds.contains(link.employeeId))
            _selectedEmployeeIds << link.employeeId;
    _selectedVehicleIds.clear();
    for (const auto& link : vehicleLinkList)
        if (!_selectedVehicleIds.contains(link.vehicleId))
            _selectedVehicleIds << link.vehicleId;
    // Long texts show from their start, not scrolled to the cursor at their end.
    for (auto* field : _oneLineFields())
        field->lineEdit()->setCursorPosition(0);
    _refreshing = false;
    _isLoading = false;
    _refresh();
    FailureNotice silent;
    silent.silent = true;
    run(_loadEngagementTypes(), silent);
}

// ---- screen ----

QList<NeumorphicInputField*> EngagementEditPage::_oneLineFields() const {
    return {_titleField,   _dateField, _startTimeField, _endTimeField, _destinationNameField, _destinationPhoneField,
            _addressField, _mapsField, _colorField};
}

QWidget* EngagementEditPage::_labelled(const QString& label, QWidget* field) {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(4);
    layout->addWidget(boldLabel(label, box));
    layout->addWidget(field);
    return box;
}

QWidget* EngagementEditPage::_buildMultiSelect(const QString& label, IconData icon, std::function<void()> action,
                                               QLabel** count, QWidget** panelOut) {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(4);
    layout->addWidget(boldLabel(label, box));
    auto* panel = new SelectorPanel(box);
    panel->setDepth(-2);
    panel->setColor(PaletteColor::Input);
    panel->action = action;
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 6, 6, 6);
    auto* iconLabel = new QLabel(panel);
    iconLabel->setFont(MaterialIcons::font(20));
    iconLabel->setText(MaterialIcons::text(icon));
    row->addWidget(iconLabel);
    *count = new QLabel(panel);
    row->addWidget(*count, 1);
    if (action) {
        auto* drop = new NeumorphicButton(Icons::arrow_drop_down, QString(), panel);
        drop->setPadding(4, 2);
        connect(drop, &QAbstractButton::clicked, this, [action] { action(); });
        row->addWidget(drop);
    }
    layout->addWidget(panel);
    *panelOut = panel;
    return box;
}

void EngagementEditPage::_buildScreen() {
    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    _bodyStack = new QStackedWidget(body);
    _bodyStack->installEventFilter(this);
    bodyLayout->addWidget(_bodyStack);

    auto* loaderBox = new QWidget(_bodyStack);
    auto* loaderLayout = new QVBoxLayout(loaderBox);
    _loader = new NeumorphicCircularLoader(40, loaderBox);
    loaderLayout->addWidget(_loader, 0, Qt::AlignCenter);
    _bodyStack->addWidget(loaderBox);

    _errorLabel = new QLabel(_bodyStack);
    _errorLabel->setAlignment(Qt::AlignCenter);
    _errorLabel->setWordWrap(true);
    _bodyStack->addWidget(_errorLabel);

    _form = new QWidget(_bodyStack);
    _bodyStack->addWidget(_form);

    // The two parts of the form.
    _firstPart = new QWidget(_form);
    auto* first = new QVBoxLayout(_firstPart);
    first->setContentsMargins(16, 16, 16, 16);
    _pageTitle = new QLabel(title(), _firstPart);
    QFont titleFont = _pageTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    _pageTitle->setFont(titleFont);
    _pageTitle->setMinimumWidth(1);
    first->addWidget(_pageTitle);

    auto field = [this](const QString& hint, IconData icon) {
        auto* f = new NeumorphicInputField(hint, icon, this);
        f->setReadOnly(_isReadOnly);
        return f;
    };
    _titleField = field(QStringLiteral("Titolo Intervento (es. Consegna materiale)"), EditorIcons::title);
    _dateField = field(QStringLiteral("gg/mm/aaaa"), Icons::calendar_today);
    _dateField->setSuffixIconData(Icons::calendar_today);
    _dateField->setSuffixActive(!_isReadOnly);
    _startTimeField = field(QStringLiteral("HH:mm"), EditorIcons::access_time);
    _startTimeField->setSuffixIconData(EditorIcons::access_time);
    _startTimeField->setSuffixActive(!_isReadOnly);
    _endTimeField = field(QStringLiteral("HH:mm"), EditorIcons::access_time);
    _endTimeField->setSuffixIconData(EditorIcons::access_time);
    _endTimeField->setSuffixActive(!_isReadOnly);
    _destinationNameField = field(QStringLiteral("Nome Destinazione (es. Cantiere Rossi)"), Icons::person);
    _destinationPhoneField = field(QStringLiteral("Telefono Destinazione"), Icons::phone);
    _destinationPhoneField->setSuffixIconData(Icons::phone);
    _addressField = field(QStringLiteral("Indirizzo (es. Via Roma 1, Milano)"), EditorIcons::place);
    _mapsField = field(QStringLiteral("Link Google Maps"), EditorIcons::link);
    _mapsField->setSuffixIconData(EditorIcons::map);
    _mapsField->setSuffixActive(true);
    _noteField = field(QStringLiteral("Note (Dettagli aggiuntivi...)"), EditorIcons::notes);
    _noteField->setMaxLines(4);
    _colorField = field(QStringLiteral("Colore (es. #RRGGBB)"), Icons::palette);
    _colorButton = new SwatchButton(24);
    _colorButton->setEnabled(!_isReadOnly);
    _colorField->setSuffixWidget(_colorButton);

    if (!_isReadOnly) {
        _titleField->setValidator([](const QString& text) -> std::optional<QString> {
            if (text.isEmpty())
                return QStringLiteral("Il titolo è obbligatorio");
            return std::nullopt;
        });
        _dateField->setValidator([](const QString& text) -> std::optional<QString> {
            static const QRegularExpression pattern(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$"));
            if (text.isEmpty())
                return QStringLiteral("Data obbligatoria");
            if (!pattern.match(text).hasMatch())
                return QStringLiteral("Formato data non valido (gg/mm/aaaa)");
            if (!QDate::fromString(text, QStringLiteral("dd/MM/yyyy")).isValid())
                return QStringLiteral("Data non valida");
            return std::nullopt;
        });
        _startTimeField->setValidator([](const QString& text) -> std::optional<QString> {
            if (text.isEmpty())
                return QStringLiteral("Ora inizio obbligatoria");
            if (!_parseTimeFromString(text))
                return QStringLiteral("Formato non valido");
            return std::nullopt;
        });
        _endTimeField->setValidator([](const QString& text) -> std::optional<QString> {
            if (text.isEmpty())
                return QStringLiteral("Ora fine obbligatoria");
            if (!_parseTimeFromString(text))
                return QStringLiteral("Formato non valido");
            return std::nullopt;
        });
        _colorField->setValidator([](const QString& text) -> std::optional<QString> {
            if (!text.isEmpty() && !colorPattern().match(text).hasMatch())
                return QStringLiteral("Formato colore non valido (es. #FF5733)");
            return std::nullopt;
        });
    }

    connect(_dateField, &NeumorphicInputField::changed, this, &EngagementEditPage::_onDateChanged);
    connect(_startTimeField, &NeumorphicInputField::changed, this,
            [this](const QString& text) { _onTimeChanged(true, text); });
    connect(_endTimeField, &NeumorphicInputField::changed, this,
            [this](const QString& text) { _onTimeChanged(false, text); });
    connect(_colorField, &NeumorphicInputField::changed, this, &EngagementEditPage::_onColorChanged);
    connect(_destinationPhoneField, &NeumorphicInputField::changed, this, [this] { _refresh(); });
    connect(_mapsField, &NeumorphicInputField::changed, this, [this] { _refresh(); });
    connect(_dateField, &NeumorphicInputField::suffixPressed, this, [this] {
        if (!_isReadOnly)
            _selectDate();
    });
    connect(_startTimeField, &NeumorphicInputField::suffixPressed, this, [this] {
        if (!_isReadOnly)
            _selectTime(true);
    });
    connect(_endTimeField, &NeumorphicInputField::suffixPressed, this, [this] {
        if (!_isReadOnly)
            _selectTime(false);
    });
    connect(_destinationPhoneField, &NeumorphicInputField::suffixPressed, this, [this] {
        if (!_destinationPhoneField->text().isEmpty())
            _callPhone();
    });
    connect(_mapsField, &NeumorphicInputField::suffixPressed, this, &EngagementEditPage::_openMapLink);
    connect(_colorButton, &QAbstractButton::clicked, this, [this] {
        if (!_isReadOnly)
            _showColorPicker();
    });

    first->addWidget(_labelled(QStringLiteral("Titolo"), _titleField));
    first->addWidget(_labelled(QStringLiteral("Data Intervento"), _dateField));
    _timesRow = new QBoxLayout(QBoxLayout::LeftToRight);
    _timesRow->addWidget(_labelled(QStringLiteral("Ora Inizio"), _startTimeField), 1);
    _timesRow->addWidget(_labelled(QStringLiteral("Ora Fine"), _endTimeField), 1);
    first->addLayout(_timesRow);
    first->addWidget(boldLabel(QStringLiteral("Risorse Assegnate"), _firstPart));
    auto* divider = new QFrame(_firstPart);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    first->addWidget(divider);

    _resourcesBox = new QWidget(_firstPart);
    auto* resources = new QVBoxLayout(_resourcesBox);
    resources->setContentsMargins(0, 0, 0, 0);
    if (!_isReadOnly) {
        resources->addWidget(_buildMultiSelect(
            QStringLiteral("Operatori"), EditorIcons::group, [this] { _showEmployeeSelectionDialog(); },
            &_employeeCount, &_employeeSelector));
        _employeeNames = new QLabel(_resourcesBox);
        _employeeNames->setWordWrap(true);
        QFont italic = _employeeNames->font();
        italic.setItalic(true);
        _employeeNames->setFont(italic);
        resources->addWidget(_employeeNames);
        resources->addWidget(_buildMultiSelect(
            QStringLiteral("Veicoli"), Icons::directions_car, [this] { _showVehicleSelectionDialog(); }, &_vehicleCount,
            &_vehicleSelector));
        _vehicleNames = new QLabel(_resourcesBox);
        _vehicleNames->setWordWrap(true);
        _vehicleNames->setFont(italic);
        resources->addWidget(_vehicleNames);
    } else {
        resources->addWidget(boldLabel(QStringLiteral("Operatori"), _resourcesBox));
        auto* employeePanel = new NeumorphicContainer(_resourcesBox);
        employeePanel->setDepth(-2);
        auto* employeeRow = new QHBoxLayout(employeePanel);
        auto* employeeIcon = new QLabel(MaterialIcons::text(EditorIcons::group), employeePanel);
        employeeIcon->setFont(MaterialIcons::font(20));
        employeeRow->addWidget(employeeIcon);
        _readOnlyEmployees = new QLabel(employeePanel);
        _readOnlyEmployees->setWordWrap(true);
        employeeRow->addWidget(_readOnlyEmployees, 1);
        resources->addWidget(employeePanel);
        resources->addWidget(boldLabel(QStringLiteral("Veicoli"), _resourcesBox));
        auto* vehiclePanel = new NeumorphicContainer(_resourcesBox);
        vehiclePanel->setDepth(-2);
        auto* vehicleRow = new QHBoxLayout(vehiclePanel);
        auto* vehicleIcon = new QLabel(MaterialIcons::text(Icons::directions_car), vehiclePanel);
        vehicleIcon->setFont(MaterialIcons::font(20));
        vehicleRow->addWidget(vehicleIcon);
        _readOnlyVehicles = new QLabel(vehiclePanel);
        auto* links = static_cast<QLabel*>(_readOnlyVehicles);
        links->setWordWrap(true);
        links->setTextFormat(Qt::RichText);
        connect(links, &QLabel::linkActivated, this, [this](const QString& link) {
            const int vehicleId = link.toInt();
            Page* editor =
                PageFactory::vehicleEditPage(context(), vehicleId, _employee.companyId, std::nullopt, _employee);
            // Its result is not used.
            auto pushed = navigator().push(editor);
            Q_UNUSED(pushed);
        });
        vehicleRow->addWidget(links, 1);
        resources->addWidget(vehiclePanel);
    }
    first->addWidget(_resourcesBox);
    first->addStretch(1);

    _secondPart = new QWidget(_form);
    auto* second = new QVBoxLayout(_secondPart);
    second->setContentsMargins(16, 16, 16, 16);
    second->addWidget(_labelled(QStringLiteral("Nome Destinazione"), _destinationNameField));
    second->addWidget(_labelled(QStringLiteral("Telefono Destinazione"), _destinationPhoneField));
    second->addWidget(_labelled(QStringLiteral("Indirizzo"), _addressField));
    second->addWidget(_labelled(QStringLiteral("Link Google Maps"), _mapsField));
    second->addWidget(boldLabel(QStringLiteral("Altre Informazioni"), _secondPart));
    auto* divider2 = new QFrame(_secondPart);
    divider2->setFrameShape(QFrame::HLine);
    second->addWidget(divider2);
    second->addWidget(_noteField);
    second->addWidget(_labelled(QStringLiteral("Colore"), _colorField));
    _infoLabel = new QLabel(_secondPart);
    _infoLabel->setWordWrap(true);
    _infoLabel->setTextFormat(Qt::RichText);
    second->addWidget(_infoLabel);
    second->addStretch(1);

    // Columns: the left one scrolls the first part (and, narrow, the second too); the right one scrolls the second
    // part with the action bar under it.
    auto* columns = new QHBoxLayout(_form);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    _leftColumn = new QWidget(_form);
    auto* leftLayout = new QVBoxLayout(_leftColumn);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    _leftScroll = new QScrollArea(_leftColumn);
    _leftScroll->setWidgetResizable(true);
    _leftScroll->setFrameShape(QFrame::NoFrame);
    auto* leftContent = new QWidget;
    _leftContent = new QVBoxLayout(leftContent);
    _leftContent->setContentsMargins(0, 0, 0, 0);
    _leftScroll->setWidget(leftContent);
    leftLayout->addWidget(_leftScroll, 1);
    columns->addWidget(_leftColumn, 1);
    _columnDivider = new QFrame(_form);
    _columnDivider->setFrameShape(QFrame::VLine);
    columns->addWidget(_columnDivider);
    _rightColumn = new QWidget(_form);
    auto* rightLayout = new QVBoxLayout(_rightColumn);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    _rightScroll = new QScrollArea(_rightColumn);
    _rightScroll->setWidgetResizable(true);
    _rightScroll->setFrameShape(QFrame::NoFrame);
    auto* rightContent = new QWidget;
    _rightContent = new QVBoxLayout(rightContent);
    _rightContent->setContentsMargins(0, 0, 0, 0);
    _rightScroll->setWidget(rightContent);
    rightLayout->addWidget(_rightScroll, 1);
    columns->addWidget(_rightColumn, 1);

    auto* bar = new NeumorphicContainer(_form);
    bar->setDepth(2);
    bar->setColor(PaletteColor::ActionBar);
    bar->setShape(SoftShadowStyle::Shape::RoundRect, 0);
    bar->setLightSource(SoftShadowStyle::LightSource::Bottom);
    bar->setLeftShadowClipped(true);
    _actionBar = bar;
    _actionBarLayout = new QHBoxLayout(_actionBar);
    _actionBarLayout->setContentsMargins(12, 6, 12, 6);

    _leftContent->addWidget(_firstPart);
    _twoColumns = true; // forces the first layout
    _relayout();
    _leftScroll->viewport()->installEventFilter(this);
    _fitTimeFields();

    _bodyStack->setCurrentIndex(0);

    // A field with a button at its end is taller than a plain one: every one-line field takes the tallest height,
    // so that the fields side by side and one under the other line up.
    int tallest = 0;
    for (auto* field : _oneLineFields())
        tallest = std::max(tallest, field->sizeHint().height());
    for (auto* field : _oneLineFields())
        field->setMinimumHeight(tallest);

    IconData icon = _engagementId ? EditorIcons::edit_calendar : EditorIcons::add_circle_outline;
    _scaffold = new MainScaffold(context(), _employee, body, title(), icon, this);
    _appBarBack = new NeumorphicButton(EditorIcons::arrow_back, QString());
    _appBarBack->setFixedSize(44, 44);
    _appBarBack->setToolTip(QStringLiteral("Torna al calendario"));
    connect(_appBarBack, &QAbstractButton::clicked, this, [this] { navigator().pop(); });
    auto* appBarLoader = new NeumorphicCircularLoader(24);
    _appBarLoader = appBarLoader;
    auto* actions = new QWidget;
    auto* actionsLayout = new QHBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->addWidget(_appBarLoader);
    actionsLayout->addWidget(_appBarBack);
    _scaffold->setActions({actions});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);
}

void EngagementEditPage::resizeEvent(QResizeEvent* event) {
    Page::resizeEvent(event);
    _relayout();
    _refreshActionBar();
}

bool EngagementEditPage::eventFilter(QObject* watched, QEvent* event) {
    // The body's own width chooses between one and two columns.
    if (watched == _bodyStack && event->type() == QEvent::Resize)
        _relayout();
    if (_leftScroll && watched == _leftScroll->viewport() && event->type() == QEvent::Resize)
        _arrangeTimes();
    return Page::eventFilter(watched, event);
}

bool EngagementEditPage::timesSideBySide() const {
    return _timesRow->direction() == QBoxLayout::LeftToRight;
}

void EngagementEditPage::_fitTimeFields() {
    // The widest text the editor can write in the system's form, so that no width of the page cuts a time.
    int widest = 0;
    const QFontMetrics metrics(_startTimeField->lineEdit()->font());
    for (int hour = 0; hour < 24; ++hour)
        for (int minute : {0, 55})
            widest = std::max(widest, metrics.horizontalAdvance(_timeText(QTime(hour, minute))));
    for (auto* field : {_startTimeField, _endTimeField}) {
        QLineEdit* edit = field->lineEdit();
        const QMargins margins = edit->textMargins();
        // Qt keeps 2 px of its own on each side of a line edit's text.
        edit->setMinimumWidth(widest + margins.left() + margins.right() + 4);
    }
    _arrangeTimes();
}

void EngagementEditPage::_arrangeTimes() {
    // Side by side in two halves while both show their time whole, else one under the other.
    const QMargins margins = _firstPart->layout()->contentsMargins();
    const int room = _leftScroll->viewport()->width() - margins.left() - margins.right();
    const int sideBySide = _startTimeField->minimumSizeHint().width() + _endTimeField->minimumSizeHint().width() +
                           std::max(0, _timesRow->spacing());
    const auto direction = sideBySide <= room ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (_timesRow->direction() != direction)
        _timesRow->setDirection(direction);
}

void EngagementEditPage::_relayout() {
    if (!_form)
        return;
    const int width = _bodyStack ? _bodyStack->width() : this->width();
    const bool two = width >= twoColumnWidth;
    if (two == _twoColumns && _secondPart->parentWidget() != _form)
        return;
    _twoColumns = two;
    auto* leftLayout = static_cast<QVBoxLayout*>(_leftColumn->layout());
    auto* rightLayout = static_cast<QVBoxLayout*>(_rightColumn->layout());
    if (two) {
        _rightContent->addWidget(_secondPart);
        rightLayout->addWidget(_actionBar);
        _rightColumn->show();
        _columnDivider->show();
    } else {
        _leftContent->addWidget(_secondPart);
        leftLayout->addWidget(_actionBar);
        _rightColumn->hide();
        _columnDivider->hide();
    }
    _pageTitle->setVisible(two);
}

void EngagementEditPage::_refresh() {
    if (!_bodyStack)
        return;
    if (_isLoading)
        _bodyStack->setCurrentIndex(0);
    else if (_errorMessage) {
        _errorLabel->setText(*_errorMessage);
        _bodyStack->setCurrentIndex(1);
    } else
        _bodyStack->setCurrentIndex(2);

    static_cast<SwatchButton*>(_colorButton)->setSwatchColor(_selectedColor);
    _destinationPhoneField->setSuffixActive(!_destinationPhoneField->text().isEmpty());
    _refreshResources();
    _refreshInfo();
    _refreshActionBar();
    // A save that left a created engagement behind turns a new engagement's editor into its editor.
    _pageTitle->setText(title());
    if (QLabel* frameTitle = _scaffold ? _scaffold->titleLabel() : nullptr)
        frameTitle->setText(title());
    _appBarLoader->setVisible(_isSaving);
    _appBarBack->setVisible(!_isSaving);
    if (_cancelButtonColor)
        _appBarBack->setContentColor(*_cancelButtonColor);
    else
        _appBarBack->setContentColor(NeumorphicConstants::getIconColor());
}

void EngagementEditPage::_refreshResources() {
    QStringList employeeNames;
    for (const auto& e : _availableEmployees)
        if (_selectedEmployeeIds.contains(e.id))
            employeeNames << employeeName(e);
    QStringList vehicleNames;
    QStringList vehicleLinks;
    for (const auto& v : _availableVehicles)
        if (_selectedVehicleIds.contains(v.id)) {
            vehicleNames << vehicleName(v);
            vehicleLinks << QStringLiteral("<a href=\"%1\" style=\"color:%2\">%3</a>")
                                .arg(v.id)
                                .arg(NeumorphicConstants::accentColor.name(), vehicleName(v).toHtmlEscaped());
        }
    if (!_isReadOnly) {
        auto countText = [](int n) {
            return n < 1 ? QStringLiteral("Nessuno selezionato") : QString::number(n) + QStringLiteral(" selezionati");
        };
        _employeeCount->setText(countText(int(_selectedEmployeeIds.size())));
        _vehicleCount->setText(countText(int(_selectedVehicleIds.size())));
        _employeeNames->setText(employeeNames.join(QStringLiteral(", ")));
        _employeeNames->setVisible(!_selectedEmployeeIds.isEmpty());
        _vehicleNames->setText(vehicleNames.join(QStringLiteral(", ")));
        _vehicleNames->setVisible(!_selectedVehicleIds.isEmpty());
        const bool error = _saveAttempted && _selectedEmployeeIds.isEmpty() && _selectedVehicleIds.isEmpty();
        static_cast<SelectorPanel*>(_employeeSelector)->setError(error);
        static_cast<SelectorPanel*>(_vehicleSelector)->setError(error);
    } else {
        _readOnlyEmployees->setText(employeeNames.isEmpty() ? QStringLiteral("Nessuno")
                                                            : employeeNames.join(QStringLiteral(", ")));
        static_cast<QLabel*>(_readOnlyVehicles)
            ->setText(vehicleLinks.isEmpty() ? QStringLiteral("Nessuno") : vehicleLinks.join(QStringLiteral(", ")));
    }
}

void EngagementEditPage::_refreshInfo() {
    if (!_engagementId || !_engagement) {
        _infoLabel->hide();
        return;
    }
    _infoLabel->setText(QStringLiteral("<hr/><b>ID Intervento:</b> %1<br/><b>Data Creazione:</b> %2 &nbsp;&nbsp; "
                                       "<b>Data Ultima Modifica:</b> %3")
                            .arg(_engagement->id)
                            .arg(stamp(_engagement->creationDate), stamp(_engagement->changeDate)));
    _infoLabel->show();
}

void EngagementEditPage::_refreshActionBar() {
    if (!_actionBarLayout)
        return;
    const bool companyReady =
        !_isLoadingCompany && _company && (!_company->storageService || *_company->storageService != 0);
    const bool wideWindow = window() && window()->width() >= backButtonWindowWidth;
    // The bar is built again only when its shape or its colours change, so its buttons keep their place.
    const QString shape = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                              .arg(_isReadOnly)
                              .arg(_isSaving)
                              .arg(_engagementId.has_value())
                              .arg(wideWindow)
                              .arg(companyReady)
                              .arg(companyReady && _company->googleDriveToken.has_value())
                              .arg(companyReady && !_company->googleDriveToken.value_or(QString()).isEmpty())
                              .arg(_confirmButtonColor.has_value())
                              .arg(_cancelButtonColor.has_value());
    if (shape == _actionBarShape)
        return;
    _actionBarShape = shape;
    while (auto* item = _actionBarLayout->takeAt(0)) {
        if (auto* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    _backButton = _documentsButton = _driveButton = _duplicateButton = _deleteButton = _saveButton = nullptr;
    _actionBarLoader = nullptr;
    _actionBarLayout->addStretch(1);
    auto button = [this](IconData icon, const QString& text, const QString& tip, const QColor& color) {
        auto* b = new NeumorphicButton(icon, text, _actionBar);
        b->setToolTip(tip);
        b->setContentColor(color);
        _actionBarLayout->addWidget(b);
        return b;
    };
    const bool companyHasStorage =
        !_isLoadingCompany && _company && (!_company->storageService || *_company->storageService != 0);
    if (_isReadOnly) {
        // The labelled buttons of this bar are in the text colour, unless the user chose one for going back: the
        // default grey of the back buttons is hard to read on the dark themes.
        const QColor backColor =
            _cancelColorChosen && _cancelButtonColor ? *_cancelButtonColor : NeumorphicConstants::getTextColor();
        _backButton = button(EditorIcons::arrow_back, QStringLiteral("Indietro"), QString(), backColor);
        connect(_backButton, &QAbstractButton::clicked, this, [this] { navigator().pop(); });
        if (companyHasStorage && _company->googleDriveToken) {
            _documentsButton = button(EditorIcons::description, QStringLiteral("Documenti"), QString(),
                                      NeumorphicConstants::getTextColor());
            connect(_documentsButton, &QAbstractButton::clicked, this, &EngagementEditPage::_openDocumentsBottomSheet);
        }
        return;
    }
    if (_isSaving) {
        auto* loader = new NeumorphicCircularLoader(24, _actionBar);
        _actionBarLoader = loader;
        _actionBarLayout->addWidget(loader);
        return;
    }
    if (_engagementId) {
        if (window() && window()->width() >= backButtonWindowWidth) {
            _backButton = button(EditorIcons::arrow_back, QString(), QStringLiteral("Torna al calendario"),
                                 _cancelButtonColor.value_or(QColor::fromRgba(0xFF607D8B)));
            connect(_backButton, &QAbstractButton::clicked, this, [this] { navigator().pop(); });
        }
        if (companyHasStorage) {
            if (_company->googleDriveToken && !_company->googleDriveToken->isEmpty()) {
                _documentsButton = button(EditorIcons::description, QString(), QStringLiteral("Documenti Intervento"),
                                          NeumorphicConstants::getIconColor());
                connect(_documentsButton, &QAbstractButton::clicked, this,
                        &EngagementEditPage::_openDocumentsBottomSheet);
            } else {
                // No drive logo among the assets yet: the cloud glyph stands in.
                _driveButton = button(Icons::cloud, QString(), QStringLiteral("Collega Drive"),
                                      NeumorphicConstants::getIconColor());
                connect(_driveButton, &QAbstractButton::clicked, this, &EngagementEditPage::_connectDrive);
            }
        }
        _duplicateButton = button(Icons::content_copy, QString(), QStringLiteral("Duplica"),
                                  _duplicateButtonColor.value_or(QColor(Qt::darkYellow)));
        if (!_duplicateButtonColor)
            _duplicateButton->setContentColor(QColor::fromRgba(0xFFFF9800));
        connect(_duplicateButton, &QAbstractButton::clicked, this, &EngagementEditPage::_showDuplicateDialog);
        _deleteButton = button(Icons::delete_, QString(), QStringLiteral("Elimina"),
                               _deleteButtonColor.value_or(QColor::fromRgba(0xFFF44336)));
        connect(_deleteButton, &QAbstractButton::clicked, this, &EngagementEditPage::_deleteEngagement);
    }
    _saveButton = button(Icons::save, QString(), QStringLiteral("Salva"),
                         _confirmButtonColor.value_or(NeumorphicConstants::accentColor));
    connect(_saveButton, &QAbstractButton::clicked, this, &EngagementEditPage::_saveEngagement);
}

void EngagementEditPage::_setLoading(bool loading) {
    _isLoading = loading;
    _refresh();
}

void EngagementEditPage::_setSaving(bool saving) {
    _isSaving = saving;
    _refresh();
}

// ---- typing ----

void EngagementEditPage::_onDateChanged(const QString& text) {
    if (_refreshing)
        return;
    if (text.isEmpty()) {
        _selectedDate.reset();
        return;
    }
    if (const auto date = _parseDateLeniently(text))
        _selectedDate = QDateTime(*date, QTime(0, 0), Qt::LocalTime);
}

void EngagementEditPage::_onTimeChanged(bool start, const QString& text) {
    if (_refreshing)
        return;
    auto& time = start ? _startTime : _endTime;
    if (text.isEmpty()) {
        time.reset();
        return;
    }
    if (const auto parsed = _parseTimeFromString(text))
        time = *parsed;
}

void EngagementEditPage::_onColorChanged(const QString& text) {
    if (colorPattern().match(text).hasMatch()) {
        _selectedColor = _hexToColor(text);
        if (!_refreshing)
            _refresh();
    }
}

bool EngagementEditPage::validateForm() {
    bool valid = true;
    for (auto* field : {_titleField, _dateField, _startTimeField, _endTimeField, _colorField})
        valid = field->validate() && valid;
    return valid;
}

// ---- pickers ----

QTime EngagementEditPage::_getRoundedNow() const {
    return _roundToFive(context().clock().now().time());
}

void EngagementEditPage::_selectDate() {
    run(_pickDate());
}

QCoro::Task<> EngagementEditPage::_pickDate() {
    auto alive = guard();
    QDateTime initial = _selectedDate.value_or(context().clock().now());
    QString heading = QStringLiteral("Seleziona Data");
    QWidget* host = window();
    auto pick = NeumorphicDateSelector::pick(host, heading, initial);
    auto chosen = co_await pick;
    if (!alive || !chosen)
        co_return;
    if (!_selectedDate || *chosen != *_selectedDate) {
        _selectedDate = *chosen;
        _dateField->setText(chosen->toString(QStringLiteral("dd/MM/yyyy")));
    }
}

void EngagementEditPage::_selectTime(bool start) {
    run(_pickTime(start));
}

QCoro::Task<> EngagementEditPage::_pickTime(bool start) {
    auto alive = guard();
    const auto current = start ? _startTime : _endTime;
    QTime initial = current.value_or(_getRoundedNow());
    QWidget* host = window();
    auto pick = NeumorphicTimeSelector::pick(host, initial);
    auto chosen = co_await pick;
    if (!alive || !chosen)
        co_return;
    const QTime rounded = _roundToFive(*chosen);
    if (start) {
        _startTime = rounded;
        _startTimeField->setText(_timeText(rounded));
    } else {
        _endTime = rounded;
        _endTimeField->setText(_timeText(rounded));
    }
}

void EngagementEditPage::_showEmployeeSelectionDialog() {
    run(_pickEmployees());
}

QCoro::Task<> EngagementEditPage::_pickEmployees() {
    QList<Employee> offered;
    for (const auto& e : _availableEmployees)
        if (e.isActive.value_or(false) && !e.isDeleted.value_or(false))
            offered << e;
    QList<int> selected = _selectedEmployeeIds;
    QWidget* host = window();
    auto pick = NeumorphicEmpVehSelector::pickEmployees(host, offered, selected);
    return _takeSelection(std::move(pick), &_selectedEmployeeIds);
}

void EngagementEditPage::_showVehicleSelectionDialog() {
    run(_pickVehicles());
}

QCoro::Task<> EngagementEditPage::_pickVehicles() {
    QList<Vehicle> offered = _availableVehicles;
    QList<int> selected = _selectedVehicleIds;
    QWidget* host = window();
    auto pick = NeumorphicEmpVehSelector::pickVehicles(host, offered, selected);
    return _takeSelection(std::move(pick), &_selectedVehicleIds);
}

QCoro::Task<> EngagementEditPage::_takeSelection(QCoro::Task<std::optional<QList<int>>> pick, QList<int>* selection) {
    auto alive = guard();
    auto chosen = co_await pick;
    if (!alive || !chosen)
        co_return;
    // The dialog's set replaces the selection as a whole.
    *selection = *chosen;
    _refresh();
}

void EngagementEditPage::_showColorPicker() {
    run(_pickColor());
}

QCoro::Task<> EngagementEditPage::_pickColor() {
    auto alive = guard();
    QColor initial = _selectedColor;
    std::optional<QList<EngagementType>> types = _engagementTypes;
    QWidget* host = window();
    auto pick = NeumorphicColorPickerDialog::pick(host, initial, types);
    auto chosen = co_await pick;
    if (!alive || !chosen)
        co_return;
    _selectedColor = *chosen;
    _colorField->setText(_colorToHex(*chosen));
    _refresh();
}

// ---- links handed to the system ----

void EngagementEditPage::_openMapLink() {
    QString address = _mapsField->text();
    if (address.isEmpty())
        address = context().installation().mapBase + QStringLiteral("/maps");
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    // Only web addresses go to the system: a typed or stored link could name any scheme.
    const QString scheme = url.scheme().toLower();
    const bool web = url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) &&
                     !url.host().isEmpty();
    if (!web || !context().urlOpener().open(url))
        notices().show(QStringLiteral("Impossibile aprire il link della mappa: ") + address);
}

void EngagementEditPage::_callPhone() {
    const QString number = _destinationPhoneField->text();
    if (number.isEmpty())
        return;
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    url.setPath(number);
    if (!url.isValid() || !context().urlOpener().open(url))
        notices().show(QStringLiteral("Impossibile avviare la chiamata a ") + number);
}

// ---- documents and drive ----

void EngagementEditPage::_openDocumentsBottomSheet() {
    if (_engagementId && _engagement && _engagement->id != 0) {
        if (!_company)
            return;
        const std::optional<int> series = EngagementChanger::seriesOf(*_engagement);
        const int key = series && *series > 0 ? *series : _engagement->id;
        openDocuments(key, *_company, _employee);
        return;
    }
    notices().show(QStringLiteral("Salva l'intervento prima di gestire i documenti."));
}

void EngagementEditPage::_connectDrive() {
    run(_runConnectDrive(),
        FailureNotice::withPrefix(QStringLiteral("Errore collegamento Drive: "), Notices::defaultColor()));
}

QCoro::Task<> EngagementEditPage::_runConnectDrive() {
    auto alive = guard();
    _setLoading(true);
    std::exception_ptr failure;
    try {
        auto login = connectDriveLogin();
        auto answer = co_await login;
        if (!alive)
            co_return;
        if (answer && _company) {
            Company::Changes changes;
            changes.googleDriveToken = answer->value(GoogleDriveService::kRefreshToken);
            changes.googleDriveId = answer->value(GoogleDriveService::kFolderId);
            Company copy = _company->copyWith(changes);
            auto repos = context().repositories();
            auto companies = repos.make<CompanyRepository>();
            auto update = companies.updateCompany(copy);
            co_await update;
            if (!alive)
                co_return;
            _company = copy;
            _setLoading(false);
            notices().show(QStringLiteral("Google Drive collegato con successo!"));
            co_return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    _setLoading(false);
    if (failure)
        std::rethrow_exception(failure);
}

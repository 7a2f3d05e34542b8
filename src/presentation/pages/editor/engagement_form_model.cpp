/*
 * Keeps the state of the engagement form and the rules on it, apart from the widgets.
 * loadEngagement or startNew fills it, the type methods take over what the user writes, and draft
 * or copyDraft combine it with the view's texts into what is written. The stored engagement is
 * kept beside the edited values, because the series, the documents key and the length in days are
 * read from it. checkSave judges the same draft that a save would send.
 */
#include "presentation/pages/editor/engagement_form_model.h"

#include <algorithm>

EngagementFormModel::EngagementFormModel(Employee user, std::optional<int> engagementId)
    : _user(std::move(user)), _engagementId(engagementId) {
    // Only a flag that is present and true allows editing; a missing one means read-only.
    _isReadOnly = !(_user.isAdmin && *_user.isAdmin);
}

QString EngagementFormModel::title() const {
    if (_isReadOnly)
        return QStringLiteral("Dettagli Intervento");
    return _engagementId ? QStringLiteral("Modifica Intervento") : QStringLiteral("Nuovo Intervento");
}

// Id and engagement are set together, so from here on the title, the series and the next save
// treat the form as an existing engagement.
void EngagementFormModel::adoptCreated(const Engagement& created) {
    _engagementId = created.id;
    _engagement = created;
}

void EngagementFormModel::loadEngagement(const Engagement& engagement, QList<Employee> employees,
                                         QList<Vehicle> vehicles, const QList<LinkEngagementEmployee>& employeeLinks,
                                         const QList<LinkEngagementVehicle>& vehicleLinks) {
    _engagement = engagement;
    _availableEmployees = std::move(employees);
    _availableVehicles = std::move(vehicles);
    _selectedColor = EngagementFormRules::hexToColor(EngagementColor::formText(engagement.colorEng));
    if (engagement.dateIni) {
        _selectedDate = *engagement.dateIni;
        // Rebuilt from hour and minute to drop the seconds: 08:30:45 becomes 08:30.
        _startTime = QTime(engagement.dateIni->time().hour(), engagement.dateIni->time().minute());
    } else {
        _selectedDate.reset();
        _startTime.reset();
    }
    if (engagement.dateEnd)
        _endTime = QTime(engagement.dateEnd->time().hour(), engagement.dateEnd->time().minute());
    else
        _endTime.reset();
    _selectedEmployeeIds.clear();
    // Repeated links count once and the order stays: links to 4, 7, 4 select 4, 7.
    for (const auto& link : employeeLinks)
        if (!_selectedEmployeeIds.contains(link.employeeId))
            _selectedEmployeeIds << link.employeeId;
    _selectedVehicleIds.clear();
    for (const auto& link : vehicleLinks)
        if (!_selectedVehicleIds.contains(link.vehicleId))
            _selectedVehicleIds << link.vehicleId;
}

std::optional<int> EngagementFormModel::series() const {
    return _engagement ? EngagementChanger::seriesOf(*_engagement) : std::nullopt;
}

// Members of a series share one key: id 12 in series 7 gives 7, while a series of 0 or none gives
// 12. Without a stored engagement there is no key.
std::optional<int> EngagementFormModel::documentsKey() const {
    if (!_engagementId || !_engagement || _engagement->id == 0)
        return std::nullopt;
    const std::optional<int> inSeries = series();
    return inSeries && *inSeries > 0 ? *inSeries : _engagement->id;
}

void EngagementFormModel::setCompany(std::optional<Company> company) {
    _company = std::move(company);
    _isLoadingCompany = false;
}

bool EngagementFormModel::companyHasStorage() const {
    // Only an explicit 0 means no storage; a company without the value counts as having it. The
    // answer is false while the company is still loading.
    return !_isLoadingCompany && _company && (!_company->storageService || *_company->storageService != 0);
}

void EngagementFormModel::typeDate(const QString& text) {
    if (text.isEmpty()) {
        _selectedDate.reset();
        return;
    }
    // Text that cannot be parsed leaves the earlier date in place, so a half-typed one does not
    // wipe it; only an empty field clears it. typeTime works the same way.
    if (const auto date = EngagementFormRules::parseDateLeniently(text))
        _selectedDate = QDateTime(*date, QTime(0, 0), Qt::LocalTime);
}

void EngagementFormModel::typeTime(bool start, const QString& text) {
    auto& time = start ? _startTime : _endTime;
    if (text.isEmpty()) {
        time.reset();
        return;
    }
    if (const auto parsed = EngagementFormRules::parseTime(text))
        time = *parsed;
}

bool EngagementFormModel::typeColor(const QString& text) {
    if (!EngagementFormRules::isColorText(text))
        return false;
    _selectedColor = EngagementFormRules::hexToColor(text);
    return true;
}

void EngagementFormModel::startNew(const QDateTime& now) {
    _selectedDate = QDateTime(now.date(), QTime(0, 0), Qt::LocalTime);
    // Rounds down to the hour and adds one: at 14:20 the form starts with 15:00 to 16:00.
    const QDateTime nextHour = QDateTime(now.date(), QTime(now.time().hour(), 0), Qt::LocalTime).addSecs(3600);
    _startTime = QTime(nextHour.time().hour(), 0);
    _endTime = nextHour.addSecs(3600).time();
}

void EngagementFormModel::setAvailable(QList<Employee> employees, QList<Vehicle> vehicles) {
    _availableEmployees = std::move(employees);
    _availableVehicles = std::move(vehicles);
}

QList<Employee> EngagementFormModel::offeredEmployees() const {
    QList<Employee> offered;
    // The defaults differ on purpose of the filter: an employee with no active flag is left out,
    // one with no deleted flag is kept.
    for (const auto& e : _availableEmployees)
        if (e.isActive.value_or(false) && !e.isDeleted.value_or(false))
            offered << e;
    return offered;
}

QStringList EngagementFormModel::selectedEmployeeNames() const {
    QStringList names;
    // Goes through all available employees, not just the offered ones, so a selected operator who
    // is no longer active is still named. Names follow the order of that list, not of the
    // selection.
    for (const auto& e : _availableEmployees)
        if (_selectedEmployeeIds.contains(e.id))
            names << e.name.value_or(QString()) + QLatin1Char(' ') + e.surname.value_or(QString());
    return names;
}

QList<Vehicle> EngagementFormModel::selectedVehicles() const {
    QList<Vehicle> chosen;
    for (const auto& v : _availableVehicles)
        if (_selectedVehicleIds.contains(v.id))
            chosen << v;
    return chosen;
}

QString EngagementFormModel::vehicleName(const Vehicle& vehicle) {
    return vehicle.name.value_or(QStringLiteral("Senza nome"));
}

bool EngagementFormModel::showsResourceError() const {
    return _saveAttempted && _selectedEmployeeIds.isEmpty() && _selectedVehicleIds.isEmpty();
}

EngagementFormModel::SaveCheck EngagementFormModel::checkSave(bool fieldsValid, const EngagementDraft& texts) const {
    // Comes first because draft sets start and end only when date and both times are there, and
    // the comparison below needs them.
    if (!fieldsValid || !_selectedDate || !_startTime || !_endTime)
        return SaveCheck::MissingFields;
    if (_selectedEmployeeIds.isEmpty() && _selectedVehicleIds.isEmpty())
        return SaveCheck::MissingResources;
    const EngagementDraft written = draft(texts);
    // Strictly later: 09:00 to 09:00 is refused. A loaded engagement from 22:00 to 06:00 the next
    // day passes, because draft keeps its end on the later day.
    if (!(written.end > written.start))
        return SaveCheck::EndNotAfterStart;
    return SaveCheck::Ready;
}

EngagementDraft EngagementFormModel::draft(EngagementDraft texts) const {
    EngagementDraft draft = std::move(texts);
    if (_selectedDate && _startTime && _endTime) {
        const QDate day = _selectedDate->date();
        draft.start = QDateTime(day, QTime(_startTime->hour(), _startTime->minute()), Qt::LocalTime);
        // A loaded engagement that ends on a later day keeps that many whole days between its start and end.
        qint64 dayOffset = 0;
        // An engagement stored from the 3rd to the 5th and moved to the 10th ends on the 12th. The
        // lower bound of 0 keeps an end stored before its start from pulling the day back.
        if (_engagement && _engagement->dateIni && _engagement->dateEnd)
            dayOffset = std::max<qint64>(0, _engagement->dateIni->date().daysTo(_engagement->dateEnd->date()));
        draft.end = QDateTime(day.addDays(dayOffset), QTime(_endTime->hour(), _endTime->minute()), Qt::LocalTime);
    }
    draft.employeeIds = _selectedEmployeeIds;
    draft.vehicleIds = _selectedVehicleIds;
    return draft;
}

EngagementDraft EngagementFormModel::copyDraft(EngagementDraft texts, const QDate& fallbackDay) const {
    EngagementDraft copy = draft(std::move(texts));
    // The copies keep the form's clock times; their day comes from each chosen date.
    const QDate anyDay = _selectedDate ? _selectedDate->date() : fallbackDay;
    // Set again here because draft leaves both untouched when the form has no date.
    copy.start = QDateTime(anyDay, _startTime.value_or(QTime()), Qt::LocalTime);
    copy.end = QDateTime(anyDay, _endTime.value_or(QTime()), Qt::LocalTime);
    return copy;
}

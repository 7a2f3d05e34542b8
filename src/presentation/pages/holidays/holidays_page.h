#pragma once

#include "core/api/create_keys.h"
#include "core/services/nager_date_service.h"
#include "data/holiday_writer.h"
#include "data/models/employee.h"
#include "data/models/holiday.h"
#include "presentation/app/page.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QColor>
#include <QList>

#include <functional>
#include <optional>

class AppNeumorphicSwitch;
class MainScaffold;
class NeumorphicButton;
class QGridLayout;
class QLabel;
class QScrollArea;
class QStackedLayout;

// The register of the company's recurring holidays (a name on a day and month of every year) with the import of a
// country's public holidays, and the switches that make Saturdays, Sundays and Easter count as holidays.
// Administrators only; everyone else sees "Accesso negato".
class HolidaysPage : public Page {
    Q_OBJECT
public:
    HolidaysPage(AppContext& context, Employee employee, QWidget* parent = nullptr);
    ~HolidaysPage() override;

    // The Italian month name, "Sconosciuto" outside 1 to 12.
    static QString getMonthName(int month);
    // The text of a holiday's date: the day, a blank and the month name.
    static QString dateText(int day, int month);

    // What the page shows, for tests and the gallery.
    bool isAdmin() const { return _isAdmin; }
    bool isLoading() const { return _isLoading; }
    const QList<Holiday>& holidays() const { return _holidays; }
    MainScaffold* scaffold() const { return _scaffold; }
    NeumorphicButton* newButton() const { return _newButton; }
    NeumorphicButton* importButton() const { return _importButton; }
    NeumorphicButton* clearButton() const { return _clearButton; }
    // Per row of the table: the name, the date and the two buttons.
    QStringList shownNames() const;
    QStringList shownDates() const;
    NeumorphicButton* editButton(int row) const { return _rowEditButtons.value(row); }
    NeumorphicButton* deleteButton(int row) const { return _rowDeleteButtons.value(row); }
    AppNeumorphicSwitch* saturdaySwitch() const { return _saturday; }
    AppNeumorphicSwitch* sundaySwitch() const { return _sunday; }
    AppNeumorphicSwitch* easterSwitch() const { return _easter; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend struct HolidaysPageTestAccess;

    void _showHolidayEditDialog(std::optional<Holiday> holiday = std::nullopt);
    void _deleteHoliday(Holiday holiday);
    void _clearAllHolidays();
    void _showCountrySelectionDialog();
    void _importHolidaysForCountry(NagerCountry country);

    void _loadHolidays();
    void _showHolidays();
    QCoro::Task<> _loadHolidayPreferences();
    void _loadSettings();
    QCoro::Task<> _edit(std::optional<Holiday> holiday);
    QCoro::Task<> _delete(Holiday holiday);
    QCoro::Task<> _clearAll();
    QCoro::Task<> _import(NagerCountry country);
    // A change of several holidays under the busy dialog, the list read again after it; none once the page is gone.
    // Its creates go out under the keys given (the action's).
    QCoro::Task<std::optional<HolidayChange>>
    _changeWhileBusy(std::function<QCoro::Task<HolidayChange>(HolidayWriter&)> change, CreateKeys keys = CreateKeys());
    // The dialog's save, over a client of its own that lives as long as the save.
    static QCoro::Task<HolidayChange> _saveThrough(AppContext& context, int companyId, CreateKeys keys,
                                                   HolidayDraft draft, std::optional<Holiday> loaded);
    QCoro::Task<> _storeSwitch(int which, bool value);

    QWidget* _buildHolidaysSection(QWidget* parent);
    QWidget* _buildOtherHolidaysSection(QWidget* parent);
    // A column of margin 0 with the section's title at its top.
    QWidget* _buildSection(const QString& title, int spacing, QWidget* parent);
    void _rebuildTable();
    void _applyColors();

    Employee _employee;
    bool _isAdmin = false;
    bool _started = false;
    QList<Holiday> _holidays;
    // An import's creates: one whose outcome stayed unknown goes out again under its key when the import is retried.
    CreateKeys _importKeys;
    bool _isLoading = true;
    bool _showSaturday = true;
    bool _showSunday = true;
    bool _showEaster = true;
    std::optional<QColor> _confirmButtonColor;
    std::optional<QColor> _editButtonColor;
    std::optional<QColor> _deleteButtonColor;
    std::optional<QColor> _cancelButtonColor;

    MainScaffold* _scaffold = nullptr;
    QStackedLayout* _listStack = nullptr;
    QScrollArea* _tableScroll = nullptr;
    QWidget* _tablePanel = nullptr;
    QGridLayout* _table = nullptr;
    QList<QLabel*> _rowNames;
    QList<QLabel*> _rowDates;
    QList<NeumorphicButton*> _rowEditButtons;
    QList<NeumorphicButton*> _rowDeleteButtons;
    QList<QWidget*> _rowWidgets;
    NeumorphicButton* _newButton = nullptr;
    NeumorphicButton* _importButton = nullptr;
    NeumorphicButton* _clearButton = nullptr;
    AppNeumorphicSwitch* _saturday = nullptr;
    AppNeumorphicSwitch* _sunday = nullptr;
    AppNeumorphicSwitch* _easter = nullptr;
};

#pragma once

#include "data/models/calendar.h"
#include "data/models/employee.h"
#include "presentation/app/page.h"

#include <QColor>
#include <QList>

#include <optional>

class MainScaffold;
class NeumorphicButton;
class NeumorphicCircularLoader;
class QGridLayout;
class QStackedWidget;
class PreferencesStore;

// The register of the company's calendars, for administrators: the fixed "Default" row and one row per calendar
// with its edit and delete buttons, and "Nuovo Calendario". Others see "Accesso negato".
class CalendarsPage : public Page {
    Q_OBJECT
public:
    CalendarsPage(AppContext& context, Employee employee, QWidget* parent = nullptr);

    // The button colours of the mode: the stored text of each key, its default when absent or unreadable.
    struct ButtonColors {
        QColor edit, del, confirm, cancel;
    };
    static ButtonColors readButtonColors(const PreferencesStore& store, bool dark);

    bool isLoading() const { return _isLoading; }
    const QList<Calendar>& calendars() const { return _calendars; }
    MainScaffold* scaffold() const { return _scaffold; }
    NeumorphicButton* newButton() const { return _newButton; }
    // The edit and delete buttons of the calendar rows, in row order.
    QList<NeumorphicButton*> editButtons() const { return _editButtons; }
    QList<NeumorphicButton*> deleteButtons() const { return _deleteButtons; }
    // The names in the table's first column, "Default" first.
    QStringList rowNames() const;
    QColor editButtonColor() const;
    QColor deleteButtonColor() const;
    QColor confirmButtonColor() const;
    QColor cancelButtonColor() const;

private:
    void _loadCalendars();
    void _showCalendars();
    void _loadSettings();
    QCoro::Task<> _showCalendarEditDialog(std::optional<Calendar> calendar = std::nullopt);
    QCoro::Task<> _deleteCalendar(Calendar calendar);

    void _rebuildTable();
    void _updateBody();

    Employee _employee;
    QList<Calendar> _calendars;
    bool _isLoading = true;
    std::optional<QColor> _editButtonColor, _deleteButtonColor, _confirmButtonColor, _cancelButtonColor;

    MainScaffold* _scaffold = nullptr;
    QStackedWidget* _stack = nullptr;
    QWidget* _table = nullptr;
    QGridLayout* _grid = nullptr;
    NeumorphicButton* _newButton = nullptr;
    QList<NeumorphicButton*> _editButtons, _deleteButtons;
};

#pragma once

#include "core/api/create_keys.h"
#include "data/models/calendar.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"

#include <QColor>

#include <optional>

class AppContext;
class NeumorphicButton;
class NeumorphicInputField;

// Creates a calendar (none given) or renames one. "Salva" writes through the calendars' writer and closes with true; a
// failed write shows its error and keeps the dialog open with the typed text. "Annulla" closes with false, a tap
// outside with nothing.
class CalendarEditDialog : public NeumorphicDialog<bool> {
    Q_OBJECT
public:
    CalendarEditDialog(AppContext& context, int companyId, std::optional<Calendar> calendar, QColor confirmColor,
                       QColor cancelColor, QWidget* parent = nullptr);

    NeumorphicInputField* nameField() const { return _name; }
    NeumorphicButton* saveButton() const { return _save; }
    NeumorphicButton* cancelButton() const { return _cancel; }

private:
    QCoro::Task<> _saveCalendar();

    AppContext& _context;
    int _companyId;
    // This opening's create: a save again after a failure retries it.
    CreateKeys _keys;
    std::optional<Calendar> _calendar;
    NeumorphicInputField* _name;
    NeumorphicButton* _save;
    NeumorphicButton* _cancel;
};

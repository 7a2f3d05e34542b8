#pragma once

#include "data/holiday_writer.h"
#include "data/models/holiday.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"

#include <QColor>

#include <functional>
#include <optional>

class NeumorphicButton;
class NeumorphicInputField;
class Notices;
class QComboBox;

// The dialog that enters a new holiday or changes one: name, month and day. It saves through the given saver and
// closes with true once the save went through; a refused or failed save leaves it open with its values.
class HolidayEditDialog : public NeumorphicDialog<bool> {
    Q_OBJECT
public:
    // Saves the holiday as the dialog holds it (a HolidayWriter's save).
    using Saver = std::function<QCoro::Task<HolidayChange>(HolidayDraft draft)>;

    struct Colors {
        QColor confirm;
        QColor cancel;
    };

    HolidayEditDialog(const std::optional<Holiday>& holiday, Colors colors, Saver saver, Notices& notices,
                      QWidget* parent = nullptr);

    NeumorphicInputField* nameField() const { return _name; }
    QComboBox* monthBox() const { return _month; }
    QComboBox* dayBox() const { return _day; }
    NeumorphicButton* saveButton() const { return _save; }
    NeumorphicButton* cancelButton() const { return _cancel; }
    QString titleText() const { return _titleText; }
    QString nameError() const;
    bool isSaving() const { return _saving; }

private:
    QCoro::Task<> _submit();

    Saver _saver;
    Notices* _notices;
    QString _titleText;
    NeumorphicInputField* _name;
    QComboBox* _month;
    QComboBox* _day;
    NeumorphicButton* _save;
    NeumorphicButton* _cancel;
    bool _saving = false;
};

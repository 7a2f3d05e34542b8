#pragma once

#include "data/models/employee.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"

#include <QColor>
#include <QList>

#include <optional>

class NetworkImage;
class NeumorphicButton;
class QAbstractButton;
class QLabel;
class QScrollArea;

// The administrator's choice of the operator whose month is shown: one soft row per active operator (the one
// shown pressed in), "Annulla" below. A tap on a row closes with that operator; "Annulla" or a tap outside
// with none.
class EmployeePickerDialog : public NeumorphicDialog<Employee> {
    Q_OBJECT
public:
    static constexpr int width = 380;
    static constexpr double listShareOfWindow = 0.6;

    EmployeePickerDialog(QList<Employee> employees, std::optional<int> selectedId, std::optional<QColor> cancelColor,
                         int windowHeight, QWidget* parent = nullptr);

    int rowCount() const { return int(_rows.size()); }
    QAbstractButton* row(int i) const { return _rows[i].button; }
    NetworkImage* picture(int i) const { return _rows[i].picture; }
    QLabel* nameLabel(int i) const { return _rows[i].name; }
    QScrollArea* list() const { return _area; }
    NeumorphicButton* cancelButton() const { return _cancel; }

    // "Name Surname", the parts that are present.
    static QString fullName(const Employee& employee);

private:
    struct Row {
        QAbstractButton* button;
        NetworkImage* picture;
        QLabel* name;
    };
    QList<Employee> _employees;
    QList<Row> _rows;
    QScrollArea* _area;
    NeumorphicButton* _cancel;
};

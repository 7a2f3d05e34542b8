#pragma once

#include "data/models/employee.h"
#include "data/models/vehicle.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"
#include "presentation/widgets/pickers/select_cancel_buttons.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

class NeumorphicButton;
class QListView;
class QModelIndex;
class QLabel;

enum class SelectorType { employee, vehicle };

namespace SelectorTypes {
// "SelectorType.employee".
QString toString(SelectorType type);
} // namespace SelectorTypes

// Switches operators or vehicles on and off for an engagement. Rows are painted by a delegate as they scroll into
// view, so long lists open at once. "Seleziona" closes with the ids in the order they were switched on (the
// opening ones first); "Annulla" or a tap outside gives none.
class ResourceSelector : public NeumorphicDialog<QList<int>>, public SelectCancelButtons {
    Q_OBJECT
public:
    ResourceSelector(QList<Employee> employees, QList<int> selectedIds, QWidget* parent = nullptr);
    ResourceSelector(QList<Vehicle> vehicles, QList<int> selectedIds, QWidget* parent = nullptr);

    static QCoro::Task<std::optional<QList<int>>> pickEmployees(QWidget* parent, QList<Employee> employees,
                                                                QList<int> selectedIds);
    static QCoro::Task<std::optional<QList<int>>> pickVehicles(QWidget* parent, QList<Vehicle> vehicles,
                                                               QList<int> selectedIds);

    SelectorType type() const { return _type; }
    QList<int> selectedIds() const { return _selectedIds; }
    int rowCount() const;
    // The row's id, its two text lines (the second empty when absent) and its picture address.
    int itemId(int row) const;
    QString firstLine(int row) const;
    std::optional<QString> secondLine(int row) const;
    QString imageUrl(int row) const;
    // What the avatar tile shows without a picture: the initial or "?" (operators), empty (vehicles: a car icon).
    QString fallbackText(int row) const;
    bool isOn(int row) const;
    // Taps a row (its switch does the same).
    void toggleRow(int row);
    QString title() const;

    QListView* listView() const { return _list; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ResourceSelector(SelectorType type, QList<int> selectedIds, QWidget* parent);
    void build();

    SelectorType _type;
    QList<Employee> _employees;
    QList<Vehicle> _vehicles;
    QList<int> _selectedIds; // insertion-ordered, no id twice
    QLabel* _title = nullptr;
    QListView* _list = nullptr;
};

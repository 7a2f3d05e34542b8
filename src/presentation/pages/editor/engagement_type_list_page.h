#pragma once

#include "core/api/create_keys.h"
#include "data/models/employee.h"
#include "data/models/engagement_type.h"
#include "presentation/app/page.h"

#include <QColor>
#include <QList>

#include <optional>

class MainScaffold;
class Notices;
class NeumorphicButton;
class NeumorphicCircularLoader;
class QLabel;
class QStackedWidget;
class QTableWidget;

// The register of the company's engagement types: named colours the engagement editor offers. Administrators list,
// create, change and delete them; every other user is refused. Types live only on the data service.
class EngagementTypeListPage : public Page {
    Q_OBJECT
public:
    EngagementTypeListPage(AppContext& context, Employee employee, QWidget* parent = nullptr);

    // A stored colour; grey when it is not a hexadecimal colour text.
    static QColor colorOf(const EngagementType& type);

    bool isLoading() const { return _isLoading; }
    const QList<EngagementType>& types() const { return _types; }
    MainScaffold* scaffold() const { return _scaffold; }
    QTableWidget* table() const { return _table; }
    NeumorphicButton* newButton() const { return _newButton; }
    QLabel* deniedLabel() const { return _denied; }
    // The swatch colour shown in a row.
    QColor rowColor(int row) const;
    NeumorphicButton* editButton(int row) const;
    NeumorphicButton* deleteButton(int row) const;

private:
    void _showEditDialog(std::optional<EngagementType> type);
    void _deleteType(EngagementType type);
    void _loadData();
    QCoro::Task<> _edit(std::optional<EngagementType> type);
    QCoro::Task<> _delete(EngagementType type);
    // The dialog's save, over a client of its own that lives as long as the save; a failure is told.
    static QCoro::Task<bool> _saveThrough(AppContext& context, Notices& notices, int companyId, CreateKeys keys,
                                          QString description, QColor color, std::optional<EngagementType> loaded);
    void _loadSettings();
    void _rebuild();

    Employee _employee;
    QList<EngagementType> _types;
    bool _isLoading = true;
    std::optional<QColor> _confirmColor;
    std::optional<QColor> _editColor;
    std::optional<QColor> _deleteColor;
    std::optional<QColor> _cancelColor;
    MainScaffold* _scaffold = nullptr;
    QStackedWidget* _stack = nullptr;
    QTableWidget* _table = nullptr;
    NeumorphicButton* _newButton = nullptr;
    QLabel* _denied = nullptr;
};

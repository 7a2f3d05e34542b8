#pragma once

#include "data/models/company.h"
#include "data/models/employee.h"
#include "presentation/widgets/dialogs/button_text_colors.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"

#include <QColor>
#include <QList>

#include <optional>

class NeumorphicButton;
class NetworkImage;
class QAbstractButton;
class QLabel;

// One account of the user: the operator record in a company, with that company.
struct CompanyAccount {
    Employee employee;
    Company company;
};

// The login's choice among the user's companies. A tap on a row closes with that row's operator record;
// "Annulla" or a tap outside gives none.
class NeumorphicCompanySelector : public NeumorphicDialog<Employee> {
    Q_OBJECT
public:
    explicit NeumorphicCompanySelector(QList<CompanyAccount> accounts, QWidget* parent = nullptr);

    static QCoro::Task<std::optional<Employee>> pick(QWidget* parent, QList<CompanyAccount> accounts);

    // "Azienda Sconosciuta" without a company name.
    static QString companyLine(const Company& company);
    // "Utente: " and the name and surname that are present, joined by one blank.
    static QString userLine(const Employee& employee);

    int rowCount() const { return int(_rows.size()); }
    QAbstractButton* row(int i) const { return _rows[i].button; }
    NetworkImage* logo(int i) const { return _rows[i].logo; }
    NetworkImage* photo(int i) const { return _rows[i].photo; }
    QColor cancelButtonColor() const;
    NeumorphicButton* cancelButton() const { return _cancel; }

private:
    struct Row {
        QAbstractButton* button;
        NetworkImage* logo;
        NetworkImage* photo;
    };

    void _loadSettings();
    QWidget* logoBlock(const CompanyAccount& account, QWidget* parent, Row& row);

    QList<CompanyAccount> _accounts;
    ButtonTextColors _buttonColors;
    QList<Row> _rows;
    NeumorphicButton* _cancel;
};

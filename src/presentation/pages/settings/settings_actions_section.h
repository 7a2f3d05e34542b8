#pragma once

#include "data/models/employee.h"
#include "presentation/pages/settings/settings_section.h"

// "Azioni": the reset of the colours and behaviour settings, and the deletion of the own account or, for the
// company's creator, of the company.
class SettingsActionsSection : public SettingsSection {
    Q_OBJECT
public:
    SettingsActionsSection(Page& page, SettingsValues& values, Employee employee, QWidget* parent = nullptr);

signals:
    // The values went back to their defaults: every section shows them again.
    void valuesReset();

private:
    QCoro::Task<> _showResetConfirmationDialog();
    QCoro::Task<> _resetToDefaults();
    QCoro::Task<> _deleteAccountOrCompany(bool company);
    // False, with the notice, when the operator is the company's last active administrator.
    QCoro::Task<bool> _mayLeave();
    // After the record's deletion: no remembered login, and only the login page.
    QCoro::Task<> _leave(bool company);

    Employee _employee;
};

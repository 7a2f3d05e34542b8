#pragma once

#include "core/api/create_keys.h"
#include "presentation/app/page.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QList>

class AccentButton;
class AppNeumorphicSwitch;
class NeumorphicCircularLoader;
class NeumorphicInputField;
class QLabel;
class QToolButton;

// A new company registers itself with its first administrator: six fields, the terms switch, then the company
// and the operator are created and the administrator enters the dashboard, alone on the navigator. When the
// operator cannot be created, the company just made is taken back (soft-deleted) so no company stays without one.
class RegistrationPage : public Page {
    Q_OBJECT
public:
    explicit RegistrationPage(AppContext& context, QWidget* parent = nullptr);
    ~RegistrationPage() override;

    QString termsUrl() const;

    // For tests: the parts a user sees and drives.
    NeumorphicInputField* companyNameField() const { return _companyName; }
    NeumorphicInputField* surnameField() const { return _surname; }
    NeumorphicInputField* nameField() const { return _name; }
    NeumorphicInputField* mobileField() const { return _mobile; }
    NeumorphicInputField* passwordField() const { return _password; }
    NeumorphicInputField* confirmPasswordField() const { return _confirm; }
    AppNeumorphicSwitch* termsSwitch() const { return _termsSwitch; }
    QLabel* termsLink() const { return _termsLink; }
    AccentButton* registerButton() const { return _registerButton; }
    QToolButton* backButton() const { return _backButton; }
    bool isBusy() const { return _isLoading; }
    bool isRegisterButtonEnabled() const;

private:
    NeumorphicInputField* _buildNeumorphicInputField(const QString& label, IconData icon,
                                                     Qt::InputMethodHints keyboard = Qt::ImhNone);
    NeumorphicInputField* _buildPasswordField(const QString& hint, bool* visibleFlag);
    void _updateButtonState();
    void _applyTheme();
    void _onRegisterPressed();
    void _launchURL();
    QCoro::Task<> _register();
    // Makes the company and its first operator and opens the home page: true once done, false when the user
    // stopped.
    QCoro::Task<bool> _createAccount();

    bool _isLoading = false;
    bool _isPasswordVisible = false;
    bool _isConfirmPasswordVisible = false;
    bool _acceptedTerms = false;

    QToolButton* _backButton;
    QLabel* _appBarTitle;
    NeumorphicInputField* _companyName;
    NeumorphicInputField* _surname;
    NeumorphicInputField* _name;
    NeumorphicInputField* _mobile;
    NeumorphicInputField* _password;
    NeumorphicInputField* _confirm;
    AppNeumorphicSwitch* _termsSwitch;
    QLabel* _termsText;
    QLabel* _termsLink;
    AccentButton* _registerButton;
    NeumorphicCircularLoader* _ring;
    QList<QLabel*> _headings;
    // The creates of the registration under way and of its retries.
    CreateKeys _registrationKeys;
};

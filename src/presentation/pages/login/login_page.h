#pragma once

#include "data/models/employee.h"
#include "presentation/app/page.h"

#include <QList>
#include <QString>

class AccentButton;
class AppNeumorphicSwitch;
class NeumorphicCircularLoader;
class NeumorphicInputField;
class OfflineBanner;
class QLabel;
class QPushButton;
class QStackedWidget;

// The first page and the only way in: an automatic login with the remembered number and password, otherwise the
// typed one; a number with operators in several companies asks for the company. On entering it stamps the login,
// remembers the credentials and the company, keeps the company's logo in the image cache and replaces itself with
// the operator's first page. "REGISTRATI" leads to the registration of a new company.
//
// A password filled in from the credential store is never shown: the eye button reveals only a password the user
// typed, and typing into a filled field starts it afresh.
class LoginPage : public Page {
    Q_OBJECT
public:
    static inline const QString lastNumberKey = QStringLiteral("last_logged_in_number");
    static inline const QString lastCompanyKey = QStringLiteral("last_used_company_id");

    explicit LoginPage(AppContext& context, QWidget* parent = nullptr);
    ~LoginPage() override;

    // For tests: the parts a user sees and drives.
    NeumorphicInputField* phoneField() const { return _phone; }
    NeumorphicInputField* passwordField() const { return _password; }
    AppNeumorphicSwitch* savePasswordSwitch() const { return _saveSwitch; }
    AccentButton* loginButton() const { return _loginButton; }
    QPushButton* registerButton() const { return _registerButton; }
    OfflineBanner* offlineBanner() const { return _banner; }
    bool isAutoLogin() const { return _isAutoLogin; }
    bool isBusy() const { return _isLoading; }
    bool isPasswordVisible() const { return _isPasswordVisible; }
    bool isPasswordFromStore() const { return _passwordFromStore; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* _buildForm();
    void _refresh();
    void _setOffline(bool offline);
    void _handleBannerTap();
    void _togglePasswordVisible();
    void _fillStoredPassword(const QString& password);
    void _onRegister();
    void _onLoginPressed();

    QCoro::Task<> _tryAutoLogin();
    QCoro::Task<QList<Employee>> _filterValidEmployees(QList<Employee> employees);
    QCoro::Task<> _login();
    // The credentials' check and the way into the app; its failure is the login's.
    QCoro::Task<> _signIn();
    QCoro::Task<> _showCompanySelectionDialog(QList<Employee> employees);
    QCoro::Task<> _proceedToApp(Employee employee);
    QCoro::Task<> _updateLoginInfo(Employee employee);
    QCoro::Task<> _saveCredentials(QString phone, QString password);
    QCoro::Task<> _preCacheCompanyData(Employee employee);
    QCoro::Task<> _cacheCompanyData(Employee employee);

    bool _isLoading = false;
    bool _isPasswordVisible = false;
    bool _savePassword = false;
    bool _isAutoLogin = true;
    bool _isOffline = false;
    bool _passwordFromStore = false;
    bool _formDrawnOffScreen = false;

    QStackedWidget* _views;
    NeumorphicCircularLoader* _autoLoginRing;
    NeumorphicInputField* _phone;
    NeumorphicInputField* _password;
    AppNeumorphicSwitch* _saveSwitch;
    AccentButton* _loginButton;
    NeumorphicCircularLoader* _loginRing;
    QPushButton* _registerButton;
    QList<QLabel*> _texts;
    OfflineBanner* _banner;
};

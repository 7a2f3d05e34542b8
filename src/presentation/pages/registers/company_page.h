#pragma once

#include "data/models/company.h"
#include "data/models/employee.h"
#include "presentation/app/page.h"
#include "presentation/pages/registers/register_form.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QColor>
#include <QDateTime>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

class GoogleDriveService;
class MainScaffold;
class NeumorphicButton;
class NeumorphicContainer;
class NeumorphicInputField;
class NetworkImage;
class QLabel;

// The record of the user's company: registry data, logo and the cloud-drive connection. An administrator
// changes it; anyone else reads it and may still call, write or look up the address. F5 reads it again.
class CompanyPage : public Page {
    Q_OBJECT
public:
    static constexpr int wideWidth = 720;

    CompanyPage(AppContext& context, Employee user);
    ~CompanyPage() override;

    // Opens the company's document sheet; tests put their own in its place, none restores the sheet.
    using DocumentsOpener =
        std::function<void(AppContext& context, QWidget* parent, const Company& company, const Employee& user)>;
    static void setDocumentsOpener(DocumentsOpener opener);

    const std::optional<Company>& company() const { return _company; }
    const Employee& user() const { return _user; }
    // While the drive connection runs a busy ring stands in place of "Collega Drive".
    void setDriveConnecting(bool connecting);
    // The record after a drive connection: it becomes the page's, and the folder id goes into the hidden field.
    void setConnectedCompany(Company company);
    QString driveFolderText() const { return _driveFolderId; }

    bool isLoading() const { return _isLoading; }
    bool isSaving() const { return _isSaving; }
    bool isWideLayout() const { return _wide; }
    QString imageUrl() const;
    NeumorphicInputField* field(const QString& label) const;
    QWidget* saveBar() const;
    NeumorphicButton* saveButton() const { return _saveButton; }
    QWidget* documentsButton() const { return _documentsButton; }
    QWidget* connectDriveButton() const { return _connectButton; }
    QWidget* driveBusy() const { return _driveBusy; }
    QWidget* changePhotoButton() const { return _changePhotoButton; }
    QWidget* deletePhotoButton() const { return _deletePhotoButton; }
    QWidget* photoButtons() const { return _photoButtons; }
    QLabel* messageLabel() const { return _states.message; }
    QLabel* infoValue(int index) const { return _infoValues.value(index); }

    void _loadCompanyData();
    void _saveCompany();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The drive client of a connection; tests point it at their fake drive.
    virtual std::unique_ptr<GoogleDriveService> _makeDriveService();
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool _isAdmin() const { return _user.isAdmin == true; }
    bool _offline() const;
    QCoro::Task<> _load();
    QCoro::Task<> _save();
    QCoro::Task<> _handleChangeImage();
    QCoro::Task<> _handleDeleteImage();
    // Changes the picture to the file, or deletes it without one, then reads the record again with a fresh
    // picture stamp; a failure is told.
    QCoro::Task<> _changeImage(std::optional<QString> file);
    void _handleConnectGoogleDrive();
    QCoro::Task<> _connectGoogleDrive();
    void _initializeControllers(const Company& company);
    void _loadSettings();
    void _openMap();
    void _makePhoneCall(const QString& number);
    void _sendEmail(const QString& address);
    void _buildWidgets();
    QWidget* _buildTextFormField(const QString& label, IconData icon, bool required = false,
                                 Qt::InputMethodHints hints = Qt::ImhNone);
    void _relayout();
    void _refresh();

    Employee _user;
    std::optional<Company> _company;
    bool _isSaving = false;
    bool _isLoading = true;
    bool _isConnectingDrive = false;
    std::optional<QString> _errorMessage;
    std::optional<QDateTime> _imageTimestamp;
    std::optional<QColor> _editButtonColor, _deleteButtonColor, _saveButtonColor;
    // The drive folder id travels with the record; no control shows it.
    QString _driveFolderId;

    QList<QPair<QString, NeumorphicInputField*>> _fields;
    bool _wide = false;
    MainScaffold* _scaffold = nullptr;
    QWidget* _content = nullptr;
    RegisterForm::StateStack _states;
    QWidget* _column1 = nullptr;
    QWidget* _column2 = nullptr;
    QWidget* _pictureFrame = nullptr;
    NetworkImage* _picture = nullptr;
    QWidget* _photoButtons = nullptr;
    QWidget* _changePhotoButton = nullptr;
    QWidget* _deletePhotoButton = nullptr;
    QWidget* _documentsButton = nullptr;
    QWidget* _connectButton = nullptr;
    QWidget* _driveBusy = nullptr;
    QList<QLabel*> _infoValues;
    NeumorphicContainer* _saveBar = nullptr;
    NeumorphicButton* _saveButton = nullptr;
    QWidget* _saveLoader = nullptr;
    QWidget* _busyAction = nullptr;
};

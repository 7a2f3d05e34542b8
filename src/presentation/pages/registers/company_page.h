#pragma once

#include "data/models/company.h"
#include "data/models/employee.h"
#include "presentation/pages/registers/record_editor.h"

#include <QColor>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

class ContactActions;
class GoogleDriveService;
class MainScaffold;
class QLabel;

// The record of the user's company: registry data, logo and the cloud-drive connection. An administrator
// changes it; anyone else reads it and may still call, write or look up the address. F5 reads it again.
class CompanyPage : public RecordEditor {
    Q_OBJECT
public:
    static constexpr int wideWidth = 720;

    CompanyPage(AppContext& context, Employee user);
    ~CompanyPage() override;

    const std::optional<Company>& company() const { return _company; }
    // While the drive connection runs a busy ring stands in place of "Collega Drive".
    void setDriveConnecting(bool connecting);
    // The record after a drive connection: it becomes the page's, and the folder id goes into the hidden field.
    void setConnectedCompany(Company company);
    QString driveFolderText() const { return _driveFolderId; }

    QWidget* saveBar() const { return actionBar(); }
    QWidget* documentsButton() const { return _documentsButton; }
    QWidget* connectDriveButton() const { return _connectButton; }
    QWidget* driveBusy() const { return _driveBusy; }
    // Shown beside the busy ring while the login waits; gives the login up.
    QWidget* cancelDriveButton() const { return _cancelDriveButton; }
    QLabel* infoValue(int index) const { return _infoValues.value(index); }

protected:
    // The drive client of a connection; tests point it at their fake drive.
    virtual std::unique_ptr<GoogleDriveService> makeDriveService();
    void keyPressEvent(QKeyEvent* event) override;

    void refreshView() override;
    std::optional<PictureRef> pictureRef() const override;
    QCoro::Task<> readRecord() override;
    QCoro::Task<> writePicture(std::optional<QString> path, CreateKeys keys) override;
    bool validateForm() override;
    QCoro::Task<std::optional<Saved>> write() override;
    void saved() override;

private:
    void _reload();
    QCoro::Task<> _connectGoogleDrive();
    void _initializeControllers(const Company& company);
    void _buildWidgets();
    void _buildDriveButtons();

    std::optional<Company> _company;
    bool _isConnectingDrive = false;
    // The drive folder id travels with the record; no control shows it.
    QString _driveFolderId;

    QWidget* _content = nullptr;
    ContactActions* _contacts = nullptr;
    QWidget* _documentsButton = nullptr;
    QWidget* _connectButton = nullptr;
    QWidget* _driveBusy = nullptr;
    QWidget* _cancelDriveButton = nullptr;
    // The login under way, which the cancel and the page's going end.
    std::weak_ptr<GoogleDriveService> _driveLogin;
    QList<QLabel*> _infoValues;
    QWidget* _busyAction = nullptr;
};

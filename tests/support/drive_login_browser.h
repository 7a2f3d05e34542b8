#pragma once

#include "core/services/google_drive_service.h"
#include "support/fake_drive_server.h"

#include <QNetworkAccessManager>

#include <chrono>
#include <memory>

// The user's browser in a drive login against the fake drive: it follows the consent address and every redirect, so
// that the code reaches the service's loopback as a real browser's would; or, when it does not return, it stays on
// the consent page and the login ends by its time-out.
class DriveLoginBrowser {
public:
    explicit DriveLoginBrowser(FakeDriveServer& drive, bool returns = true) : _drive(drive), _returns(returns) {}

    // A drive service on the fake drive that hands its consent address to this browser.
    std::unique_ptr<GoogleDriveService> driveService(std::chrono::milliseconds loginTimeout);

    int opened = 0;           // consent addresses handed over
    quint16 loopbackPort = 0; // the port the login listens on; 0: any free one

private:
    FakeDriveServer& _drive;
    bool _returns;
    QNetworkAccessManager _http;
};

#pragma once

#include "http_request.h"
#include "http_responder.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class LocalHttpServer;

// A small local server speaking the public-holiday service's country list (GET /api/v3/AvailableCountries).
class FakeHolidayServer {
public:
    FakeHolidayServer();
    ~FakeHolidayServer();

    QString baseUrl() const; // "http://127.0.0.1:PORT"
    // Makes it the installation's public-holiday base.
    void install() const;

    // The answer to the next requests.
    void answer(int status, const QByteArray& body);
    // The answer to GET /api/v3/PublicHolidays/{year}/{code}, per "year/code"; others get 404.
    void answerHolidays(int year, const QString& code, const QByteArray& body, int status = 200);
    // The "year/code" of every holidays request received, in order.
    QStringList holidayRequests() const { return _holidayRequests; }
    // Country list requests received.
    int countryRequests() const { return _countryRequests; }
    // Holds requests unanswered until released.
    void setStalled(bool stalled);

private:
    void _serve(const HttpRequest& request, const HttpResponder& responder);

    int _status = 200;
    QByteArray _body = "[]";
    bool _stalled = false;
    std::vector<HttpResponder> _held;
    QHash<QString, std::pair<int, QByteArray>> _holidays;
    QStringList _holidayRequests;
    int _countryRequests = 0;
    std::unique_ptr<LocalHttpServer> _server; // last: gone before what its handler uses
};

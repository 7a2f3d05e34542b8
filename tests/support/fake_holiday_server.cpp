/*
 * Serves a country list and public holidays by year and country over local HTTP, with answers the
 * test sets beforehand. _serve handles both: it records the request, then either keeps its
 * responder while stalled or writes the stored answer. install() points the process's settings at
 * this server, so it has to run before the code under test reads the holiday base.
 */
#include "support/fake_holiday_server.h"

#include "core/services/installation_settings.h"
#include "http_answer.h"
#include "support/local_http_server.h"

#include <QUrl>

namespace {

HttpAnswer jsonAnswer(int status, const QByteArray& body) {
    HttpAnswer answer;
    answer.status = status;
    answer.contentType = "application/json; charset=utf-8";
    answer.body = body;
    return answer;
}

} // namespace

FakeHolidayServer::FakeHolidayServer()
    : _server(std::make_unique<LocalHttpServer>(
          [this](HttpRequest&& request, const HttpResponder& responder) { _serve(request, responder); })) {}

FakeHolidayServer::~FakeHolidayServer() = default;

void FakeHolidayServer::_serve(const HttpRequest& request, const HttpResponder& responder) {
    const QString path = QUrl::fromPercentEncoding(request.path);
    // The leading slash yields an empty first segment, so /api/v3/PublicHolidays/2025/DE splits
    // into six, with the year at index 4 and the code at 5.
    const QStringList segments = path.split(QLatin1Char('/'));
    const bool get = request.method == "GET";
    if (get && path == QStringLiteral("/api/v3/AvailableCountries")) {
        ++_countryRequests;
        if (_stalled) {
            _held.push_back(responder);
            return;
        }
        responder.write(jsonAnswer(_status, _body));
        return;
    }
    // /api/v3/PublicHolidays/{year}/{code}
    if (get && segments.size() == 6 && path.startsWith(QStringLiteral("/api/v3/PublicHolidays/")) &&
        !segments[4].isEmpty() && !segments[5].isEmpty()) {
        // Must have the same form as the key built in answerHolidays, such as 2025/DE; the code's
        // case counts.
        const QString key = segments[4] + QLatin1Char('/') + segments[5];
        _holidayRequests.append(key);
        if (_stalled) {
            _held.push_back(responder);
            return;
        }
        const auto answer = _holidays.value(key, {404, QByteArray("{}")});
        responder.write(jsonAnswer(answer.first, answer.second));
        return;
    }
    HttpAnswer missing;
    missing.status = 404;
    responder.write(missing);
}

QString FakeHolidayServer::baseUrl() const {
    return _server->baseUrl();
}

void FakeHolidayServer::install() const {
    // Changes one field of a copy, so the other settings stay as they are.
    InstallationSettings settings = InstallationSettings::instance();
    settings.holidayBase = baseUrl();
    InstallationSettings::setInstance(settings);
}

void FakeHolidayServer::answer(int status, const QByteArray& body) {
    _status = status;
    _body = body;
}

void FakeHolidayServer::setStalled(bool stalled) {
    // Read when a request arrives, so a change applies to later requests.
    _stalled = stalled;
}

void FakeHolidayServer::answerHolidays(int year, const QString& code, const QByteArray& body, int status) {
    _holidays.insert(QString::number(year) + QLatin1Char('/') + code, {status, body});
}

#include "support/fake_holiday_server.h"

#include "core/services/installation_settings.h"

#include <QHttpServer>
#include <QHttpServerResponder>

#include <stdexcept>

FakeHolidayServer::FakeHolidayServer() : _server(std::make_unique<QHttpServer>()) {
    _server->route(QStringLiteral("/api/v3/AvailableCountries"), QHttpServerRequest::Method::Get,
                   [this](const QHttpServerRequest&, QHttpServerResponder&& responder) {
                       if (_stalled) {
                           _held.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
                           return;
                       }
                       responder.write(_body, {{"Content-Type", "application/json; charset=utf-8"}},
                                       QHttpServerResponder::StatusCode(_status));
                   });
    _server->route(
        QStringLiteral("/api/v3/PublicHolidays/<arg>/<arg>"), QHttpServerRequest::Method::Get,
        [this](const QString& year, const QString& code, const QHttpServerRequest&, QHttpServerResponder&& responder) {
            const QString key = year + QLatin1Char('/') + code;
            _holidayRequests.append(key);
            if (_stalled) {
                _held.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
                return;
            }
            const auto answer = _holidays.value(key, {404, QByteArray("{}")});
            responder.write(answer.second, {{"Content-Type", "application/json; charset=utf-8"}},
                            QHttpServerResponder::StatusCode(answer.first));
        });
    _port = _server->listen(QHostAddress::LocalHost, 0);
    if (!_port)
        throw std::runtime_error("FakeHolidayServer: cannot listen");
}

FakeHolidayServer::~FakeHolidayServer() = default;

QString FakeHolidayServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

void FakeHolidayServer::install() const {
    InstallationSettings settings = InstallationSettings::instance();
    settings.holidayBase = baseUrl();
    InstallationSettings::setInstance(settings);
}

void FakeHolidayServer::answer(int status, const QByteArray& body) {
    _status = status;
    _body = body;
}

void FakeHolidayServer::setStalled(bool stalled) {
    _stalled = stalled;
}

void FakeHolidayServer::answerHolidays(int year, const QString& code, const QByteArray& body, int status) {
    _holidays.insert(QString::number(year) + QLatin1Char('/') + code, {status, body});
}

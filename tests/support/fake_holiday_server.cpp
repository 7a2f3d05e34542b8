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

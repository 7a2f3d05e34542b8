#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>

// One public holiday as the public-holiday service lists it.
struct NagerHoliday {
    QString date;      // the day as the service writes it ("2025-04-25"); empty when absent
    QString localName; // in the country's language; empty when absent
    QString name;      // in English; empty when absent

    // Throws GeneralException when one of the holiday's keys holds a value of the wrong kind.
    static NagerHoliday fromJson(const nlohmann::ordered_json& json);
};

// One country the public-holiday service knows.
struct NagerCountry {
    QString countryCode;
    QString name;

    static NagerCountry fromJson(const nlohmann::ordered_json& json);
};

// Client of the public-holiday service (API root: public-holiday base + "/api/v3"). Plain GETs: no app headers,
// no offline check. The countries request runs under the REST client's whole-exchange time-out (ApiClient::
// requestTimeout) and fails with SocketException when it runs out; the holidays request runs under the time limit its
// caller gives, none by default. A refused status fails with GeneralException("Failed to load holidays: <status>") or
// ("Failed to load countries: <status>"); network failures fail with SocketException.
class NagerDateService {
public:
    NagerDateService();
    ~NagerDateService();

    // With a time limit the request fails with SocketException when it runs longer.
    QCoro::Task<QList<NagerHoliday>> getPublicHolidays(int year, QString countryCode,
                                                       std::optional<std::chrono::seconds> timeout = std::nullopt);
    QCoro::Task<QList<NagerCountry>> getAvailableCountries();

private:
    struct Impl;
    std::shared_ptr<Impl> _impl;
};

/*
 * Fetches public holidays and the list of countries as JSON and turns them into typed records.
 * Both public methods build a path and hand it to Impl::fetchList, which awaits fetch, refuses any
 * status but 200, parses the list and converts each item with the record's own fromJson. A running
 * request holds its own share of Impl, so the network manager lives at least as long as the
 * request.
 */
#include "core/services/nager_date_service.h"

#include "core/api/api_client.h"
#include "core/api/general_exception.h"
#include "core/api/http_text.h"
#include "core/api/socket_exception.h"
#include "core/services/installation_settings.h"
#include "core/utils/json_text.h"
#include "core/utils/reply_answer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include <chrono>
#include <optional>

namespace {

using Json = nlohmann::ordered_json;

const QString timeoutMessage = QStringLiteral("Connessione lenta o assente. Riprova più tardi.");

// Needed because find on a JSON value that is not an object just reports the key as absent:
// without this check a list item such as 42 would become a record of empty texts.
void checkObject(const Json& json) {
    if (!json.is_object())
        throw GeneralException(QStringLiteral("Elemento non valido: atteso un oggetto"));
}

// A text field, or "" when it is missing or null; any other kind is refused.
QString checkedTextOf(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return {};
    // Without this test, get would throw the JSON library's own type error and not the
    // GeneralException that callers are told to expect.
    if (!it->is_string())
        throw GeneralException(QStringLiteral("Valore non valido per ") + QLatin1String(key));
    return QString::fromStdString(it->get<std::string>());
}

// Follows the rules of checkedTextOf for a boolean: missing or null gives the fallback, and
// nothing is converted, so 1 or "true" is refused.
bool flagOf(const Json& json, const char* key, bool fallback) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return fallback;
    if (!it->is_boolean())
        throw GeneralException(QStringLiteral("Valore non valido per ") + QLatin1String(key));
    return it->get<bool>();
}

// The text is filled only for status 200; for other answers fetch leaves it empty and only the
// status is of use.
struct Fetched {
    int status = 0;
    QString text;
};

} // namespace

// The request functions are static and take a shared pointer in place of this, so that the
// coroutine's frame owns a share of Impl while it is suspended.
struct NagerDateService::Impl {
    QNetworkAccessManager http;

    // With a time-out, the whole exchange is aborted when it runs longer and fails with SocketException.
    static QCoro::Task<Fetched> fetch(std::shared_ptr<Impl> self, QString path,
                                      std::optional<std::chrono::seconds> timeout) {
        // The path must begin with a slash; the base has lost its trailing one in
        // InstallationSettings::read. The base is asked for on each request, so replaced settings
        // take effect with the next one.
        const QUrl url(InstallationSettings::instance().holidayBase + QStringLiteral("/api/v3") + path);
        std::unique_ptr<QNetworkReply> reply(self->http.get(QNetworkRequest(url)));
        // Converts the unit and keeps emptiness: 30 s becomes 30000 ms, and no time-out stays no
        // limit.
        const std::optional<std::chrono::milliseconds> limit = timeout;
        auto answered = ReplyAnswer::awaited<SocketException>(reply.get(), limit, timeoutMessage);
        const ReplyAnswer answer = co_await answered;
        Fetched fetched;
        fetched.status = answer.status;
        if (fetched.status == 200)
            fetched.text = HttpText::decode(answer.body, answer.contentType);
        co_return fetched;
    }

    static Json list(const QString& text) {
        const Json json = JsonText::parse(text, QStringLiteral("Risposta non valida: "));
        if (!json.is_array())
            throw GeneralException(QStringLiteral("Risposta non valida: attesa una lista"));
        return json;
    }

    // The records listed under path; an answer that is not a 200 fails with failure and the status.
    template <class Record>
    static QCoro::Task<QList<Record>> fetchList(std::shared_ptr<Impl> self, QString path,
                                                std::optional<std::chrono::seconds> timeout, QString failure) {
        auto request = fetch(std::move(self), std::move(path), timeout);
        const Fetched fetched = co_await request;
        // Checked before parsing, since an error answer need not be JSON and its text was not
        // kept. A 404 for holidays gives "Failed to load holidays: 404".
        if (fetched.status != 200)
            throw GeneralException(failure + QString::number(fetched.status));
        QList<Record> records;
        // An item that fromJson refuses throws out of the loop, so the caller gets the complete
        // list or a failure, not a part of it. An empty list gives no records and is not an error.
        for (const auto& item : list(fetched.text))
            records.append(Record::fromJson(item));
        co_return records;
    }
};

NagerHoliday NagerHoliday::fromJson(const nlohmann::ordered_json& json) {
    checkObject(json);
    NagerHoliday holiday;
    holiday.date = checkedTextOf(json, "date");
    holiday.localName = checkedTextOf(json, "localName");
    holiday.name = checkedTextOf(json, "name");
    // Read so that a value of the wrong kind fails as the others do; the record does not keep them.
    checkedTextOf(json, "countryCode");
    // The fallbacks do not reach the record; only the check matters. A missing flag passes, while
    // "global": "yes" throws.
    flagOf(json, "fixed", false);
    flagOf(json, "global", true);
    return holiday;
}

NagerCountry NagerCountry::fromJson(const nlohmann::ordered_json& json) {
    checkObject(json);
    // Filled by position, so the order must match the fields of NagerCountry; both are texts, and
    // a swap would still compile.
    return {checkedTextOf(json, "countryCode"), checkedTextOf(json, "name")};
}

NagerDateService::NagerDateService() : _impl(std::make_shared<Impl>()) {}

NagerDateService::~NagerDateService() = default;

QCoro::Task<QList<NagerHoliday>> NagerDateService::getPublicHolidays(int year, QString countryCode,
                                                                     std::optional<std::chrono::seconds> timeout) {
    // The code is percent-encoded so that it stays one path segment: 2025 and "IT" give
    // "/PublicHolidays/2025/IT", while the slash in "A/B" becomes %2F.
    const QString path = QStringLiteral("/PublicHolidays/") + QString::number(year) + QLatin1Char('/') +
                         QString::fromLatin1(QUrl::toPercentEncoding(countryCode));
    const std::optional<std::chrono::seconds> limit = timeout;
    auto request = Impl::fetchList<NagerHoliday>(_impl, path, limit, QStringLiteral("Failed to load holidays: "));
    QList<NagerHoliday> holidays = co_await request;
    co_return holidays;
}

QCoro::Task<QList<NagerCountry>> NagerDateService::getAvailableCountries() {
    // The country selector waits on this request: it runs under the REST client's time-out.
    auto timeoutTask = ApiClient::requestTimeout();
    // Awaited before the request is made, so time spent getting the limit does not count against
    // it.
    const std::chrono::seconds timeout = co_await timeoutTask;
    const QString path = QStringLiteral("/AvailableCountries");
    const std::optional<std::chrono::seconds> limit = timeout;
    auto request = Impl::fetchList<NagerCountry>(_impl, path, limit, QStringLiteral("Failed to load countries: "));
    QList<NagerCountry> countries = co_await request;
    co_return countries;
}

#include "data/repositories/engagement_repository.h"

#include "core/api/app_exception.h"
#include "core/database/database_exception.h"
#include "core/utils/background_work.h"
#include "core/utils/task_group.h"
#include "data/repositories/detail/repository_helper.h"
#include "data/repositories/detail/upcoming_engagements_read.h"

#include <QStringList>
#include <QTime>

#include <algorithm>
#include <limits>

#include <coroutine>
#include <exception>
#include <functional>
#include <vector>

using Row = RepositoryHelper::Row;

namespace {

const CacheTable kEngagementTable{EngagementRepository::resource, QStringLiteral("EN01_ID")};

QString dateText(const std::optional<QDateTime>& value) {
    return value ? value->toString(Qt::ISODateWithMs) : QString::fromUtf8("null");
}

// The last day a window reaches. The service takes in the whole day of a date-only end bound, and a window that
// ends at a midnight holds nothing of that day: asking it would read one day too many.
QDate lastDayOf(const QDateTime& end) {
    return end.time() == QTime(0, 0) ? end.date().addDays(-1) : end.date();
}

QString describe(const std::exception_ptr& failure) {
    return AppException::describe(failure);
}

void print(const QString& line) {
    RepositoryHelper::print(line);
}

} // namespace

// The outcome of a company read that others joined; waiters resume when it is set.
struct EngagementRepository::PendingRead {
    bool finished = false;
    QList<Engagement> result;
    std::exception_ptr failure;
    std::vector<std::coroutine_handle<>> waiters;

    void finish(QList<Engagement> list, std::exception_ptr error) {
        result = std::move(list);
        failure = std::move(error);
        finished = true;
        auto ready = std::move(waiters);
        waiters.clear();
        for (auto waiter : ready)
            waiter.resume();
    }
};

struct EngagementRepository::PendingAwaiter {
    std::shared_ptr<PendingRead> pending;
    bool await_ready() const noexcept { return pending->finished; }
    void await_suspend(std::coroutine_handle<> waiter) { pending->waiters.push_back(waiter); }
    void await_resume() const noexcept {}
};

QHash<QString, std::shared_ptr<EngagementRepository::PendingRead>>& EngagementRepository::_activeRequests() {
    static QHash<QString, std::shared_ptr<PendingRead>> requests;
    return requests;
}

QString EngagementRepository::requestKey(int companyId, const std::optional<QDateTime>& startDate,
                                         const std::optional<QDateTime>& endDate) {
    const auto instant = [](const std::optional<QDateTime>& value) {
        if (!value || !value->isValid())
            return QString::fromUtf8("null");
        return QString::number(value->toMSecsSinceEpoch());
    };
    return QStringList{QString::number(companyId), instant(startDate), instant(endDate), QString::fromUtf8("null"),
                       QString::fromUtf8("null")}
        .join(QLatin1Char('_'));
}

QDateTime EngagementRepository::lastOfflineMoment(const QDateTime& endDate) {
    // The end day as it reads in the end's own zone, closing one second before local midnight.
    return QDateTime(endDate.date(), QTime(23, 59, 59), Qt::LocalTime);
}

QCoro::Task<QList<Engagement>> EngagementRepository::getEngagementsByCompany(int companyId,
                                                                             std::optional<QDateTime> startDate,
                                                                             std::optional<QDateTime> endDate,
                                                                             IdsAnswered idsAnswered) {
    const QString key = requestKey(companyId, startDate, endDate);
    auto& active = _activeRequests();
    if (const auto running = active.constFind(key); running != active.constEnd()) {
        print(QString::fromUtf8("ENGAGEMENT REPO: Richiesta duplicata intercettata (Key: ") + key +
              QString::fromUtf8("). Attendo risultato esistente."));
        const std::shared_ptr<PendingRead> pending = *running;
        PendingAwaiter joined{pending};
        co_await joined;
        if (pending->failure)
            std::rethrow_exception(pending->failure);
        co_return pending->result;
    }

    const auto pending = std::make_shared<PendingRead>();
    active.insert(key, pending);
    auto read = settle(_getEngagementsByCompanyImplementation(companyId, startDate, endDate, std::move(idsAnswered)));
    const Settled<QList<Engagement>> outcome = co_await read;
    if (active.value(key) == pending)
        active.remove(key);
    QList<Engagement> result = outcome.value.value_or(QList<Engagement>{});
    pending->finish(result, outcome.failure);
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return result;
}

QCoro::Task<QList<Engagement>> EngagementRepository::_getEngagementsByCompanyImplementation(
    int companyId, std::optional<QDateTime> startDate, std::optional<QDateTime> endDate, IdsAnswered idsAnswered) {
    print(QString::fromUtf8("ENGAGEMENT REPO: Richiesta interventi per azienda %1. Start: %2, End: %3")
              .arg(companyId)
              .arg(dateText(startDate), dateText(endDate)));
    QString endpoint = resource + QString::fromUtf8("?EN01_ID_CM01=") + QString::number(companyId) +
                       QString::fromUtf8("&EN01_ISDELETED=0");
    if (startDate && endDate)
        endpoint += QString::fromUtf8("&EN01_DATE_INI_between=") +
                    startDate->toString(QString::fromUtf8("yyyy-MM-dd")) + QLatin1Char(',') +
                    lastDayOf(*endDate).toString(QString::fromUtf8("yyyy-MM-dd"));
    else if (startDate)
        endpoint +=
            QString::fromUtf8("&EN01_DATE_INI_gt=") + startDate->toString(QString::fromUtf8("yyyy-MM-dd HH:mm:ss"));

    auto online = settle(_onlineEngagementsByCompany(endpoint, std::move(idsAnswered)));
    Settled<QList<Engagement>> answered = co_await online;
    if (answered.ok())
        co_return std::move(*answered.value);
    RepositoryHelper::rethrowWithoutFallback(answered.failure);
    print(QString::fromUtf8("Errore API getEngagementsByCompany, tento offline: ") + describe(answered.failure));
    auto offline = _offlineEngagementsByCompany(companyId, startDate, endDate);
    auto outcome = co_await offline;
    co_return outcome;
}

QCoro::Task<QList<Engagement>> EngagementRepository::_onlineEngagementsByCompany(QString endpoint,
                                                                                 IdsAnswered idsAnswered) {
    auto request = _api.getBytes(endpoint);
    const QByteArray body = co_await request;
    print(QString::fromUtf8("ENGAGEMENT REPO: Risposta API ricevuta."));
    // A board's window is megabytes of JSON: decoded and made into records off the UI thread, which goes on
    // painting (the busy ring) and taking input meanwhile.
    struct Decoded {
        Row rows;
        Settled<QList<Engagement>> engagements;
        bool inPlace = false; // read without a JSON tree: the cache reads the answer's bytes itself
    };
    const std::function<Decoded()> decode = [body] {
        Decoded decoded;
        if (std::optional<QList<Engagement>> read = RepositoryHelper::recordsInPlace<Engagement>(body)) {
            decoded.engagements.value = std::move(read);
            decoded.inPlace = true;
            return decoded;
        }
        decoded.rows = RepositoryHelper::decodeList(body);
        const Row& rows = decoded.rows;
        decoded.engagements = attempt([&rows] { return RepositoryHelper::buildAll<Engagement>(rows); });
        return decoded;
    };
    // Told before the records are made, so that what it asks for goes out before the decoding's threads take the
    // cores.
    if (idsAnswered) {
        if (std::optional<QList<int>> ids = AnswerRows::integers(body, "EN01_ID"))
            idsAnswered(std::move(*ids));
    }
    auto decoding = BackgroundWork::run<Decoded>(decode);
    Decoded decoded = co_await decoding;
    Row rows = std::move(decoded.rows);
    Settled<QList<Engagement>> engagements = std::move(decoded.engagements);
    const qsizetype received = decoded.inPlace ? engagements.value->size() : qsizetype(rows.size());
    print(QString::fromUtf8("ENGAGEMENT REPO: Decodificati %1 interventi dal server.").arg(received));

    // The cache only serves the offline case: the board does not wait for it, and a failed write leaves the
    // online rows good. Queued before any fallback's query, which then reads these rows.
    const QString failed = QString::fromUtf8("Errore caching getEngagementsByCompany: ");
    const QString done = QString::fromUtf8("ONLINE ENGAGEMENT: Caching %1 items to DB completed.").arg(received);
    if (decoded.inPlace && received > 0)
        _db.batchInsertLater(resource, body, failed, done);
    else
        _db.batchInsertLater(resource, std::move(rows), failed, done);
    co_return std::move(engagements.get());
}

QCoro::Task<QList<Engagement>> EngagementRepository::_offlineEngagementsByCompany(int companyId,
                                                                                  std::optional<QDateTime> startDate,
                                                                                  std::optional<QDateTime> endDate) {
    auto local = settle(_cachedEngagementsByCompany(companyId, startDate, endDate));
    Settled<QList<Engagement>> read = co_await local;
    if (read.ok())
        co_return std::move(*read.value);
    print(QString::fromUtf8("Errore query locale EngagementRepository: ") + describe(read.failure));
    // A cache another program holds is no empty history: the page says so.
    if (DatabaseException::isBusy(read.failure))
        std::rethrow_exception(read.failure);
    co_return QList<Engagement>{};
}

QCoro::Task<QList<Engagement>> EngagementRepository::_cachedEngagementsByCompany(int companyId,
                                                                                 std::optional<QDateTime> startDate,
                                                                                 std::optional<QDateTime> endDate) {
    print(QString::fromUtf8("OFFLINE ENGAGEMENT: Inizio query locale per azienda %1").arg(companyId));
    const QVariantList company{companyId};
    const QString ofCompany = QString::fromUtf8("EN01_ID_CM01 = ?");
    const QString liveOfCompany = QString::fromUtf8("EN01_ID_CM01 = ? AND EN01_ISDELETED = 0");
    QString where;
    QVariantList arguments;
    offlineWindowQuery(companyId, startDate, endDate, where, arguments);
    const QString byStart = QString::fromUtf8("EN01_DATE_INI ASC");
    // The three queries go to the worker's queue at once, so that it runs them back to back instead of waiting on
    // this thread between them; each is awaited, and told, in turn, and the first that failed fails the read.
    auto allCount = settle(_db.count(resource, ofCompany, company));
    auto liveCount = settle(_db.count(resource, liveOfCompany, company));
    // The records straight from the columns, on the cache's worker: a board's history is no JSON tree first.
    auto windowQuery = settle(_db.records<Engagement>(resource, where, arguments, byStart));
    const Settled<qint64> all = co_await allCount;
    const Settled<qint64> live = co_await liveCount;
    Settled<CachedRecords<Engagement>> window = co_await windowQuery;
    print(QString::fromUtf8("OFFLINE ENGAGEMENT: Trovati %1 record totali per azienda nel DB.").arg(all.get()));
    print(QString::fromUtf8("OFFLINE ENGAGEMENT: Trovati %1 record non cancellati.").arg(live.get()));
    CachedRecords<Engagement> read = std::move(window.get());
    if (read.first)
        print(QString::fromUtf8("OFFLINE ENGAGEMENT: Primo record raw: ") + QString::fromStdString(read.first->dump()));
    for (const auto& [row, failure] : read.unbuilt)
        print(QString::fromUtf8("OFFLINE ENGAGEMENT: Errore parsing JSON intervento: ") + describe(failure) +
              QString::fromUtf8(". JSON: ") + QString::fromStdString(row.dump()));
    QList<Engagement> engagements = std::move(read.records);
    print(QString::fromUtf8("OFFLINE ENGAGEMENT: Parsati %1 oggetti corretti.").arg(engagements.size()));

    if (startDate || endDate) {
        print(QString::fromUtf8("OFFLINE ENGAGEMENT: Filtraggio date: Start=") + dateText(startDate) +
              QString::fromUtf8(", End=") + dateText(endDate));
        // The query's bounds are whole days with a day to spare for dates written in another zone; the rule
        // itself is exact on the few rows at the edges.
        // A start from startDate on and before lastOfflineMoment(endDate), with the bounds worked out once: one
        // zone lookup each, not one per engagement.
        const qint64 from = startDate ? startDate->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
        const qint64 until =
            endDate ? lastOfflineMoment(*endDate).toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
        // A start whose own calendar day lies three days or more inside the bounds' local days is inside whatever
        // the zones (no offset reaches a day): read off its wall date, with no zone lookup. Only the starts near
        // the edges are placed exactly.
        const auto localDay = [](qint64 msecs) { return QDateTime::fromMSecsSinceEpoch(msecs).date().toJulianDay(); };
        const qint64 surelyFrom = startDate ? localDay(from) + 3 : std::numeric_limits<qint64>::min();
        const qint64 surelyUntil = endDate ? localDay(until) - 3 : std::numeric_limits<qint64>::max();
        const auto outside = [from, until, surelyFrom, surelyUntil](const Engagement& engagement) {
            if (!engagement.dateIni)
                return true;
            const qint64 day = engagement.dateIni->date().toJulianDay();
            if (day >= surelyFrom && day <= surelyUntil)
                return false;
            const qint64 at = engagement.dateIni->toMSecsSinceEpoch();
            return at < from || at >= until;
        };
        engagements.removeIf(outside);
        print(QString::fromUtf8("OFFLINE ENGAGEMENT: Dopo filtro date rimasti: %1").arg(engagements.size()));
    }
    co_return engagements;
}

void EngagementRepository::offlineWindowQuery(int companyId, const std::optional<QDateTime>& startDate,
                                              const std::optional<QDateTime>& endDate, QString& where,
                                              QVariantList& arguments) {
    where = QString::fromUtf8("EN01_ID_CM01 = ? AND EN01_ISDELETED = 0");
    arguments = {companyId};
    if (!startDate && !endDate)
        return;
    where += QString::fromUtf8(" AND EN01_DATE_INI IS NOT NULL");
    // Stored starts read "yyyy-MM-dd..." in local time, UTC or with an offset: compared as text against the window's
    // days widened by one, they keep every row that can pass and leave out the rest of the history. A start written
    // in any other form is kept for the exact rule.
    const auto day = [](const QDate& date) { return date.toString(QString::fromUtf8("yyyy-MM-dd")); };
    QString bounds;
    if (startDate) {
        const QDate first =
            std::min({startDate->date(), startDate->toLocalTime().date(), startDate->toUTC().date()}).addDays(-1);
        bounds += QString::fromUtf8("EN01_DATE_INI >= ?");
        arguments << day(first);
    }
    if (endDate) {
        // The end's own day closes the window (see lastOfflineMoment); the text bound is exclusive.
        const QDate last = endDate->date().addDays(2);
        bounds += QString::fromUtf8(bounds.isEmpty() ? "EN01_DATE_INI < ?" : " AND EN01_DATE_INI < ?");
        arguments << day(last);
    }
    where += QString::fromUtf8(" AND ((") + bounds +
             QString::fromUtf8(") OR EN01_DATE_INI NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*')");
}

QCoro::Task<QList<Engagement>> EngagementRepository::getEngagementsByIds(QList<int> ids, int companyId) {
    if (ids.isEmpty())
        co_return QList<Engagement>{};
    const qsizetype limit = RepositoryHelper::rowLimit();
    std::vector<CachedRead> reads;
    for (const QList<int>& part : RepositoryHelper::idChunks(ids)) {
        CachedRead read;
        read.method = QString::fromUtf8("getEngagementsByIds");
        read.endpoint = resource + QString::fromUtf8("?EN01_ID_CM01=") + QString::number(companyId) +
                        QString::fromUtf8("&EN01_ISDELETED=0&EN01_ID_in=") + RepositoryHelper::idList(part) +
                        QString::fromUtf8("&limit=") + QString::number(limit);
        read.limit = limit;
        read.flavour = CacheFlavour::Append;
        read.table = resource;
        read.where = QString::fromUtf8("EN01_ID_CM01 = ? AND EN01_ISDELETED = 0 AND EN01_ID IN (") +
                     RepositoryHelper::placeholders(part.size()) + QLatin1Char(')');
        read.arguments << companyId;
        for (int id : part)
            read.arguments << id;
        reads.push_back(std::move(read));
    }
    auto joined = RepositoryHelper::readJoined<Engagement>(_api, _db, std::move(reads));
    QList<Engagement> engagements = co_await joined;
    co_return engagements;
}

QCoro::Task<QList<Engagement>> EngagementRepository::getEngagementsByDuplicateId(int companyId, int duplicateId) {
    CachedRead read = RepositoryHelper::companyLiveRead(
        QString::fromUtf8("getEngagementsByDuplicateId"), resource, QString::fromUtf8("EN01"), companyId,
        QString::fromUtf8("EN01_ID_DUPLICA"), duplicateId, std::nullopt);
    auto list = RepositoryHelper::readList<Engagement>(_api, _db, std::move(read));
    auto outcome = co_await list;
    co_return outcome;
}

QCoro::Task<Engagement> EngagementRepository::getEngagementById(int id) {
    CachedRead read;
    read.method = QString::fromUtf8("getEngagementById");
    read.endpoint = resource + QLatin1Char('/') + QString::number(id);
    read.flavour = CacheFlavour::SingleRow;
    read.table = resource;
    read.where = QString::fromUtf8("EN01_ID = ?");
    read.arguments << id;
    auto one = RepositoryHelper::readOne<Engagement>(_api, _db, std::move(read));
    auto outcome = co_await one;
    co_return outcome;
}

QCoro::Task<Engagement> EngagementRepository::createEngagement(Engagement engagement, CreateKeys keys) {
    // The id goes as the caller set it (0 for a new engagement); the answer carries the service's own.
    const Row body = engagement.toJson();
    auto request = RepositoryHelper::create<Engagement>(_api, _db, kEngagementTable, body, keys);
    auto outcome = co_await request;
    co_return outcome;
}

QCoro::Task<Engagement> EngagementRepository::updateEngagement(Engagement engagement) {
    const Row body = engagement.toJson();
    auto request = RepositoryHelper::update<Engagement>(_api, _db, kEngagementTable, engagement.id, body);
    auto outcome = co_await request;
    co_return outcome;
}

QCoro::Task<> EngagementRepository::deleteEngagement(int id) {
    const QString endpoint = resource + QLatin1Char('/') + QString::number(id);
    auto removal = _api.delete_(endpoint);
    co_await removal;
    CacheMirror::drop(_db, kEngagementTable, id);
}

QCoro::Task<QList<Engagement>> EngagementRepository::getUpcomingEngagements(int companyId) {
    return UpcomingEngagementsRead::getUpcomingEngagements(_api, _db, companyId);
}

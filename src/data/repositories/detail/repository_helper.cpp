/*
 * Carries the steps of cached reads and writes that do not depend on a record type, for the
 * header's templates to call. A read is described by a CachedRead, which the company builders here
 * fill; its answer is decoded and checked for shape, then queued for the cache. When the request
 * fails, _fallsBack decides whether the cache may answer, and _cachedRows prints the failure and
 * runs the query. Failures travel as exception_ptr, so the request's own error can still be raised
 * after the cache has been tried. The two read limits are shared by the whole process.
 */
#include "data/repositories/detail/repository_helper.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <charconv>

#include "core/api/read_cancelled.h"
#include "core/api/untrusted_service_exception.h"
#include "core/utils/json_text.h"

#include <QDebug>

namespace {

RepositoryHelper::Row parse(const QString& body) {
    return JsonText::parse(body, QStringLiteral("Risposta del server non valida: "));
}

RepositoryHelper::Row parse(const QByteArray& body) {
    return JsonText::parse(body, QStringLiteral("Risposta del server non valida: "));
}

// Valid JSON can still be the wrong shape. An object let through here would have its members
// counted as rows by size(), and so by checkLimit.
RepositoryHelper::Row requireList(RepositoryHelper::Row rows) {
    if (!rows.is_array())
        throw GeneralException(QStringLiteral("Risposta del server non valida: attesa una lista"));
    return rows;
}

RepositoryHelper::Row requireObject(RepositoryHelper::Row row) {
    if (!row.is_object())
        throw GeneralException(QStringLiteral("Risposta del server non valida: atteso un oggetto"));
    return row;
}

} // namespace

RepositoryHelper::Row RepositoryHelper::decodeList(const QString& body) {
    return requireList(parse(body));
}

RepositoryHelper::Row RepositoryHelper::decodeRow(const QString& body) {
    return requireObject(parse(body));
}

RepositoryHelper::Row RepositoryHelper::decodeList(const QByteArray& body) {
    return requireList(parse(body));
}

RepositoryHelper::Row RepositoryHelper::decodeRow(const QByteArray& body) {
    return requireObject(parse(body));
}

void RepositoryHelper::print(const QString& line) {
    qInfo().noquote() << line;
}

namespace {
QString writeFailureLine(const CachedRead& read) {
    if (!read.writeFailureLine.isEmpty())
        return read.writeFailureLine;
    return QStringLiteral("Errore caching ") + read.method + QStringLiteral(": ");
}
} // namespace

void RepositoryHelper::writeThrough(DatabaseHelper& db, const CachedRead& read, QByteArray answer) {
    // An append from raw bytes has no parent filter, so a snapshot sent this way would keep rows
    // the service no longer has. _answeredList tests the flavour before choosing this overload.
    Q_ASSERT(read.flavour != CacheFlavour::Snapshot);
    db.batchInsertLater(read.table, std::move(answer), writeFailureLine(read));
}

void RepositoryHelper::writeThrough(DatabaseHelper& db, const CachedRead& read, Row rows) {
    const QString failureLine = writeFailureLine(read);
    switch (read.flavour) {
    case CacheFlavour::Append:
    // _answeredOne wraps its object in a one-element array, so a single row goes through the same
    // insert as a list.
    case CacheFlavour::SingleRow:
        db.batchInsertLater(read.table, std::move(rows), failureLine);
        break;
    case CacheFlavour::Snapshot: {
        const QVariantList arguments{read.snapshotValue};
        // The column name becomes part of the SQL text and only the value is bound, so
        // snapshotColumn must come from code. An empty answer still replaces: the parent's cached
        // rows go and none come in.
        const QString where = read.snapshotColumn + QStringLiteral(" = ?");
        db.replaceRowsLater(read.table, where, arguments, std::move(rows), failureLine);
        break;
    }
    }
}

QCoro::Task<> RepositoryHelper::remove(ApiClient& api, QString resource, qint64 id) {
    const QString endpoint = resource + QLatin1Char('/') + QString::number(id);
    auto request = api.delete_(endpoint);
    co_await request;
}

QCoro::Task<> RepositoryHelper::remove(ApiClient& api, DatabaseHelper& db, CacheTable table, qint64 id) {
    auto request = remove(api, table.name, id);
    // A refused or offline delete throws here, so the cached row stays until the service has
    // acknowledged.
    co_await request;
    CacheMirror::drop(db, table, id);
}

namespace {
// See rethrowWithoutFallback.
bool mayNotFallBack(const std::exception_ptr& failure) {
    return ReadCancelled::is(failure) || UntrustedServiceException::is(failure);
}
} // namespace

bool RepositoryHelper::_fallsBack(const CachedRead& read, const std::exception_ptr& failure) {
    // Tested before the read's own options, so no CachedRead setting can send a cancelled read or
    // a refused secure connection to the cache.
    if (mayNotFallBack(failure))
        return false;
    if (!read.onlyWhenRefusedOffline)
        return true;
    // The choice rests on the printed text and is case-sensitive: rewording those errors changes
    // which reads fall back.
    const QString printed = AppException::describe(failure);
    return printed.contains(QLatin1String("Offline Mode")) || printed.contains(QLatin1String("SocketException"));
}

namespace {
// Plain variables without a lock, also read on background threads through decodedList. Change them
// only while no read is running.
qsizetype gRowLimit = RepositoryHelper::kRowLimit;
qsizetype gIdsPerRequest = RepositoryHelper::kIdsPerRequest;
} // namespace

qsizetype RepositoryHelper::rowLimit() {
    return gRowLimit;
}

qsizetype RepositoryHelper::idsPerRequest() {
    return gIdsPerRequest;
}

Settled<RepositoryHelper::Row> RepositoryHelper::decodedList(const Settled<QByteArray>& answered,
                                                             const QString& method) {
    // answered.get() sits inside the attempt so that a failed request, a bad body and a reached
    // limit all come out as the same kind of result.
    return attempt([&answered, &method] {
        Row rows = decodeList(answered.get());
        checkLimit(method, qsizetype(rows.size()));
        return rows;
    });
}

void RepositoryHelper::setReadLimits(qsizetype rows, qsizetype idsPerRequest) {
    gRowLimit = rows > 0 ? rows : kRowLimit;
    gIdsPerRequest = idsPerRequest > 0 ? idsPerRequest : kIdsPerRequest;
}

// With 2 ids per request, {5, 3, 5, 8} gives {5, 3} and {8}. No ids give no chunks, hence no
// request.
QList<QList<int>> RepositoryHelper::idChunks(const QList<int>& ids) {
    QList<QList<int>> parts;
    QSet<int> seen;
    seen.reserve(ids.size());
    for (int id : ids) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        // isEmpty() has to come first, as last() needs a non-empty list.
        if (parts.isEmpty() || parts.last().size() == idsPerRequest()) {
            parts.append(QList<int>());
            parts.last().reserve(std::min(idsPerRequest(), ids.size()));
        }
        parts.last().append(id);
    }
    return parts;
}

QString RepositoryHelper::idList(const QList<int>& ids) {
    // Written digit by digit: a request by ids carries hundreds of them.
    QByteArray text;
    // Room for seven digits and a comma per id; longer ids only make the buffer grow.
    text.reserve(ids.size() * 8);
    // The longest int, "-2147483648", takes 11 characters, so to_chars cannot run out of room. It
    // writes no terminator, hence the length taken from written.ptr.
    char digits[16];
    for (int id : ids) {
        if (!text.isEmpty())
            text += ',';
        const auto written = std::to_chars(digits, digits + sizeof digits, id);
        text.append(digits, written.ptr - digits);
    }
    return QString::fromLatin1(text);
}

QString RepositoryHelper::placeholders(qsizetype count) {
    if (count <= 0)
        return QString();
    // For 3 values: five commas, then positions 0, 2 and 4 become "?", giving "?,?,?". The guard
    // above keeps a count of 0 from asking for a length of -1.
    QString text(count * 2 - 1, u',');
    for (qsizetype i = 0; i < count; ++i)
        text[i * 2] = u'?';
    return text;
}

void RepositoryHelper::checkLimit(const QString& method, qsizetype rows, qsizetype limit) {
    // Reaching the limit already counts as cut, since a full answer looks the same as a truncated
    // one: with 9999, 9998 rows pass and 9999 fail.
    if (limit <= 0 || rows < limit)
        return;
    const LimitReached cut(
        QStringLiteral("%1: la risposta ha raggiunto il limite di %2 righe e potrebbe essere incompleta")
            .arg(method)
            .arg(limit));
    // Printed here because readList raises LimitReached before the fallback that would otherwise
    // print the failure.
    print(QStringLiteral("Errore API ") + method + QStringLiteral(": ") + cut.toString());
    throw cut;
}

QCoro::Task<RepositoryHelper::Row> RepositoryHelper::cachedRowById(DatabaseHelper& db, QString method, QString table,
                                                                   QString idColumn, int id,
                                                                   std::exception_ptr failure) {
    // Must precede the print and the query. failure must hold an exception, since it is described
    // and possibly rethrown below.
    rethrowWithoutFallback(failure);
    print(QStringLiteral("Errore API ") + method + QStringLiteral(", tento offline: ") +
          AppException::describe(failure));
    const QString where = idColumn + QStringLiteral(" = ?");
    const QVariantList arguments{id};
    auto query = db.query(table, where, arguments);
    // A failing query raises its own error here, unlike in _cachedRows, which can turn one into an
    // empty list.
    const Row cached = co_await query;
    if (cached.empty())
        std::rethrow_exception(failure);
    Row row = cached[0];
    co_return row;
}

// Prefix "CM02" and company 4 give "CM02_ID_CM01=4" in the request and "CM02_ID_CM01 = ?" in the
// cache query. The same orderBy text serves both, so it must be valid in each. The fallback has no
// limit and may give more rows than the service would.
CachedRead RepositoryHelper::companyRead(QString method, QString table, QString prefix, int companyId, QString orderBy,
                                         int limit) {
    const QString companyColumn = prefix + QStringLiteral("_ID_CM01");
    CachedRead read;
    read.method = std::move(method);
    read.endpoint = table + QLatin1Char('?') + companyColumn + QLatin1Char('=') + QString::number(companyId) +
                    QStringLiteral("&order_by=") + orderBy + QStringLiteral("&limit=") + QString::number(limit);
    read.flavour = CacheFlavour::Append;
    read.table = table;
    read.where = companyColumn + QStringLiteral(" = ?");
    read.arguments = {companyId};
    read.orderBy = std::move(orderBy);
    return read;
}

CachedRead RepositoryHelper::companyLiveRead(QString method, QString table, const QString& prefix, int companyId,
                                             const QString& column, int value, std::optional<qsizetype> limit) {
    CachedRead read;
    read.method = std::move(method);
    read.endpoint = table + QLatin1Char('?') + prefix + QStringLiteral("_ID_CM01=") + QString::number(companyId) +
                    QLatin1Char('&') + column + QLatin1Char('=') + QString::number(value) + QLatin1Char('&') + prefix +
                    QStringLiteral("_ISDELETED=0");
    // The limit goes both into the request and into read.limit; without the second, _answeredList
    // would not notice a cut answer.
    if (limit) {
        read.endpoint += QStringLiteral("&limit=") + QString::number(*limit);
        read.limit = *limit;
    }
    read.flavour = CacheFlavour::Append;
    read.table = std::move(table);
    read.where = prefix + QStringLiteral("_ID_CM01 = ? AND ") + column + QStringLiteral(" = ? AND ") + prefix +
                 QStringLiteral("_ISDELETED = 0");
    // In the order of the placeholders in where: company first, then the column's value. The
    // deleted flag is written out and takes no argument.
    read.arguments = {companyId, value};
    return read;
}

CachedRead RepositoryHelper::companySnapshot(QString method, QString table, QString companyColumn, int companyId) {
    CachedRead read;
    read.method = std::move(method);
    read.flavour = CacheFlavour::Snapshot;
    read.table = std::move(table);
    read.snapshotValue = companyId;
    // Built before companyColumn is moved from below. The filter matches snapshotColumn and
    // snapshotValue, so the fallback reads the same rows that a successful answer replaces.
    read.where = companyColumn + QStringLiteral(" = ?");
    read.snapshotColumn = std::move(companyColumn);
    read.arguments = {companyId};
    return read;
}

void RepositoryHelper::rethrowIfCut(const std::exception_ptr& failure) {
    if (!failure)
        return;
    // An exception_ptr shows its type only by being thrown and caught. A LimitReached leaves with
    // its original object; other types are swallowed, and the caller goes on to its fallback.
    try {
        std::rethrow_exception(failure);
    } catch (const LimitReached&) {
        throw;
    } catch (...) {
    }
}

void RepositoryHelper::rethrowWithoutFallback(const std::exception_ptr& failure) {
    if (mayNotFallBack(failure))
        std::rethrow_exception(failure);
}

void RepositoryHelper::_printFallback(const CachedRead& read, const std::exception_ptr& failure) {
    const QString line = read.fallbackLine.isEmpty()
                             ? QStringLiteral("Errore API ") + read.method + QStringLiteral(", tento offline: ")
                             : read.fallbackLine;
    print(line + AppException::describe(failure));
}

// read is held by reference across the wait, so the caller must keep it alive until this task
// ends, as readList and readOne do with their own copy.
QCoro::Task<RepositoryHelper::Row> RepositoryHelper::_cachedRows(DatabaseHelper& db, const CachedRead& read,
                                                                 std::exception_ptr failure) {
    _printFallback(read, failure);
    auto query = settle(db.query(read.table, read.where, read.arguments, read.orderBy));
    Settled<Row> queried = co_await query;
    if (queried.ok())
        co_return std::move(*queried.value);
    // A locked cache is raised even when the read tolerates query failures: its rows may exist,
    // and an empty list would say there are none.
    if (read.localQueryFailureLine.isEmpty() || DatabaseException::isBusy(queried.failure))
        std::rethrow_exception(queried.failure);
    print(read.localQueryFailureLine + AppException::describe(queried.failure));
    // readList still raises the request's error for this empty result when reraiseWhenEmpty is
    // set, and readOne does so regardless.
    co_return Row::array();
}

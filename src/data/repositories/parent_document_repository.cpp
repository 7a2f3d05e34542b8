/*
 * Carries out the requests for documents of a parent record and makes sense of the answers, whose
 * shape may vary. Lists are strict: a body that is no JSON fails the read. Creates are lenient: an
 * answer that cannot be used falls back to the document as sent. The template's bodies live here,
 * so the kinds it serves are the ones instantiated at the end.
 */
#include "data/repositories/parent_document_repository.h"

#include "core/api/general_exception.h"

#include <QRegularExpression>

#include <limits>

namespace {

using Row = RepositoryHelper::Row;

std::optional<Row> parse(const QString& body) {
    // The false turns off parse exceptions, so bad text gives a discarded value instead. The JSON
    // text "null" is valid and comes back as a value, not as nullopt.
    Row value = Row::parse(body.toStdString(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// The value must already be known to be an integer. Unsigned numbers are tested on their own,
// since one above the signed 64-bit range would wrap when read as int64. 3000000000 does not fit
// an int and gives nullopt.
std::optional<int> intInRange(const Row& value) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v <= std::uint64_t(std::numeric_limits<int>::max()))
            return int(v);
        return std::nullopt;
    }
    const auto v = value.get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(v);
}

// Text such as "+12" or "012" that is no JSON but still names an id.
std::optional<int> wholeNumber(const QString& text) {
    static const QRegularExpression form(QStringLiteral(R"(^[+-]?[0-9]+$)"));
    const QString trimmed = text.trimmed();
    if (!form.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The pattern does not bound the length, so toInt can still overflow: "+99999999999" gives
    // nullopt.
    const int id = trimmed.toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

} // namespace

template <class Document> QCoro::Task<QList<Document>> ParentDocumentRepository<Document>::documentsOf(int parentId) {
    const QString resource = QLatin1String(Document::resource);
    // No temporary shares a full-expression with co_await: g++ 12 can destroy such temporaries twice.
    const ApiClient::QueryParameters query{{QString::fromStdString(Document::parentKey()), parentId}};
    auto request = _apiClient.get(resource, query);
    const QString body = co_await request;
    const std::optional<Row> answer = parse(body);
    if (!answer)
        throw GeneralException(QString::fromUtf8("Risposta del server non valida per ") + resource);
    // Points into answer to avoid copying the list, so answer must live until the loop is done.
    const Row* rows = &*answer;
    if (answer->is_object() && answer->contains(Document::resource)) {
        rows = &answer->at(Document::resource);
        if (!rows->is_array())
            throw GeneralException(QString::fromUtf8("Risposta del server non valida: ") + resource +
                                   QString::fromUtf8(" non è una lista"));
    } else if (!answer->is_array()) {
        co_return {};
    }
    QList<Document> documents;
    // Nothing is caught here: one row that fromJson rejects fails the whole read.
    for (const auto& row : *rows)
        documents.append(Document::fromJson(row));
    co_return documents;
}

template <class Document>
QCoro::Task<Document> ParentDocumentRepository<Document>::createDocument(Document document, CreateKeys keys) {
    Row body = document.toJson();
    const QString resource = QLatin1String(Document::resource);
    auto request = _apiClient.post(resource, body, keys);
    const QString answer = co_await request;
    // document is the coroutine's own copy, still there after the await to serve as the fallback.
    co_return createdDocument(document, answer);
}

template <class Document>
Document ParentDocumentRepository<Document>::createdDocument(const Document& sent, const QString& answer) {
    // "57" gives the sent document with id 57. "+12" is no JSON, skips this block and gets id 12
    // from wholeNumber. The quoted text "57" is a JSON string, neither integer nor object, and
    // gives the document as sent.
    const std::optional<Row> decoded = parse(answer);
    if (decoded) {
        if (decoded->is_number_integer()) {
            if (const auto id = intInRange(*decoded))
                return sent.copyWith({.id = *id});
            // An id too large or too small for an int is dropped rather than cut to a wrong one.
            return sent;
        }
        if (!decoded->is_object() || !decoded->contains(Document::idKey()))
            return sent;
        try {
            // A row that does not build is let go, because the service has already taken the
            // document; the code then falls through to the return of the sent one.
            return Document::fromJson(*decoded);
        } catch (const std::exception&) {
        }
    }
    if (const auto id = wholeNumber(answer))
        return sent.copyWith({.id = *id});
    return sent;
}

template <class Document> QCoro::Task<> ParentDocumentRepository<Document>::updateDocument(Document document) {
    Row body = document.toJson();
    const QString endpoint = QLatin1String(Document::resource) + u'/' + QString::number(document.id);
    auto request = _apiClient.put(endpoint, body);
    co_await request;
}

template <class Document> QCoro::Task<> ParentDocumentRepository<Document>::deleteDocument(int documentId) {
    const QString resource = QLatin1String(Document::resource);
    auto request = RepositoryHelper::remove(_apiClient, resource, documentId);
    co_await request;
}

// These match the extern template lines of the header. A further kind of document needs a line in
// both places, or its users will not link.
template class ParentDocumentRepository<EmployeeDocument>;
template class ParentDocumentRepository<VehicleDocument>;
template class ParentDocumentRepository<EngagementDocument>;

#pragma once

#include "core/api/api_client.h"
#include "data/repositories/detail/repository_helper.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

// What the operator, vehicle and engagement document repositories share: online only, no cache. Document is
// EmployeeDocument, VehicleDocument or EngagementDocument, which name their resource, id key and parent key.
class ParentDocumentReads {
public:
    using Row = RepositoryHelper::Row;

    // The rows are the answer when it is a list, the list under the resource's key when it is an object holding
    // that key (anything but a list there fails), and none for any other answer.
    template <class Document> static QCoro::Task<QList<Document>> list(ApiClient& api, int parentId) {
        const QString resource = QLatin1String(Document::resource);
        // No temporary shares a full-expression with co_await: g++ 12 can destroy such temporaries twice.
        const ApiClient::QueryParameters query{{QLatin1String(Document::parentKey), parentId}};
        auto request = api.get(resource, query);
        const QString body = co_await request;
        const std::optional<Row> answer = parse(body);
        if (!answer)
            throw GeneralException(QString::fromUtf8("Risposta del server non valida per ") + resource);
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
        for (const auto& row : *rows)
            documents.append(Document::fromJson(row));
        co_return documents;
    }

    // Sends the whole record, its id as the caller set it. The answer's shapes the service may use: the new id as a
    // JSON integer, the stored row (an object with the id key), or anything else, which gives the document as sent.
    template <class Document> static QCoro::Task<Document> create(ApiClient& api, Document document) {
        Row body = document.toJson();
        const QString resource = QLatin1String(Document::resource);
        auto request = api.post(resource, body);
        const QString answer = co_await request;
        co_return createdDocument(document, answer);
    }

    template <class Document> static Document createdDocument(const Document& sent, const QString& answer) {
        const std::optional<Row> decoded = parse(answer);
        if (decoded) {
            if (decoded->is_number_integer()) {
                if (const auto id = intInRange(*decoded))
                    return sent.copyWith({.id = *id});
                return sent;
            }
            if (!decoded->is_object() || !decoded->contains(Document::idKey))
                return sent;
            try {
                return Document::fromJson(*decoded);
            } catch (const std::exception&) {
            }
        }
        if (const auto id = wholeNumber(answer))
            return sent.copyWith({.id = *id});
        return sent;
    }

    // The answer to an update is not read.
    template <class Document> static QCoro::Task<> update(ApiClient& api, Document document) {
        Row body = document.toJson();
        const QString endpoint = QLatin1String(Document::resource) + u'/' + QString::number(document.id);
        auto request = api.put(endpoint, body);
        co_await request;
    }

    template <class Document> static QCoro::Task<> remove(ApiClient& api, int documentId) {
        const QString resource = QLatin1String(Document::resource);
        auto request = RepositoryHelper::remove(api, resource, documentId);
        co_await request;
    }

private:
    static std::optional<Row> parse(const QString& body);
    static std::optional<int> intInRange(const Row& value);
    // Text such as "+12" or "012" that is no JSON but still names an id.
    static std::optional<int> wholeNumber(const QString& text);
};

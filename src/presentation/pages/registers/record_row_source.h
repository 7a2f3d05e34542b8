/*
 * Holds a register's records as two lists, the loaded ones and the shown ones that pass the
 * search. Records leave read inside a std::any and come back through adopt, which shows them all;
 * filter then builds a separate shown list. Until filter runs, both pointers share one list, so an
 * edit through either reaches both. Moves and new positions are applied to the shown list.
 */
#pragma once

#include "core/api/api_client.h"
#include "presentation/pages/registers/register_row_source.h"
#include "presentation/pages/registers/register_rules.h"

#include <QList>

#include <algorithm>
#include <memory>

// The row source over records of one kind (an id, a position and copyWith, as vehicles and operators have them);
// the kind's own parts are the functions it is made with.
template <class Record> class RecordRowSource final : public RegisterRowSource {
public:
    struct Kind {
        // Every record of the register.
        std::function<QCoro::Task<QList<Record>>()> read;
        // The texts the search looks in; a record matches when one of them holds the search text.
        QList<std::optional<QString> Record::*> searched;
        // shownRows copies this function into what it returns, so it must not rely on the source
        // still existing.
        std::function<RegisterRow(const Record&)> row;
        std::function<QCoro::Task<>(int, double)> savePosition;
    };

    explicit RecordRowSource(Kind kind) : _kind(std::move(kind)) {}

    // A row's picture: the record's stored one in folder, stamped by its last change; empty without one.
    static QString pictureUrl(const QString& folder, const Record& record) {
        if (!record.imageExtension || record.imageExtension->isEmpty())
            return {};
        return ApiClient::getImageUrl(folder + QString::number(record.id), record.imageExtension, record.changeDate);
    }

    const QList<Record>& loaded() const { return *_loaded; }
    const QList<Record>& shown() const { return *_shown; }

    QCoro::Task<std::any> read() const override { return _erased(_kind.read()); }

    // The any must hold exactly a QList<Record>, as _erased packs it; another type throws
    // std::bad_any_cast. An earlier search is dropped, so filter has to run again to narrow the
    // rows.
    void adopt(std::any records) override {
        _loaded = std::make_shared<QList<Record>>(std::any_cast<QList<Record>>(std::move(records)));
        _shown = _loaded;
    }

    // An empty text keeps every record as long as searched names a field, since a missing text
    // counts as an empty string and that contains the empty query.
    void filter(const QString& text) override {
        const QString query = text.toLower();
        auto shown = std::make_shared<QList<Record>>();
        for (const Record& record : *_loaded)
            if (_matches(record, query))
                shown->append(record);
        _shown = shown;
    }

    void remove(int id) override {
        auto drop = [id](QList<Record>& list) { list.removeIf([id](const Record& r) { return r.id == id; }); };
        drop(*_loaded);
        // When both pointers share one list, the first drop has done the work already.
        if (_shown != _loaded)
            drop(*_shown);
    }

    int loadedCount() const override { return int(_loaded->size()); }
    int shownCount() const override { return int(_shown->size()); }
    int shownId(int row) const override { return (*_shown)[row].id; }

    // The function shares ownership of the current list. A later filter or adopt leaves it reading
    // the old list, while remove, move and setShownPosition edit in place and show through it.
    std::function<RegisterRow(int)> shownRows() const override {
        return [shown = _shown, row = _kind.row](int index) { return row((*shown)[index]); };
    }

    // Taken from the loaded list, so a search does not change the base.
    std::optional<double> positionBase() const override {
        if (_loaded->isEmpty())
            return 0.0;
        return _loaded->last().position;
    }

    int move(int oldIndex, int newIndex) override { return RegisterRules::applyMove(*_shown, oldIndex, newIndex); }

    double positionAfterMove(int row) const override {
        QList<std::optional<double>> positions;
        for (const Record& record : *_shown)
            positions.append(record.position);
        return RegisterRules::positionAfterMove(positions, row);
    }

    QCoro::Task<> savePosition(int id, double position) const override { return _kind.savePosition(id, position); }

    // The id is compared too, because the row may hold another record by now; false means nothing
    // was changed.
    bool setShownPosition(int row, int id, double position) override {
        if (row >= _shown->size() || (*_shown)[row].id != id)
            return false;
        (*_shown)[row] = (*_shown)[row].copyWith(typename Record::Changes{.position = position});
        return true;
    }

private:
    // The query is lower-cased already.
    bool _matches(const Record& record, const QString& query) const {
        return std::any_of(_kind.searched.begin(), _kind.searched.end(), [&](std::optional<QString> Record::*text) {
            return (record.*text).value_or(QString()).toLower().contains(query);
        });
    }

    static QCoro::Task<std::any> _erased(QCoro::Task<QList<Record>> task) {
        QList<Record> records = co_await task;
        std::any answer = std::move(records);
        co_return answer;
    }

    using Shared = std::shared_ptr<QList<Record>>;

    Kind _kind;
    Shared _loaded = std::make_shared<QList<Record>>();
    // Must stay declared after _loaded, whose pointer it copies at construction.
    Shared _shown = _loaded;
};

#pragma once

#include "presentation/pages/registers/register_list_model.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <any>
#include <functional>
#include <optional>

// The records of one register as its list page sees them: by row, without knowing their kind. The source keeps
// the loaded records and the shown ones (the same list until a search narrows it).
class RegisterRowSource {
public:
    virtual ~RegisterRowSource() = default;

    // Reads every record. The answer becomes the list only when handed to adopt(), so that the page can drop the
    // answer of a read that a later one overtook. The task owns what it needs and may outlive the source.
    virtual QCoro::Task<std::any> read() const = 0;
    virtual void adopt(std::any records) = 0;
    // Shows the records matching the text (a list of its own, also for an empty text).
    virtual void filter(const QString& text) = 0;
    // Takes the record out of both lists.
    virtual void remove(int id) = 0;

    virtual int loadedCount() const = 0;
    virtual int shownCount() const = 0;
    virtual int shownId(int row) const = 0;
    // Builds the shown rows from the shown list; after every change of the list the page sets them again.
    virtual std::function<RegisterRow(int)> shownRows() const = 0;
    // The position a new record is created after.
    virtual std::optional<double> positionBase() const = 0;

    // Drops the shown row at oldIndex before the row at newIndex (counted before the removal) and answers where it
    // now stands.
    virtual int move(int oldIndex, int newIndex) = 0;
    // The position the shown row gets between its neighbours.
    virtual double positionAfterMove(int row) const = 0;
    // Stores the record's new position at the service (a task that owns what it needs).
    virtual QCoro::Task<> savePosition(int id, double position) const = 0;
    // Puts the position on the shown row if it still holds the record; answers whether it did.
    virtual bool setShownPosition(int row, int id, double position) = 0;
};

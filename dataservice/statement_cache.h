#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <cstddef>
#include <map>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// Reads are prepared once per SQL text: preparing a select of thirty columns costs more than running it by id.
// Statements are SQLite's own, so that list answers are written from SQLite's values straight into the body text.
class StatementCache {
public:
    // A statement of the cache goes back to it reset; any other is finalized.
    struct Release {
        bool cached = false;
        void operator()(sqlite3_stmt* statement) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, Release>;

    static constexpr size_t maxEntries = 128; // texts with in-lists vary; past this they are prepared each time

    StatementCache() = default;
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The statement of sql with the values bound in order. Throws std::runtime_error when SQLite refuses either.
    Statement prepare(sqlite3* connection, const QString& sql, const QVariantList& values);
    // The statement of sql (UTF-8) with nothing bound yet. Throws std::runtime_error when SQLite refuses it.
    Statement prepare(sqlite3* connection, const QByteArray& sql);
    // Finalizes every statement: before the connection closes, and when the schema changed under them.
    void clear();

    // The last answer's size of each list read, so that the next one is written into a buffer of its size: a
    // growing buffer of megabytes moves its bytes again at every step and touches twice the memory.
    qsizetype expectedSize(const QByteArray& sql) const;
    void keepSize(const QByteArray& sql, qsizetype size);

private:
    std::map<QByteArray, sqlite3_stmt*> _statements;
    std::map<QByteArray, qsizetype> _answerSizes;
};

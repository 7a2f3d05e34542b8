#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

struct sqlite3;

// What one connection last wrote of each table, so that a batch which brings the same rows again neither binds nor
// writes them: a digest of each row's bound values under its key, of each snapshot's whole answer, and of each
// appended answer's bytes.
//
// Worker thread only, and only ever a statement of what the file holds: anything this connection did not account
// for (another connection's commit, a trigger's rows, a write that failed halfway) drops every digest, and each of
// the helper's own writes drops or refreshes those of its table. Gone with the connection.
class CacheDigests {
public:
    // Starts a write: the digests stand only while the file holds nothing they do not know of.
    void begin(sqlite3* handle);
    // Ends a write whose statements changed `direct` rows themselves: more changes than that (a trigger's) drop all.
    void end(sqlite3* handle, qint64 direct);
    void dropAll();

    // A table's rows may have changed in any way (a delete, an update by id, a row written under a key of another
    // kind): its row digests go and its snapshots no longer match.
    void dropTable(const std::string& table);
    // Some rows of the table were written: a snapshot of it no longer matches.
    void touched(const std::string& table);

    // One table's row digests, found once for a batch of its rows. Stands while the digests do (a drop of the
    // table empties it in place).
    class RowDigests {
    public:
        // The stored digest of the row under key is this one.
        bool matches(const std::string& key, quint64 digest) const {
            const auto row = _rows->find(key);
            return row != _rows->end() && row->second == digest;
        }
        void remember(const std::string& key, quint64 digest) { (*_rows)[key] = digest; }

    private:
        friend class CacheDigests;
        explicit RowDigests(std::unordered_map<std::string, quint64>& rows) : _rows(&rows) {}
        std::unordered_map<std::string, quint64>* _rows;
    };
    // Room for count more rows made at once, not by growing row after row.
    RowDigests rowsOf(const std::string& table, std::size_t count);

    // A snapshot's scope (table, where, arguments) last replaced by this answer, with nothing written in its table
    // since.
    bool snapshotMatches(const std::string& table, const std::string& scope, quint64 digest) const;
    void rememberSnapshot(const std::string& table, const std::string& scope, quint64 digest);

    // A list answer appended to the table as it is (its very bytes), with nothing written in the table since: the
    // file holds every row of it as the answer would write it. Only the latest answers of a table are kept.
    bool answerMatches(const std::string& table, quint64 digest) const;
    void rememberAnswer(const std::string& table, quint64 digest);
    static constexpr std::size_t kAnswersPerTable = 256;

private:
    struct Table {
        std::unordered_map<std::string, quint64> rows;
        std::uint64_t generation = 0; // counts writes, so a snapshot knows whether any came after it
        std::unordered_map<std::string, std::pair<quint64, std::uint64_t>> snapshots;
        std::unordered_map<quint64, std::uint64_t> answers; // digest -> the generation it was written at
    };
    std::unordered_map<std::string, Table> _tables;
    qint64 _dataVersion = -1;
    qint64 _totalChanges = -1;
    qint64 _startChanges = 0;
};

/*
 * Remembers digests of what the cache tables hold, so that a caller can tell whether data it has
 * is already stored. begin() and end() bracket a piece of work on the connection and drop
 * everything when the file changed in a way they cannot account for. Within that, each table has a
 * generation: snapshots and answers are stored with the current one and match only while it
 * stands.
 */
#include "core/database/cache_digests.h"

#include <sqlite3.h>

namespace {

// Bumped by every commit of another connection to the file; -1 when it cannot be read.
qint64 dataVersion(sqlite3* handle) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, "PRAGMA data_version", -1, &statement, nullptr) != SQLITE_OK)
        return -1;
    const qint64 version = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    return version;
}

} // namespace

void CacheDigests::begin(sqlite3* handle) {
    const qint64 version = dataVersion(handle);
    const qint64 changes = sqlite3_total_changes64(handle);
    // Both counters are needed: data_version does not move for this connection's own commits, and
    // total_changes does not count those of others.
    if (version < 0 || version != _dataVersion || changes != _totalChanges)
        dropAll();
    // Must follow dropAll(), which resets the version to -1.
    _dataVersion = version;
    _totalChanges = changes;
    _startChanges = changes;
}

void CacheDigests::end(sqlite3* handle, qint64 direct) {
    const qint64 changes = sqlite3_total_changes64(handle);
    // The count includes rows changed by triggers and foreign key actions. From 100 to 105 with
    // direct 5 the digests stay; with direct 4 one change is unexplained and they go, and the -1
    // left by dropAll() makes the next begin() drop again.
    if (changes - _startChanges != direct)
        dropAll();
    _totalChanges = changes;
}

void CacheDigests::dropAll() {
    _tables.clear();
    // What is known of the file is nothing, whatever it holds now.
    _dataVersion = -1;
}

void CacheDigests::dropTable(const std::string& table) {
    Table& entry = _tables[table];
    entry.rows.clear();
    // Snapshots and answers are not erased, but the generation they carry no longer matches.
    ++entry.generation;
}

void CacheDigests::touched(const std::string& table) {
    // Row digests stay here, unlike in dropTable(); only snapshots and answers lapse.
    ++_tables[table].generation;
}

CacheDigests::RowDigests CacheDigests::rowsOf(const std::string& table, std::size_t count) {
    auto& rows = _tables[table].rows;
    rows.reserve(rows.size() + count);
    return RowDigests(rows);
}

bool CacheDigests::snapshotMatches(const std::string& table, const std::string& scope, quint64 digest) const {
    const auto entry = _tables.find(table);
    if (entry == _tables.end())
        return false;
    const auto snapshot = entry->second.snapshots.find(scope);
    // A snapshot remembered at generation 3 fails once the table is at 4, even with an equal
    // digest.
    return snapshot != entry->second.snapshots.end() && snapshot->second.first == digest &&
           snapshot->second.second == entry->second.generation;
}

void CacheDigests::rememberSnapshot(const std::string& table, const std::string& scope, quint64 digest) {
    Table& entry = _tables[table];
    entry.snapshots[scope] = {digest, entry.generation};
}

bool CacheDigests::answerMatches(const std::string& table, quint64 digest) const {
    const auto entry = _tables.find(table);
    if (entry == _tables.end())
        return false;
    const auto answer = entry->second.answers.find(digest);
    return answer != entry->second.answers.end() && answer->second == entry->second.generation;
}

void CacheDigests::rememberAnswer(const std::string& table, quint64 digest) {
    Table& entry = _tables[table];
    // A full map is emptied whole, which bounds its size and costs no more than later misses.
    if (entry.answers.size() >= kAnswersPerTable)
        entry.answers.clear();
    entry.answers[digest] = entry.generation;
}

// Another program on a SQLite file, for the tests of a cache that someone else holds: started by a test, it takes
// a lock with SQLite's own C interface, prints "HELD" and keeps the lock until its standard input closes (the test
// closes it, or ends). A failure to take the lock prints "FAILED" and the engine's text and exits with 1.
//
//     sqlite_locker exclusive FILE   BEGIN EXCLUSIVE on the file as it is (in WAL mode: its writers wait)
//     sqlite_locker whole FILE       the file in rollback-journal mode first, then BEGIN EXCLUSIVE: nobody reads
//     sqlite_locker writer FILE      a busy writer: write transactions of 150 ms, a few milliseconds apart
#include <sqlite3.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

int fail(sqlite3* handle, const char* step) {
    std::printf("FAILED %s: %s\n", step, handle ? sqlite3_errmsg(handle) : "no connection");
    std::fflush(stdout);
    sqlite3_close(handle);
    return 1;
}

// Standard input closed (or readable: the test says nothing else).
bool released(int timeoutMs) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, timeoutMs) != 0;
}

std::string journalMode(sqlite3* handle, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    std::string mode;
    if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        mode = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return mode;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s exclusive|whole|writer FILE\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(argv[2], &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return fail(handle, "open");
    sqlite3_busy_timeout(handle, 30000);
    if (mode == "whole" && journalMode(handle, "PRAGMA journal_mode = DELETE") != "delete")
        return fail(handle, "journal_mode");
    if (mode == "exclusive" || mode == "whole") {
        if (sqlite3_exec(handle, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(handle, "BEGIN EXCLUSIVE");
        std::printf("HELD\n");
        std::fflush(stdout);
        while (!released(1000)) {
        }
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(handle);
        return 0;
    }
    if (mode != "writer")
        return fail(handle, "mode");
    bool told = false;
    for (;;) {
        if (sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(handle, "BEGIN IMMEDIATE");
        if (!told) {
            std::printf("HELD\n");
            std::fflush(stdout);
            told = true;
        }
        const bool done = released(150);
        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        if (done || released(3))
            break;
    }
    sqlite3_close(handle);
    return 0;
}

/* The benchmarks' floor server: a small HTTP/1.1 server in C over the sqlite3 C API and plain sockets that answers
 * the data service's reads (and creates) from the same SQLite file with the same bodies, so that the service's own
 * cost shows against something that does only what the answer needs: one poll loop, one connection to the file,
 * statements kept prepared, each body written once into a growing buffer with room for its head in front, and sent
 * with one write per answer.
 *
 * Usage: floor_server DATABASE ACCESS_KEY [PORT]; prints "floor server on 127.0.0.1:PORT" when it listens and runs
 * until it is terminated.
 *
 * What it reads: GET /api-new/v1/RES?query and /api-new/v1/RES/ID, the query forms COL=v, COL_in=a,b,
 * COL_between=a,b (date-time columns by their normalised text, a date-only end taking in its day), order_by and limit;
 * POST /api-new/v1/RES of a flat JSON object, stamped with creation and change dates and a GUID as the service does,
 * committed before the answer. Anything else is answered 400 or 404. */
#include <sqlite3.h>

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

/* Bytes left free before each body, so that the head can be written once the body's length is
   known. They must hold the longest head, which stays under 150 bytes even with a 20-digit length. */
#define HEAD_ROOM 256
#define MAX_CONNECTIONS 256
#define MAX_TABLES 128
/* Bounds the columns read per table and also the members accepted in one POST body. */
#define MAX_COLUMNS 128
/* Once this many statements are kept, further ones are prepared for each use and finalized by
   release. */
#define MAX_STATEMENTS 256

/* size is what is used, cap what is allocated. A zeroed Buf is a valid empty one. The data has no
   closing zero unless one is added, and whoever holds the Buf frees data. */
typedef struct {
    char* data;
    size_t size, cap;
} Buf;

/* Doubles the capacity until it fits: 4000 bytes used and 5000 more go from 4096 over 8192 to
   16384. The data may move, so pointers into it must be taken again afterwards. Running out of
   memory ends the process, so callers have nothing to check. */
static void buf_reserve(Buf* b, size_t more) {
    if (b->size + more <= b->cap)
        return;
    size_t cap = b->cap ? b->cap : 4096;
    while (cap < b->size + more)
        cap *= 2;
    b->data = realloc(b->data, cap);
    if (!b->data) {
        perror("realloc");
        exit(1);
    }
    b->cap = cap;
}

static void buf_add(Buf* b, const char* s, size_t n) {
    buf_reserve(b, n);
    memcpy(b->data + b->size, s, n);
    b->size += n;
}

static void buf_str(Buf* b, const char* s) {
    buf_add(b, s, strlen(s));
}

static void buf_char(Buf* b, char c) {
    buf_reserve(b, 1);
    b->data[b->size++] = c;
}

/* A JSON string: quote and backslash escaped, control characters as their short escapes or \u00xx. */
static void buf_json_string(Buf* b, const unsigned char* s, size_t n) {
    static const char hex[] = "0123456789abcdef";
    /* Enough for the text and its quotes when nothing is escaped. The longer way below reserves
       for itself with each piece. Bytes from 0x80 up pass unchanged, so UTF-8 text stays as
       stored. */
    buf_reserve(b, n + 2);
    /* Most texts need no escape: one copy with their quotes. */
    size_t clean = 0;
    while (clean < n && s[clean] >= 0x20 && s[clean] != '"' && s[clean] != '\\')
        ++clean;
    if (clean == n) {
        char* at = b->data + b->size;
        at[0] = '"';
        memcpy(at + 1, s, n);
        at[n + 1] = '"';
        b->size += n + 2;
        return;
    }
    buf_char(b, '"');
    /* plain is the first byte not yet copied. At each character to escape, the run before it is
       copied in one piece, then the escape, and the last run follows after the loop. */
    size_t plain = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = s[i];
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        buf_add(b, (const char*)s + plain, i - plain);
        plain = i + 1;
        char escape[7] = {'\\', 0, 0, 0, 0, 0, 0};
        size_t len = 2;
        switch (c) {
        case '"':
            escape[1] = '"';
            break;
        case '\\':
            escape[1] = '\\';
            break;
        case '\b':
            escape[1] = 'b';
            break;
        case '\f':
            escape[1] = 'f';
            break;
        case '\n':
            escape[1] = 'n';
            break;
        case '\r':
            escape[1] = 'r';
            break;
        case '\t':
            escape[1] = 't';
            break;
        default:
            memcpy(escape + 1, "u00", 3);
            escape[4] = hex[c >> 4];
            escape[5] = hex[c & 15];
            len = 6;
        }
        buf_add(b, escape, len);
    }
    buf_add(b, (const char*)s + plain, n - plain);
    buf_char(b, '"');
}

static void buf_integer(Buf* b, long long v) {
    char digits[24];
    int k = 0;
    /* Negated as unsigned, because the smallest long long has no positive counterpart and negating
       it as signed would overflow. */
    unsigned long long u = v < 0 ? 0ULL - (unsigned long long)v : (unsigned long long)v;
    /* Digits come out last first and are copied back in reverse. The loop runs at least once, so 0
       still gives one digit. */
    do {
        digits[k++] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    buf_reserve(b, (size_t)k + 1);
    if (v < 0)
        b->data[b->size++] = '-';
    while (k)
        b->data[b->size++] = digits[--k];
}

/* A double as JSON writers of the shortest round-trip form print it: fixed notation while the point is within 15
 * digits (a whole number keeps ".0"), else d.ddde+XX. */
static void buf_double(Buf* b, double v) {
    /* JSON has no form for infinity or not-a-number. */
    if (!isfinite(v)) {
        buf_str(b, "null");
        return;
    }
    /* Handled apart because the conversion to an integer below would lose the sign of a negative
       zero. */
    if (v == 0) {
        buf_str(b, signbit(v) ? "-0.0" : "0.0");
        return;
    }
    /* Whole values below 1e15 convert exactly to a long long, so 3.0 is written as the integer 3
       and ".0", without searching for a precision. */
    if (v == floor(v) && fabs(v) < 1e15) {
        buf_integer(b, (long long)v);
        buf_add(b, ".0", 2);
        return;
    }
    char text[40];
    int precision = 1;
    /* Tries one significant digit, then two and so on, until the text reads back as the same
       double. 17 digits are enough for a double, and 0.1 stops at the first try. */
    for (; precision <= 17; ++precision) {
        snprintf(text, sizeof text, "%.*e", precision - 1, v);
        if (strtod(text, NULL) == v)
            break;
    }
    /* text is [-]d[.ddd]e[+-]XX */
    char digits[24];
    int k = 0;
    const char* p = text;
    if (*p == '-') {
        buf_char(b, '-');
        ++p;
    }
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            digits[k++] = *p;
    while (k > 1 && digits[k - 1] == '0')
        --k;
    /* 1234.5 is printed as 1.2345e+03, so the digits are 12345 and n is 4: four digits stand
       before the point. */
    const int n = atoi(p + 1) + 1; /* the point's place after the first digits */
    char out[64];
    int at = 0;
    if (k <= n && n <= 15) {
        memcpy(out, digits, (size_t)k);
        at = k;
        while (at < n)
            out[at++] = '0';
        out[at++] = '.';
        out[at++] = '0';
    } else if (0 < n && n <= 15) {
        memcpy(out, digits, (size_t)n);
        at = n;
        out[at++] = '.';
        memcpy(out + at, digits + n, (size_t)(k - n));
        at += k - n;
    } else if (-4 < n && n <= 0) {
        /* A small number gets its zeros after the point: 0.00012 has the digits 12 and n = -3, so
           three zeros come before them. At n = -4 and below the exponent form takes over. */
        out[at++] = '0';
        out[at++] = '.';
        for (int i = 0; i < -n; ++i)
            out[at++] = '0';
        memcpy(out + at, digits, (size_t)k);
        at += k;
    } else {
        /* One digit, then the rest after a point if there are more: 1.5e-7 becomes 1.5e-07 and
           2e16 becomes 2e+16. */
        out[at++] = digits[0];
        if (k > 1) {
            out[at++] = '.';
            memcpy(out + at, digits + 1, (size_t)(k - 1));
            at += k - 1;
        }
        at += snprintf(out + at, sizeof out - (size_t)at, "e%c%02d", n - 1 < 0 ? '-' : '+', abs(n - 1));
    }
    buf_add(b, out, (size_t)at);
}

/* The tables and views, their columns and kinds, as the schema declares them. */
enum Kind { KIND_INTEGER, KIND_REAL, KIND_TEXT, KIND_ANY };

/* Filled once by loadTables and only read afterwards. The per-column arrays share one index, which
   follows the table's own column order. writeRows relies on SELECT * giving the columns in that
   order. */
typedef struct {
    char name[64];
    int count;
    char* columns[MAX_COLUMNS];
    enum Kind kinds[MAX_COLUMNS];
    int isDate[MAX_COLUMNS];
    int isPassword[MAX_COLUMNS]; /* stored hashes never leave */
    char* keys[MAX_COLUMNS];     /* "NAME": as the rows write it */
    size_t keyLengths[MAX_COLUMNS];
    int primary; /* column index of the primary key, or -1 */
    int isView;
    char prefix[8]; /* "EN01" of EN01_ENGAGEMENTS */
} Table;

static sqlite3* db;
static const char* accessKey;
static Table tables[MAX_TABLES];
static int tableCount;

/* The text must be longer than the tail, so a key that is just "_in" does not match and a column
   name is always left in front of the suffix. */
static int endsWith(const char* s, const char* tail) {
    const size_t n = strlen(s), m = strlen(tail);
    return n > m && strcmp(s + n - m, tail) == 0;
}

/* Judges by parts of the declared type, with INT looked for first: BIGINT gives an integer,
   NUMERIC(10,2) a real and VARCHAR(50) a text. A column declared without a type is KIND_ANY, whose
   values are bound by what they look like. */
static enum Kind kindOf(const char* type) {
    char upper[64];
    size_t i = 0;
    for (; type[i] && i < sizeof upper - 1; ++i)
        upper[i] = (char)(type[i] >= 'a' && type[i] <= 'z' ? type[i] - 32 : type[i]);
    upper[i] = 0;
    if (!*upper)
        return KIND_ANY;
    if (strstr(upper, "INT"))
        return KIND_INTEGER;
    if (strstr(upper, "REAL") || strstr(upper, "FLOA") || strstr(upper, "DOUB") || strstr(upper, "NUMERIC"))
        return KIND_REAL;
    return KIND_TEXT;
}

/* Must run after the database is opened and before the first request, since requests are matched
   only against what it finds. Tables past MAX_TABLES are left out and answer as unknown. */
static void loadTables(void) {
    sqlite3_stmt* list = NULL;
    sqlite3_prepare_v2(db,
                       "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE "
                       "'sqlite_%'",
                       -1, &list, NULL);
    while (sqlite3_step(list) == SQLITE_ROW && tableCount < MAX_TABLES) {
        Table* t = &tables[tableCount++];
        snprintf(t->name, sizeof t->name, "%s", (const char*)sqlite3_column_text(list, 0));
        t->isView = strcmp((const char*)sqlite3_column_text(list, 1), "view") == 0;
        t->primary = -1;
        memcpy(t->prefix, t->name, 4);
        t->prefix[4] = 0;
        char sql[128];
        snprintf(sql, sizeof sql, "PRAGMA table_info(%s)", t->name);
        sqlite3_stmt* info = NULL;
        sqlite3_prepare_v2(db, sql, -1, &info, NULL);
        while (sqlite3_step(info) == SQLITE_ROW && t->count < MAX_COLUMNS) {
            const int i = t->count++;
            /* SQLite's text is gone after the next step, so the name is copied. It is never freed,
               because the tables live as long as the process. */
            t->columns[i] = strdup((const char*)sqlite3_column_text(info, 1));
            const unsigned char* type = sqlite3_column_text(info, 2);
            t->kinds[i] = kindOf(type ? (const char*)type : "");
            t->isDate[i] = t->kinds[i] == KIND_TEXT && strstr(t->columns[i], "DATE") != NULL;
            t->isPassword[i] = endsWith(t->columns[i], "_PASSWORD");
            /* The key is escaped and given its colon once here, so that each row only copies
               finished bytes. The buffer passes to keys and is not freed. */
            Buf key = {0};
            buf_json_string(&key, (const unsigned char*)t->columns[i], strlen(t->columns[i]));
            buf_char(&key, ':');
            t->keys[i] = key.data;
            t->keyLengths[i] = key.size;
            /* This field of table_info is the column's place within the primary key, counted from
               1, so for a key of several columns the first one is taken. */
            if (sqlite3_column_int(info, 5) == 1 && !t->isView)
                t->primary = i;
        }
        sqlite3_finalize(info);
    }
    sqlite3_finalize(list);
}

/* The name is a slice of the request target without a closing zero, so its length is compared
   first. The SQL text is later built from the matched table's own name. */
static Table* findTable(const char* name, size_t n) {
    for (int i = 0; i < tableCount; ++i)
        if (strlen(tables[i].name) == n && memcmp(tables[i].name, name, n) == 0)
            return &tables[i];
    return NULL;
}

static int findColumn(const Table* t, const char* name) {
    for (int i = 0; i < t->count; ++i)
        if (strcmp(t->columns[i], name) == 0)
            return i;
    return -1;
}

/* Prepared statements kept by their text. */
typedef struct {
    char* sql;
    sqlite3_stmt* statement;
} Kept;

static Kept kept[MAX_STATEMENTS];
static int keptCount;

/* Gives a statement ready for binding, kept or new, or NULL when the SQL does not compile. Values
   are bound rather than written into the text, so queries of the same shape share one entry. Each
   statement taken here must go back through release. */
static sqlite3_stmt* prepare(const char* sql) {
    for (int i = 0; i < keptCount; ++i)
        if (strcmp(kept[i].sql, sql) == 0) {
            sqlite3_reset(kept[i].statement);
            sqlite3_clear_bindings(kept[i].statement);
            return kept[i].statement;
        }
    sqlite3_stmt* statement = NULL;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, NULL) != SQLITE_OK) {
        fprintf(stderr, "floor server: %s: %s\n", sql, sqlite3_errmsg(db));
        return NULL;
    }
    if (keptCount < MAX_STATEMENTS) {
        kept[keptCount].sql = strdup(sql);
        kept[keptCount++].statement = statement;
    }
    return statement;
}

/* The reset ends the statement's read, which would otherwise keep an old view of the database
   open. The bindings stay until prepare clears them before the next use. A statement that found no
   room among the kept ones is finalized. */
static void release(sqlite3_stmt* statement) {
    for (int i = 0; i < keptCount; ++i)
        if (kept[i].statement == statement) {
            sqlite3_reset(statement);
            return;
        }
    sqlite3_finalize(statement);
}

/* Values of a query, bound in order after the statement is prepared. */
typedef struct {
    enum Kind kind; /* KIND_INTEGER, KIND_REAL or KIND_TEXT */
    long long integer;
    double real;
    char* text;
} Value;

/* Holds the values in the order of the question marks in the SQL text, so conditions and values
   must be added in the same order. */
typedef struct {
    Value values[64];
    int count;
} Values;

static void addValue(Values* vs, enum Kind kind, const char* text) {
    if (vs->count >= 64)
        return;
    Value* v = &vs->values[vs->count++];
    memset(v, 0, sizeof *v);
    char* end = NULL;
    /* For an integer column "12" is bound as an integer, "1.5" as a real and "abc" as text. The
       whole text must be consumed, so "12abc" is no number. A text column skips both attempts and
       keeps "12" as text. */
    if (kind == KIND_INTEGER || kind == KIND_ANY) {
        /* strtoll sets errno only when it fails, so an older value must be cleared first. A number
           too large for a long long then falls through to the real. */
        errno = 0;
        const long long n = strtoll(text, &end, 10);
        if (*text && !*end && !errno) {
            v->kind = KIND_INTEGER;
            v->integer = n;
            return;
        }
    }
    if (kind == KIND_REAL || kind == KIND_ANY || kind == KIND_INTEGER) {
        const double d = strtod(text, &end);
        if (*text && !*end) {
            v->kind = KIND_REAL;
            v->real = d;
            return;
        }
    }
    v->kind = KIND_TEXT;
    v->text = strdup(text);
}

/* text is null for numbers, and free accepts that. Setting the count to 0 keeps a second call from
   freeing anything twice. */
static void freeValues(Values* vs) {
    for (int i = 0; i < vs->count; ++i)
        free(vs->values[i].text);
    vs->count = 0;
}

/* Parameters count from 1, hence i + 1. SQLITE_STATIC means SQLite keeps the pointer without
   copying, so the values must not be freed before the statement has been stepped and released. */
static void bindValues(sqlite3_stmt* statement, const Values* vs) {
    for (int i = 0; i < vs->count; ++i) {
        const Value* v = &vs->values[i];
        if (v->kind == KIND_INTEGER)
            sqlite3_bind_int64(statement, i + 1, v->integer);
        else if (v->kind == KIND_REAL)
            sqlite3_bind_double(statement, i + 1, v->real);
        else
            sqlite3_bind_text(statement, i + 1, v->text, -1, SQLITE_STATIC);
    }
}

static int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* A query component, percent-decoded and '+' as a blank, into a new string. */
static char* decode(const char* s, size_t n) {
    /* Decoding never lengthens the text, so n bytes and the closing zero are enough. A '%' without
       two hex digits after it is copied as it stands. The caller frees the result. */
    char* out = malloc(n + 1);
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        if (s[i] == '+')
            out[k++] = ' ';
        else if (s[i] == '%' && i + 2 < n && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out[k++] = (char)(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else
            out[k++] = s[i];
    }
    out[k] = 0;
    return out;
}

/* Cuts blanks in place and returns a pointer inside s, so the caller must free the original
   pointer and not this one. */
static char* trim(char* s) {
    while (*s == ' ')
        ++s;
    size_t n = strlen(s);
    while (n && s[n - 1] == ' ')
        s[--n] = 0;
    return s;
}

/* "yyyy-MM-dd[THH:mm[:ss[.zzz]]]" as "yyyy-MM-ddTHH:mm:ss.zzz"; dateOnly when there was no time. */
static int canonicalDate(const char* text, char out[64], int* dateOnly) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    char sep = 0;
    /* The number of fields read tells the form: 3 for a plain date, 6 for a date with hour and
       minute. Fields not given stay 0, so "2025-03-03 06:15" becomes "2025-03-03T06:15:00.000".
       With fixed widths, comparing two such texts compares their times. */
    const int got = sscanf(text, "%4d-%2d-%2d%c%2d:%2d:%2d.%3d", &y, &mo, &d, &sep, &h, &mi, &s, &ms);
    if (got < 3)
        return 0;
    *dateOnly = got < 5;
    snprintf(out, 64, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", y, mo, d, h, mi, s, ms);
    return 1;
}

static void nextDay(const char* canonical, char out[64]) {
    struct tm day;
    memset(&day, 0, sizeof day);
    sscanf(canonical, "%4d-%2d-%2d", &day.tm_year, &day.tm_mon, &day.tm_mday);
    day.tm_year -= 1900;
    day.tm_mon -= 1;
    /* May run past the end of the month, which timegm carries over: 28 February 2025 becomes day
       29 and comes back as 1 March. */
    day.tm_mday += 1;
    day.tm_hour = 12;
    const time_t t = timegm(&day);
    struct tm next;
    gmtime_r(&t, &next);
    snprintf(out, 64, "%04d-%02d-%02dT00:00:00.000", next.tm_year + 1900, next.tm_mon + 1, next.tm_mday);
}

/* The rows of a stepped statement as a JSON list (or the one row as an object) appended to body; gives the row
 * count. */
static int writeRows(sqlite3_stmt* statement, const Table* t, Buf* body, int asList) {
    int rows = 0;
    const int columns = sqlite3_column_count(statement);
    if (asList)
        buf_char(body, '[');
    /* Column i of the statement is taken as column i of the table, so the statement has to be a
       SELECT * on t. */
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (rows++)
            buf_char(body, ',');
        buf_char(body, '{');
        int written = 0;
        for (int i = 0; i < columns; ++i) {
            /* The skipped column leaves no trace in the row. The commas therefore follow written
               and not i, or a row whose first column is skipped would start with one. */
            if (i < t->count && t->isPassword[i])
                continue;
            if (written++)
                buf_char(body, ',');
            if (i < t->count) {
                buf_add(body, t->keys[i], t->keyLengths[i]);
            } else {
                const char* name = sqlite3_column_name(statement, i);
                buf_json_string(body, (const unsigned char*)name, strlen(name));
                buf_char(body, ':');
            }
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_NULL:
                buf_add(body, "null", 4);
                break;
            case SQLITE_INTEGER:
                buf_integer(body, sqlite3_column_int64(statement, i));
                break;
            case SQLITE_FLOAT:
                buf_double(body, sqlite3_column_double(statement, i));
                break;
            default: {
                /* The text is fetched before its length, since column_bytes gives the length of
                   the form that the last call produced. */
                const unsigned char* text = sqlite3_column_text(statement, i);
                buf_json_string(body, text, (size_t)sqlite3_column_bytes(statement, i));
            }
            }
        }
        buf_char(body, '}');
        /* Leaves the statement partly stepped. The caller's release resets it. */
        if (!asList)
            break;
    }
    if (asList)
        buf_char(body, ']');
    return rows;
}

/* An error's body. */
static int fail(Buf* body, int status, const char* message) {
    /* Appends to the body, so it must be called before any row has been written there. It gives
       the status back so that callers can return or assign it in one expression. */
    buf_str(body, "{\"error\":");
    buf_json_string(body, (const unsigned char*)message, strlen(message));
    char tail[32];
    snprintf(tail, sizeof tail, ",\"status\":%d}", status);
    buf_str(body, tail);
    return status;
}

/* Turns each parameter into at most one condition, joined by AND, and collects its values in the
   same order. The first bad parameter writes an error and ends the loop, and then no SQL is run.
   An empty query reads the whole table. */
static int list(const Table* t, const char* query, Buf* body) {
    Buf sql = {0};
    Buf where = {0};
    char orderBy[512] = "";
    char limit[32] = "";
    Values values = {0};
    int status = 200;
    buf_str(&sql, "SELECT * FROM ");
    buf_str(&sql, t->name);
    const char* at = query;
    while (at && *at) {
        const char* amp = strchr(at, '&');
        const size_t n = amp ? (size_t)(amp - at) : strlen(at);
        const char* eq = memchr(at, '=', n);
        /* Split at '&' and '=' first and decoded after, so encoded ones stay part of the text.
           Commas are looked for later, in the decoded value, so an encoded comma separates items
           like a plain one. */
        char* key = decode(at, eq ? (size_t)(eq - at) : n);
        char* value = eq ? decode(eq + 1, n - (size_t)(eq + 1 - at)) : strdup("");
        at = amp ? amp + 1 : NULL;
        /* An empty part, as between two '&' in a row, is passed over. */
        if (!*key) {
            free(key);
            free(value);
            continue;
        }
        char condition[1024] = "";
        if (strcmp(key, "order_by") == 0) {
            strcpy(orderBy, " ORDER BY ");
            char* save = NULL;
            int terms = 0;
            for (char* term = strtok_r(value, ",", &save); term; term = strtok_r(NULL, ",", &save)) {
                char column[64] = "", direction[8] = "ASC";
                /* The leading blank in the format skips the space after a comma, so "CM03_MONTH
                   ASC, CM03_DAY ASC" reads as two terms. A term without a direction keeps ASC. */
                if (sscanf(term, " %63s %7s", column, direction) < 1 || findColumn(t, column) < 0) {
                    status = fail(body, 400, "Bad order_by term");
                    break;
                }
                for (char* c = direction; *c; ++c)
                    *c = (char)(*c >= 'a' && *c <= 'z' ? *c - 32 : *c);
                snprintf(orderBy + strlen(orderBy), sizeof orderBy - strlen(orderBy), "%s%s %s", terms++ ? ", " : "",
                         column, direction);
            }
        } else if (strcmp(key, "limit") == 0) {
            /* The number goes into the SQL text, so each different limit has a kept statement of
               its own. */
            snprintf(limit, sizeof limit, " LIMIT %lld", atoll(value));
        } else if (findColumn(t, key) >= 0) {
            /* The whole name is tried before the suffixes, so a column whose own name ends in _in
               is compared for equality. */
            const int c = findColumn(t, key);
            snprintf(condition, sizeof condition, "%s = ?", key);
            addValue(&values, t->kinds[c], value);
        } else if (endsWith(key, "_in") && (key[strlen(key) - 3] = 0, findColumn(t, key) >= 0)) {
            /* The test above has already cut the suffix, so key now names the column: EN01_ID_in
               has become EN01_ID. */
            const int c = findColumn(t, key);
            /* The items become one JSON array bound to a single parameter: "3,5, 8" is sent as
               [3,5,8]. The SQL text is the same for one id or five hundred, so one kept statement
               serves them all. */
            Buf items = {0};
            buf_char(&items, '[');
            int count = 0;
            char* save = NULL;
            for (char* item = strtok_r(value, ",", &save); item; item = strtok_r(NULL, ",", &save)) {
                item = trim(item);
                if (!*item)
                    continue;
                if (count++)
                    buf_char(&items, ',');
                char* end = NULL;
                strtoll(item, &end, 10);
                /* A text column gets its items quoted even when they look like numbers, because in
                   SQLite the integer 7 and the text '7' are not equal. */
                if (t->kinds[c] != KIND_TEXT && !*end)
                    buf_str(&items, item);
                else
                    buf_json_string(&items, (const unsigned char*)item, strlen(item));
            }
            buf_char(&items, ']');
            /* The buffer is read as a C string when it is copied into the values, so it needs a
               closing zero. */
            buf_char(&items, 0);
            if (count) {
                snprintf(condition, sizeof condition, "%s IN (SELECT value FROM json_each(?))", key);
                addValue(&values, KIND_TEXT, items.data);
            } else {
                /* An empty list must match no row. Leaving the condition out would return all of
                   them. */
                strcpy(condition, "1 = 0");
            }
            free(items.data);
        } else if (endsWith(key, "_between") && (key[strlen(key) - 8] = 0, findColumn(t, key) >= 0)) {
            const int c = findColumn(t, key);
            char* comma = strchr(value, ',');
            if (!comma) {
                status = fail(body, 400, "between needs two bounds");
            } else {
                *comma = 0;
                char* low = trim(value);
                char* high = trim(comma + 1);
                if (t->isDate[c]) {
                    char lowText[64], highText[64];
                    int lowDateOnly = 0, highDateOnly = 0;
                    if (!canonicalDate(low, lowText, &lowDateOnly) || !canonicalDate(high, highText, &highDateOnly)) {
                        status = fail(body, 400, "not a date-time");
                    } else {
                        addValue(&values, KIND_TEXT, lowText);
                        /* An end given as a plain day moves to the start of the next day and is
                           compared with "<". An end of 2025-05-01 becomes "<
                           2025-05-02T00:00:00.000", which takes in all of 1 May. */
                        if (highDateOnly) {
                            char next[64];
                            nextDay(highText, next);
                            addValue(&values, KIND_TEXT, next);
                        } else {
                            addValue(&values, KIND_TEXT, highText);
                        }
                        /* Stored texts may have a blank where the bounds have a T, so the column
                           is brought to the same form before comparing. An index on the bare
                           column cannot serve this condition. */
                        snprintf(condition, sizeof condition,
                                 "REPLACE(%s, ' ', 'T') >= ? AND REPLACE(%s, ' ', 'T') %s ?", key, key,
                                 highDateOnly ? "<" : "<=");
                    }
                } else {
                    snprintf(condition, sizeof condition, "%s BETWEEN ? AND ?", key);
                    addValue(&values, t->kinds[c], low);
                    addValue(&values, t->kinds[c], high);
                }
            }
        } else {
            status = fail(body, 400, "Unknown column");
        }
        if (*condition) {
            buf_str(&where, where.size ? " AND " : " WHERE ");
            buf_str(&where, condition);
        }
        free(key);
        free(value);
        if (status != 200)
            break;
    }
    if (status == 200) {
        if (where.size)
            buf_add(&sql, where.data, where.size);
        buf_str(&sql, orderBy[0] ? orderBy : "");
        buf_str(&sql, limit);
        /* prepare takes a C string, so the finished text is closed with a zero. */
        buf_char(&sql, 0);
        sqlite3_stmt* statement = prepare(sql.data);
        if (!statement) {
            status = fail(body, 500, "Cannot prepare");
        } else {
            bindValues(statement, &values);
            writeRows(statement, t, body, 1);
            release(statement);
        }
    }
    /* Only now may the values go: the statement held pointers into them until release. */
    freeValues(&values);
    free(sql.data);
    free(where.data);
    return status;
}

/* Looks up one row by the primary key. Tables without one, and views, are refused. When no row is
   found writeRows has appended nothing, so the error body stands alone. */
static int byId(const Table* t, const char* id, Buf* body) {
    if (t->primary < 0)
        return fail(body, 400, "read with a query, not by id");
    char sql[256];
    snprintf(sql, sizeof sql, "SELECT * FROM %s WHERE %s = ?", t->name, t->columns[t->primary]);
    sqlite3_stmt* statement = prepare(sql);
    if (!statement)
        return fail(body, 500, "Cannot prepare");
    sqlite3_bind_int64(statement, 1, atoll(id));
    const int rows = writeRows(statement, t, body, 0);
    release(statement);
    return rows ? 200 : fail(body, 404, "not found");
}

/* A flat JSON object's members, in order: each a key and a value that is a number, a text, true/false or null. */
typedef struct {
    char* keys[MAX_COLUMNS];
    Value values[MAX_COLUMNS];
    int isNull[MAX_COLUMNS];
    int count;
} Members;

static const char* skipSpace(const char* p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
        ++p;
    return p;
}

/* Gives the position after the closing quote, or NULL when there is no text or it never closes. On
   success *out is a new zero-terminated string that the caller frees. */
static const char* readString(const char* p, const char* end, char** out) {
    Buf text = {0};
    if (p >= end || *p != '"')
        return NULL;
    for (++p; p < end && *p != '"'; ++p) {
        if (*p == '\\' && p + 1 < end) {
            ++p;
            const char c = *p == 'n'   ? '\n'
                           : *p == 't' ? '\t'
                           : *p == 'r' ? '\r'
                           : *p == 'b' ? '\b'
                           : *p == 'f' ? '\f'
                                       : *p;
            if (*p == 'u' && p + 4 < end) {
                const unsigned code = (unsigned)strtoul((char[5]){p[1], p[2], p[3], p[4], 0}, NULL, 16);
                if (code < 0x80)
                    buf_char(&text, (char)code);
                else if (code < 0x800) {
                    buf_char(&text, (char)(0xC0 | (code >> 6)));
                    buf_char(&text, (char)(0x80 | (code & 0x3F)));
                } else {
                    /* A code unit from 0x800 up takes three UTF-8 bytes: 0x20AC gives E2, 82 and
                       AC. */
                    buf_char(&text, (char)(0xE0 | (code >> 12)));
                    buf_char(&text, (char)(0x80 | ((code >> 6) & 0x3F)));
                    buf_char(&text, (char)(0x80 | (code & 0x3F)));
                }
                /* Moves to the last hex digit. The loop's own step then goes past it. */
                p += 4;
            } else {
                buf_char(&text, c);
            }
        } else {
            buf_char(&text, *p);
        }
    }
    if (p >= end)
        return NULL;
    buf_char(&text, 0);
    *out = text.data;
    return p + 1;
}

/* Gives 1 once the closing brace is reached and 0 for anything else, including nested values.
   Bytes after the brace are not looked at. On failure m keeps the members read so far, which the
   caller still has to free. */
static int readMembers(const char* p, const char* end, Members* m) {
    p = skipSpace(p, end);
    if (p >= end || *p++ != '{')
        return 0;
    p = skipSpace(p, end);
    if (p < end && *p == '}')
        return 1;
    while (p < end && m->count < MAX_COLUMNS) {
        p = skipSpace(p, end);
        char* key = NULL;
        if (!(p = readString(p, end, &key)))
            return 0;
        p = skipSpace(p, end);
        if (p >= end || *p++ != ':')
            return 0;
        p = skipSpace(p, end);
        /* Counted as soon as the key is held, so that the caller frees the key even if reading its
           value fails. */
        const int i = m->count++;
        m->keys[i] = key;
        memset(&m->values[i], 0, sizeof m->values[i]);
        m->isNull[i] = 0;
        if (p < end && *p == '"') {
            char* text = NULL;
            if (!(p = readString(p, end, &text)))
                return 0;
            m->values[i].kind = KIND_TEXT;
            m->values[i].text = text;
        } else if (end - p >= 4 && memcmp(p, "null", 4) == 0) {
            m->isNull[i] = 1;
            m->values[i].kind = KIND_TEXT;
            p += 4;
        } else if (end - p >= 4 && memcmp(p, "true", 4) == 0) {
            m->values[i].kind = KIND_INTEGER;
            m->values[i].integer = 1;
            p += 4;
        } else if (end - p >= 5 && memcmp(p, "false", 5) == 0) {
            /* The integer is already 0 from the memset above. */
            m->values[i].kind = KIND_INTEGER;
            p += 5;
        } else {
            char number[64];
            size_t n = 0;
            while (p < end && n < sizeof number - 1 && strchr("+-0123456789.eE", *p))
                number[n++] = *p++;
            number[n] = 0;
            if (!n)
                return 0;
            /* A point or an exponent makes the number a real, so 2.0 is bound as a real and 2 as
               an integer. */
            if (strpbrk(number, ".eE")) {
                m->values[i].kind = KIND_REAL;
                m->values[i].real = strtod(number, NULL);
            } else {
                m->values[i].kind = KIND_INTEGER;
                m->values[i].integer = strtoll(number, NULL, 10);
            }
        }
        p = skipSpace(p, end);
        if (p < end && *p == ',') {
            ++p;
            continue;
        }
        return p < end && *p == '}';
    }
    /* Reached when the input ends after a comma or when MAX_COLUMNS members have been read without
       a closing brace. */
    return 0;
}

/* Local time in the same fixed form that canonicalDate writes, so a stamp can be compared as text
   with the bounds of a query. */
static void nowText(char out[64]) {
    struct timeval now;
    gettimeofday(&now, NULL);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    snprintf(out, 64, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
             local.tm_hour, local.tm_min, local.tm_sec, (int)(now.tv_usec / 1000));
}

static void guidText(char out[37]) {
    unsigned char r[16];
    for (int i = 0; i < 16; ++i)
        r[i] = (unsigned char)(random() & 0xFF);
    /* Marks the bytes as a version 4 UUID: the high half of byte 6 becomes 4, so 0xAB turns into
       0x4B, and the top two bits of byte 8 become 10, so 0xFF turns into 0xBF. */
    r[6] = (unsigned char)((r[6] & 0x0F) | 0x40);
    r[8] = (unsigned char)((r[8] & 0x3F) | 0x80);
    snprintf(out, 37, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", r[0], r[1], r[2], r[3],
             r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12], r[13], r[14], r[15]);
}

/* Builds the INSERT from the body's members and the stamps, runs it and answers with the stored
   row. The status starts at 201 and serves as the guard: once a step changes it, the later ones
   are skipped and only the freeing remains. */
static int create(const Table* t, const char* text, size_t size, Buf* body) {
    if (t->isView)
        return fail(body, 405, "a view cannot be written");
    Members m = {0};
    int status = 201;
    if (!readMembers(text, text + size, &m)) {
        status = fail(body, 400, "The body is not a flat JSON object");
    } else {
        Buf sql = {0};
        Buf marks = {0};
        Values values = {0};
        char now[64], guid[37];
        nowText(now);
        guidText(guid);
        buf_str(&sql, "INSERT INTO ");
        buf_str(&sql, t->name);
        buf_str(&sql, " (");
        int count = 0;
        for (int i = 0; i < m.count && status == 201; ++i) {
            const int c = findColumn(t, m.keys[i]);
            if (c < 0) {
                status = fail(body, 400, "Unknown column");
                break;
            }
            /* A null is left out of the INSERT, so the column gets its declared default, or NULL
               if it has none. */
            if (m.isNull[i])
                continue;
            buf_str(&sql, count ? ", " : "");
            buf_str(&sql, m.keys[i]);
            buf_str(&marks, count++ ? ", ?" : "?");
            values.values[values.count++] = m.values[i];
            /* The text now belongs to values. Clearing the pointer here keeps it from being freed
               a second time with the members. */
            m.values[i].text = NULL;
        }
        static const char* stamps[] = {"_CREATION_DATE", "_CHANGE_DATE", "_GUID"};
        for (int s = 0; s < 3 && status == 201; ++s) {
            char name[64];
            snprintf(name, sizeof name, "%s%s", t->prefix, stamps[s]);
            /* A stamp goes only to tables that have its column. In EN01_ENGAGEMENTS the prefix
               EN01 makes the first one EN01_CREATION_DATE. Both dates come from the same now and
               are equal. */
            if (findColumn(t, name) < 0)
                continue;
            buf_str(&sql, count ? ", " : "");
            buf_str(&sql, name);
            buf_str(&marks, count++ ? ", ?" : "?");
            addValue(&values, KIND_TEXT, s == 2 ? guid : now);
        }
        buf_str(&sql, ") VALUES (");
        if (marks.size)
            buf_add(&sql, marks.data, marks.size);
        buf_str(&sql, ")");
        buf_char(&sql, 0);
        if (status == 201) {
            sqlite3_stmt* insert = prepare(sql.data);
            if (!insert) {
                status = fail(body, 500, "Cannot prepare");
            } else {
                bindValues(insert, &values);
                /* No transaction is open, so SQLite commits within this step, before the row is
                   read back and the answer written. */
                const int rc = sqlite3_step(insert);
                release(insert);
                if (rc != SQLITE_DONE) {
                    status = fail(body, 409, sqlite3_errmsg(db));
                } else {
                    char select[256];
                    /* Read back rather than built from the body, so that defaults and stamps
                       appear in the answer as they are stored. */
                    snprintf(select, sizeof select, "SELECT * FROM %s WHERE rowid = ?", t->name);
                    sqlite3_stmt* row = prepare(select);
                    sqlite3_bind_int64(row, 1, sqlite3_last_insert_rowid(db));
                    writeRows(row, t, body, 0);
                    release(row);
                }
            }
        }
        freeValues(&values);
        free(sql.data);
        free(marks.data);
    }
    /* Runs after failures too. Texts handed over to values are null here by now, and the keys were
       only copied into the SQL, so they are all freed here. */
    for (int i = 0; i < m.count; ++i) {
        free(m.keys[i]);
        free(m.values[i].text);
    }
    return status;
}

static const char* reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    default:
        return "Internal Server Error";
    }
}

/* in holds received bytes that no answer has used yet and may end in the middle of a request. sent
   is the position in out from which sending goes on. */
typedef struct {
    int fd;
    Buf in;
    Buf out;     /* the answers not yet sent */
    size_t sent; /* of out */
    int closeAfter;
} Connection;

/* The live connections are the first connectionCount entries, with no gaps between them. */
static Connection connections[MAX_CONNECTIONS];
static int connectionCount;

/* The value of a header in a request head (case-insensitive name), or NULL; its length in *n. */
static const char* header(const char* head, size_t headSize, const char* name, size_t* n) {
    const size_t len = strlen(name);
    /* Starts after the first line break, so the request line is never taken for a header. */
    for (const char* line = memchr(head, '\n', headSize); line && line + 1 < head + headSize;
         line = memchr(line + 1, '\n', (size_t)(head + headSize - line - 1))) {
        const char* start = line + 1;
        /* The colon must follow at once, so a longer header name with the same beginning does not
           match. */
        if ((size_t)(head + headSize - start) > len + 1 && strncasecmp(start, name, len) == 0 && start[len] == ':') {
            const char* v = start + len + 1;
            while (*v == ' ')
                ++v;
            const char* e = v;
            while (e < head + headSize && *e != '\r' && *e != '\n')
                ++e;
            *n = (size_t)(e - v);
            return v;
        }
    }
    return NULL;
}

/* Answers the request at the front of c->in when it is whole; gives its length, or 0 to wait for more. */
static size_t answer(Connection* c) {
    const char* data = c->in.data;
    const size_t size = c->in.size;
    const char* headEnd = NULL;
    /* Looks for the blank line that ends the head. Until it has arrived nothing is consumed, and
       the search starts again with the next bytes. */
    for (size_t i = 3; i < size; ++i)
        if (data[i] == '\n' && data[i - 1] == '\r' && data[i - 2] == '\n' && data[i - 3] == '\r') {
            headEnd = data + i + 1;
            break;
        }
    if (!headEnd)
        return 0;
    const size_t headSize = (size_t)(headEnd - data);
    size_t n = 0;
    const char* length = header(data, headSize, "Content-Length", &n);
    const size_t bodySize = length ? (size_t)atoll(length) : 0;
    /* Waits for the whole body too, so that create can read it in place from the input buffer. */
    if (size < headSize + bodySize)
        return 0;
    const char* connection = header(data, headSize, "Connection", &n);
    if (connection && n == 5 && strncasecmp(connection, "close", 5) == 0)
        c->closeAfter = 1;

    /* The answer's body goes after room for its head, so that both leave in one piece. */
    const size_t start = c->out.size;
    buf_reserve(&c->out, HEAD_ROOM);
    c->out.size += HEAD_ROOM;
    /* A working copy of the buffer's fields. Appending may move the data and leave c->out with an
       old pointer, so c->out must not be used until body is stored back below. */
    Buf body = c->out;
    const size_t bodyStart = body.size;
    int status = 0;

    char method[8] = "", target[8192] = "";
    sscanf(data, "%7s %8191s", method, target);
    /* The key is checked before the path, so a request without it gets 401 whatever it asks for.
       Length and bytes must both match. */
    const char* key = header(data, headSize, "X-Api-Key", &n);
    if (!key || n != strlen(accessKey) || memcmp(key, accessKey, n) != 0) {
        status = fail(&body, 401, "Unauthorized");
    } else if (strncmp(target, "/api-new/v1/", 12) != 0) {
        status = fail(&body, 404, "Unknown path");
    } else {
        const char* resource = target + 12;
        const char* query = strchr(resource, '?');
        const char* slash = strchr(resource, '/');
        /* A slash after the question mark belongs to a value in the query and does not start an
           id. */
        if (slash && query && slash > query)
            slash = NULL;
        const size_t nameLength = slash   ? (size_t)(slash - resource)
                                  : query ? (size_t)(query - resource)
                                          : strlen(resource);
        const Table* t = findTable(resource, nameLength);
        if (!t)
            status = fail(&body, 404, "Unknown resource");
        else if (strcmp(method, "GET") == 0 && slash)
            status = byId(t, slash + 1, &body);
        else if (strcmp(method, "GET") == 0)
            status = list(t, query ? query + 1 : "", &body);
        else if (strcmp(method, "POST") == 0 && !slash)
            status = create(t, headEnd, bodySize, &body);
        else
            status = fail(&body, 405, "Not served here");
    }
    c->out = body;

    char head[HEAD_ROOM];
    const int headLength =
        snprintf(head, sizeof head,
                 "HTTP/1.1 %d %s\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: %zu\r\n%s\r\n",
                 status, reason(status), c->out.size - bodyStart, c->closeAfter ? "Connection: close\r\n" : "");
    /* The head ends right where the body starts; the room before it is skipped when sending. */
    char* headAt = c->out.data + bodyStart - headLength;
    memcpy(headAt, head, (size_t)headLength);
    /* With nothing waiting, sending simply starts at the head: a head of 120 bytes begins at
       offset 256 - 120 = 136, and the bytes before it are never sent. */
    if (start == c->sent && start == 0) {
        c->sent = (size_t)(headAt - c->out.data);
    } else {
        /* An answer queued behind another: close the gap so that the bytes stay in order. */
        memmove(c->out.data + start, headAt, c->out.size - (size_t)(headAt - c->out.data));
        /* Shrinks the size by the gap just closed. It has to follow the move, which still needs
           the old size. */
        c->out.size -= (size_t)(headAt - (c->out.data + start));
    }
    return headSize + bodySize;
}

/* Fills the hole with the last entry, so indexes and pointers to connections change. The loop in
   main runs downwards for this reason: the entry moved into place i has already been handled in
   that round. */
static void closeConnection(int i) {
    close(connections[i].fd);
    free(connections[i].in.data);
    free(connections[i].out.data);
    connections[i] = connections[--connectionCount];
}

static void onTerminate(int signal) {
    (void)signal;
    /* _exit may be called from a signal handler, while exit, with its handlers and buffers, may
       not. Nothing waits to be stored, as each insert is committed when it is made. */
    _exit(0);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: floor_server DATABASE ACCESS_KEY [PORT]\n");
        return 2;
    }
    /* Without this, sending to a client that has gone would end the process. Now send returns an
       error and only that connection is closed. */
    signal(SIGPIPE, SIG_IGN);
    signal(SIGTERM, onTerminate);
    accessKey = argv[2];
    /* Opened without the create flag, so a wrong path is an error and not a new empty database. */
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, NULL) != SQLITE_OK) {
        fprintf(stderr, "floor server: cannot open %s\n", argv[1]);
        return 1;
    }
    /* Waits up to five seconds for a lock held by another process instead of failing at once. */
    sqlite3_busy_timeout(db, 5000);
    /* With a write-ahead log, reads here and a write by another process do not block each other. */
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", NULL, NULL, NULL);
    loadTables();

    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    /* Port 0 lets the system choose a free one, which getsockname reads back below for the printed
       line. */
    address.sin_port = htons((uint16_t)(argc > 3 ? atoi(argv[3]) : 0));
    if (bind(listener, (struct sockaddr*)&address, sizeof address) != 0 || listen(listener, 128) != 0) {
        perror("floor server: listen");
        return 1;
    }
    socklen_t addressSize = sizeof address;
    getsockname(listener, (struct sockaddr*)&address, &addressSize);
    printf("floor server on 127.0.0.1:%d\n", ntohs(address.sin_port));
    /* Output to a pipe is buffered, so without the flush a program waiting for this line might
       never see it. */
    fflush(stdout);

    /* Entry 0 is the listener and entry i + 1 belongs to connection i. */
    struct pollfd polls[MAX_CONNECTIONS + 1];
    for (;;) {
        polls[0].fd = listener;
        /* When all places are taken the listener is not watched, and new clients wait in the
           system's queue until one is freed. */
        polls[0].events = connectionCount < MAX_CONNECTIONS ? POLLIN : 0;
        for (int i = 0; i < connectionCount; ++i) {
            polls[i + 1].fd = connections[i].fd;
            /* While an answer is still waiting to go out, no more requests are read from that
               client. A slow reader therefore cannot make its output grow without end. */
            polls[i + 1].events = connections[i].sent < connections[i].out.size ? POLLOUT : POLLIN;
            polls[i + 1].revents = 0;
        }
        if (poll(polls, (nfds_t)connectionCount + 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            perror("floor server: poll");
            return 1;
        }
        const int polled = connectionCount;
        for (int i = polled - 1; i >= 0; --i) {
            Connection* c = &connections[i];
            const short events = polls[i + 1].revents;
            if (!events)
                continue;
            int gone = 0;
            if (events & (POLLIN | POLLHUP | POLLERR)) {
                /* Makes room for at least 64 KiB, so recv is never called with a length of 0,
                   whose result would look like a closed connection. */
                buf_reserve(&c->in, 65536);
                const ssize_t got = recv(c->fd, c->in.data + c->in.size, c->in.cap - c->in.size, 0);
                /* 0 means that the client has closed its side. Any error other than a call to be
                   repeated ends the connection as well. */
                if (got <= 0 && !(got < 0 && (errno == EAGAIN || errno == EINTR))) {
                    gone = 1;
                } else if (got > 0) {
                    c->in.size += (size_t)got;
                    size_t used;
                    /* One read may bring several requests. Each whole one is answered in turn and
                       removed from the front, and a partial one stays for the next read. After a
                       request to close, the rest is ignored. */
                    while (!c->closeAfter && (used = answer(c)) > 0) {
                        memmove(c->in.data, c->in.data + used, c->in.size - used);
                        c->in.size -= used;
                    }
                }
            }
            /* Sends at once, without waiting for another poll. Whatever the socket does not take
               stays in out, and the next round waits for POLLOUT. */
            while (!gone && c->sent < c->out.size) {
                const ssize_t put = send(c->fd, c->out.data + c->sent, c->out.size - c->sent, MSG_DONTWAIT);
                if (put < 0) {
                    if (errno != EAGAIN && errno != EINTR)
                        gone = 1;
                    break;
                }
                c->sent += (size_t)put;
            }
            if (!gone && c->sent == c->out.size) {
                /* Everything has gone, so the buffer starts again at its beginning and keeps its
                   memory for the next answer. */
                c->sent = c->out.size = 0;
                if (c->closeAfter)
                    gone = 1;
            }
            if (gone)
                closeConnection(i);
        }
        if (polls[0].revents & POLLIN) {
            /* Taken after the connections were handled, because a new one has no entry in polls
               yet. One is accepted per round, and poll reports at once again if more are waiting. */
            const int fd = accept(listener, NULL, NULL);
            if (fd >= 0) {
                /* Sends small answers at once instead of letting the system hold them back to join
                   them with later data. */
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
                /* The slot may still hold the buffer pointers of a connection that was closed or
                   moved away. Zeroing it keeps them from being used or freed again. */
                memset(&connections[connectionCount], 0, sizeof connections[connectionCount]);
                connections[connectionCount++].fd = fd;
            }
        }
    }
}

#include "core/database/cache_digests.h"
#include "core/database/cache_record_row.h"
#include "core/database/cache_row_writer.h"
#include "core/database/sqlite_statement.h"
#include "support/temp_store.h"

#include <QTest>

#include <sqlite3.h>

using Json = nlohmann::ordered_json;

namespace {

// A connection to a file of two tables, one keyed by an integer, one by an integer and a year, with a count of the
// writing statements stepped on it (the statement's own start, not a trigger's).
class WriterFile {
public:
    explicit WriterFile(const QString& path) : _path(path) {
        sqlite3_open(qPrintable(path), &_handle);
        SqliteStatement::exec(_handle, "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT, N INTEGER)");
        SqliteStatement::exec(_handle, "CREATE TABLE Y (ID INTEGER, YEAR INTEGER, N INTEGER, PRIMARY KEY (ID, YEAR))");
        sqlite3_trace_v2(
            _handle, SQLITE_TRACE_STMT,
            [](unsigned, void* context, void*, void* text) {
                const QByteArray sql = QByteArray(static_cast<const char*>(text)).trimmed().toUpper();
                if (sql.startsWith("INSERT") || sql.startsWith("UPDATE") || sql.startsWith("DELETE"))
                    ++*static_cast<int*>(context);
                return 0;
            },
            &_stepped);
    }
    ~WriterFile() { sqlite3_close(_handle); }
    WriterFile(const WriterFile&) = delete;
    WriterFile& operator=(const WriterFile&) = delete;

    // One step of a case: {"rows": [...]} through insertRows, {"replace": [...], "where": "..."} through
    // replaceRows, {"answer": [...], "where": "..."} through replaceAnswer (as the answer's text), {"delete": "where"}
    // through deleteRows, {"sql": "..."} on this connection past the writer, and
    // {"other": "..."} on a connection of another program.
    void run(const QString& table, const Json& step) {
        CacheRowWriter writer(_handle, _digests);
        if (step.contains("rows")) {
            writer.insertRows(table, step["rows"]);
        } else if (step.contains("replace")) {
            writer.replaceRows(table, QString::fromStdString(step["where"].get<std::string>()), {}, step["replace"]);
        } else if (step.contains("answer")) {
            writer.replaceAnswer(table, QString::fromStdString(step["where"].get<std::string>()), {},
                                 QByteArray::fromStdString(step["answer"].dump()));
        } else if (step.contains("delete")) {
            writer.deleteRows(table, QString::fromStdString(step["delete"].get<std::string>()), {});
        } else if (step.contains("sql")) {
            SqliteStatement::exec(_handle, QString::fromStdString(step["sql"].get<std::string>()));
        } else {
            sqlite3* other = nullptr;
            sqlite3_open(qPrintable(_path), &other);
            const int result = sqlite3_exec(other, step["other"].get<std::string>().c_str(), nullptr, nullptr, nullptr);
            sqlite3_close(other);
            QCOMPARE(result, SQLITE_OK);
        }
    }

    Json rows(const QString& table) {
        SqliteStatement statement(_handle, QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(table));
        const CacheRecordRow row(statement.get());
        Json all = Json::array();
        while (statement.step())
            all.push_back(row.json());
        return all;
    }

    int stepped() const { return _stepped; }

private:
    QString _path;
    sqlite3* _handle = nullptr;
    CacheDigests _digests;
    int _stepped = 0;
};

} // namespace

class TestCacheRowWriter : public QObject {
    Q_OBJECT
private slots:
    void lastStepWritesWhatChanged_data();
    void lastStepWritesWhatChanged();
};

// Each case's steps run in order on one connection; the last step's writing statements and the rows the file holds
// then are what the writer must come to: a row that changed written, one that did not skipped, and nothing skipped
// on a digest that no longer tells what the file holds.
void TestCacheRowWriter::lastStepWritesWhatChanged_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("lastStepped");
    QTest::addColumn<QString>("stored");

    const std::string two = R"({"rows": [{"ID": 1, "NAME": "a"}, {"ID": 2, "NAME": "b"}]})";
    const std::string both = R"([{"ID": 1, "NAME": "a", "N": null}, {"ID": 2, "NAME": "b", "N": null}])";
    const auto steps = [](std::initializer_list<std::string> list) {
        std::string text = "[";
        for (const std::string& step : list)
            text += (text.size() > 1 ? "," : "") + step;
        return QString::fromStdString(text + "]");
    };
    QTest::newRow("unchanged rows skipped") << "T" << steps({two, two}) << 0 << QString::fromStdString(both);
    QTest::newRow("a changed row written, the other skipped")
        << "T" << steps({two, R"({"rows": [{"ID": 1, "NAME": "a"}, {"ID": 2, "NAME": "c"}]})"}) << 1
        << R"([{"ID": 1, "NAME": "a", "N": null}, {"ID": 2, "NAME": "c", "N": null}])";
    QTest::newRow("a member that is no column changes nothing")
        << "T" << steps({two, R"({"rows": [{"ID": 1, "NAME": "a", "X": 9}, {"ID": 2, "NAME": "b"}]})"}) << 0
        << QString::fromStdString(both);
    QTest::newRow("a row given fewer columns written")
        << "T" << steps({R"({"rows": [{"ID": 1, "NAME": "a", "N": 3}]})", R"({"rows": [{"ID": 1, "NAME": "a"}]})"}) << 1
        << R"([{"ID": 1, "NAME": "a", "N": null}])";
    QTest::newRow("rows of a two-column key each under its own key")
        << "Y"
        << steps({R"({"rows": [{"ID": 1, "YEAR": 2023, "N": 5}, {"ID": 1, "YEAR": 2024, "N": 6}]})",
                  R"({"rows": [{"ID": 1, "YEAR": 2023, "N": 5}, {"ID": 1, "YEAR": 2024, "N": 6}]})"})
        << 0 << R"([{"ID": 1, "YEAR": 2023, "N": 5}, {"ID": 1, "YEAR": 2024, "N": 6}])";
    // The file turns the text "2" into the integer 2: the row the digest under 2 stood for is gone.
    QTest::newRow("a key the file converts trusts no digest")
        << "T"
        << steps({R"({"rows": [{"ID": 2, "NAME": "b"}]})", R"({"rows": [{"ID": "2", "NAME": "x"}]})",
                  R"({"rows": [{"ID": 2, "NAME": "b"}]})"})
        << 1 << R"([{"ID": 2, "NAME": "b", "N": null}])";
    QTest::newRow("a row removed by the writer written again")
        << "T" << steps({two, R"({"delete": "ID = 2"})", two}) << 2 << QString::fromStdString(both);
    QTest::newRow("a row removed past the writer written again")
        << "T" << steps({two, R"({"sql": "DELETE FROM T WHERE ID = 2"})", two}) << 2 << QString::fromStdString(both);
    QTest::newRow("a row removed by another program written again")
        << "T" << steps({two, R"({"other": "DELETE FROM T WHERE ID = 2"})", two}) << 2 << QString::fromStdString(both);
    QTest::newRow("the same snapshot again writes nothing")
        << "T"
        << steps({R"({"replace": [{"ID": 1, "NAME": "a"}, {"ID": 2, "NAME": "b"}], "where": "ID > 0"})",
                  R"({"replace": [{"ID": 1, "NAME": "a"}, {"ID": 2, "NAME": "b"}], "where": "ID > 0"})"})
        << 0 << QString::fromStdString(both);
    QTest::newRow("a snapshot without a row removes it")
        << "T"
        << steps({R"({"replace": [{"ID": 1, "NAME": "a"}, {"ID": 2, "NAME": "b"}], "where": "ID > 0"})",
                  R"({"replace": [{"ID": 1, "NAME": "a"}], "where": "ID > 0"})"})
        << 2 << R"([{"ID": 1, "NAME": "a", "N": null}])";
    QTest::newRow("a snapshot again after a row of it was written")
        << "T"
        << steps({R"({"replace": [{"ID": 1, "NAME": "a"}, {"ID": 2, "NAME": "b"}], "where": "ID > 0"})",
                  R"({"rows": [{"ID": 2, "NAME": "c"}]})",
                  R"({"replace": [{"ID": 1, "NAME": "a"}, {"ID": 2, "NAME": "b"}], "where": "ID > 0"})"})
        << 3 << QString::fromStdString(both);
    const std::string answer = R"({"answer": [{"ID": 1, "NAME": "a"}, {"ID": 2, "NAME": "b"}], "where": "ID > 0"})";
    QTest::newRow("the same answer again writes nothing")
        << "T" << steps({answer, answer}) << 0 << QString::fromStdString(both);
    QTest::newRow("an answer again after a row of it was written")
        << "T" << steps({answer, R"({"rows": [{"ID": 2, "NAME": "c"}]})", answer}) << 3 << QString::fromStdString(both);
    QTest::newRow("an answer again after another program's write")
        << "T" << steps({answer, R"({"other": "UPDATE T SET N = 1 WHERE ID = 1"})", answer}) << 3
        << QString::fromStdString(both);
    QTest::newRow("an answer again for another scope")
        << "T" << steps({answer, R"({"answer": [{"ID": 1, "NAME": "a"}, {"ID": 2, "NAME": "b"}], "where": "ID > 1"})"})
        << 3 << QString::fromStdString(both);
    QTest::newRow("an answer after the same rows as a snapshot written again")
        << "T" << steps({R"({"replace": [{"ID": 1, "NAME": "a"}, {"ID": 2, "NAME": "b"}], "where": "ID > 0"})", answer})
        << 3 << QString::fromStdString(both);
}

void TestCacheRowWriter::lastStepWritesWhatChanged() {
    QFETCH(QString, table);
    QFETCH(QString, steps);
    QFETCH(int, lastStepped);
    QFETCH(QString, stored);
    TempStore dir;
    WriterFile file(dir.filePath("writer.db"));
    const Json list = Json::parse(steps.toStdString());
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
        file.run(table, list[i]);
    const int before = file.stepped();
    file.run(table, list.back());
    QCOMPARE(file.stepped() - before, lastStepped);
    QCOMPARE(file.rows(table), Json::parse(stored.toStdString()));
}

QTEST_GUILESS_MAIN(TestCacheRowWriter)
#include "tst_cache_row_writer.moc"

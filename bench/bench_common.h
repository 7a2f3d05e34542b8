#pragma once

#include <QDateTime>
#include <QElapsedTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

// Timing, medians and data rows that every benchmark uses.
namespace BenchCommon {

// The middle timing (the upper one of an even count).
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double elapsedMs(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

// A full two-hour engagement of 2024; the id spreads the start over the year.
inline nlohmann::ordered_json engagementRow(int id, int company) {
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    const QDateTime begin = start.addSecs(qint64(id % 997) * 3600 * 7);
    return {{"EN01_ID", id},
            {"EN01_ID_CM01", company},
            {"EN01_TITLE", "Intervento " + std::to_string(id)},
            {"EN01_DATE_INI", begin.toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString()},
            {"EN01_DATE_END", begin.addSecs(7200).toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString()},
            {"EN01_DEST_NAME", "Cliente " + std::to_string(id % 50)},
            {"EN01_DEST_PHONE", "02 1234567"},
            {"EN01_ADDRESS", "Via Roma " + std::to_string(id) + ", Milano"},
            {"EN01_MAPS", "https://maps.example.com/?q=" + std::to_string(id)},
            {"EN01_NOTE", "Portare il carrello e i documenti di trasporto"},
            {"EN01_ISDELETED", 0},
            {"EN01_COLOR_ENG", "&h001e88e5"},
            {"EN01_ID_DUPLICA", 0}};
}

} // namespace BenchCommon

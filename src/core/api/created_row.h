#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// Whether a create's answer is what the service stores and answers for it: only then is the create's outcome known
// (the row stands). Anything else a success status may carry (a relay's "ok", a list, another table's row, nothing)
// leaves the outcome unknown.
namespace CreatedRow {
// The row of the resource's table ("EN01_ENGAGEMENTS" is table EN01, id column EN01_ID): an object whose id column
// holds a positive integer (the one sent, when one was) and whose columns that were sent hold what was sent, where
// the answer has them. What the service rewrites is not compared: the stamps it sets (*_CREATION_DATE,
// *_CHANGE_DATE, *_GUID), the passwords it keeps to itself, the blanks, dashes and brackets it drops from a phone
// number, a date-time written in another form of the same instant, a flag sent as true or false and answered as 1
// or 0, a number answered with a fraction, a date emptied ("") and answered as none.
bool isRowOf(const nlohmann::ordered_json& answer, const QString& resource, const nlohmann::ordered_json& sent);
// The answer of a picture upload: {"filePath": "<where the store put it>"} with a path.
bool isStoredPicture(const nlohmann::ordered_json& answer);
} // namespace CreatedRow

#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Texts that repeat down a column of many rows (a client's name, a colour, a fixed note) made once per read and
// shared by the rows after, as equal QStrings share their data. A column's first rows tell whether its texts repeat
// enough to be worth looking up; one whose texts differ row after row is left alone after them.
class TextShare {
public:
    // The text of those UTF-8 bytes in the row's column-th place, whose column is named key.
    QString text(std::size_t column, std::string_view key, std::string_view bytes);

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    struct Column {
        std::string key;
        std::unordered_map<std::string, QString, Hash, std::equal_to<>> seen;
        // The text found or made last: a column that repeats often repeats the row before's.
        std::string lastBytes;
        QString last;
        int looked = 0;
        int found = 0;
        bool off = false;
    };
    std::vector<Column> _columns;
};

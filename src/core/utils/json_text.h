#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// Decodes a body of JSON text. A failure is a GeneralException of `prefix` followed by where the text broke off:
// the byte position and the last key read before it. It never quotes the text itself, which may hold secrets
// (a truncated company answer ends inside its cloud-drive token).
namespace JsonText {

nlohmann::ordered_json parse(const QString& text, const QString& prefix);
// The same for UTF-8 bytes as they came from the socket.
nlohmann::ordered_json parse(const QByteArray& bytes, const QString& prefix);
// The same, read on the calling thread alone: for work in the background (the cache's writes), which must not take
// the threads that the window's own reads are decoded on.
nlohmann::ordered_json parseOnThisThread(const QByteArray& bytes, const QString& prefix);
// The items of a long list (half a megabyte or more) cut into runs of about equal size to be read at once, each cut
// at a "},{" between two objects and holding the items and the commas between them, without the brackets. A cut
// inside a string or a nested list leaves the run before it unreadable; and since the first run starts at the list's
// first item, every run reads plainly only when every cut lies between two of the list's own items. Empty when the
// text is no list of that length.
std::vector<std::string_view> listRuns(std::string_view bytes);
// Past the JSON number that starts at at, or nullptr when none does; whole says it has no fraction or exponent.
const char* numberEnd(const char* at, const char* end, bool& whole);
// One escape of a JSON text, read from just after its backslash (at moves past it) and appended as UTF-8: the
// escapes the JSON library reads, a surrogate only in its pair. False for anything else.
bool readEscape(const char*& at, const char* end, std::string& out);
// Appends one code point (a \u escape read back) as UTF-8.
void appendUtf8(std::string& out, char32_t code);

} // namespace JsonText

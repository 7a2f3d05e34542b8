#include "core/utils/json_text.h"

#include "core/api/app_exception.h"

#include <optional>
#include <string>

namespace JsonText {

namespace {

using Json = nlohmann::ordered_json;

// The last object key the parser read before it stopped. Only run once a parse has failed.
std::optional<std::string> lastKeyBefore(const std::string& bytes) {
    std::optional<std::string> key;
    const Json::parser_callback_t track = [&key](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::key && parsed.is_string())
            key = parsed.get<std::string>();
        return true;
    };
    try {
        Json::parse(bytes, track);
    } catch (const Json::exception&) {
    }
    return key;
}

} // namespace

Json parse(const QString& text, const QString& prefix) {
    const std::string bytes = text.toStdString();
    std::optional<std::size_t> position;
    try {
        return Json::parse(bytes);
    } catch (const Json::parse_error& error) {
        position = error.byte;
    } catch (const Json::exception&) {
        // A number out of range: no position of its own.
    }
    QString where = position ? QStringLiteral("testo JSON non valido al byte %1").arg(*position)
                             : QStringLiteral("testo JSON non valido");
    const std::optional<std::string> key = lastKeyBefore(bytes);
    // Keys are column names; a long one is no key of ours and is not repeated.
    if (key && key->size() <= 64)
        where += QStringLiteral(", dopo la chiave \"%1\"").arg(QString::fromStdString(*key));
    throw GeneralException(prefix + where);
}

} // namespace JsonText

/*
 * Turns one JSON row of the login view into a LoginDetails, or throws FormatException without
 * returning a partial record. The two ids are mandatory, while absent or null texts stay empty and
 * absent flags turn false. Ids and flags go through the local lenient readers; texts use the
 * shared RecordJson ones, which throw on a value of another kind.
 */
#include "data/models/login_details.h"

#include "data/models/format_exception.h"

#include <limits>

using RecordJson::Json;

namespace {

// An integer as it is, or a text holding an integer numeral; a real's text (12.0) is no numeral.
int loginInt(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it != json.end() && it->is_number_integer()) {
        // Unsigned values are compared as unsigned: 18446744073709551615 read as signed would
        // become -1 and pass the range check.
        if (it->is_number_unsigned() ? it->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max())
                                     : it->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                           it->get<std::int64_t>() <= std::numeric_limits<int>::max())
            return static_cast<int>(it->get<std::int64_t>());
    } else if (it != json.end() && it->is_string()) {
        bool ok = false;
        const int value = QString::fromStdString(it->get_ref<const std::string&>()).toInt(&ok);
        if (ok)
            return value;
    }
    // Missing keys, nulls, reals and out-of-range integers all end here too.
    throw FormatException(QStringLiteral("%1: expected an integer or the text of one").arg(QLatin1String(key)));
}

// True for the number 1 or a JSON true; anything else, a missing key included, is false.
bool loginFlag(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end())
        return false;
    // Booleans are taken first because boolFromInt answers false for them, even for true. Null
    // gives no value and so false; 1.0 is true, 2 and the text "1" are false.
    return it->is_boolean() ? it->get<bool>() : boolFromInt(*it).value_or(false);
}

} // namespace

LoginDetails LoginDetails::fromJson(const Json& json) {
    RecordJson::requireObject(json, "LoginDetails");
    LoginDetails record;
    record.id = loginInt(json, "EM01_ID");
    record.companyId = loginInt(json, "EM01_ID_CM01");
    record.mobilePhone = RecordJson::readOptionalText(json, "EM01_MOBILE_PHONE");
    record.password = RecordJson::readOptionalText(json, "EM01_PASSWORD");
    record.isActive = loginFlag(json, "EM01_ISACTIVE");
    record.isAdmin = loginFlag(json, "EM01_ISADMIN");
    record.name = RecordJson::readOptionalText(json, "EM01_NAME");
    record.surname = RecordJson::readOptionalText(json, "EM01_SURNAME");
    record.imageExtension = RecordJson::readOptionalText(json, "EM01_IMG_EXT");
    record.companyCreator = loginFlag(json, "EM01_COMPANY_CREATOR");
    record.companyDeleted = loginFlag(json, "CM01_ISDELETED");
    return record;
}

/*
 * Maps engagement records to and from JSON through one table of key and member pairs, which the
 * JSON reader, both row readers and the writer share. Edits go through copyWith, which hands a
 * list of editable members to the common record helpers. The colour functions stand apart from the
 * table: they convert between the stored text and the editor's text, and each ends in the default
 * colour when its input does not fit.
 */
#include "data/models/engagement.h"
#include "data/models/record_fields.h"

#include <QRegularExpression>

using RecordJson::Json;

namespace {

// A key is spelled here once for reading and writing alike, so a changed pair alters fromJson,
// both fromRow overloads and toJson together.
constexpr auto kEngagementFields = std::tuple{
    RecordFields::Field{"EN01_ID", &Engagement::id},
    RecordFields::Field{"EN01_ID_CM01", &Engagement::companyId},
    RecordFields::Field{"EN01_TITLE", &Engagement::title},
    RecordFields::Field{"EN01_DATE_INI", &Engagement::dateIni},
    RecordFields::Field{"EN01_DATE_END", &Engagement::dateEnd},
    RecordFields::Field{"EN01_DEST_NAME", &Engagement::destinationName},
    RecordFields::Field{"EN01_DEST_PHONE", &Engagement::destinationPhone},
    RecordFields::Field{"EN01_ADDRESS", &Engagement::address},
    RecordFields::Field{"EN01_MAPS", &Engagement::maps},
    RecordFields::Field{"EN01_NOTE", &Engagement::note},
    RecordFields::Field{"EN01_CREATION_DATE", &Engagement::creationDate},
    RecordFields::Field{"EN01_CHANGE_DATE", &Engagement::changeDate},
    RecordFields::Field{"EN01_GUID", &Engagement::guid},
    RecordFields::Field{"EN01_ISDELETED", &Engagement::isDeleted},
    RecordFields::Field{"EN01_COLOR_ENG", &Engagement::colorEng},
    RecordFields::Field{"EN01_ID_DUPLICA", &Engagement::idDuplicate},
};

} // namespace

Engagement Engagement::fromJson(const Json& json) {
    return RecordFields::fromJson<Engagement>(json, "Engagement", kEngagementFields);
}

Engagement Engagement::fromRow(const CacheRecordRow& row) {
    return RecordFields::fromRow<Engagement>(row, kEngagementFields);
}

Engagement Engagement::fromRow(const AnswerRow& row) {
    return RecordFields::fromRow<Engagement>(row, kEngagementFields);
}

Json Engagement::toJson() const {
    return RecordFields::written(*this, kEngagementFields);
}

// A member added to EngagementChanges must be added to this list as well, or its pointer is never
// passed on.
Engagement Engagement::copyWith(const Changes& changes) const {
    return RecordFields::copiedWith(*this, changes, &Changes::title, &Changes::dateIni, &Changes::dateEnd,
                                    &Changes::destinationName, &Changes::destinationPhone, &Changes::address,
                                    &Changes::maps, &Changes::note, &Changes::colorEng, &Changes::idDuplicate);
}

namespace {
// An empty text matches too, because of the star; formText turns it away by its length.
bool isHexDigits(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]*$"));
    return hex.match(text).hasMatch();
}
} // namespace

QString EngagementColor::formText(const std::optional<QString>& stored) {
    const QString fallback = QString::fromUtf16(defaultText);
    if (!stored)
        return fallback;
    QString digits = *stored;
    digits.remove(QStringLiteral("&h00"));
    digits.remove(QLatin1Char('#'));
    if (!isHexDigits(digits))
        return fallback;
    // Eight digits lose the leading pair: "ff4287f5" becomes "4287f5" and then passes the length
    // check below.
    if (digits.size() == 8)
        digits = digits.mid(2);
    if (digits.size() != 6)
        return fallback;
    return QLatin1Char('#') + digits;
}

QString EngagementColor::storedText(const QString& formText) {
    static const QRegularExpression valid(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    const QString text = valid.match(formText).hasMatch() ? formText : QString::fromUtf16(defaultText);
    // Both candidates start with "#", so dropping one character is enough: "#4287f5" is stored as
    // "&h004287f5".
    return QStringLiteral("&h00") + text.mid(1);
}

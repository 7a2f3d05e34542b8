#include "data/models/engagement.h"

#include <QRegularExpression>

using RecordJson::Json;

Engagement Engagement::fromJson(const Json& json) {
    RecordJson::requireObject(json, "Engagement");
    Engagement record;
    record.id = RecordJson::readInt(json, "EN01_ID");
    record.companyId = RecordJson::readInt(json, "EN01_ID_CM01");
    record.title = RecordJson::readOptionalText(json, "EN01_TITLE");
    record.dateIni = RecordJson::readOptionalDateTime(json, "EN01_DATE_INI");
    record.dateEnd = RecordJson::readOptionalDateTime(json, "EN01_DATE_END");
    record.destinationName = RecordJson::readOptionalText(json, "EN01_DEST_NAME");
    record.destinationPhone = RecordJson::readOptionalText(json, "EN01_DEST_PHONE");
    record.address = RecordJson::readOptionalText(json, "EN01_ADDRESS");
    record.maps = RecordJson::readOptionalText(json, "EN01_MAPS");
    record.note = RecordJson::readOptionalText(json, "EN01_NOTE");
    record.creationDate = RecordJson::readOptionalDateTime(json, "EN01_CREATION_DATE");
    record.changeDate = RecordJson::readOptionalDateTime(json, "EN01_CHANGE_DATE");
    record.guid = RecordJson::readOptionalText(json, "EN01_GUID");
    record.isDeleted = RecordJson::readFlag(json, "EN01_ISDELETED");
    record.colorEng = RecordJson::readOptionalText(json, "EN01_COLOR_ENG");
    record.idDuplicate = RecordJson::readOptionalInt(json, "EN01_ID_DUPLICA");
    return record;
}

Json Engagement::toJson() const {
    Json json = Json::object();
    json["EN01_ID"] = id;
    json["EN01_ID_CM01"] = companyId;
    json["EN01_TITLE"] = RecordJson::writeOptionalText(title);
    json["EN01_DATE_INI"] = RecordJson::writeOptionalDateTime(dateIni);
    json["EN01_DATE_END"] = RecordJson::writeOptionalDateTime(dateEnd);
    json["EN01_DEST_NAME"] = RecordJson::writeOptionalText(destinationName);
    json["EN01_DEST_PHONE"] = RecordJson::writeOptionalText(destinationPhone);
    json["EN01_ADDRESS"] = RecordJson::writeOptionalText(address);
    json["EN01_MAPS"] = RecordJson::writeOptionalText(maps);
    json["EN01_NOTE"] = RecordJson::writeOptionalText(note);
    json["EN01_CREATION_DATE"] = RecordJson::writeOptionalDateTime(creationDate);
    json["EN01_CHANGE_DATE"] = RecordJson::writeOptionalDateTime(changeDate);
    json["EN01_GUID"] = RecordJson::writeOptionalText(guid);
    json["EN01_ISDELETED"] = RecordJson::writeFlag(isDeleted);
    json["EN01_COLOR_ENG"] = RecordJson::writeOptionalText(colorEng);
    json["EN01_ID_DUPLICA"] = RecordJson::writeOptionalInt(idDuplicate);
    return json;
}

Engagement Engagement::copyWith(const Changes& changes) const {
    Engagement copy = *this;
    if (changes.title)
        copy.title = changes.title;
    if (changes.dateIni && changes.dateIni->isValid())
        copy.dateIni = changes.dateIni;
    if (changes.dateEnd && changes.dateEnd->isValid())
        copy.dateEnd = changes.dateEnd;
    if (changes.destinationName)
        copy.destinationName = changes.destinationName;
    if (changes.destinationPhone)
        copy.destinationPhone = changes.destinationPhone;
    if (changes.address)
        copy.address = changes.address;
    if (changes.maps)
        copy.maps = changes.maps;
    if (changes.note)
        copy.note = changes.note;
    if (changes.colorEng)
        copy.colorEng = changes.colorEng;
    if (changes.idDuplicate)
        copy.idDuplicate = changes.idDuplicate;
    return copy;
}

void to_json(Json& json, const Engagement& record) {
    json = record.toJson();
}

namespace {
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
    if (digits.size() == 8)
        digits = digits.mid(2);
    if (digits.size() != 6)
        return fallback;
    return QLatin1Char('#') + digits;
}

QString EngagementColor::storedText(const QString& formText) {
    static const QRegularExpression valid(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    const QString text = valid.match(formText).hasMatch() ? formText : QString::fromUtf16(defaultText);
    return QStringLiteral("&h00") + text.mid(1);
}

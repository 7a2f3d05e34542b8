#pragma once

#include "data/models/record_json.h"
#include "data/models/record_stamp.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What Engagement::copyWith may change, and so the record's editable fields: an absent value (or an invalid
// date-time) in the changes keeps the old one, so no field can be cleared.
struct EngagementChanges {
    std::optional<QString> title = std::nullopt;
    std::optional<QDateTime> dateIni = std::nullopt;
    std::optional<QDateTime> dateEnd = std::nullopt;
    std::optional<QString> destinationName = std::nullopt;
    std::optional<QString> destinationPhone = std::nullopt;
    std::optional<QString> address = std::nullopt;
    std::optional<QString> maps = std::nullopt;
    std::optional<QString> note = std::nullopt;
    std::optional<QString> colorEng = std::nullopt;
    // Series id: the engagement the copies came from; absent or 0 is no series.
    std::optional<int> idDuplicate = std::nullopt;
};

// One job to plan (EN01), booked onto operators and vehicles by link records. The colour text is kept as read.
// A new engagement is built with id 0 and isDeleted false.
struct Engagement : EngagementChanges, RecordStamp {
    using Changes = EngagementChanges;

    int id = 0;
    int companyId = 0;

    static Engagement fromJson(const nlohmann::ordered_json& json);
    // The same from the cache's columns, with no JSON in between.
    static Engagement fromRow(const CacheRecordRow& row);
    // The same from an object of the service's list answer read in place.
    static Engagement fromRow(const AnswerRow& row);
    nlohmann::ordered_json toJson() const;
    Engagement copyWith(const Changes& changes) const;

    // Records compare by identity, which a copied value does not have: comparing two is refused outright.
    bool operator==(const Engagement&) const = delete;
};

// Its members (texts, date-times, optionals of them) keep no pointer into themselves: a list of thousands grows by
// moving bytes, not by moving each record.
Q_DECLARE_TYPEINFO(Engagement, Q_RELOCATABLE_TYPE);

// The engagement colour as the service stores it ("&h00" and six hexadecimal digits) and as the editor's field
// holds it ("#" and six digits). Both ways fall back to one default, so that a stored colour always reopens as a
// text the editor can save again.
namespace EngagementColor {
// The editor's text of a colour that is missing, empty or unreadable.
inline constexpr char16_t defaultText[] = u"#4287f5";
// The field's text of a stored colour: every "&h00" and "#" dropped; six digits as they are, eight digits without
// their alpha; anything else the default.
QString formText(const std::optional<QString>& stored);
// The stored text of the field's colour: its "#" becomes "&h00"; an empty or malformed text stores the default.
QString storedText(const QString& formText);
} // namespace EngagementColor

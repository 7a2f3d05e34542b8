#pragma once

#include "data/models/record_json.h"
#include "data/models/record_stamp.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

// Books one record (an operator, a vehicle) on one engagement. Link is the booking's own type, which names its
// table's column prefix (`prefix`, "LK01"), the booked record's table (`booked`, "EM01"), its name in messages
// (`record`) and the field of the booked id (`bookedId`). The JSON keys are the prefix and the column
// ("LK01_ID_EN01"), in the order of the columns.
template <class Link> struct EngagementLink : RecordStamp {
    int id = 0;
    int companyId = 0;
    int engagementId = 0;

    static Link fromJson(const nlohmann::ordered_json& json);
    // The same from the cache's columns, with no JSON in between.
    static Link fromRow(const CacheRecordRow& row);
    // The same from an object of the service's list answer read in place.
    static Link fromRow(const AnswerRow& row);
    nlohmann::ordered_json toJson() const;

    // Records compare by identity, which a copied value does not have: comparing two is refused outright.
    bool operator==(const EngagementLink&) const = delete;

private:
    template <class> friend struct LinkBooking;
    struct Keys {
        std::string id, company, engagement, booked, creationDate, changeDate, guid, isDeleted;
    };
    static const Keys& keys();
    template <class Row> static Link fromColumns(const Row& row);
};

// A link as a board places it: the engagement and the booked record. Its ids are read as the link's record reads
// them, so that a row without them fails the same way; its stamps are not, since no board shows them and their dates
// were most of a link's read.
template <class Link> struct LinkBooking {
    int engagementId = 0;
    int bookedId = 0;

    static LinkBooking fromJson(const nlohmann::ordered_json& json);
    static LinkBooking fromRow(const CacheRecordRow& row) { return fromColumns(row); }
    static LinkBooking fromRow(const AnswerRow& row) { return fromColumns(row); }
    // The columns fromRow reads: a cache read selects no others.
    static QStringList cacheColumns();

private:
    template <class Row> static LinkBooking fromColumns(const Row& row);
};

template <class Link> const typename EngagementLink<Link>::Keys& EngagementLink<Link>::keys() {
    static const Keys made = [] {
        const std::string p = std::string(Link::prefix) + '_';
        return Keys{p + "ID",          p + "ID_CM01", p + "ID_EN01",  p + "ID_" + Link::booked, p + "CREATION_DATE",
                    p + "CHANGE_DATE", p + "GUID",    p + "ISDELETED"};
    }();
    return made;
}

template <class Link> Link EngagementLink<Link>::fromJson(const nlohmann::ordered_json& json) {
    const Keys& k = keys();
    RecordJson::requireObject(json, Link::record);
    Link record;
    record.id = RecordJson::readInt(json, k.id.c_str());
    record.companyId = RecordJson::readInt(json, k.company.c_str());
    record.engagementId = RecordJson::readInt(json, k.engagement.c_str());
    record.*Link::bookedId = RecordJson::readInt(json, k.booked.c_str());
    record.creationDate = RecordJson::readOptionalDateTime(json, k.creationDate.c_str());
    record.changeDate = RecordJson::readOptionalDateTime(json, k.changeDate.c_str());
    record.guid = RecordJson::readOptionalText(json, k.guid.c_str());
    record.isDeleted = RecordJson::readFlag(json, k.isDeleted.c_str());
    return record;
}

template <class Link> Link EngagementLink<Link>::fromRow(const CacheRecordRow& row) {
    return fromColumns(row);
}

template <class Link> Link EngagementLink<Link>::fromRow(const AnswerRow& row) {
    return fromColumns(row);
}

template <class Link> template <class Row> Link EngagementLink<Link>::fromColumns(const Row& row) {
    const Keys& k = keys();
    Link record;
    record.id = RecordJson::readInt(row, k.id.c_str());
    record.companyId = RecordJson::readInt(row, k.company.c_str());
    record.engagementId = RecordJson::readInt(row, k.engagement.c_str());
    record.*Link::bookedId = RecordJson::readInt(row, k.booked.c_str());
    record.creationDate = RecordJson::readOptionalDateTime(row, k.creationDate.c_str());
    record.changeDate = RecordJson::readOptionalDateTime(row, k.changeDate.c_str());
    record.guid = RecordJson::readOptionalText(row, k.guid.c_str());
    record.isDeleted = RecordJson::readFlag(row, k.isDeleted.c_str());
    return record;
}

template <class Link> nlohmann::ordered_json EngagementLink<Link>::toJson() const {
    const Keys& k = keys();
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json[k.id] = id;
    json[k.company] = companyId;
    json[k.engagement] = engagementId;
    json[k.booked] = static_cast<const Link&>(*this).*Link::bookedId;
    json[k.creationDate] = RecordJson::writeOptionalDateTime(creationDate);
    json[k.changeDate] = RecordJson::writeOptionalDateTime(changeDate);
    json[k.guid] = RecordJson::writeOptionalText(guid);
    json[k.isDeleted] = RecordJson::writeFlag(isDeleted);
    return json;
}

template <class Link> LinkBooking<Link> LinkBooking<Link>::fromJson(const nlohmann::ordered_json& json) {
    RecordJson::requireObject(json, Link::record);
    return fromColumns(json);
}

template <class Link> QStringList LinkBooking<Link>::cacheColumns() {
    const auto& k = EngagementLink<Link>::keys();
    return {QString::fromStdString(k.id), QString::fromStdString(k.company), QString::fromStdString(k.engagement),
            QString::fromStdString(k.booked)};
}

template <class Link> template <class Row> LinkBooking<Link> LinkBooking<Link>::fromColumns(const Row& row) {
    const auto& k = EngagementLink<Link>::keys();
    RecordJson::readInt(row, k.id.c_str());
    RecordJson::readInt(row, k.company.c_str());
    return LinkBooking{RecordJson::readInt(row, k.engagement.c_str()), RecordJson::readInt(row, k.booked.c_str())};
}

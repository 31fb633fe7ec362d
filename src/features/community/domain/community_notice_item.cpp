/*
 * Reads a platform notice whose fields may arrive as strings or as numbers. Every field is fetched
 * through one lookup that answers null for whatever is missing, so the text and time readers need
 * no check of their own for absence.
 */
#include "features/community/domain/community_notice_item.h"

#include "features/community/domain/community_vocabulary.h"
#include "features/social_core/domain/social_json_readers.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {
// The result refers either into the given record or to a static null, never to a temporary; it
// must not be used after the record is gone.
const Json &noticeMember(const Json &json, const char *key) {
    static const Json absent;
    if (!json.is_object()) return absent;
    const auto it = json.find(key);
    return it == json.end() ? absent : *it;
}

QString noticeText(const Json &json, const char *key) {
    const Json &value = noticeMember(json, key);
    // The shortest text that reads back as the same number: 12 is "12", 0.1 is "0.1".
    if (value.is_number()) return QString::fromStdString(value.dump());
    return socialjson::readText(value).value_or(QString());
}

QDateTime noticeTime(const Json &json) {
    const Json &value = noticeMember(json, "updated");
    std::optional<qint64> milliseconds;
    if (value.is_number()) milliseconds = socialjson::readInteger(value);
    if (value.is_string()) {
        bool ok = false;
        // The integer reading comes first, so a compact date is taken as a count: "20240101" means
        // 20,240,101 milliseconds, about 5.6 hours after the epoch. Only text that is no integer
        // is tried as a date.
        const qint64 count = TextRules::trim(QString::fromStdString(value.get<std::string>())).toLongLong(&ok);
        if (ok) milliseconds = count;
        else if (const std::optional<QDateTime> parsed = socialjson::readDateTime(value)) return *parsed;
    }
    if (!milliseconds) return communityEpoch();
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(*milliseconds, Qt::LocalTime);
    // A count can be a proper integer and still lie outside what a date can hold; such a value
    // becomes the epoch too.
    return time.isValid() ? time : communityEpoch();
}
} // namespace

CommunityNoticeItem CommunityNoticeItem::fromJson(const Json &json) {
    CommunityNoticeItem notice;
    notice.id = noticeText(json, "id");
    notice.title = noticeText(json, "title");
    notice.subtitle = noticeText(json, "subtitle");
    notice.body = noticeText(json, "body");
    notice.updatedAt = noticeTime(json);
    return notice;
}

} // namespace inkvale

#pragma once

#include "shared/data/json_support.h"

#include <QDateTime>
#include <QString>

namespace inkvale {

// One public notice of the platform, the headline of the community home feed.
struct CommunityNoticeItem {
    QString id;
    QString title;
    QString subtitle;
    QString body;
    QDateTime updatedAt;

    // Texts: a non-blank string trimmed, or a number as its decimal text. "updated": a number
    // or numeric text counts milliseconds since the epoch (local time), another text is read
    // as an ISO-8601 date-time; anything else is the epoch.
    static CommunityNoticeItem fromJson(const Json &json);

    bool operator==(const CommunityNoticeItem &) const = default;
};

} // namespace inkvale

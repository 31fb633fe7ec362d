/*
 * Reads the four platform totals through one strict helper. A gap in the data counts as zero, but
 * a wrongly typed total stops the whole read, so a caller gets either a complete overview or an
 * exception.
 */
#include "features/community/domain/community_public_overview.h"

#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/social_json_readers.h"

namespace inkvale {

namespace {
qint64 overviewTotal(const Json &json, const char *key) {
    if (!json.is_object()) return 0;
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return 0;
    if (!it->is_number()) {
        // The key goes into the message to show which total was wrong; "workCount" sent as the
        // string "12" ends up here.
        throw MalformedResponseError(QStringLiteral("Invalid public community overview: ") + QLatin1String(key));
    }
    // Past the 64-bit range the total means nothing; it reads as none.
    return socialjson::readInteger(*it).value_or(0);
}
} // namespace

CommunityPublicOverview CommunityPublicOverview::fromJson(const Json &json) {
    CommunityPublicOverview overview;
    overview.communityCount = overviewTotal(json, "communityCount");
    overview.workCount = overviewTotal(json, "workCount");
    overview.postCount = overviewTotal(json, "postCount");
    overview.memberCount = overviewTotal(json, "memberCount");
    return overview;
}

} // namespace inkvale

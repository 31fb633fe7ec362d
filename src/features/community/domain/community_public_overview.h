#pragma once

#include "shared/data/json_support.h"

namespace inkvale {

// The platform's totals shown on the community home.
struct CommunityPublicOverview {
    qint64 communityCount = 0;
    qint64 workCount = 0;
    qint64 postCount = 0;
    qint64 memberCount = 0;

    // Each total is a JSON number truncated to an integer (absent or null is 0); a total of
    // any other type, a string included, fails the read with a MalformedResponseError.
    static CommunityPublicOverview fromJson(const Json &json);

    bool operator==(const CommunityPublicOverview &) const = default;
};

} // namespace inkvale

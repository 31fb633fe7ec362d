#pragma once

#include "shared/data/json_support.h"

#include <QString>

namespace inkvale {

// The user a numeric id names, as the store's author search finds them.
struct OnlineStoreNumericAuthorMatch {
    QString authorId;
    QString numericId;
    QString nickname;

    // The answer's "item": "userId", "numericId" (a number is taken as its digits) and
    // "nickname", each "" when absent.
    static OnlineStoreNumericAuthorMatch fromJson(const Json &item);

    bool operator==(const OnlineStoreNumericAuthorMatch &) const = default;
};

// Whether the text is 1 to 32 of the ASCII digits and nothing else (full-width digits are not).
bool isOnlineStoreNumericId(const QString &text);

} // namespace inkvale

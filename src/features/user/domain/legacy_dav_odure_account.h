#pragma once

#include "shared/data/json_support.h"

#include <QString>

#include <optional>

namespace inkvale {

// The proof of a native QQ authorisation, which this platform never produces.
struct LegacyDavOdureSocialProof {
    QString provider;
    QString openid;
    QString accessToken;

    bool operator==(const LegacyDavOdureSocialProof &) const = default;
};

// The profile card of a linked account of the legacy product.
struct LegacyDavOdureUserCard {
    std::optional<QString> age;
    std::optional<QString> occupation;
    std::optional<QString> location;
    std::optional<QString> writingPreference;
    std::optional<QString> organization;
    // The account's id in the legacy product.
    std::optional<QString> yanchuanId;
    std::optional<QString> imageUrl;
    std::optional<QString> genreLabel;
    std::optional<QString> styleLabel;

    static LegacyDavOdureUserCard fromJson(const Json &card);
    bool operator==(const LegacyDavOdureUserCard &) const = default;
};

// The eight editable members of the card; every one is sent, a blank one as null.
struct LegacyDavOdureUserCardChanges {
    std::optional<QString> age;
    std::optional<QString> occupation;
    std::optional<QString> location;
    std::optional<QString> writingPreference;
    std::optional<QString> organization;
    std::optional<QString> imageUrl;
    std::optional<QString> genreLabel;
    std::optional<QString> styleLabel;

    Json toJson() const;
};

// Whether an upgrade answer's "legacyUserId", in its text form, is a positive decimal integer
// without leading zeros.
bool isValidLegacyUserId(const Json &value);

} // namespace inkvale

#pragma once

#include "shared/data/json_support.h"

#include <QString>

#include <optional>

namespace inkvale {

// The current actor's rights across the community, from "/social/actor-context".
struct ActorContext {
    std::optional<QString> userId;
    bool isGlobalAdmin = false;
    bool isElder = false;
    bool hasGlobalCommunityAccess = false;

    // Read from the answer's "actor" object, or from the answer itself when it has none.
    static ActorContext fromJson(const Json &json);

    bool operator==(const ActorContext &) const = default;
};

} // namespace inkvale

/*
 * Reads the actor's rights from an answer that may or may not wrap them in an "actor" object.
 */
#include "features/social_core/domain/actor_context.h"

#include "features/social_core/domain/social_json_readers.h"

namespace inkvale {

ActorContext ActorContext::fromJson(const Json &json) {
    // A pointer lets the source switch without copying. An "actor" that is null or a list leaves
    // the outer object as the source.
    const Json *source = &json;
    if (json.is_object()) {
        const auto actor = json.find("actor");
        if (actor != json.end() && actor->is_object()) source = &*actor;
    }
    ActorContext context;
    context.userId = socialjson::readText(*source, "userId");
    // A missing flag reads as false, so an answer that is not an object grants no rights.
    context.isGlobalAdmin = socialjson::readFlag(*source, "isGlobalAdmin");
    context.isElder = socialjson::readFlag(*source, "isElder");
    context.hasGlobalCommunityAccess = socialjson::readFlag(*source, "hasGlobalCommunityAccess");
    return context;
}

} // namespace inkvale

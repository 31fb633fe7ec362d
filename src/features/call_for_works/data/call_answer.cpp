/*
 * Picks a nested object out of a server answer; a non-object answer, an absent key and a
 * non-object value all throw alike.
 */
#include "features/call_for_works/data/call_answer.h"

#include "features/social_core/domain/server_error_codes.h"

namespace inkvale {

const Json &callAnswerObject(const Json &answer, const char *key) {
    if (answer.is_object()) {
        const auto it = answer.find(key);
        // The reference points into the answer, which must outlive it.
        if (it != answer.end() && it->is_object()) return *it;
    }
    throw MalformedResponseError(QStringLiteral("Missing item: ") + QLatin1String(key));
}

} // namespace inkvale

/*
 * Rethrows the captured failure to sort it by type: a SocialApiException is returned as a copy
 * with its codes intact, while the rest become message-only ones with the client code
 * "malformed_response".
 */
#include "features/social_core/domain/social_error_normalizer.h"

namespace inkvale {

SocialApiException normalizeSocialError(std::exception_ptr error) {
    try {
        // A null pointer skips the rethrow and goes on to the last return.
        if (error) std::rethrow_exception(error);
    } catch (const SocialApiException &social) {
        return social;
    } catch (...) {
    }
    return SocialApiException(describeException(error));
}

} // namespace inkvale

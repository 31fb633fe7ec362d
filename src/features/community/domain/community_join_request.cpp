/*
 * Builds a join request from one server record, the flat fields first and the nested applicant
 * profile last. The shared readers supply optional values that get defaults here, while the shape
 * of "applicant" is checked by hand.
 */
#include "features/community/domain/community_join_request.h"

#include "features/community/domain/community_vocabulary.h"
#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/social_json_readers.h"

namespace inkvale {

CommunityJoinRequest CommunityJoinRequest::fromJson(const Json &json) {
    using namespace socialjson;
    CommunityJoinRequest request;
    request.id = readText(json, "id").value_or(QString());
    request.groupId = readText(json, "groupId").value_or(QString());
    request.applicantUserId = readText(json, "applicantUserId").value_or(QString());
    request.reason = readText(json, "reason");
    request.status = readText(json, "status").value_or(QStringLiteral("pending"));
    // A default-constructed QDateTime is invalid, so the epoch keeps the field a usable date when
    // the server gave none.
    request.createdAt = readDateTime(json, "createdAt").value_or(communityEpoch());
    if (json.is_object()) {
        const auto applicant = json.find("applicant");
        if (applicant != json.end() && !applicant->is_null()) {
            // Throwing here gives up the whole request, fields already read included; a bare name
            // in place of the object is enough to cause it.
            if (!applicant->is_object()) throw MalformedResponseError(QStringLiteral("Invalid join request applicant."));
            request.applicantDisplayName = readText(*applicant, "displayName");
            request.applicantAvatar = readText(*applicant, "avatar");
        }
    }
    return request;
}

} // namespace inkvale

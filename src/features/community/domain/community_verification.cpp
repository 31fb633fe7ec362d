/*
 * Covers both directions of a verification application: the server's record is read into a request
 * with defaults for missing values, and the page's draft is written as a request body. The draft
 * is trimmed while being written and itself stays unchanged.
 */
#include "features/community/domain/community_verification.h"

#include "features/community/domain/community_vocabulary.h"
#include "features/social_core/domain/social_json_readers.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

CommunityVerificationRequest CommunityVerificationRequest::fromJson(const Json &json) {
    using namespace socialjson;
    CommunityVerificationRequest request;
    request.id = readText(json, "id").value_or(QString());
    request.subjectName = readText(json, "subjectName").value_or(QString());
    request.contact = readText(json, "contact").value_or(QString());
    request.plan = readText(json, "plan").value_or(QString());
    request.proofUrl = readText(json, "proofUrl");
    // Only a missing status becomes "pending"; a word outside the known four is kept, so code that
    // switches on it needs a default branch.
    request.status = readText(json, "status").value_or(QStringLiteral("pending"));
    request.note = readText(json, "note");
    request.createdAt = readDateTime(json, "createdAt").value_or(communityEpoch());
    return request;
}

Json CommunityVerificationDraft::toRequestJson() const {
    // Trimmed before the emptiness test, so a proof address of blanks alone is sent as null and
    // not as an empty string.
    const QString proof = TextRules::trim(proofUrl);
    return Json{{"subjectName", json::toStd(TextRules::trim(subjectName))},
                {"contact", json::toStd(TextRules::trim(contact))},
                {"plan", json::toStd(TextRules::trim(plan))},
                {"proofUrl", proof.isEmpty() ? Json(nullptr) : json::string(proof)}};
}

} // namespace inkvale

#pragma once

#include "features/social_core/domain/social_paged_response.h"
#include "features/submission/domain/submission_records.h"
#include "shared/data/json_support.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

// Submissions of works to academies and their review.
class SubmissionRepository {
public:
    virtual ~SubmissionRepository() = default;

    // An academy's submissions (reviewers), or with `mine` the signed-in author's own.
    virtual QCoro::Task<SocialPagedResponse<SubmissionItem>> listSubmissions(std::optional<QString> communityId = std::nullopt,
                                                                            bool mine = false) = 0;
    // Uploads the package unless the server already holds it, then creates the submission.
    // Repeated attempts of one create carry one idempotency key until one succeeds.
    virtual QCoro::Task<SubmissionItem> createSubmission(SubmissionCreateDraft draft) = 0;
    virtual QCoro::Task<SubmissionItem> withdrawSubmission(QString submissionId) = 0;
    virtual QCoro::Task<SubmissionItem> updateSubmissionStatus(QString submissionId, SubmissionStatus status,
                                                               QString reason, QString reviewNote) = 0;
    // The submitted manuscript as a reading snapshot ({"title", "summary", "coverUrl",
    // "publishedRevision": {"units"}}); none for a blank id.
    virtual QCoro::Task<std::optional<Json>> fetchReadingSnapshot(QString submissionId) = 0;
};

} // namespace inkvale

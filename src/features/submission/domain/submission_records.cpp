#include "features/submission/domain/submission_records.h"

namespace inkvale {

QString toWire(SubmissionStatus status) {
    switch (status) {
    case SubmissionStatus::draft: return QStringLiteral("draft");
    case SubmissionStatus::submitted: return QStringLiteral("submitted");
    case SubmissionStatus::reviewing: return QStringLiteral("reviewing");
    case SubmissionStatus::revisionRequired: return QStringLiteral("revision_required");
    case SubmissionStatus::approved: return QStringLiteral("approved");
    case SubmissionStatus::rejected: return QStringLiteral("rejected");
    case SubmissionStatus::withdrawn: return QStringLiteral("withdrawn");
    case SubmissionStatus::resubmitted: return QStringLiteral("resubmitted");
    }
    return QStringLiteral("submitted");
}

SubmissionStatus submissionStatusFromValue(const QString &text) {
    for (const auto status : {SubmissionStatus::draft, SubmissionStatus::submitted, SubmissionStatus::reviewing,
                              SubmissionStatus::revisionRequired, SubmissionStatus::approved, SubmissionStatus::rejected,
                              SubmissionStatus::withdrawn, SubmissionStatus::resubmitted}) {
        if (toWire(status) == text) return status;
    }
    return SubmissionStatus::submitted;
}

} // namespace inkvale

#pragma once

#include "features/submission/domain/publication_package.h"
#include "shared/data/json_support.h"

#include <QString>

#include <functional>
#include <optional>

namespace inkvale {

// A submission's state; screens map each member to a label, tone and icon by this order.
enum class SubmissionStatus { draft, submitted, reviewing, revisionRequired, approved, rejected, withdrawn, resubmitted };

QString toWire(SubmissionStatus status);
// The member whose wire text is exactly this; anything else reads as `submitted`.
SubmissionStatus submissionStatusFromValue(const QString &text);

// The steps of sending a submission, in the order they are reported.
enum class PublicationUploadStage { preparing, uploading, verifying, submitting };

using PublicationUploadStageCallback = std::function<void(PublicationUploadStage)>;

// What creating a submission takes: the academy, the work and revision, the display
// snapshot and the package to upload.
struct SubmissionCreateDraft {
    QString communityId;
    QString communityKind = QStringLiteral("novel_circle");
    QString policyId = QStringLiteral("default");
    // The work kind's wire text.
    QString kind;
    // The local work's id.
    QString id;
    QString revisionId;
    // The revision number in decimal.
    QString sourceVersion;
    QString title;
    SubmissionStatus status = SubmissionStatus::submitted;
    std::optional<QString> authorNote;
    Json snapshot = Json::object();
    PublicationPackage package;
    PublicationUploadStageCallback onStage;
};

} // namespace inkvale

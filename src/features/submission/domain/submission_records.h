#pragma once

#include "features/submission/domain/publication_package.h"
#include "shared/data/json_support.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace inkvale {

// A submission's state; screens map each member to a label, tone and icon by this order.
enum class SubmissionStatus { draft, submitted, reviewing, revisionRequired, approved, rejected, withdrawn, resubmitted };

QString toWire(SubmissionStatus status);
// The member whose wire text is exactly this; anything else reads as `submitted`.
SubmissionStatus submissionStatusFromValue(const QString &text);
// Approved, rejected or withdrawn: nothing more happens to it.
bool submissionStatusIsClosed(SubmissionStatus status);
// Submitted, reviewing or resubmitted: waiting for a reviewer.
bool submissionStatusIsPending(SubmissionStatus status);

// A manuscript that cannot be read as a reading snapshot (code "format_error").
class SubmissionFormatError : public AppException {
public:
    explicit SubmissionFormatError(QString message) : AppException(QStringLiteral("format_error"), std::move(message)) {}
};

// The work a submission refers to.
struct SubmissionWorkRef {
    QString kind = QStringLiteral("novel");
    // The local work's id.
    QString id;
    // The published revision's id.
    QString revisionId;
    QString title;

    static SubmissionWorkRef fromJson(const Json &json);
};

// One submission as the server returns it. Texts are trimmed; blank ones are absent.
struct SubmissionItem {
    QString id;
    QString communityId;
    QString communityKind = QStringLiteral("novel_circle");
    QString submitterId;
    std::optional<QString> submitterName;
    SubmissionWorkRef work;
    QString policyId = QStringLiteral("default");
    SubmissionStatus status = SubmissionStatus::submitted;
    std::optional<QString> reason;
    std::optional<QString> reviewNote;
    std::optional<QString> authorNote;
    std::optional<QString> reviewerId;
    std::optional<QString> resubmittedFromId;
    std::optional<QString> previousRevisionId;
    qint64 reviewRound = 1;
    // The display copy of the work: title, summary, cover, author and maybe its chapters.
    Json snapshot = Json::object();
    QDateTime createdAt = QDateTime::fromMSecsSinceEpoch(0);
    QDateTime updatedAt = QDateTime::fromMSecsSinceEpoch(0);

    static SubmissionItem fromJson(const Json &json);
};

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

    // The create body before the package and idempotency fields are added.
    Json toRequestJson() const;
};

// What the submit page found before offering to submit.
struct SubmissionPrecheckResult {
    bool hasPublishedRevision = false;
    bool coverReady = false;
    bool wordCountReady = false;
    bool membershipReady = false;
    bool hasActiveDuplicate = false;
    bool pendingLimitReached = false;
    bool canSubmitWork = false;
    qint64 wordCount = 0;
    qint64 minWordCount = 0;
};

} // namespace inkvale

#pragma once

#include "data/database/story_published_revisions_table.h"
#include "data/database/story_published_units_table.h"
#include "features/story/domain/plumet_work.h"
#include "features/submission/domain/submission_records.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

// Turns a work and its published revision into what a submission carries. Stateless.
class SubmissionSnapshotBuilder {
public:
    // Reports `preparing`, builds the package (its failures end the call) and the snapshot.
    static QCoro::Task<SubmissionCreateDraft> buildDraft(std::optional<QString> authorName,
                                                         StoryPublishedRevisionBundle bundle, QString communityId,
                                                         std::optional<QString> coverUrl,
                                                         PublicationUploadStageCallback onStage, PlumetWork work);
    // The display copy reviewers see: title, author, summary and cover (null when it is not
    // a public web address).
    static Json buildSnapshot(const std::optional<QString> &authorName, const StoryPublishedRevisionBundle &bundle,
                              const std::optional<QString> &coverUrl, const PublicationPackage &package,
                              const PlumetWork &work);
    // The sum of the units' stored word counts.
    static qint64 countWords(const StoryPublishedRevisionBundle &bundle);

    static std::optional<QString> snapshotCoverUrl(const QString &text);
};

} // namespace inkvale

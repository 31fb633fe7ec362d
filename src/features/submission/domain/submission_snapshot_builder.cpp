/*
 * Gathers what a submission needs from a local work and its published revision. The draft builder
 * reports the first stage, waits for the package, then fills in the ids, title and display
 * snapshot and passes the stage callback on inside the draft. The snapshot applies its own cover
 * check but shares the signed-link test with the package builder. Nothing is kept between calls.
 */
#include "features/submission/domain/submission_snapshot_builder.h"

#include "features/story/domain/plumet_types.h"
#include "features/submission/domain/publication_package_builder.h"
#include "shared/domain/text_rules.h"

#include <QUrl>

namespace inkvale {

namespace {
Json submissionSnapshotText(const QString &text) { return TextRules::encodeUtf8(text).toStdString(); }
} // namespace

std::optional<QString> SubmissionSnapshotBuilder::snapshotCoverUrl(const QString &text) {
    const QString trimmed = TextRules::trim(text);
    if (trimmed.isEmpty()) return std::nullopt;
    // Tests the start of the text itself, in lower case, so a local path or a file address gives
    // no cover.
    if (!trimmed.startsWith(QStringLiteral("http://")) && !trimmed.startsWith(QStringLiteral("https://"))) {
        return std::nullopt;
    }
    // Reviewers get the snapshot: a signed, expiring link to private storage stays out of it.
    if (PublicationPackageBuilder::isSignedLink(QUrl(trimmed))) return std::nullopt;
    return trimmed;
}

Json SubmissionSnapshotBuilder::buildSnapshot(const std::optional<QString> &authorName,
                                              const StoryPublishedRevisionBundle &, const std::optional<QString> &coverUrl,
                                              const PublicationPackage &, const PlumetWork &work) {
    QString author = TextRules::trim(work.author);
    // The work's own author wins; the given name is used only when that is blank after trimming.
    // If both are blank the snapshot holds an empty text, not null.
    if (author.isEmpty() && authorName) author = TextRules::trim(*authorName);
    // The work's cover is used only when no address was passed. One that was passed but is refused
    // gives a null cover and does not fall back.
    const std::optional<QString> cover = snapshotCoverUrl(coverUrl.value_or(work.coverUri));
    Json snapshot = Json::object();
    snapshot["title"] = submissionSnapshotText(TextRules::trim(work.title));
    snapshot["author"] = submissionSnapshotText(author);
    snapshot["summary"] = submissionSnapshotText(TextRules::trim(work.summary));
    snapshot["coverUrl"] = cover ? submissionSnapshotText(*cover) : Json();
    return snapshot;
}

// Relies on the counts saved with the units, whereas the package counts each body anew. A revision
// without units gives 0.
qint64 SubmissionSnapshotBuilder::countWords(const StoryPublishedRevisionBundle &bundle) {
    qint64 total = 0;
    for (const StoryPublishedUnit &unit : bundle.units) total += unit.wordCount;
    return total;
}

QCoro::Task<SubmissionCreateDraft> SubmissionSnapshotBuilder::buildDraft(std::optional<QString> authorName,
                                                                         StoryPublishedRevisionBundle bundle,
                                                                         QString communityId,
                                                                         std::optional<QString> coverUrl,
                                                                         PublicationUploadStageCallback onStage,
                                                                         PlumetWork work) {
    if (onStage) onStage(PublicationUploadStage::preparing);
    // The three arguments are copied, not moved, because the draft below still reads them. A
    // failed build throws here, before any draft exists.
    PublicationPackage package = co_await PublicationPackageBuilder::build(bundle, coverUrl, work);
    SubmissionCreateDraft draft;
    draft.communityId = std::move(communityId);
    // The stored genre text is parsed first, then mapped to a remote kind and to that kind's wire
    // text.
    draft.kind = toWire(remoteWorkKindOf(plumetGenreFromStorage(work.primaryGenre)));
    draft.id = work.id;
    draft.revisionId = bundle.revision.id;
    draft.sourceVersion = QString::number(bundle.revision.revisionNumber);
    draft.title = TextRules::trim(work.title);
    draft.snapshot = buildSnapshot(authorName, bundle, coverUrl, package, work);
    draft.package = std::move(package);
    // Moved last, after its only call here; the draft carries it on for the later stages.
    draft.onStage = std::move(onStage);
    co_return draft;
}

} // namespace inkvale

/*
 * Serves the comment panel from the annotations held in the reader's local state, with no copy of
 * its own: each listing loads them afresh, turns each snapshot into a comment entry and sorts the
 * result. Listing and deleting resolve the work through the same workIdOf, so a delete looks in
 * the work the entry was listed from. The other operations end in a failed task without reaching
 * the state repository.
 */
#include "features/comments/data/local_reader_annotation_comment_repository.h"

#include "features/reader/data/reader_local_state_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

namespace {

// What the panel cannot do with the author's own annotations.
class LocalCommentUnsupported final : public StateError {
public:
    // Each refusal carries the same code, "unsupported_operation", and differs only in its
    // message, so code that handles them can test the code and leave the text alone.
    explicit LocalCommentUnsupported(const char *message)
        : StateError(QStringLiteral("unsupported_operation"), QString::fromUtf8(message)) {}
};

// The annotation's id becomes the entry's id unchanged, which is what lets deleteComment hand a
// comment id straight to removeAnnotation.
CommentEntry localCommentEntry(const ReaderAnnotationSnapshot &annotation) {
    CommentEntry entry;
    entry.id = annotation.id;
    entry.sourceKind = CommentSourceKind::localAnnotation;
    entry.target = CommentTarget::localWork(annotation.chapterTitle, annotation.workId);
    entry.author.id = LocalReaderAnnotationCommentRepository::localAuthorId;
    entry.author.name = appText(MessageKeys::commentLocalAnnotationAuthor);
    entry.content = annotation.body;
    entry.status = CommentEntryStatus::approved;
    entry.quotedText = annotation.selectedText;
    entry.chapterId = annotation.chapterId;
    entry.chapterTitle = annotation.chapterTitle;
    entry.paragraphIndex = int(annotation.anchor.paragraphIndex);
    // The snapshot counts milliseconds since 1970, so 1500 means one and a half seconds after the
    // epoch. listComments orders by this value.
    entry.createdAt = QDateTime::fromMSecsSinceEpoch(annotation.createdAt);
    return entry;
}

} // namespace

LocalReaderAnnotationCommentRepository::LocalReaderAnnotationCommentRepository(std::shared_ptr<ReaderLocalStateRepository> state)
    : _state(std::move(state)) {}

QString LocalReaderAnnotationCommentRepository::workIdOf(const CommentTarget &target) {
    // A work id of blanks counts as none: " w1 " gives "w1", while "  " with the target id "c7"
    // gives "c7". Only the work id is trimmed; the fallback id is returned as it stands.
    const QString workId = TextRules::trim(target.workId.value_or(QString()));
    return workId.isEmpty() ? target.id : workId;
}

QCoro::Task<QList<CommentEntry>> LocalReaderAnnotationCommentRepository::listComments(CommentTarget target) {
    const QList<ReaderAnnotationSnapshot> annotations = co_await _state->loadAnnotations(workIdOf(target));
    QList<CommentEntry> entries;
    entries.reserve(annotations.size());
    for (const ReaderAnnotationSnapshot &annotation : annotations) entries.append(localCommentEntry(annotation));
    // Stable, so annotations made in the same millisecond keep the order they were loaded in:
    // times 10, 30, 30 become 30, 30, 10 with the two 30s not swapped.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CommentEntry &a, const CommentEntry &b) { return a.createdAt > b.createdAt; });
    co_return entries;
}

QCoro::Task<CommentEntry> LocalReaderAnnotationCommentRepository::createComment(CommentTarget, QString, std::optional<QString>,
                                                                                std::optional<QString>) {
    // The co_return below is never reached, but it makes this function a coroutine: the exception
    // is then stored in the task and appears when the task is awaited, not at the call. The other
    // refusals are built the same way.
    throw LocalCommentUnsupported("Local reader annotations must be created in reader body.");
    co_return CommentEntry();
}

QCoro::Task<CommentEntry> LocalReaderAnnotationCommentRepository::updateComment(CommentTarget, QString, QString) {
    throw LocalCommentUnsupported("Local reader annotations do not support panel editing.");
    co_return CommentEntry();
}

QCoro::Task<> LocalReaderAnnotationCommentRepository::deleteComment(CommentTarget target, QString commentId) {
    co_await _state->removeAnnotation(commentId, workIdOf(target));
}

QCoro::Task<CommentEntry> LocalReaderAnnotationCommentRepository::likeComment(CommentTarget, QString) {
    throw LocalCommentUnsupported("Local reader annotations do not support likes.");
    co_return CommentEntry();
}

QCoro::Task<> LocalReaderAnnotationCommentRepository::reportComment(QString) {
    throw LocalCommentUnsupported("Local reader annotations do not support reports.");
    co_return;
}

CommentRepositoryCapabilities LocalReaderAnnotationCommentRepository::describeCapabilities() const {
    CommentRepositoryCapabilities capabilities;
    capabilities.sourceKind = CommentSourceKind::localAnnotation;
    // Has to agree with createComment, which refuses everything. Locating is possible because each
    // entry carries its chapter id and paragraph index.
    capabilities.canCompose = false;
    capabilities.canLocate = true;
    capabilities.notice = appText(MessageKeys::commentLocalAnnotationNotice);
    return capabilities;
}

} // namespace inkvale

#pragma once

#include "features/comments/data/comment_repository.h"

#include <memory>

namespace inkvale {

class ReaderLocalStateRepository;

// The reader's annotations of a work being written, read and deleted as comments. The work is
// the target's work id when it has one, else its id: the reader opens this source with chapter
// and paragraph targets, whose id is not the work's. Creating, editing, liking and reporting are
// refused before anything is touched.
class LocalReaderAnnotationCommentRepository final : public CommentRepository {
public:
    static constexpr QLatin1StringView localAuthorId{"local-author"};

    explicit LocalReaderAnnotationCommentRepository(std::shared_ptr<ReaderLocalStateRepository> state);

    // Newest first.
    QCoro::Task<QList<CommentEntry>> listComments(CommentTarget target) override;
    QCoro::Task<CommentEntry> createComment(CommentTarget target, QString content, std::optional<QString> parentId,
                                            std::optional<QString> replyToUserId) override;
    QCoro::Task<CommentEntry> updateComment(CommentTarget target, QString commentId, QString content) override;
    QCoro::Task<> deleteComment(CommentTarget target, QString commentId) override;
    QCoro::Task<CommentEntry> likeComment(CommentTarget target, QString commentId) override;
    QCoro::Task<> reportComment(QString commentId) override;

    CommentRepositoryCapabilities describeCapabilities() const override;
    // The author is always present on this device.
    bool isAuthenticated() const override { return true; }
    bool canEdit(const CommentEntry &) const override { return false; }
    bool canDelete(const CommentEntry &) const override { return true; }
    bool canReport() const override { return false; }
    bool canLike() const override { return false; }

    static QString workIdOf(const CommentTarget &target);

private:
    const std::shared_ptr<ReaderLocalStateRepository> _state;
};

} // namespace inkvale

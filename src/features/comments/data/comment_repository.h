#pragma once

#include "features/comments/domain/comment_models.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace inkvale {

// Where a target's comments come from and go to. Every task may fail; the failures are the
// callers' to show. The answers without a task are immediate and asked again at each use, so
// they follow sign-in and sign-out.
class CommentRepository {
public:
    virtual ~CommentRepository() = default;

    // The target's comments, at most one page, in the source's order.
    virtual QCoro::Task<QList<CommentEntry>> listComments(CommentTarget target) = 0;
    virtual QCoro::Task<CommentEntry> createComment(CommentTarget target, QString content,
                                                    std::optional<QString> parentId,
                                                    std::optional<QString> replyToUserId) = 0;
    virtual QCoro::Task<CommentEntry> updateComment(CommentTarget target, QString commentId, QString content) = 0;
    virtual QCoro::Task<> deleteComment(CommentTarget target, QString commentId) = 0;
    // The comment after the like.
    virtual QCoro::Task<CommentEntry> likeComment(CommentTarget target, QString commentId) = 0;
    virtual QCoro::Task<> reportComment(QString commentId) = 0;

    virtual CommentRepositoryCapabilities describeCapabilities() const = 0;
    virtual bool isAuthenticated() const = 0;
    virtual bool canEdit(const CommentEntry &entry) const = 0;
    virtual bool canDelete(const CommentEntry &entry) const = 0;
    virtual bool canReport() const = 0;
    virtual bool canLike() const = 0;
};

} // namespace inkvale

#pragma once

#include "features/comments/data/comment_repository.h"

#include <memory>

namespace inkvale {

class InkvaleSocialClient;

// The server's comments over the shared back-end client: no state, no cache, one request per
// operation. Writes need a signed-in user and fail before sending without one.
//
// The body of a new comment names its author ({"name", "avatar"}) as the client knows it, but
// the back end must take the author from the bearer token and ignore that member: otherwise
// anyone could post as someone else.
class RemoteSocialCommentRepository final : public CommentRepository {
public:
    static constexpr int pageLimit = 50;

    explicit RemoteSocialCommentRepository(std::shared_ptr<InkvaleSocialClient> client);

    // One request for at most 50, never more; no sign-in needed. An answer without an
    // "items" list fails ("Missing paged items: items").
    QCoro::Task<QList<CommentEntry>> listComments(CommentTarget target) override;
    QCoro::Task<CommentEntry> createComment(CommentTarget target, QString content, std::optional<QString> parentId,
                                            std::optional<QString> replyToUserId) override;
    // Update, delete and like do not send the target.
    QCoro::Task<CommentEntry> updateComment(CommentTarget target, QString commentId, QString content) override;
    QCoro::Task<> deleteComment(CommentTarget target, QString commentId) override;
    QCoro::Task<CommentEntry> likeComment(CommentTarget target, QString commentId) override;
    // Always with the reason code "other".
    QCoro::Task<> reportComment(QString commentId) override;

    // Built at each call: the sign-in notice exactly while nobody is signed in.
    CommentRepositoryCapabilities describeCapabilities() const override;
    bool isAuthenticated() const override;
    bool canEdit(const CommentEntry &entry) const override;
    bool canDelete(const CommentEntry &entry) const override;
    bool canReport() const override;
    // Offered signed out too: the like itself then fails with the sign-in error.
    bool canLike() const override;

private:
    bool _isOwnEntry(const CommentEntry &entry) const;
    // "/social/comment/comments/<id><suffix>"; a blank, "." or ".." id fails before sending.
    static QString _commentPath(const QString &commentId, const QString &suffix = {});
    // A comment answer without an id fails.
    static CommentEntry _readComment(const Json &answer);

    const std::shared_ptr<InkvaleSocialClient> _client;
};

} // namespace inkvale

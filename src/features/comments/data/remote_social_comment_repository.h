#pragma once

#include "features/comments/data/comment_repository.h"

#include <memory>

namespace inkvale {

class InkvaleSocialClient;

// The server's comments over the shared back-end client.
class RemoteSocialCommentRepository final : public CommentRepository {
public:
    static constexpr int pageLimit = 50;

    explicit RemoteSocialCommentRepository(std::shared_ptr<InkvaleSocialClient> client);

    // One request for at most 50, never more; no sign-in needed. An answer without an
    // "items" list fails ("Missing paged items: items").
    QCoro::Task<QList<CommentEntry>> listComments(CommentTarget target) override;

private:
    const std::shared_ptr<InkvaleSocialClient> _client;
};

} // namespace inkvale

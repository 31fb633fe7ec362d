#pragma once

#include "features/comments/domain/comment_models.h"

#include <QList>

#include <qcoro/qcorotask.h>

namespace inkvale {

// Where a target's comments come from.
class CommentRepository {
public:
    virtual ~CommentRepository() = default;

    // The target's comments, at most one page; failures reach the caller.
    virtual QCoro::Task<QList<CommentEntry>> listComments(CommentTarget target) = 0;
};

} // namespace inkvale

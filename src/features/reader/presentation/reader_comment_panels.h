#pragma once

#include "features/comments/domain/comment_models.h"

#include <functional>
#include <memory>

class QWidget;

namespace inkvale {

class CommentRepository;
class ReaderLocalStateRepository;

// How the reader reaches the comment model: registered by it. Without a panel builder the
// reader offers no comment panel.
struct ReaderCommentPanels {
    // The reader's local annotations as read-only comments of a work being written; built at
    // each use.
    std::function<std::shared_ptr<CommentRepository>(std::shared_ptr<ReaderLocalStateRepository>)> localAnnotations;
    // The comment thread of one target over a repository, in the server comment panel's words.
    std::function<QWidget *(std::shared_ptr<CommentRepository>, CommentTarget)> panel;
};

} // namespace inkvale

#pragma once

#include "app/modular/app_module.h"
#include "features/submission/domain/submission_records.h"

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class AppRouter;
class AppServiceRegistry;

class UploadOrchestrator;
using SubmissionOrchestratorFactory = std::function<std::shared_ptr<UploadOrchestrator>(AppServiceRegistry &)>;

// Sending a work to an academy: "/social/submit-work/:workId", optionally with "communityId".
AppRouteSpec submissionSubmitWorkRoute(SubmissionOrchestratorFactory orchestrator);
// The same page inside the desktop's submit dialog: no academy given; a local cover is uploaded
// as on the full page when remote storage is registered; a success closes the dialog through `close`.
QWidget *buildEmbeddedSubmitWorkPage(AppServiceRegistry &registry, QString workId, std::function<void()> close);
// An academy's review queue: "/social/review-community/:communityId".
AppRouteSpec submissionReviewCommunityRoute();
// The author's own submissions: "/social/my-submissions", optionally for one work and one academy.
AppRouteSpec submissionMySubmissionsRoute();
// The page with those filters over the registry's repositories.
QWidget *buildMySubmissionsPage(AppServiceRegistry &registry, std::optional<QString> workId, std::optional<QString> communityId);
// A reviewer's reading of one submission, pushed from the queue with the item it shows.
AppRouteSpec submissionPreviewRoute();
void openSubmissionPreview(AppRouter &router, const SubmissionItem &item);

} // namespace inkvale

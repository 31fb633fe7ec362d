/*
 * Ties the submission addresses to their pages and fills the pages' inputs from the service
 * registry. A route builder takes ids and filters from the router state, looks up the repositories
 * and returns the page inside a wrapper widget. The submit page is also built without a route for
 * embedding, and shares its input helper with the routed one. The preview works in two steps:
 * openSubmissionPreview stores the item in a table shared by the whole process and pushes just the
 * id, and the route's builder looks the item up by that id.
 */
#include "features/submission/presentation/submission_routes.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/navigation/app_router_state.h"
#include "app/shell/app_edge_back_gesture.h"
#include "features/community/data/community_repository.h"
#include "features/storage_remote/domain/remote_storage_repository.h"
#include "features/submission/data/submission_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/submission/presentation/my_submissions_page.h"
#include "features/submission/presentation/review_community_page.h"
#include "features/submission/presentation/submit_work_page.h"
#include "features/upload/application/upload_orchestrator.h"
#include "app/shell/app_url_launcher.h"
#include "shared/domain/open_editor_registry.h"
#include "features/submission/presentation/submission_reading_preview_page.h"
#include "features/social_core/domain/user_session_controller.h"
#include "shared/presentation/safe_detail_pop_scope.h"

#include <QHash>

#include <optional>

namespace inkvale {

namespace {

// The items the queue handed to the preview, by id: the page shows the reviewer's copy at once.
// Opened by address alone, the preview has only the id and downloads the manuscript.
QHash<QString, SubmissionItem> &submissionPreviewHandOff() {
    // Created on first use and kept until the program ends. Reading an entry does not remove it,
    // so building the same preview again finds the same item.
    static QHash<QString, SubmissionItem> items;
    return items;
}

std::shared_ptr<UserSessionController> submissionSession(AppServiceRegistry &registry) {
    // The session is optional: callers get null when none is registered and pass that on to their
    // page.
    return registry.contains<UserSessionController>() ? registry.get<UserSessionController>() : nullptr;
}

// Gathers what the routed and the embedded submit page have in common. The workspace and the two
// repositories are fetched without a check, so they must be registered before either page is
// built, while the session, the editors and the launcher may be missing.
SubmitWorkPageInputs submitWorkInputs(AppServiceRegistry &registry, QString workId) {
    SubmitWorkPageInputs inputs;
    inputs.workId = std::move(workId);
    inputs.workspace = registry.get<StoryWorkspaceRepository>();
    inputs.communities = registry.get<CommunityRepository>();
    inputs.submissions = registry.get<SubmissionRepository>();
    inputs.session = submissionSession(registry);
    if (registry.contains<OpenEditorRegistry>()) inputs.editors = registry.get<OpenEditorRegistry>();
    // A launcher is always set: when none is registered, the page gets a desktop launcher of its
    // own.
    inputs.launcher = registry.contains<AppUrlLauncher>() ? registry.get<AppUrlLauncher>() : std::make_shared<DesktopUrlLauncher>();
    return inputs;
}

} // namespace

AppRouteSpec submissionSubmitWorkRoute(SubmissionOrchestratorFactory orchestrator) {
    // The factory moves into the builder and lives as long as the route. It is called anew for
    // every page built, with the registry of that moment.
    return {QStringLiteral("social-submit-work"), QStringLiteral("/social/submit-work/:workId"),
            [orchestrator = std::move(orchestrator)](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                SubmitWorkPageInputs inputs = submitWorkInputs(registry, state.pathParameters.value(QStringLiteral("workId")));
                // An empty factory is allowed; the page's orchestrator input then keeps its
                // default.
                if (orchestrator) inputs.orchestrator = orchestrator(registry);
                // A blank parameter counts as absent, so "communityId=" leaves the input unset
                // just as leaving it out does.
                const QString communityId = state.queryParameters.value(QStringLiteral("communityId")).trimmed();
                if (!communityId.isEmpty()) inputs.communityId = communityId;
                return new SafeDetailPopScope(QStringLiteral("/community-home"), new SubmitWorkPage(std::move(inputs)));
            }};
}

QWidget *buildEmbeddedSubmitWorkPage(AppServiceRegistry &registry, QString workId, std::function<void()> close) {
    SubmitWorkPageInputs inputs = submitWorkInputs(registry, std::move(workId));
    // The community id is left unset here, as the embedded page has no address to take one from.
    inputs.embedded = true;
    inputs.onClose = std::move(close);
    // A work made in the app always has a cover of its own on disk: without an uploader the
    // desk's publish could never send one.
    if (registry.contains<RemoteStorageRepository>()) {
        inputs.orchestrator = std::make_shared<UploadOrchestrator>(registry.get<RemoteStorageRepository>());
    }
    return new SubmitWorkPage(std::move(inputs));
}

AppRouteSpec submissionReviewCommunityRoute() {
    return {QStringLiteral("social-review-community"), QStringLiteral("/social/review-community/:communityId"),
            [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                return new SafeDetailPopScope(
                    QStringLiteral("/community-home"),
                    new ReviewCommunityPage(state.pathParameters.value(QStringLiteral("communityId")),
                                            registry.get<CommunityRepository>(), registry.get<SubmissionRepository>(),
                                            submissionSession(registry)));
            }};
}

// Builds the bare page without the wrapper, so it can be placed elsewhere too; the route below
// adds the wrapper itself.
QWidget *buildMySubmissionsPage(AppServiceRegistry &registry, std::optional<QString> workId, std::optional<QString> communityId) {
    MySubmissionsPageInputs inputs;
    inputs.communities = registry.get<CommunityRepository>();
    inputs.submissions = registry.get<SubmissionRepository>();
    inputs.workspace = registry.get<StoryWorkspaceRepository>();
    inputs.session = submissionSession(registry);
    inputs.workId = std::move(workId);
    inputs.communityId = std::move(communityId);
    return new MySubmissionsPage(std::move(inputs));
}

AppRouteSpec submissionMySubmissionsRoute() {
    return {QStringLiteral("social-my-submissions"), QStringLiteral("/social/my-submissions"),
            [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                const auto query = [&](const char *key) -> std::optional<QString> {
                    const QString value = state.queryParameters.value(QString::fromLatin1(key));
                    // Missing, empty and blank values all become nullopt, so the page sees no
                    // filter instead of one that is an empty string.
                    if (value.trimmed().isEmpty()) return std::nullopt;
                    return value;
                };
                return new SafeDetailPopScope(QStringLiteral("/community-home"),
                                              buildMySubmissionsPage(registry, query("workId"), query("communityId")));
            }};
}

AppRouteSpec submissionPreviewRoute() {
    return {QStringLiteral("social-submission-preview"), QStringLiteral("/social/submission-preview/:submissionId"),
            [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                const QString id = state.pathParameters.value(QStringLiteral("submissionId"));
                // An unknown id gives a default item, which is how a preview opened by address
                // alone arrives here.
                SubmissionItem item = submissionPreviewHandOff().value(id);
                // The page downloads by the item's id, so the id from the address has to be filled
                // in when the table had no entry.
                if (item.id.isEmpty()) item.id = id;
                // No launcher is passed, so the page looks one up in the router's services when a
                // link is clicked.
                return new AppEdgeBackGesture(std::nullopt,
                                              new SubmissionReadingPreviewPage(item, registry.get<SubmissionRepository>()));
            }};
}

void openSubmissionPreview(AppRouter &router, const SubmissionItem &item) {
    // The id is both the table's key and the route's parameter, so an item without one cannot be
    // previewed.
    if (item.id.isEmpty()) return;
    QHash<QString, SubmissionItem> &items = submissionPreviewHandOff();
    // Bounds the table. The test runs before the insert, so it can grow to 257 entries; the next
    // call empties it and stores its own item. A dropped item is not lost to the reader, since its
    // preview falls back to the id alone.
    if (items.size() > 256) items.clear();
    // Stored before the push, because the route's builder looks it up. An older copy under the
    // same id is replaced, so the preview gets the item as the caller has it now.
    items.insert(item.id, item);
    router.pushNamed(QStringLiteral("social-submission-preview"), {{QStringLiteral("submissionId"), item.id}});
}

} // namespace inkvale

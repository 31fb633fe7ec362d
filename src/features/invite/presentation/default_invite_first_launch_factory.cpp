/*
 * Supplies the parts of the first-launch invite flow: a store kept in preferences and a controller
 * whose confirmation question is shown as a sheet over the current view.
 */
#include "features/invite/presentation/default_invite_first_launch_factory.h"

#include "features/invite/presentation/invite_attribution_sheet.h"

namespace inkvale {

namespace {
// Without a view to show the sheet over, the answer is nothing: not confirmed.
QCoro::Task<std::optional<bool>> inviteAskOverContext(std::function<QWidget *()> currentContext,
                                                      InviteAttributionCandidate candidate) {
    // An empty function is tested first, since calling one would throw. The view is asked for only
    // when the question is due, so it is the one current at that moment.
    QWidget *context = currentContext ? currentContext() : nullptr;
    if (!context) co_return std::nullopt;
    co_return co_await showInviteAttributionSheet(std::move(candidate), context);
}
} // namespace

QCoro::Task<std::shared_ptr<InviteAttributionStore>> DefaultInviteFirstLaunchFactory::createAttributionStore() {
    co_return co_await SharedPreferencesInviteAttributionStore::create();
}

std::shared_ptr<InviteFirstLaunchController> DefaultInviteFirstLaunchFactory::createController(
    std::shared_ptr<InviteRepository> repository, std::shared_ptr<AppClipboardService> clipboard,
    std::shared_ptr<InviteAttributionStore> store, std::optional<QString> modelHint,
    std::function<QWidget *()> currentContext, std::function<void(bool bound)> onResult) {
    // The lambda is a plain function that starts a coroutine. inviteAskOverContext takes its
    // arguments by value, so they live in the coroutine's own frame and a suspended question does
    // not depend on the lambda's captures.
    InkvaleInviteFirstLaunchController::Confirmation confirm = [currentContext](InviteAttributionCandidate candidate) {
        return inviteAskOverContext(currentContext, std::move(candidate));
    };
    return std::make_shared<InkvaleInviteFirstLaunchController>(std::move(repository), std::move(clipboard), std::move(store),
                                                         std::move(modelHint), std::move(confirm),
                                                         std::move(onResult));
}

} // namespace inkvale

#pragma once

#include "features/invite/application/invite_first_launch.h"

namespace inkvale {

// The preferences-backed store and a controller that asks with the attribution sheet.
class DefaultInviteFirstLaunchFactory final : public InviteFirstLaunchFactory {
public:
    QCoro::Task<std::shared_ptr<InviteAttributionStore>> createAttributionStore() override;
    std::shared_ptr<InviteFirstLaunchController> createController(
        std::shared_ptr<InviteRepository> repository, std::shared_ptr<AppClipboardService> clipboard,
        std::shared_ptr<InviteAttributionStore> store, std::optional<QString> modelHint,
        std::function<QWidget *()> currentContext, std::function<void(bool bound)> onResult) override;
};

} // namespace inkvale

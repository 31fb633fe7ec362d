#pragma once

#include "features/ai/presentation/ai_panel_launcher.h"
#include "features/ai/presentation/ai_panel_sheet.h"

#include <functional>
#include <memory>

namespace inkvale {

class AppServiceRegistry;

// The editor's way into the AI panel sheet. The services are read at each opening, so a
// sign-in or a module registered after this one takes effect.
class AiPanelSheetLauncher : public AiPanelLauncher {
public:
    explicit AiPanelSheetLauncher(std::function<AiPanelServices()> services);

    bool isAvailable() const override { return true; }
    QCoro::Task<std::optional<QString>> showAiPanel(AiPanelRequest request) override;

    // The token reader over the session controller and the billing notifier, as registered.
    static AiPanelServices servicesFrom(AppServiceRegistry &registry);

private:
    std::function<AiPanelServices()> _services;
};

// Opens the panel for a chapter analysis and waits until it closes; nothing without a launcher.
std::function<QCoro::Task<>(QWidget *context, QString chapterId, QString workId)>
aiChapterAnalysisPanelOpener(std::shared_ptr<AiPanelLauncher> launcher, std::shared_ptr<StoryRepository> repository);

} // namespace inkvale

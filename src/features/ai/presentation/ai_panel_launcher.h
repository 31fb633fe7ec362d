#pragma once

#include "features/ai/domain/ai_function_type.h"
#include "features/ai/domain/ai_panel_input.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class StoryRepository;

// What an editor writing action hands the AI panel.
struct AiPanelRequest {
    QString chapterId;
    // Where the panel opens; it answers nothing once this is gone.
    QPointer<QWidget> context;
    std::shared_ptr<StoryRepository> storyRepository;
    AiFunctionType type = AiFunctionType::continueWriting;
    QString workId;
    QList<AiPanelInputTarget> inputTargets;
    // The scope the author picks in the panel.
    std::function<void(AiPanelInputScope)> onInputScopeChanged;
    std::optional<QString> selectedText;
    std::optional<AiSelectionLocalContext> selectionLocalContext;
};

// The AI panel as the editor reaches it: registered by the module that brings the panel.
// Without a registered launcher AI counts as unavailable.
class AiPanelLauncher {
public:
    virtual ~AiPanelLauncher() = default;
    virtual bool isAvailable() const = 0;
    // The result text the author accepted, or nothing (cancelled, AI switched off).
    virtual QCoro::Task<std::optional<QString>> showAiPanel(AiPanelRequest request) = 0;
};

} // namespace inkvale

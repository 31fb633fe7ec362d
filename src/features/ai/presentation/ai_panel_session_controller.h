#pragma once

#include "app/platform/ui_task.h"
#include "features/ai/data/ai_access.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/backend_ai_service.h"
#include "features/ai/domain/ai_expand_request.h"
#include "features/ai/domain/ai_function_type.h"
#include "features/ai/domain/ai_panel_input.h"
#include "features/ai/domain/ai_writing_action_definition.h"
#include "features/ai/domain/ai_writing_preferences.h"
#include "features/ai/domain/ai_writing_request_options.h"
#include "features/ai/domain/continue_prompt_config.h"
#include "features/ai/domain/prompt_language.h"
#include "features/ai/presentation/ai_panel_session.h"
#include "features/ai/prompt/ai_suggestion_mapper.h"
#include "features/ai/prompt/prompt_composer.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class AiPromptConfigStore;
class StoryRepository;

// Runs after the session applied chapter-analysis suggestions itself.
using AiChapterAnalysisAppliedCallback = std::function<QCoro::Task<>(QString workId, QString chapterId)>;
// Stores a result as proposed suggestions; never fails (an error comes back in the result).
using AiPanelSuggestionCreator = std::function<QCoro::Task<SuggestionResult>(
    QString workId, QString chapterId, AiFunctionType functionType, QString outputText, QString promptText)>;

struct AiPanelSessionParams {
    AiFunctionType functionType = AiFunctionType::continueWriting;
    QString workId;
    QString chapterId;
    std::shared_ptr<StoryRepository> repository;
    // Signed out unless given; the gateway client the session uses comes from it.
    AiAccess access;
    AiBillingCallback onBillingSettled;
    AiChapterAnalysisAppliedCallback onChapterAnalysisApplied;
    std::optional<QString> selectedText;
    std::optional<AiSelectionLocalContext> selectionLocalContext;
    QList<AiPanelInputTarget> inputTargets;
    // The suggestion mapper over the repository when not given.
    AiPanelSuggestionCreator createSuggestions;
};

// One session of the AI panel: one AI function on one chapter, from its context to the
// accepted result. The sheet redraws from `snapshot` on each `changed`.
//
// Every reply carries the generation of the run that asked for it: a cancel, a newer start
// or dispose makes older replies change nothing. Continuations check after each wait that
// the controller still exists and was not disposed, and then touch nothing.
class AiPanelSessionController : public QObject {
    Q_OBJECT

public:
    static constexpr QLatin1StringView serviceUnavailable{"AI service is unavailable."};
    static constexpr QLatin1StringView emptyDelivery{"upstream_empty_delivery"};
    static constexpr QLatin1StringView budgetExceeded = aiPromptBudgetExceeded;
    static constexpr QLatin1StringView backendNotConfigured{"backend_not_configured"};
    static QString analysisReviewSummary() { return QStringLiteral("当前结果可进入审核。"); }
    static QString retryLead() { return QStringLiteral("请结合上一次结果的问题重试："); }

    explicit AiPanelSessionController(AiPanelSessionParams params, QObject *parent = nullptr);
    ~AiPanelSessionController() override;

    const AiPanelSessionSnapshot &snapshot() const { return _snapshot; }
    const std::optional<AiWritingRequestOptions> &writingOptions() const { return _writingOptions; }
    const std::optional<AiPanelInputTarget> &selectedTarget() const { return _selectedTarget; }
    const QList<AiPanelInputTarget> &inputTargets() const { return _params.inputTargets; }
    const std::optional<QString> &selectedText() const { return _params.selectedText; }
    AiFunctionType functionType() const { return _params.functionType; }
    bool isDisposed() const { return _disposed; }

    bool canStart();
    std::optional<AiWritingActionSpec> writingSpec() const;
    qint64 writingRatioHardMaxChars() const;
    // Computed once and kept until the ratio or the input scope changes.
    std::optional<AiExpandRequest> writingRatioRequest();
    std::optional<QString> selectedWritingSingleFocus() const;

    UiTask<> initialize();
    // `instruction` already trimmed.
    UiTask<> start(QString instruction);
    UiTask<> rewrite(std::optional<QString> authorRetryInstruction = std::nullopt);
    UiTask<AiPanelAcceptResult> accept();
    void cancelGeneration();
    void selectCandidate(int index);
    void selectInputScope(AiPanelInputScope scope);
    void setWritingRatio(double ratio);
    void setWritingApproximateChars(qint64 chars);
    void setWritingSingleFocus(const QString &focusId);
    void dispose();

signals:
    void changed();

private:
    bool _isWriting() const;
    QString _actionId() const;
    std::optional<double> _preferredLengthValue() const;
    std::optional<AiPanelInputScope> _scope() const;
    // The selected target's text, else the editor's selection.
    std::optional<QString> _sourceText() const;
    std::optional<AiSelectionLocalContext> _localContext() const;
    std::optional<AiSelectionLocalContext> _boundedLocalContext() const;
    // The language the chapter is written in, from the request's text and the chapter's.
    PromptLanguage _chapterLanguage(const QList<ContextBlock> &blocks) const;
    ContinuePromptConfig _effectiveConfig() const;
    // Of the blocks as a request in the chapter's language sends them.
    AiContextManifest _buildManifest(const QString &instruction, const QList<ContextBlock> &blocks) const;
    AiSessionInvocationDraft _buildDraft(const QString &instruction);
    void _replace(const AiPanelSessionSnapshotChanges &changes);
    void _failGeneration(const QString &message);
    void _runStream(const AiSessionInvocationDraft &draft, const QString &tier);
    UiTask<> _runJson(AiSessionInvocationDraft draft);
    QCoro::Task<bool> _mayApplyUnreviewed(QString suggestionId);
    static QString _mergeHint(const QString &base, const QString &hint);

    AiPanelSessionParams _params;
    std::shared_ptr<AiPromptConfigStore> _store;
    PromptComposer _composer;
    std::shared_ptr<AiSuggestionMapper> _mapper;
    AiPanelSessionSnapshot _snapshot;
    std::optional<AiPanelInputTarget> _selectedTarget;
    std::optional<AiWritingRequestOptions> _writingOptions;
    AiWritingPreferences _preferences;
    AiSelectionContextWindow _selectionWindow;
    std::optional<ContinuePromptConfig> _promptConfig;
    std::shared_ptr<BackendAiService> _service;
    QString _lastInstruction;
    std::optional<AiExpandRequest> _cachedRatioRequest;
    quint64 _generation = 0;
    std::shared_ptr<CancelToken> _cancelToken;
    bool _disposed = false;
};

} // namespace inkvale

#pragma once

#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "features/ai/data/ai_billing_settlement_notifier.h"
#include "features/ai/data/backend_ai_service.h"
#include "features/ai/domain/ai_function_type.h"
#include "features/ai/domain/ai_panel_input.h"
#include "features/ai/presentation/ai_panel_outline_refresher.h"
#include "features/ai/presentation/ai_panel_session.h"
#include "features/ai/presentation/ai_panel_writing_controls.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace inkvale {

class AiPanelSessionController;
class AiStreamingText;
class StoryRepository;

// Opens the chapter-analysis review for suggestions the panel saved; calls `onApplied` for
// each chapter whose suggestions the author applies there.
using AiChapterAnalysisReviewOpener =
    std::function<QCoro::Task<>(QWidget *context, std::function<QCoro::Task<>(QString workId, QString chapterId)> onApplied,
                                std::shared_ptr<StoryRepository> repository, QStringList suggestionIds)>;

// What the panel takes from the application beside its inputs.
struct AiPanelServices {
    // Signed out unless given.
    AiAccess access;
    // Where every billing echo goes; may be absent.
    QPointer<AiBillingSettlementNotifier> billingNotifier;
    // Without it, suggestions that wait for review are announced in a snack bar.
    AiChapterAnalysisReviewOpener showChapterAnalysisReviewDialog;
    AiPanelOutlineServices outline;
};

// The named inputs of showAiPanel.
struct AiPanelOptions {
    QList<AiPanelInputTarget> inputTargets;
    std::function<void(AiPanelInputScope)> onInputScopeChanged;
    std::optional<QString> selectedText;
    std::optional<AiSelectionLocalContext> selectionLocalContext;
    AiPanelServices services;
};

// The Chinese name of an action, used in the title and the start button in every language.
QString aiPanelActionLabel(AiFunctionType function);
// The sheet's configuration: header-less, 640 wide, both height limits the action's share.
AppSheetConfig aiPanelSheetConfig(QWidget *context, AiFunctionType function);

// Runs one AI action on one chapter in a sheet. Gives the accepted text of a writing action
// (never blank) and the indented JSON of a summary; nothing otherwise (analysis, closed
// without accepting, AI switched off, context gone).
QCoro::Task<std::optional<QString>> showAiPanel(QString chapterId, QWidget *context,
                                                std::shared_ptr<StoryRepository> repository, AiFunctionType function,
                                                QString workId, AiPanelOptions options = {});

class AiPanelOutlineSnackBars;

// The sheet's content: owns one session and redraws it on every change.
class AiPanelBody : public QWidget {
    Q_OBJECT
public:
    AiPanelBody(QString chapterId, std::shared_ptr<StoryRepository> repository, AiFunctionType function,
                QString workId, AiPanelOptions options, AppSheetFrame *frame, QWidget *parent = nullptr);
    ~AiPanelBody() override;

    AiPanelSessionController *controller() const { return _controller; }
    QPlainTextEdit *hintField() const { return _hint; }
    const QList<AiWritingFocus> &selectedFocuses() const { return _focuses; }
    // The sections shown now, by object name, in order; the footer's buttons' names.
    QStringList sectionNames() const;
    QStringList footerNames() const;
    // Height limit of the output box for this action.
    int outputBoxMaxHeight() const;
    // The hint start sends: the field's text and the focus instruction, trimmed.
    QString startInstruction() const;

    // The footer's and chips' actions, as the buttons run them.
    UiTask<> start();
    UiTask<> accept();
    UiTask<> retry(std::optional<QString> authorRetryInstruction = std::nullopt);
    UiTask<> retryCustom();
    void toggleFocus(AiWritingFocus focus, bool selected);
    // Closes the sheet without a result.
    void dismiss();
    // Closes the panel and opens the sign-in page over the screen it was opened from.
    void _goToSignIn();

    // Refreshes the outline above a chapter after its analysis was applied.
    UiTask<> _onChapterAnalysisApplied(QString workId, QString chapterId);

private:
    void _rebuild();
    QWidget *_buildSections();
    QWidget *_buildFooter();
    QWidget *_outputBox();
    QWidget *_qualityBanner();
    QWidget *_hintBlock();
    QString _resultText() const;
    void _close(std::optional<QString> result);
    void _onBillingSettled(const AiBillingResult &result);
    bool _isWriting() const;

    QString _chapterId;
    std::shared_ptr<StoryRepository> _repository;
    AiFunctionType _function;
    QString _workId;
    AiPanelOptions _options;
    QPointer<AppSheetFrame> _frame;
    AiPanelSessionController *_controller = nullptr;
    std::shared_ptr<AiPanelOutlineSnackBars> _outlineMessages;
    std::unique_ptr<AiPanelOutlineRefresher> _refresher;
    QList<AiWritingFocus> _focuses;
    QPlainTextEdit *_hint = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_sections = nullptr;
    QWidget *_footer = nullptr;
    QVBoxLayout *_column = nullptr;
    // The live text while a writing action streams, grown chunk by chunk.
    QPointer<AiStreamingText> _live;
    // The live view's text, and how much of the streamed reply it stands for.
    QString _liveText;
    qsizetype _liveSource = 0;
    AiSessionPhase _shownPhase = AiSessionPhase::idle;
    bool _closed = false;
};

} // namespace inkvale

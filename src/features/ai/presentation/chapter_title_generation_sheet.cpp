/*
 * Runs the life of a chapter title sheet: it loads a draft, asks for candidates, applies the
 * picked one and hands the applied title back to the caller. Three static coroutines do the slow
 * work; they hold the widget through a QPointer, copy what they need before they suspend, and
 * touch the widget again only once it is known to be open. They write their outcome into the
 * draft, result, error and busy flags, then call _rebuild, which draws the view from that state.
 * Loading must succeed before generating can start, and applying needs a result with a stored
 * suggestion.
 */
#include "features/ai/presentation/chapter_title_generation_sheet.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/data/chapter_title_generation_coordinator.h"
#include "features/ai/presentation/ai_flow_runner.h"
#include "features/ai/presentation/ai_generation_sheet_kit.h"
#include "features/story/data/story_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr QLatin1StringView titleTaskSource{"chapter-title-generation"};

} // namespace

ChapterTitleGenerationSheet::ChapterTitleGenerationSheet(std::shared_ptr<StoryRepository> repository, QString workId,
                                                         QString chapterId,
                                                         std::function<void(const QString &)> onApplied,
                                                         AiSheetServices services, AppSheetFrame *frame,
                                                         QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _workId(std::move(workId)),
      _chapterId(std::move(chapterId)), _onApplied(std::move(onApplied)), _services(std::move(services)),
      _frame(frame) {
    setObjectName(QStringLiteral("chapter-title-generation-content"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 16);
    column->setSpacing(10);
    _headerSlot = new QVBoxLayout;
    _headerSlot->setContentsMargins(0, 0, 0, 0);
    _bodySlot = new QVBoxLayout;
    _bodySlot->setContentsMargins(0, 0, 0, 0);
    _toolbarSlot = new QVBoxLayout;
    _toolbarSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_headerSlot);
    // The body slot takes the spare height; the header and toolbar keep their own.
    column->addLayout(_bodySlot, 1);
    column->addLayout(_toolbarSlot);

    // Created once here, not in the form builder, so the typed text outlives the views that
    // _rebuild replaces.
    _hint = aiSheetInstructionField(QStringLiteral("chapter-title-hint"), this);

    // Without a frame, _close does nothing and only the destructor marks the sheet closed.
    if (frame) {
        const QPointer<ChapterTitleGenerationSheet> self(this);
        connect(frame, &AppSheetFrame::finished, this, [self] {
            if (self) self->_onClosed();
        });
    }
    // Colours are read from the theme while the views are built, so a theme change needs new
    // views; the same goes for translated texts below.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] {
        if (_isOpen()) _rebuild();
    });
    connectRetranslate(this, [this] {
        if (_isOpen()) _rebuild();
    });
    // Comes last because a QCoro task starts running inside this call, and the rebuild it ends
    // with needs the slots and the hint field above.
    detachTask(_loadDraft(QPointer<ChapterTitleGenerationSheet>(this)), titleTaskSource);
}

ChapterTitleGenerationSheet::~ChapterTitleGenerationSheet() { _onClosed(); }

QString ChapterTitleGenerationSheet::displayTitle(const QString &prefix, const QString &title) {
    const QString trimmed = TextRules::trim(title);
    // With prefix "Ch. 3", " Dawn " becomes "Ch. 3 Dawn", while "Ch. 3 Dawn" comes back unchanged,
    // so applying the function twice does not double the prefix.
    if (!prefix.isEmpty() && !trimmed.startsWith(prefix)) return prefix + QLatin1Char(' ') + trimmed;
    return trimmed;
}

QString ChapterTitleGenerationSheet::styleLabelKey(const QString &style) {
    if (style == QLatin1String("poetic")) return QString(MessageKeys::aiPromptTitleStylePoetic);
    if (style == QLatin1String("plain")) return QString(MessageKeys::aiPromptTitleStylePlain);
    if (style == QLatin1String("suspense")) return QString(MessageKeys::aiPromptTitleStyleSuspense);
    return QString(MessageKeys::aiPromptTitleStyleBalanced);
}

QString ChapterTitleGenerationSheet::_displayTitle(const QString &title) const {
    // Until a draft is loaded there is no prefix, and the title is only trimmed.
    return displayTitle(_draft ? _draft->chapterNumberPrefix : QString(), title);
}

// Reached from both the frame's finished signal and the destructor; the flag makes the second call
// a no-op. Once it is set, _isOpen is false, so _rebuild draws nothing more.
void ChapterTitleGenerationSheet::_onClosed() {
    if (_closed) return;
    _closed = true;
    // A run still going ends with its client; an apply under way belongs to its task.
    if (_service) _service->dispose();
}

void ChapterTitleGenerationSheet::_close(QVariant result) {
    // The frame is held by a QPointer, so a frame already destroyed reads as null here.
    if (_frame) _frame->pop(std::move(result));
}

void ChapterTitleGenerationSheet::_backToForm() {
    // The run stays stored as a proposed suggestion.
    _result.reset();
    _error.reset();
    // With the result gone, _hasResult is false and the rebuild picks the form; the draft, the
    // chosen length and the hint are still there.
    _rebuild();
}

void ChapterTitleGenerationSheet::_setLength(int low, int high) {
    // For this sheet's requests only: the stored preferences stay as they are.
    _preferences.minLength = low;
    _preferences.maxLength = high;
    // The label exists only while the form is shown. Its text is changed in place without a
    // rebuild, because this runs from the slider's own signal and a rebuild would replace the
    // slider in the middle of a drag.
    if (_lengthValue) {
        _lengthValue->setText(appText(QString(MessageKeys::aiChapterTitleLengthValue),
                                      {{QStringLiteral("min"), QString::number(low)},
                                       {QStringLiteral("max"), QString::number(high)}}));
    }
}

// ---- Loading

QCoro::Task<> ChapterTitleGenerationSheet::_loadDraft(QPointer<ChapterTitleGenerationSheet> self) {
    if (!self) co_return;
    const std::shared_ptr<StoryRepository> repository = self->_repository;
    const QString chapterId = self->_chapterId;
    const QString workId = self->_workId;
    const std::function<bool()> isOpen = [self] { return self && self->_isOpen(); };
    // Switched off or without a server, nothing of the chapter leaves the machine; the
    // sign-in counts at the request.
    AiBillingCallback billing = aiSheetBillingCallback(self->_services.billingNotifier, QPointer<QWidget>(self.data()),
                                                       isOpen);
    AiAccessRequest request = AiAccessRequest::forStory(repository, std::move(billing));
    request.checkSignedIn = false;
    request.readQualityTier = false;
    const AiAccess access = self->_services.access;
    QCoro::Task<AiAccessGrant> opening = access.open(std::move(request));
    const AiFlowStepOutcome<AiAccessGrant> granted = co_await awaitAiFlowStep(opening, isOpen);
    // Taken out before the check below, so that a client opened while the sheet was closing can
    // still be disposed of.
    const std::shared_ptr<BackendAiService> service = granted.value ? granted.value->service : nullptr;
    if (!granted.current) {
        if (service) service->dispose();
        co_return;
    }
    std::optional<ChapterTitleGenerationDraft> draft;
    std::optional<QString> failure;
    // Three outcomes in this order: the step failed, it ended with a refusal code, or access was
    // granted. The value is dereferenced only after a failure is ruled out.
    if (granted.failure) {
        failure = aiSheetFailureCode(granted.failure);
    } else if (!granted.value->granted()) {
        failure = granted.value->refusal;
    } else {
        // The coordinator gets a plain reference to the client; the local shared pointer keeps
        // that client alive across the await.
        ChapterTitleGenerationCoordinator coordinator(repository, granted.value->config, *service);
        QCoro::Task<ChapterTitleGenerationDraft> preparing = coordinator.prepare(chapterId, workId);
        const AiFlowStepOutcome<ChapterTitleGenerationDraft> prepared = co_await awaitAiFlowStep(preparing, isOpen);
        if (!prepared.current) {
            service->dispose();
            co_return;
        }
        if (prepared.failure) {
            failure = aiSheetFailureCode(prepared.failure);
        } else {
            draft = prepared.value;
        }
    }
    if (failure) {
        if (service) service->dispose();
        self->_error = failure;
        self->_loading = false;
        self->_rebuild();
        co_return;
    }
    // A retry may find a client from an earlier load; it is disposed of before its pointer is
    // overwritten.
    if (self->_service) self->_service->dispose();
    self->_service = service;
    self->_draft = draft;
    // No failure at this point means the draft is set. Its preferences are the slider's starting
    // values and replace any length chosen before.
    self->_preferences = draft->request.preferences;
    self->_loading = false;
    self->_rebuild();
}

// ---- Generating

QCoro::Task<> ChapterTitleGenerationSheet::_generate(QPointer<ChapterTitleGenerationSheet> self) {
    // Checked again although the button is disabled in these cases. The flag is set before the
    // first suspension, so a second click cannot start a parallel run.
    if (!self || !self->_draft || !self->_service || !self->_allowed() || self->_generating) co_return;
    self->_generating = true;
    self->_error.reset();
    self->_rebuild();
    // The run holds its own client reference: closing the sheet disposes of the client, which
    // ends the run with nothing shown.
    const std::shared_ptr<BackendAiService> service = self->_service;
    const std::shared_ptr<StoryRepository> repository = self->_repository;
    const std::shared_ptr<AiPromptConfigStore> store = AiAccess::settingsOf(repository);
    auto coordinator = std::make_shared<ChapterTitleGenerationCoordinator>(repository, store, *service);
    // Draft, preferences and hint are copies taken before the await: the widget may be destroyed
    // meanwhile, and later edits do not reach a run already started.
    const ChapterTitleGenerationDraft draft = *self->_draft;
    const ChapterTitleGenerationPreferences preferences = self->_preferences;
    const QString hint = self->_hint->toPlainText();
    const std::function<bool()> isOpen = [self] { return self && self->_isOpen(); };
    QCoro::Task<ChapterTitleGenerationRunResult> generating = coordinator->generate(draft, preferences, hint);
    const AiFlowStepOutcome<ChapterTitleGenerationRunResult> run = co_await awaitAiFlowStep(generating, isOpen);
    // Must precede any use of self, which may be null by now.
    if (!run.current) co_return;
    self->_generating = false;
    if (run.failure) {
        const QString code = aiSheetFailureCode(run.failure);
        self->_error = code;
        // Candidates on screen stay; the failure comes as a bar over them.
        if (self->_hasResult()) AppSnackBar::show(self->window(), aiDisplayErrorMessage(code));
        self->_rebuild();
        co_return;
    }
    self->_result = run.value;
    self->_rebuild();
}

// ---- Applying

QCoro::Task<> ChapterTitleGenerationSheet::_applyCandidate(QPointer<ChapterTitleGenerationSheet> self,
                                                           ChapterTitleCandidate candidate) {
    // Without a stored suggestion's id there is nothing for the repository to apply the candidate
    // to.
    if (!self || !self->_result || !self->_result->suggestionId || self->_applying) co_return;
    // Two forms of the title go to the repository: with prefix "Ch. 3" and candidate "Night
    // Ferry", generated is "Night Ferry" and title is "Ch. 3 Night Ferry".
    const QString title = self->_displayTitle(candidate.title);
    self->_applying = true;
    self->_rebuild();
    // What must happen after the sheet closed is held here, not by the widget.
    const std::shared_ptr<StoryRepository> repository = self->_repository;
    const std::function<void(const QString &)> onApplied = self->_onApplied;
    const QString suggestionId = *self->_result->suggestionId;
    const QString generated = candidate.title;
    const std::function<bool()> isOpen = [self] { return self && self->_isOpen(); };
    QCoro::Task<StorySuggestion> applying =
        repository->applyChapterTitleSuggestionCandidate(suggestionId, generated, title);
    const AiFlowStepOutcome<StorySuggestion> applied = co_await awaitAiFlowStep(applying, isOpen);
    // Failure is tested before current, unlike in the other two coroutines: a title that was
    // written must be reported through onApplied even when the sheet has closed since.
    if (!applied.failure) {
        if (onApplied) onApplied(title);
        if (!isOpen()) co_return;
        AppSnackBar::show(self->window(), appText(QString(MessageKeys::aiChapterTitleApplied)));
        self->_close(title);
        // The applying flag stays set on success, so no other candidate can be applied while the
        // sheet goes away.
        co_return;
    }
    if (!applied.current) co_return;
    const QString code = aiSheetFailureCode(applied.failure);
    self->_error = code;
    self->_applying = false;
    AppSnackBar::show(self->window(), aiDisplayErrorMessage(code));
    self->_rebuild();
}

// ---- Opening

AppSheetConfig chapterTitleGenerationSheetConfig(QWidget *context) {
    return aiGenerationSheetConfig(context, QStringLiteral("chapter-title-generation-sheet"));
}

QCoro::Task<std::optional<QString>> showChapterTitleGenerationSheet(QWidget *context, QString chapterId,
                                                                    std::shared_ptr<StoryRepository> repository,
                                                                    QString workId,
                                                                    std::function<void(const QString &)> onApplied,
                                                                    AiSheetServices services) {
    if (!context || !repository) co_return std::nullopt;
    const AppSheetConfig config = chapterTitleGenerationSheetConfig(context);
    // The builder captures copies, since it is handed on to AppSheet::show and must not depend on
    // this coroutine's parameters.
    AppSheet::Builder builder = [repository, workId, chapterId, onApplied, services](AppSheetFrame &frame) -> QWidget * {
        return new ChapterTitleGenerationSheet(repository, workId, chapterId, onApplied, services, &frame);
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, std::move(builder));
    // Cancel closes with an empty QVariant, which ends here as "none applied"; only a successful
    // apply pops a title.
    if (!result || !result->isValid() || result->isNull()) co_return std::nullopt;
    co_return result->toString();
}

} // namespace inkvale

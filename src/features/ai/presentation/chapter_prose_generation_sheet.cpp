/*
 * Drives an AI draft of one chapter's prose: _load opens the access and prepares a draft,
 * _generate streams text for it, and _write puts the text into the chapter. The long steps are
 * static coroutines that hold the sheet through a QPointer and check it again after each wait,
 * since it may be closed or deleted meanwhile. _coordinator works through _runner, so _load sets
 * both together, and the other steps do nothing before that. _stream numbers the runs, so that
 * callbacks of a stopped one are dropped. The steps change the fields first and then call
 * _rebuild.
 */
#include "features/ai/presentation/chapter_prose_generation_sheet.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/presentation/ai_flow_runner.h"
#include "features/ai/presentation/ai_generation_sheet_kit.h"
#include "shared/domain/open_editor_registry.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/chapter_draft_write.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr QLatin1StringView proseTaskSource{"chapter-prose-generation"};

// An exception is reduced to a failure code and then to the text for that code, so it reads like
// the codes that _onError receives.
QString proseFailureMessage(std::exception_ptr error) { return aiDisplayErrorMessage(aiSheetFailureCode(error)); }

// Tells the refusal "the body changed since the draft was prepared" from other failures. Only the
// message marks it, so whoever throws it must use chapterProseBodyMovedMessage unchanged. A null
// pointer, another AppException or a foreign exception type gives false.
bool proseBodyMoved(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AppException &refusal) {
        return refusal.message() == chapterProseBodyMovedMessage();
    } catch (...) {
    }
    return false;
}

} // namespace

ChapterProseGenerationSheet::ChapterProseGenerationSheet(std::shared_ptr<StoryRepository> repository, QString workId,
                                                         QString chapterId, AiSheetServices services,
                                                         AppSheetFrame *frame, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _workId(std::move(workId)),
      _chapterId(std::move(chapterId)), _services(std::move(services)), _frame(frame) {
    setObjectName(QStringLiteral("chapter-prose-generation-content"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 16);
    column->setSpacing(10);
    _subtitle = new QLabel(this);
    _subtitle->setObjectName(QStringLiteral("chapter-prose-subtitle"));
    // The chapter's own title may appear in it: never read as markup.
    _subtitle->setTextFormat(Qt::PlainText);
    _subtitle->setWordWrap(true);
    _subtitle->setProperty("appText", QStringLiteral("bodySmall"));
    // The three slots start empty and keep their place around the subtitle. Only the body slot has
    // a stretch factor, so spare height goes to it.
    _headerSlot = new QVBoxLayout;
    _headerSlot->setContentsMargins(0, 0, 0, 0);
    _bodySlot = new QVBoxLayout;
    _bodySlot->setContentsMargins(0, 0, 0, 0);
    _toolbarSlot = new QVBoxLayout;
    _toolbarSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_headerSlot);
    column->addWidget(_subtitle);
    column->addLayout(_bodySlot, 1);
    column->addLayout(_toolbarSlot);

    _instruction = aiSheetInstructionField(QStringLiteral("chapter-prose-hint"), this);

    // The view is made once and kept, so that _onChunk can append to the same document during a
    // whole run.
    _textView = new QPlainTextEdit(this);
    _textView->setObjectName(QStringLiteral("chapter-prose-text"));
    _textView->setReadOnly(true);
    // This has to follow setReadOnly, which sets the interaction flags itself and would drop
    // selection by keyboard.
    _textView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _textView->hide();

    if (frame) {
        const QPointer<ChapterProseGenerationSheet> self(this);
        // Closing the frame ends the stream at once, without waiting for the widget to be
        // destroyed. The destructor calls _onClosed as well, for a sheet that goes away without
        // this signal.
        connect(frame, &AppSheetFrame::finished, this, [self] {
            if (self) self->_onClosed();
        });
    }
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] {
        if (_isOpen()) _rebuild();
    });
    connectRetranslate(this, [this] {
        if (_isOpen()) _rebuild();
    });
    // Last in the constructor on purpose: a QCoro task starts running at once, up to its first
    // real wait, so _load may already use the widgets and fields set above.
    detachTask(_load(QPointer<ChapterProseGenerationSheet>(this)), proseTaskSource);
}

ChapterProseGenerationSheet::~ChapterProseGenerationSheet() { _onClosed(); }

// Counts the characters that are not whitespace, going through UTF-16 units. "Hi", a space, an
// emoji stored as two units, a space and "you" make 9 units but count as 6. A high surrogate
// without its partner still counts as one.
qint64 ChapterProseGenerationSheet::draftCharCount(const QString &text) {
    const QString trimmed = TextRules::trim(text);
    qint64 count = 0;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (TextRules::isWhitespace(c.unicode())) continue;
        // A surrogate pair is one character.
        if (c.isHighSurrogate() && i + 1 < trimmed.size() && trimmed.at(i + 1).isLowSurrogate()) ++i;
        ++count;
    }
    return count;
}

bool ChapterProseGenerationSheet::_hasText() const { return !TextRules::isBlank(_generatedText); }

// Without a draft this is false, which does not mean that generating is possible: _generate checks
// _draft separately.
bool ChapterProseGenerationSheet::_summaryTooShort() const {
    return _draft && !_draft->preflight.canGenerate();
}

// Runs its body once, whichever of the frame signal and the destructor comes first. The stream is
// cancelled before the runner it goes through is disposed.
void ChapterProseGenerationSheet::_onClosed() {
    if (_closed) return;
    _closed = true;
    // A running stream ends here; a write under way belongs to its task and completes.
    if (_cancelToken && _coordinator) _coordinator->cancel(_cancelToken);
    _cancelToken.reset();
    if (_runner) _runner->dispose();
}

void ChapterProseGenerationSheet::_close() {
    if (_frame) _frame->pop();
}

void ChapterProseGenerationSheet::_showError(const QString &message) {
    _error = message;
    _rebuild();
}

// The callback can outlive the sheet, so it is given a QPointer and an open check in place of a
// plain pointer.
AiBillingCallback ChapterProseGenerationSheet::_billingCallback() {
    const QPointer<ChapterProseGenerationSheet> self(this);
    return aiSheetBillingCallback(_services.billingNotifier, QPointer<QWidget>(this),
                                  [self] { return self && self->_isOpen(); });
}

// ---- Loading

QCoro::Task<> ChapterProseGenerationSheet::_load(QPointer<ChapterProseGenerationSheet> self) {
    if (!self) co_return;
    // Copies in the coroutine frame stay valid across the waits below, even if the sheet and its
    // fields are gone by then.
    const std::shared_ptr<StoryRepository> repository = self->_repository;
    const QString chapterId = self->_chapterId;
    const QString workId = self->_workId;
    const std::function<bool()> isOpen = [self] { return self && self->_isOpen(); };
    // Switched off or without a server, nothing of the chapter leaves the machine; the
    // sign-in counts at the request.
    AiAccessRequest request = AiAccessRequest::forStory(repository, self->_billingCallback());
    request.checkSignedIn = false;
    const AiAccess access = self->_services.access;
    QCoro::Task<AiAccessGrant> opening = access.open(std::move(request));
    const AiFlowStepOutcome<AiAccessGrant> granted = co_await awaitAiFlowStep(opening, isOpen);
    // The sheet closed during the wait. A grant may have arrived all the same, and its service was
    // not handed to anything that would dispose it later, so that is done here.
    if (!granted.current) {
        if (granted.value && granted.value->service) granted.value->service->dispose();
        co_return;
    }
    std::shared_ptr<BackendChapterProseDraftRunner> runner;
    std::shared_ptr<ChapterProseGenerationCoordinator> coordinator;
    std::optional<ChapterProseGenerationDraft> draft;
    std::optional<QString> failure;
    if (granted.failure) {
        failure = proseFailureMessage(granted.failure);
    } else if (granted.value->refusal == AiAccessRefusal::aiDisabled) {
        failure = appText(MessageKeys::aiPanelDisabled);
    } else if (granted.value->refusal == AiAccessRefusal::backendNotConfigured) {
        failure = aiDisplayErrorMessage(AiAccessRefusal::backendNotConfigured);
    } else {
        // From here on the exits that give up dispose the runner, which now has the service, and
        // not the service itself.
        runner = std::make_shared<BackendChapterProseDraftRunner>(granted.value->service, granted.value->qualityTier);
        ChapterProseGenerationCoordinator::Dependencies deps;
        deps.repository = repository;
        deps.configStore = granted.value->config;
        // This is a bare pointer, so the coordinator does not keep the runner alive. Whoever holds
        // the coordinator has to hold the runner too, as _write does.
        deps.runner = runner.get();
        deps.editors = repository->editorRegistry;
        coordinator = std::make_shared<ChapterProseGenerationCoordinator>(std::move(deps));
        // The coordinator picks the target from the work's plan.
        const std::optional<ChapterProseGenerationPreferences> unchosen;
        QCoro::Task<ChapterProseGenerationDraft> preparing = coordinator->prepare(chapterId, workId, unchosen);
        const AiFlowStepOutcome<ChapterProseGenerationDraft> prepared = co_await awaitAiFlowStep(preparing, isOpen);
        if (!prepared.current) {
            runner->dispose();
            co_return;
        }
        if (prepared.failure) {
            failure = proseFailureMessage(prepared.failure);
        } else {
            draft = prepared.value;
        }
    }
    // The access failures, the refusals and a failed prepare meet here. No coordinator or draft is
    // stored, so _regroup, _generate and _write return at once if called.
    if (failure) {
        if (runner) runner->dispose();
        self->_error = failure;
        self->_loading = false;
        self->_rebuild();
        co_return;
    }
    // If a load ran before, its runner is disposed before the new one takes its place.
    if (self->_runner) self->_runner->dispose();
    self->_runner = runner;
    self->_coordinator = coordinator;
    self->_draft = draft;
    // The preferences were left unchosen for prepare, so what it settled on is taken back. Later
    // choices are compared with these values.
    self->_preferences = draft->preferences;
    self->_loading = false;
    self->_rebuild();
}

// ---- Regrouping

void ChapterProseGenerationSheet::_chooseTarget(qint64 target) {
    if (target == _preferences.targetChars) return;
    ChapterProseGenerationPreferencesChanges changes;
    changes.targetChars = target;
    detachTask(_regroup(QPointer<ChapterProseGenerationSheet>(this), _preferences.copyWith(changes)), proseTaskSource);
}

void ChapterProseGenerationSheet::_chooseProfile(ChapterProseMaterialProfile profile) {
    if (profile == _preferences.materialProfile) return;
    ChapterProseGenerationPreferencesChanges changes;
    changes.materialProfile = profile;
    detachTask(_regroup(QPointer<ChapterProseGenerationSheet>(this), _preferences.copyWith(changes)), proseTaskSource);
}

// The point of view needs no new draft: it is changed in _preferences alone, and _generate copies
// it into its draft. It is refused during a run, whose draft was copied at the start.
void ChapterProseGenerationSheet::_choosePov(ChapterProsePov pov) {
    if (_generating || pov == _preferences.pov) return;
    ChapterProseGenerationPreferencesChanges changes;
    changes.pov = pov;
    _preferences = _preferences.copyWith(changes);
    _rebuild();
}

QCoro::Task<> ChapterProseGenerationSheet::_regroup(QPointer<ChapterProseGenerationSheet> self,
                                                    ChapterProseGenerationPreferences preferences) {
    // One regroup at a time and none during a run: either would replace the draft that the other
    // is working with.
    if (!self || !self->_coordinator || self->_regrouping || self->_generating) co_return;
    self->_preferences = preferences;
    self->_regrouping = true;
    self->_rebuild();
    const std::shared_ptr<ChapterProseGenerationCoordinator> coordinator = self->_coordinator;
    const QString chapterId = self->_chapterId;
    const QString workId = self->_workId;
    const std::optional<ChapterProseGenerationPreferences> wanted = preferences;
    const std::function<bool()> isOpen = [self] { return self && self->_isOpen(); };
    QCoro::Task<ChapterProseGenerationDraft> preparing = coordinator->prepare(chapterId, workId, wanted);
    const AiFlowStepOutcome<ChapterProseGenerationDraft> prepared = co_await awaitAiFlowStep(preparing, isOpen);
    // _regrouping can stay set here, since the wait counts as outdated only when the sheet is
    // closed or gone.
    if (!prepared.current) co_return;
    self->_regrouping = false;
    if (prepared.failure) {
        // The old draft stays in use.
        self->_showError(proseFailureMessage(prepared.failure));
        co_return;
    }
    const std::optional<ChapterProseGenerationDraft> &draft = prepared.value;
    self->_draft = draft;
    self->_preferences = draft->preferences;
    // The checks were made against the previous draft, so they no longer apply.
    self->_checks.reset();
    self->_rebuild();
}

// ---- Generating

QCoro::Task<> ChapterProseGenerationSheet::_generate(QPointer<ChapterProseGenerationSheet> self) {
    if (!self || !self->_coordinator || !self->_draft || self->_generating || self->_summaryTooShort()) co_return;
    // Set before the first wait, so a second call is turned away by the guard above while the
    // stream is still starting.
    self->_generating = true;
    self->_generatedText.clear();
    self->_checks.reset();
    self->_error.reset();
    self->_writing = false;
    // The number identifies this run. If it is 1 and _stop raises _stream to 2, a late chunk that
    // carries 1 no longer matches and is dropped; the next run gets 3.
    const int stream = ++self->_stream;
    self->_rebuild();

    // The run works on its own copy. Its point of view comes from _preferences because _choosePov
    // does not touch _draft.
    ChapterProseGenerationDraft draft = *self->_draft;
    draft.preferences.pov = self->_preferences.pov;
    const QString instruction = self->_instruction->toPlainText();
    const std::shared_ptr<ChapterProseGenerationCoordinator> coordinator = self->_coordinator;
    std::function<void(const QString &)> onChunk = [self, stream](const QString &text) {
        if (self) self->_onChunk(stream, text);
    };
    std::function<void(const QString &)> onDone = [self, stream](const QString &text) {
        if (self) self->_onDone(stream, text);
    };
    std::function<void(const QString &)> onError = [self, stream](const QString &code) {
        if (self) self->_onError(stream, code);
    };
    // A stream the author stopped or replaced while it started is not current either.
    const std::function<bool()> isCurrent = [self, stream] { return self && self->_isOpen() && self->_stream == stream; };
    QCoro::Task<std::shared_ptr<CancelToken>> starting =
        coordinator->start(draft, onChunk, onDone, onError, instruction);
    const AiFlowStepOutcome<std::shared_ptr<CancelToken>> started = co_await awaitAiFlowStep(starting, isCurrent);
    const std::shared_ptr<CancelToken> token = started.value ? *started.value : nullptr;
    // The token never reached _cancelToken, so neither _stop nor _onClosed could cancel this
    // stream and it is done here. _generating is left alone: _stop has cleared it already, or a
    // newer run owns it.
    if (!started.current) {
        if (token) coordinator->cancel(token);
        co_return;
    }
    if (started.failure) {
        self->_generating = false;
        self->_showError(proseFailureMessage(started.failure));
        co_return;
    }
    self->_cancelToken = token;
}

void ChapterProseGenerationSheet::_onChunk(int stream, const QString &text) {
    if (!_isOpen() || stream != _stream || !_generating) return;
    // The first piece goes through _rebuild, as the sheet then has text to show for the first
    // time. Later pieces are only inserted at the end. The insertion uses its own cursor, which
    // works in a read-only view.
    const bool wasEmpty = _generatedText.isEmpty();
    _generatedText += text;
    if (wasEmpty) {
        _rebuild();
        return;
    }
    // Appending keeps the reader's selection and scroll position.
    QTextCursor cursor(_textView->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    _updateStreamingText();
}

void ChapterProseGenerationSheet::_onDone(int stream, const QString &fullText) {
    if (!_isOpen() || stream != _stream) return;
    // A blank final text does not wipe what was streamed: with the pieces "Rain" and " fell" and
    // an empty fullText, the source is "Rain fell". If normalizing leaves nothing, _generatedText
    // also keeps its value, and the _hasText check below decides between checks and the
    // empty-draft error.
    const QString source = TextRules::isBlank(fullText) ? _generatedText : fullText;
    const QString normalized = normalizeChapterDraftText(source);
    if (!normalized.isEmpty()) _generatedText = normalized;
    _generating = false;
    _cancelToken.reset();
    if (_hasText() && _coordinator && _draft) {
        _checks = _coordinator->evaluate(*_draft, _generatedText);
    } else {
        _error = appText(QString(MessageKeys::chapterDetail_draftEmpty));
    }
    _rebuild();
}

void ChapterProseGenerationSheet::_onError(int stream, const QString &code) {
    if (!_isOpen() || stream != _stream) return;
    _generating = false;
    _cancelToken.reset();
    // What arrived stays and can be written.
    if (_hasText() && _coordinator && _draft) _checks = _coordinator->evaluate(*_draft, _generatedText);
    _error = aiDisplayErrorMessage(code);
    _rebuild();
}

void ChapterProseGenerationSheet::_stop() {
    if (!_generating) return;
    // Raised before the cancel, so callbacks that the cancel itself sets off are already outdated.
    // If the stream is still starting there is no token yet, and the new number makes _generate
    // cancel it once start returns. The text received so far is kept.
    ++_stream;
    if (_cancelToken && _coordinator) _coordinator->cancel(_cancelToken);
    _cancelToken.reset();
    _generating = false;
    _rebuild();
}

// _draft and _preferences are kept, so _generate can run again without a new prepare.
void ChapterProseGenerationSheet::_backToForm() {
    _checks.reset();
    _generatedText.clear();
    _error.reset();
    _rebuild();
}

// ---- Writing

QCoro::Task<std::optional<ChapterDraftWriteMode>>
ChapterProseGenerationSheet::_chooseWriteMode(QPointer<ChapterProseGenerationSheet> self) {
    if (!self) co_return std::nullopt;
    AppSheetConfig config;
    config.title = appText(QString(MessageKeys::chapterDetail_draftWriteTitle));
    config.maxWidth = 420;
    config.showHeader = true;
    config.contentKey = QStringLiteral("chapter-prose-write-mode");
    AppSheet::Builder builder = [](AppSheetFrame &frame) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 4, 20, 16);
        column->setSpacing(8);
        // The clicks come after the builder has returned, so they use a guarded pointer to the
        // frame and their own copy of the result. The helper below captures by reference only
        // because it is called inside the builder.
        const QPointer<AppSheetFrame> where(&frame);
        const auto option = [&](const QString &objectName, const QString &text, const QString &appButton,
                                QVariant result) {
            auto *button = new QPushButton(text, content);
            button->setObjectName(objectName);
            button->setAccessibleName(text);
            button->setProperty("appButton", appButton);
            QObject::connect(button, &QPushButton::clicked, content, [where, result] {
                if (where) where->pop(result);
            });
            column->addWidget(button);
        };
        option(QStringLiteral("chapter-prose-write-replace"), appText(QString(MessageKeys::chapterDetail_draftReplace)),
               QStringLiteral("filled"), QStringLiteral("replace"));
        option(QStringLiteral("chapter-prose-write-append"), appText(QString(MessageKeys::chapterDetail_draftAppend)),
               QStringLiteral("outlined"), QStringLiteral("append"));
        // Cancel returns an invalid QVariant. Its string is neither "replace" nor "append", so it
        // ends in nullopt like a dialog that gave no result.
        option(QStringLiteral("chapter-prose-write-cancel"), appText(QString(MessageKeys::cancel)),
               QStringLiteral("outlined"), QVariant());
        return content;
    };
    const std::optional<QVariant> chosen = co_await AppSheet::show(self, config, std::move(builder));
    if (!self || !self->_isOpen() || !chosen) co_return std::nullopt;
    const QString mode = chosen->toString();
    if (mode == QLatin1String("replace")) co_return ChapterDraftWriteMode::replace;
    if (mode == QLatin1String("append")) co_return ChapterDraftWriteMode::append;
    co_return std::nullopt;
}

QCoro::Task<> ChapterProseGenerationSheet::_write(QPointer<ChapterProseGenerationSheet> self) {
    if (!self || !self->_coordinator || !self->_draft || !self->_hasText() || self->_writing) co_return;
    // A chapter without text has nothing to lose, so it is written in replace mode without asking.
    // With existingChars at 1 or more the author has to choose, and giving no choice ends the
    // write before anything changed.
    ChapterDraftWriteMode mode = ChapterDraftWriteMode::replace;
    if (self->_draft->existingChars > 0) {
        const std::optional<ChapterDraftWriteMode> chosen = co_await _chooseWriteMode(self);
        if (!chosen || !self || !self->_isOpen()) co_return;
        mode = *chosen;
    }
    self->_writing = true;
    self->_rebuild();
    // The task holds what the write needs: closing the sheet does not stop it.
    const std::shared_ptr<ChapterProseGenerationCoordinator> coordinator = self->_coordinator;
    // Not used by name below, but it keeps the runner alive for the coordinator, which has only a
    // bare pointer to it.
    const std::shared_ptr<BackendChapterProseDraftRunner> runner = self->_runner;
    const std::shared_ptr<StoryRepository> repository = self->_repository;
    const ChapterProseGenerationDraft draft = *self->_draft;
    const ChapterProseGenerationPreferences preferences = self->_preferences;
    const QString text = TextRules::trim(self->_generatedText);
    const std::function<bool()> isOpen = [self] { return self && self->_isOpen(); };
    QCoro::Task<> applying = coordinator->apply(draft, mode, text);
    const AiFlowStepOutcome<void> applied = co_await awaitAiFlowStep(applying, isOpen);
    // Whether the sheet is still open is not asked yet: a write that succeeded after closing must
    // still reach the open editors. Only the snack bar and the closing need the sheet.
    const std::exception_ptr failure = applied.failure;
    if (!failure) {
        // Editors open on this chapter elsewhere show the new text.
        if (repository->editorRegistry) repository->editorRegistry->reloadChapter(draft.workId, draft.chapterId);
        if (!isOpen()) co_return;
        AppSnackBar::show(self->window(), appText(QString(MessageKeys::chapterDetail_draftApplied)));
        self->_close();
        co_return;
    }
    if (!self || !self->_isOpen()) co_return;
    // An ordinary failure keeps the text and the draft and clears _writing, so the author can try
    // again.
    if (!proseBodyMoved(failure)) {
        self->_writing = false;
        self->_showError(proseFailureMessage(failure));
        co_return;
    }
    // Words saved since the draft was prepared are never replaced unseen: prepare again, so
    // the next write asks against the current body.
    self->_error = appText(QString(MessageKeys::aiChapterProseBodyChanged));
    // _writing stays set while the draft is prepared again, so no second write can start from the
    // outdated one.
    self->_rebuild();
    const QString chapterId = draft.chapterId;
    const QString workId = draft.workId;
    const std::optional<ChapterProseGenerationPreferences> wanted = preferences;
    QCoro::Task<ChapterProseGenerationDraft> preparing = coordinator->prepare(chapterId, workId, wanted);
    AiFlowStepOutcome<ChapterProseGenerationDraft> fresh = co_await awaitAiFlowStep(preparing, isOpen);
    if (!fresh.current) co_return;
    self->_writing = false;
    if (fresh.value) {
        // The point of view can be changed while prepare runs, so the current choice is put over
        // the one sent with the request. The generated text is untouched, and the message about
        // the changed body stays.
        fresh.value->preferences.pov = self->_preferences.pov;
        self->_draft = fresh.value;
    } else {
        // The previous draft is kept, and the reason why preparing failed replaces the message
        // about the changed body.
        self->_error = proseFailureMessage(fresh.failure);
    }
    self->_rebuild();
}

// ---- Opening

AppSheetConfig chapterProseGenerationSheetConfig(QWidget *context) {
    return aiGenerationSheetConfig(context, QStringLiteral("chapter-prose-generation-sheet"));
}

QCoro::Task<> showChapterProseGenerationSheet(QWidget *context, QString chapterId,
                                              std::shared_ptr<StoryRepository> repository, QString workId,
                                              AiSheetServices services) {
    // Without a widget to show it on or a repository to work with, nothing opens and the task
    // simply ends.
    if (!context || !repository) co_return;
    const AppSheetConfig config = chapterProseGenerationSheetConfig(context);
    // The builder keeps its own copies of the arguments, and each sheet it makes gets the frame it
    // sits in, so that it can close itself after a write.
    AppSheet::Builder builder = [repository, workId, chapterId, services](AppSheetFrame &frame) -> QWidget * {
        return new ChapterProseGenerationSheet(repository, workId, chapterId, services, &frame);
    };
    co_await AppSheet::show(context, config, std::move(builder));
}

} // namespace inkvale

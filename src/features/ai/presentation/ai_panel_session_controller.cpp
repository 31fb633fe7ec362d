/*
 * Drives one AI panel session from loading its context to handing back an accepted result.
 * initialize opens the service, reads the settings and assembles the context blocks; start turns
 * them into a prompt and either streams a writing reply or requests JSON; both lead to reviewing,
 * from where accept stores suggestions and rewrite starts again. Snapshot changes reach the panel
 * through _replace, which swaps the snapshot and emits changed. Coroutines and callbacks check
 * _disposed or _generation after waiting, so that a late reply cannot alter a closed or restarted
 * session.
 */
#include "features/ai/presentation/ai_panel_session_controller.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/data/ai_access.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/data/ai_prompt_log.h"
#include "features/ai/data/context_assembler.h"
#include "features/ai/domain/ai_assist_context_recipe.h"
#include "features/ai/domain/ai_prompt_recipe_catalog.h"
#include "features/ai/domain/book_fact_admission.h"
#include "features/ai/prompt/prompt_budget_enforcer.h"
#include "features/story/data/story_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

namespace {

using Changes = AiPanelSessionSnapshotChanges;
template <typename T> using Field = AiSnapshotField<T>;

// A failure of the gateway client is shown by its code, never by its English text.
QString aiPanelGatewayFailure(std::exception_ptr error) {
    // Rethrowing is how the type behind an exception_ptr is found out: an AppException yields its
    // code, anything else its description.
    try {
        std::rethrow_exception(error);
    } catch (const AppException &failure) {
        return failure.code();
    } catch (...) {
        return describeException(error);
    }
}

// A new phase with the last reply, its candidates and the error gone.
AiPanelSessionSnapshotChanges aiPanelResultCleared(AiSessionPhase phase) {
    // Each field is set to an empty value on purpose, because copyWith keeps a field that is left
    // out. The quality review and the invocation draft are not touched; start clears the first and
    // rewrite the second.
    AiPanelSessionSnapshotChanges changes;
    changes.phase = phase;
    changes.streamingText = QString();
    changes.completedText = QString();
    changes.candidates = QList<AiGeneratedCandidate>();
    changes.selectedCandidateIndex = 0;
    changes.error = AiSnapshotField<QString>::clear();
    return changes;
}

// Blocks the author owns: an update of them waits for the author even with review off.
const QStringList &aiPanelBlockUpdateModes() {
    static const QStringList items = {QStringLiteral("block_update"), QStringLiteral("character_block_update"),
                                      QStringLiteral("block_patch")};
    return items;
}

} // namespace

AiPanelSessionController::AiPanelSessionController(AiPanelSessionParams params, QObject *parent)
    : QObject(parent), _params(std::move(params)) {
    _store = AiAccess::settingsOf(_params.repository);
    // Without an injected creator, suggestions are made by a mapper on the session's repository.
    // The lambda owns a share of the mapper, so the copy that accept takes keeps working if the
    // controller goes away meanwhile.
    if (!_params.createSuggestions) {
        _mapper = std::make_shared<AiSuggestionMapper>(_params.repository);
        const std::shared_ptr<AiSuggestionMapper> mapper = _mapper;
        _params.createSuggestions = [mapper](QString workId, QString chapterId, AiFunctionType type, QString text,
                                             QString prompt) {
            return mapper->createProposedSuggestions(std::move(workId), std::move(chapterId), type, std::move(text),
                                                     std::move(prompt));
        };
    }
    // The first target is the initial choice. With no targets the selection stays empty, and the
    // source text comes from the parameters.
    if (!_params.inputTargets.isEmpty()) _selectedTarget = _params.inputTargets.first();
}

AiPanelSessionController::~AiPanelSessionController() {
    if (!_disposed) dispose();
}

// ---- Getters

bool AiPanelSessionController::_isWriting() const { return isWritingFunction(_params.functionType); }

QString AiPanelSessionController::_actionId() const { return actionId(_params.functionType); }

// An empty result means the function is not a writing one; the setters below use that to refuse a
// length or focus for analyses.
std::optional<AiWritingActionSpec> AiPanelSessionController::writingSpec() const {
    if (!_isWriting()) return std::nullopt;
    return AiWritingActionSpec::forAction(_params.functionType);
}

// The unit depends on the function: a ratio for expand and condense, characters for continuing, a
// number of hints for nextHint. The values for nextHint and polish are fixed and do not come from
// the author's preferences.
std::optional<double> AiPanelSessionController::_preferredLengthValue() const {
    switch (_params.functionType) {
    case AiFunctionType::expand: return _preferences.expandRatio;
    case AiFunctionType::condense: return _preferences.condenseRatio;
    case AiFunctionType::continueWriting: return double(_preferences.continueChars);
    case AiFunctionType::nextHint: return double(AiWritingPreferences::nextHintCount);
    case AiFunctionType::polish: return AiWritingActionSpec::forAction(AiFunctionType::polish).defaultLengthValue;
    default: return std::nullopt;
    }
}

std::optional<AiPanelInputScope> AiPanelSessionController::_scope() const {
    if (!_selectedTarget) return std::nullopt;
    return _selectedTarget->scope;
}

// A selected target with empty text does not win: the text passed in the parameters is used
// instead.
std::optional<QString> AiPanelSessionController::_sourceText() const {
    if (_selectedTarget && !_selectedTarget->text.isEmpty()) return _selectedTarget->text;
    return _params.selectedText;
}

std::optional<AiSelectionLocalContext> AiPanelSessionController::_localContext() const {
    if (_selectedTarget && _selectedTarget->localContext.isNotEmpty()) return _selectedTarget->localContext;
    return _params.selectionLocalContext;
}

// Cuts the surroundings to the configured window and keeps the part nearest the selection: the end
// of the text before it and the start of the text after it. With a window of 100 and 250
// characters before, the last 100 remain. Sizes count UTF-16 units.
std::optional<AiSelectionLocalContext> AiPanelSessionController::_boundedLocalContext() const {
    const std::optional<AiSelectionLocalContext> local = _localContext();
    if (!local) return std::nullopt;
    AiSelectionLocalContext bounded;
    // A negative setting is raised to 0, which gives an empty side; right() and left() do not
    // treat a negative length that way.
    const qsizetype before = std::max<qint64>(0, _selectionWindow.beforeChars);
    const qsizetype after = std::max<qint64>(0, _selectionWindow.afterChars);
    bounded.before = local->before.size() > before ? local->before.right(before) : local->before;
    bounded.after = local->after.size() > after ? local->after.left(after) : local->after;
    return bounded;
}

// Until initialize has loaded the author's configuration, a default-built one stands in.
ContinuePromptConfig AiPanelSessionController::_effectiveConfig() const {
    return _promptConfig.value_or(ContinuePromptConfig{});
}

// 1200 applies when the function's default recipe sets no maximum length.
qint64 AiPanelSessionController::writingRatioHardMaxChars() const {
    const AiPromptRecipe recipe = AiPromptRecipeCatalog::defaultsForFunction(_params.functionType);
    return recipe.outputContract.maxLength.value_or(1200);
}

std::optional<AiExpandRequest> AiPanelSessionController::writingRatioRequest() {
    const std::optional<AiWritingActionSpec> spec = writingSpec();
    const std::optional<QString> source = _sourceText();
    if (!spec || spec->lengthKind != AiWritingLengthKind::ratio || !source || source->isEmpty()) return std::nullopt;
    // The request depends on the source length and the ratio, so whatever changes either must
    // reset this cache; setWritingRatio and selectInputScope do.
    if (_cachedRatioRequest) return _cachedRatioRequest;
    // The ratio is taken from the current writing options if they hold one, else from the
    // preferences, else from the action's default.
    double ratio = _preferredLengthValue().value_or(spec->defaultLengthValue);
    if (_writingOptions) {
        if (const auto *intent = std::get_if<AiWritingRatioIntent>(&_writingOptions->length)) ratio = intent->ratio;
    }
    _cachedRatioRequest = AiExpandRequest::forRatio(writingRatioHardMaxChars(), source->size(), ratio);
    return _cachedRatioRequest;
}

// Two or more focus IDs give no single focus, just as none does.
std::optional<QString> AiPanelSessionController::selectedWritingSingleFocus() const {
    if (_writingOptions && _writingOptions->focusIds.size() == 1) return _writingOptions->focusIds.first();
    return std::nullopt;
}

// Not const, because writingRatioRequest may fill its cache. Starting needs the ready phase, a
// ratio target within the hard maximum where one applies, and something to work on: a usable block
// or a source text.
bool AiPanelSessionController::canStart() {
    if (_snapshot.phase != AiSessionPhase::ready) return false;
    const std::optional<AiExpandRequest> request = writingRatioRequest();
    if (request && !request->fitsWithin(writingRatioHardMaxChars())) return false;
    const std::optional<QString> source = _sourceText();
    return _snapshot.hasUsableContext() || (source && !source->isEmpty());
}

PromptLanguage AiPanelSessionController::_chapterLanguage(const QList<ContextBlock> &blocks) const {
    PromptRequestInputs inputs;
    inputs.selectedText = _sourceText();
    inputs.localContext = _boundedLocalContext();
    return PromptComposer::chapterLanguageOf(blocks, inputs);
}

// During initialize the snapshot has no blocks yet, so the language is read from the blocks passed
// in. From _buildDraft the blocks passed may be a trimmed set, while the language still follows
// the snapshot's full set.
AiContextManifest AiPanelSessionController::_buildManifest(const QString &instruction,
                                                           const QList<ContextBlock> &blocks) const {
    // The preview shows what the request sends, in the chapter's language; the language is
    // read from all the loaded blocks, as the request reads it.
    const PromptLanguage language = _chapterLanguage(_snapshot.blocks.isEmpty() ? blocks : _snapshot.blocks);
    return AiContextManifestBuilder::build(PromptComposer::blocksAsSent(blocks, language), _effectiveConfig(),
                                           _sourceText(), _params.functionType, instruction, _boundedLocalContext());
}

// ---- Snapshot changes

void AiPanelSessionController::_replace(const Changes &changes) {
    // Turning changes away here lets callers report a result without checking for disposal first.
    // changed is emitted on each accepted call, even if the new snapshot equals the old.
    if (_disposed) return;
    _snapshot = _snapshot.copyWith(changes);
    emit changed();
}

// Goes back to ready, not to a phase of its own, so the author can start again at once. The
// candidates are not reset here; start has already emptied them.
void AiPanelSessionController::_failGeneration(const QString &message) {
    Changes changes;
    changes.phase = AiSessionPhase::ready;
    changes.streamingText = QString();
    changes.completedText = QString();
    changes.error = Field<QString>::set(message);
    _replace(changes);
}

// ---- Loading the context

UiTask<> AiPanelSessionController::initialize() {
    // The phase leaves idle before the first suspension, so a second call, even one made while the
    // first is still loading, returns here.
    if (_snapshot.phase != AiSessionPhase::idle || _disposed) co_return;
    {
        Changes loading;
        loading.phase = AiSessionPhase::loadingContext;
        loading.error = Field<QString>::clear();
        _replace(loading);
    }
    // Held in the coroutine's frame, so both objects outlive the awaits whatever happens to the
    // controller's members.
    const std::shared_ptr<AiPromptConfigStore> store = _store;
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString action = _actionId();
    std::exception_ptr failure;
    try {
        // The sheet checked the switch when it opened; a missing address shows below and a
        // start fails as the client fails it; a sign-in made meanwhile counts at the start.
        AiAccessRequest request = AiAccessRequest::forStory(repository, _params.onBillingSettled).unchecked();
        const AiAccess access = _params.access;
        // A service opened for a panel that went meanwhile is let go at once.
        auto opening = heldFor(this, access.open(std::move(request)), [](const AiAccessGrant &grant) {
            if (grant.service) grant.service->dispose();
        });
        const AiAccessGrant grant = co_await std::move(opening);
        // The service is not yet in _service at this point, so dispose() could not have released
        // it; that has to happen here. After the later awaits a plain return is enough.
        if (_disposed) {
            if (grant.service) grant.service->dispose();
            co_return;
        }
        const QString baseUrl = grant.baseUrl;
        if (!_service) _service = grant.service;
        else grant.service->dispose();
        const AiTemperatureEntries temperatures = co_await store->loadTemperatures();
        if (_disposed) co_return;
        const AiAssistContextRecipe recipe = co_await store->loadAssistRecipe(action);
        if (_disposed) co_return;
        // The recipe's own window wins over the default for its key. It has to be set before the
        // manifest is built below, because _boundedLocalContext cuts by it.
        _selectionWindow =
            recipe.selectionWindow.value_or(AiAssistContextRecipe::defaultSelectionWindowFor(recipe.key));
        _preferences = co_await store->loadWritingPreferences();
        if (_disposed) co_return;
        if (_isWriting()) {
            // Must follow the loading of the preferences, since _preferredLengthValue reads them;
            // earlier, the options would start from built-in values.
            AiWritingRequestOptions options =
                AiWritingRequestOptions::defaultsFor(_params.functionType, _preferredLengthValue(), _scope());
            std::optional<QString> focus;
            if (_params.functionType == AiFunctionType::polish) focus = _preferences.polishMode;
            if (_params.functionType == AiFunctionType::continueWriting) focus = _preferences.continueFocus;
            const AiWritingActionSpec &spec = AiWritingActionSpec::forAction(_params.functionType);
            // A stored focus is taken over only if the action still offers it; otherwise the focus
            // from defaultsFor stays.
            if (spec.singleFocus && focus && spec.singleFocusIds.contains(*focus)) options.focusIds = {*focus};
            _writingOptions = options;
        }
        const ContinuePromptConfig config = co_await store->loadPromptConfigForAction(action);
        if (_disposed) co_return;
        _promptConfig = config;
        ContextAssembler assembler(repository);
        const bool analysisMode = _params.functionType == AiFunctionType::analyzeChapter;
        const AssembledContext assembled =
            co_await assembler.assembleWithReport(_params.workId, _params.chapterId, config, analysisMode);
        if (_disposed) co_return;
        PromptRequestInputs inputs;
        // A first cut to the token budget, with the selected text as the only input known so far.
        // _buildDraft enforces the budget again once instruction, local context and length are
        // there.
        inputs.selectedText = _sourceText();
        const PromptBudgetResult kept =
            PromptBudgetEnforcer().enforce(assembled.blocks, config.tokenBudget, _params.functionType, inputs, &_composer);
        const QString functionName = memberName(_params.functionType);
        // The catalog's default applies unless the author stored a temperature under this
        // function's name; the first matching entry counts.
        double temperature = AiPromptRecipeCatalog::defaultTemperatureForFunctionName(functionName);
        for (const auto &[name, value] : temperatures) {
            if (name == functionName) {
                temperature = value;
                break;
            }
        }
        // Phase, blocks, temperature and manifest go out in one change, so the panel does not draw
        // a ready session that lacks its context.
        Changes ready;
        ready.phase = AiSessionPhase::ready;
        ready.blocks = kept.blocks;
        ready.temperature = temperature;
        ready.contextManifest = Field<AiContextManifest>::set(_buildManifest(QString(), kept.blocks));
        // Without a gateway address the author learns it now, not after Start.
        ready.error = TextRules::isBlank(baseUrl) ? Field<QString>::set(backendNotConfigured) : Field<QString>::clear();
        _replace(ready);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (_disposed) co_return;
    // A failed load also ends in ready, with the blocks emptied. canStart then depends on the
    // source text alone, so a session with a selection is not blocked by the failed context.
    Changes failed;
    failed.phase = AiSessionPhase::ready;
    failed.blocks = QList<ContextBlock>();
    failed.error = Field<QString>::set(
        appText(MessageKeys::aiPanelContextLoadFailed, {{QStringLiteral("error"), describeException(failure)}}));
    _replace(failed);
}

// ---- Length, focus and scope

void AiPanelSessionController::setWritingRatio(double ratio) {
    const std::optional<AiWritingActionSpec> spec = writingSpec();
    if (!spec || spec->lengthKind != AiWritingLengthKind::ratio || _snapshot.phase != AiSessionPhase::ready) return;
    // The value has to equal a preset exactly, as doubles are compared here; a ratio in between is
    // ignored.
    if (!spec->lengthPresets.contains(ratio)) return;
    const qint64 hardMax = writingRatioHardMaxChars();
    const AiExpandRequest request = AiExpandRequest::forRatio(hardMax, _sourceText().value_or(QString()).size(), ratio);
    // A preset can still be too long for the present source, so it is checked against the hard
    // maximum before anything is changed.
    if (!request.fitsWithin(hardMax)) return;
    // The options may be missing if loading failed before they were set; they are then built from
    // what preferences there are.
    const AiWritingRequestOptions options = _writingOptions.value_or(
        AiWritingRequestOptions::defaultsFor(_params.functionType, _preferredLengthValue(), _scope()));
    AiWritingRequestOptionsChanges changes;
    changes.length = AiWritingLengthIntent(AiWritingRatioIntent{ratio});
    _writingOptions = options.copyWith(changes);
    // Without this, writingRatioRequest would go on returning the request for the earlier ratio.
    _cachedRatioRequest.reset();
    // The options are not part of the snapshot, so _replace is not involved and the signal is sent
    // directly.
    if (!_disposed) emit changed();
}

void AiPanelSessionController::setWritingApproximateChars(qint64 chars) {
    const std::optional<AiWritingActionSpec> spec = writingSpec();
    if (!spec || spec->lengthKind != AiWritingLengthKind::approximateChars ||
        _snapshot.phase != AiSessionPhase::ready) {
        return;
    }
    // Presets are stored as doubles for ratios and character counts alike, hence the cast. No
    // cache needs resetting afterwards, because the cached request serves ratio actions only.
    if (!spec->lengthPresets.contains(double(chars))) return;
    const AiWritingRequestOptions options = _writingOptions.value_or(
        AiWritingRequestOptions::defaultsFor(_params.functionType, _preferredLengthValue(), _scope()));
    AiWritingRequestOptionsChanges changes;
    changes.length = AiWritingLengthIntent(AiWritingApproximateCharsIntent{chars});
    _writingOptions = options.copyWith(changes);
    if (!_disposed) emit changed();
}

void AiPanelSessionController::setWritingSingleFocus(const QString &focusId) {
    const std::optional<AiWritingActionSpec> spec = writingSpec();
    if (!spec || !spec->singleFocus || _snapshot.phase != AiSessionPhase::ready) return;
    if (!spec->singleFocusIds.contains(focusId)) return;
    const AiWritingRequestOptions options = _writingOptions.value_or(
        AiWritingRequestOptions::defaultsFor(_params.functionType, _preferredLengthValue(), _scope()));
    AiWritingRequestOptionsChanges changes;
    // The list is replaced, not extended, so that exactly one focus remains.
    changes.focusIds = QStringList{focusId};
    _writingOptions = options.copyWith(changes);
    if (!_disposed) emit changed();
}

void AiPanelSessionController::selectInputScope(AiPanelInputScope scope) {
    if (_snapshot.phase != AiSessionPhase::ready) return;
    const auto found = std::find_if(_params.inputTargets.begin(), _params.inputTargets.end(),
                                    [scope](const AiPanelInputTarget &target) { return target.scope == scope; });
    // An unknown scope is ignored, and so is the target already selected, which spares a rebuild
    // of the manifest.
    if (found == _params.inputTargets.end() || (_selectedTarget && *_selectedTarget == *found)) return;
    _selectedTarget = *found;
    // The new target may have a different text length, which the cached request was computed from.
    _cachedRatioRequest.reset();
    if (_writingOptions) {
        AiWritingRequestOptionsChanges changes;
        changes.scope = scope;
        _writingOptions = _writingOptions->copyWith(changes);
    }
    Changes changes;
    // The manifest covers the source text and its surroundings, so it follows the target. The
    // instruction is empty because the author has not started yet.
    changes.contextManifest = Field<AiContextManifest>::set(_buildManifest(QString(), _snapshot.blocks));
    changes.error = Field<QString>::clear();
    _replace(changes);
}

// An index outside the list is refused here, so the fallback in selectedCandidate does not come
// into play for a choice made this way.
void AiPanelSessionController::selectCandidate(int index) {
    if (_snapshot.phase != AiSessionPhase::reviewing) return;
    if (_snapshot.candidates.isEmpty() || index < 0 || index >= _snapshot.candidates.size()) return;
    Changes changes;
    changes.selectedCandidateIndex = index;
    _replace(changes);
}

// ---- Start

AiSessionInvocationDraft AiPanelSessionController::_buildDraft(const QString &instruction) {
    // One set of inputs serves both the budget and the composing, so the two work from the same
    // instruction, source, length and language.
    const ContinuePromptConfig config = _effectiveConfig();
    PromptRequestInputs inputs;
    inputs.userInput = instruction;
    inputs.selectedText = _sourceText();
    inputs.localContext = _boundedLocalContext();
    inputs.expandRequest = writingRatioRequest();
    inputs.writingOptions = _writingOptions;
    inputs.language = _chapterLanguage(_snapshot.blocks);
    // The cut starts from the snapshot's blocks and its result is not written back to them, so a
    // start with a long instruction does not shrink the context of the next one.
    const PromptBudgetResult kept =
        PromptBudgetEnforcer().enforce(_snapshot.blocks, config.tokenBudget, _params.functionType, inputs, &_composer);
    // Dropping blocks may not be enough, for example when the source text alone is large. With a
    // budget of 4000 and 4200 tokens left the draft is refused; a budget of 0 or less skips this
    // check.
    if (config.tokenBudget > 0 && kept.promptTokens > config.tokenBudget) throw StateError(budgetExceeded);
    AiSessionInvocationDraft draft;
    draft.manifest = _buildManifest(instruction, kept.blocks);
    // Asks the kept blocks, not the loaded ones: a block that was cut or disabled must not switch
    // on the matching part of the prompt.
    const auto enabledKey = [&kept](const QString &key) {
        return std::any_of(kept.blocks.begin(), kept.blocks.end(),
                           [&key](const ContextBlock &block) { return block.key == key && block.enabled; });
    };
    draft.messages = _composer.compose(kept.blocks, enabledKey(QStringLiteral("worldRule")), _params.functionType,
                                       inputs, enabledKey(QStringLiteral("writingNorms")));
    // The dump copies the full text of every message, so it is built only for non-writing actions
    // and only when the debug level is on.
    if (!_isWriting() && aiPromptLog().isDebugEnabled()) {
        QString dump = QStringLiteral("[AiPromptDump] action=") + _actionId() + QStringLiteral(" messages=") +
                       QString::number(draft.messages.size());
        for (const ChatMessage &message : draft.messages) {
            dump += QStringLiteral("\n----- ") + message.role + QStringLiteral(" -----\n") + message.content;
        }
        qCDebug(aiPromptLog).noquote() << dump;
    }
    draft.temperature = _snapshot.temperature;
    return draft;
}

UiTask<> AiPanelSessionController::start(QString instruction) {
    if (_disposed || !canStart()) co_return;
    // Remembered for two later uses: rewrite builds on it, and accept passes it along with the
    // suggestions.
    _lastInstruction = instruction;
    if (_writingOptions) {
        AiWritingRequestOptionsChanges changes;
        // The scope is set again from the selected target, so the options sent agree with the
        // source text that _sourceText returns.
        if (_selectedTarget) changes.scope = _selectedTarget->scope;
        changes.customInstruction = instruction;
        _writingOptions = _writingOptions->copyWith(changes);
    }
    {
        // Moves to generating before anything is awaited, so a second start is turned down by
        // canStart.
        Changes generating = aiPanelResultCleared(AiSessionPhase::generating);
        generating.qualityReview = Field<AiQualityReview>::clear();
        _replace(generating);
    }
    AiSessionInvocationDraft draft;
    try {
        // Throws when the prompt exceeds the budget; the message is then shown and the session is
        // ready again.
        draft = _buildDraft(instruction);
    } catch (...) {
        _failGeneration(describeException(std::current_exception()));
        co_return;
    }
    {
        Changes built;
        // Replaces the manifest made at loading, so the panel shows what this request contains,
        // including the instruction and the second cut.
        built.contextManifest = Field<AiContextManifest>::set(draft.manifest);
        built.invocationDraft = Field<AiSessionInvocationDraft>::set(draft);
        _replace(built);
    }
    if (!_isWriting()) {
        co_await _runJson(std::move(draft));
        co_return;
    }
    if (!_service) {
        _failGeneration(serviceUnavailable);
        co_return;
    }
    // The new number makes callbacks of earlier runs stale. If this start gets 4 and a cancel
    // raises the counter to 5 while the tier is being read, the comparison below fails and no
    // stream is opened.
    const quint64 generation = ++_generation;
    const std::shared_ptr<AiPromptConfigStore> store = _store;
    const QString tier = co_await store->loadQualityTier();
    // Cancelled, restarted or closed while the tier was read.
    if (_disposed || generation != _generation) co_return;
    _runStream(draft, tier);
}

void AiPanelSessionController::_runStream(const AiSessionInvocationDraft &draft, const QString &tier) {
    // Reads the number that start has just assigned and does not raise it, so it has to be called
    // in the same step as the check there.
    const quint64 generation = _generation;
    const QPointer<AiPanelSessionController> self(this);
    // The guarded pointer is tested first, because a callback may arrive after the controller has
    // been destroyed; then come disposal and a newer run.
    const auto current = [self, generation] { return self && !self->_disposed && self->_generation == generation; };
    StreamCallbacks callbacks;
    callbacks.onChunk = [self, current](const QString &delta) {
        if (!current()) return;
        Changes changes;
        changes.phase = AiSessionPhase::generating;
        // Grown in place: a copy per chunk would cost the whole reply each time.
        QString grown = std::move(self->_snapshot.streamingText);
        // Between the move and _replace the snapshot's own streaming text is moved out, so nothing
        // in between may rely on it.
        grown += delta;
        changes.streamingText = std::move(grown);
        self->_replace(changes);
    };
    callbacks.onDone = [self, current](const QString &fullText) {
        if (!current()) return;
        // The stream has ended, so the token is dropped and a later cancel or dispose does not act
        // on it.
        self->_cancelToken.reset();
        // A blank reply, or one that yields no candidates further down, counts as a failure, so
        // reviewing is not entered with nothing to choose from.
        if (TextRules::isBlank(fullText)) {
            self->_failGeneration(emptyDelivery);
            return;
        }
        const QList<AiGeneratedCandidate> candidates =
            self->_params.functionType == AiFunctionType::nextHint
                ? AiResultCandidateParser::_parseNextHintCandidates(fullText)
                : AiResultCandidateParser::_parseWritingCandidates(fullText);
        if (candidates.isEmpty()) {
            self->_failGeneration(emptyDelivery);
            return;
        }
        QStringList texts;
        for (const AiGeneratedCandidate &candidate : candidates) texts << candidate.text;
        // Reviews the candidate texts together with the raw reply and notes whether there was
        // usable context.
        const AiQualityReview review = AiQualityReviewService::reviewWriting(
            texts, self->_snapshot.hasUsableContext(), fullText, self->_params.functionType);
        Changes changes;
        changes.phase = AiSessionPhase::reviewing;
        changes.completedText = fullText;
        // The streaming text is set to the final reply too, so both fields agree even if the
        // chunks added up to something else.
        changes.streamingText = fullText;
        changes.candidates = candidates;
        changes.selectedCandidateIndex = 0;
        changes.qualityReview = Field<AiQualityReview>::set(review);
        self->_replace(changes);
    };
    callbacks.onError = [self, current](const QString &code) {
        if (!current()) return;
        self->_cancelToken.reset();
        self->_failGeneration(code);
    };
    try {
        _cancelToken = _service->startStream(draft.messages, callbacks, _actionId(), tier, draft.temperature);
    } catch (...) {
        // By its code, so a missing server reads as such.
        _failGeneration(aiPanelGatewayFailure(std::current_exception()));
    }
}

// Requests the whole reply at once and shows it as indented JSON. There is no cancel token here; a
// cancel works by making the generation number stale, so the reply is ignored when it arrives.
UiTask<> AiPanelSessionController::_runJson(AiSessionInvocationDraft draft) {
    if (!_service) {
        _failGeneration(serviceUnavailable);
        co_return;
    }
    // JSON runs carry a generation too: after a cancel and a new start only the newest reply
    // shows. The billing echo of an older one still reaches its callback inside the client.
    const quint64 generation = ++_generation;
    const auto current = [this, generation] { return !_disposed && _generation == generation; };
    const std::shared_ptr<AiPromptConfigStore> store = _store;
    // A local share keeps the service object alive until the awaited request returns.
    const std::shared_ptr<BackendAiService> service = _service;
    const QString action = _actionId();
    const AiFunctionType function = _params.functionType;
    const QString tier = co_await store->loadQualityTier();
    if (!current()) co_return;
    AiJsonResult result;
    try {
        result = co_await service->analyzeJsonWithOptions(action, draft.messages, tier, draft.temperature);
    } catch (...) {
        const QString code = aiPanelGatewayFailure(std::current_exception());
        // A failure of a run that is no longer the newest is dropped, as it would overwrite the
        // state of the newer one.
        if (current()) _failGeneration(code);
        co_return;
    }
    if (!current()) co_return;
    try {
        // Indented by two spaces for reading: an object with one field takes three lines. This
        // text is also what accept hands to the suggestion creator.
        const QString written = QString::fromStdString(result.data.dump(2));
        AiQualityReview review;
        // Only a chapter analysis is judged by its content. Other JSON results get a fixed "good"
        // review, and no retry hint is set for them here.
        if (function == AiFunctionType::analyzeChapter) {
            review = AiQualityReviewService::reviewChapterAnalysis(_snapshot.hasUsableContext(), result.data);
        } else {
            review.level = AiQualityLevel::good;
            review.summary = analysisReviewSummary();
            review.summaryKey = QString(MessageKeys::aiQualitySummaryResultReady);
        }
        Changes changes;
        changes.phase = AiSessionPhase::reviewing;
        changes.completedText = written;
        changes.streamingText = written;
        // JSON results have no candidates, so accept falls back to the completed text.
        changes.candidates = QList<AiGeneratedCandidate>();
        changes.selectedCandidateIndex = 0;
        changes.error = Field<QString>::clear();
        changes.qualityReview = Field<AiQualityReview>::set(review);
        _replace(changes);
    } catch (...) {
        _failGeneration(describeException(std::current_exception()));
    }
}

// ---- Retry

QString AiPanelSessionController::_mergeHint(const QString &base, const QString &hint) {
    // An instruction "Shorter" with the hint "Add dialogue" becomes "Shorter", an empty line, then
    // the retry lead followed by "Add dialogue". A blank base leaves just the lead and the hint.
    const QString trimmed = TextRules::trim(base);
    if (trimmed.isEmpty()) return retryLead() + hint;
    return trimmed + QStringLiteral("\n\n") + retryLead() + hint;
}

UiTask<> AiPanelSessionController::rewrite(std::optional<QString> authorRetryInstruction) {
    if (_disposed) co_return;
    if (_snapshot.phase != AiSessionPhase::reviewing && _snapshot.phase != AiSessionPhase::applied) co_return;
    QString hint;
    // Read before start runs, because start clears the review that holds the hint.
    if (_snapshot.qualityReview && _snapshot.qualityReview->retryHint) {
        hint = TextRules::trim(*_snapshot.qualityReview->retryHint);
    }
    // Has to return to ready first, since canStart refuses any other phase.
    Changes reset = aiPanelResultCleared(AiSessionPhase::ready);
    reset.invocationDraft = Field<AiSessionInvocationDraft>::clear();
    _replace(reset);
    // start stores the merged text as the new last instruction, so hints add up: a second rewrite
    // begins with the text that already contains the first hint.
    QString instruction = _lastInstruction;
    if (!hint.isEmpty()) instruction = _mergeHint(instruction, hint);
    const QString author = TextRules::trim(authorRetryInstruction.value_or(QString()));
    // The author's wish comes after the review's hint, with a retry lead of its own.
    if (!author.isEmpty()) instruction = _mergeHint(instruction, author);
    co_await start(instruction);
}

// ---- Accept

QCoro::Task<bool> AiPanelSessionController::_mayApplyUnreviewed(QString suggestionId) {
    // Decides whether a suggestion may be applied without the author looking at it. The first
    // reason for a review returns false; a suggestion that meets none is allowed. Lookups that
    // throw are caught in accept, which leaves that suggestion for the author.
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const StorySuggestion suggestion = co_await repository->getSuggestionOrThrow(suggestionId);
    const Json payload = StoryRepository::_decodeObject(suggestion.payloadJson);
    if (worldRuleSuggestionNeedsReview(payload)) co_return false;
    // A missing mode, or one that is not a string, becomes an empty text, which matches neither of
    // the special cases below.
    const auto mode = payload.find("mode");
    const QString modeText = mode != payload.end() && mode->is_string() ? json::toQString(mode->get<std::string>())
                                                                         : QString();
    // An AI update must not overwrite what the author wrote unseen: updates of the author's
    // blocks and a summary over the author's own stay for review.
    if (aiPanelBlockUpdateModes().contains(modeText)) {
        // The suggestion's target comes first; the block ID in the payload is used only when the
        // target is missing or blank.
        std::optional<QString> blockId = suggestion.targetId;
        if ((!blockId || TextRules::isBlank(*blockId)) && payload.contains("blockId") && payload["blockId"].is_string()) {
            blockId = json::toQString(payload["blockId"].get<std::string>());
        }
        if (blockId && !TextRules::isBlank(*blockId)) {
            const std::optional<StoryBlock> block = co_await repository->getBlock(*blockId);
            // A block that itself came from an accepted suggestion may be updated; any other
            // source type holds the suggestion back. An ID that finds no block does not.
            if (block && block->sourceType != QStringLiteral("accepted_suggestion")) co_return false;
        }
    }
    if (modeText == QStringLiteral("chapter_meta")) {
        const QString chapterId = suggestion.chapterId.value_or(suggestion.targetId.value_or(QString()));
        if (!chapterId.isEmpty()) {
            const StoryChapter chapter = co_await repository->getChapterOrThrow(chapterId);
            // A manual summary that is blank holds nothing to lose, so filling it is allowed.
            if (chapter.summarySource == QStringLiteral("manual") && !TextRules::isBlank(chapter.summary)) co_return false;
        }
    }
    co_return true;
}

// Turns the reviewed reply into stored suggestions and, where the settings allow, applies them. A
// default result means nothing was handed back, be it a wrong phase, an empty text, a failure or a
// session closed midway.
UiTask<AiPanelAcceptResult> AiPanelSessionController::accept() {
    if (_disposed) co_return AiPanelAcceptResult{};
    const bool writing = _isWriting();
    const std::optional<AiGeneratedCandidate> chosen = _snapshot.selectedCandidate();
    // For writing, a missing candidate gives an empty text, which is refused two lines below; for
    // other functions the whole completed text stands in.
    const QString text = chosen ? chosen->text : (writing ? QString() : _snapshot.completedText);
    if (_snapshot.phase != AiSessionPhase::reviewing || _snapshot.completedText.isEmpty()) co_return AiPanelAcceptResult{};
    if (writing && (_snapshot.candidates.isEmpty() || TextRules::isBlank(text))) co_return AiPanelAcceptResult{};
    {
        Changes applying;
        // Leaves reviewing before the first await, so a second accept during the work is stopped
        // by the phase check above.
        applying.phase = AiSessionPhase::applying;
        applying.error = Field<QString>::clear();
        _replace(applying);
    }
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const std::shared_ptr<AiPromptConfigStore> store = _store;
    // What the later steps need is copied before the first await, so they do not depend on the
    // controller's parameters.
    const AiPanelSuggestionCreator createSuggestions = _params.createSuggestions;
    const AiChapterAnalysisAppliedCallback onApplied = _params.onChapterAnalysisApplied;
    const AiFunctionType function = _params.functionType;
    const QString workId = _params.workId;
    const QString chapterId = _params.chapterId;
    const QString note = _lastInstruction;
    std::exception_ptr failure;
    try {
        const SuggestionResult created = co_await createSuggestions(workId, chapterId, function, text, note);
        if (_disposed) co_return AiPanelAcceptResult{};
        // This failure is returned, not thrown. The session goes back to reviewing with the reply
        // and its candidates intact, so accepting can be tried again.
        if (created.errorMessage) {
            Changes back;
            back.phase = AiSessionPhase::reviewing;
            back.error = Field<QString>::set(*created.errorMessage);
            _replace(back);
            co_return AiPanelAcceptResult{};
        }
        // The editor writes a writing result itself; left proposed, a later apply from the
        // inbox would write it a second time.
        if (writing) {
            for (const QString &id : created.suggestionIds) co_await repository->markSuggestionApplied(id);
            if (_disposed) co_return AiPanelAcceptResult{};
        }
        {
            Changes applied;
            // Shown as applied once the suggestions exist; the automatic applying below comes
            // afterwards and does not change the phase.
            applied.phase = AiSessionPhase::applied;
            applied.error = Field<QString>::clear();
            _replace(applied);
        }
        const bool reviewEnabled = co_await store->loadAiResultReviewEnabled();
        if (_disposed) co_return AiPanelAcceptResult{};
        int appliedCount = 0;
        // Writing results are left out, since they were marked as applied above.
        if (!reviewEnabled && !writing) {
            for (const QString &id : created.suggestionIds) {
                try {
                    const bool unreviewed = co_await _mayApplyUnreviewed(id);
                    if (_disposed) co_return AiPanelAcceptResult{};
                    if (!unreviewed) continue;
                    // Accepting comes first, then applying, and the count rises only when both
                    // went through. Of three suggestions, one held for review and one that throws
                    // leave a count of 1.
                    co_await repository->acceptSuggestion(id);
                    co_await repository->applySuggestion(id);
                    ++appliedCount;
                } catch (...) {
                    // This one stays for the author; the others go on.
                }
                if (_disposed) co_return AiPanelAcceptResult{};
            }
        }
        // Runs the follow-up only if at least one suggestion took effect. It is awaited, so accept
        // returns after it; its failure is swallowed because the suggestions are already in place.
        if (function == AiFunctionType::analyzeChapter && appliedCount > 0 && onApplied) {
            try {
                co_await onApplied(workId, chapterId);
            } catch (...) {
            }
        }
        AiPanelAcceptResult result;
        result.suggestionIds = created.suggestionIds;
        if (function != AiFunctionType::analyzeChapter) result.acceptedText = text;
        // Asks for the review sheet only when review is switched on and the analysis produced at
        // least one suggestion.
        result.requiresReview =
            reviewEnabled && function == AiFunctionType::analyzeChapter && !created.suggestionIds.isEmpty();
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure is logged even if the panel has closed in the meantime; only the return to
    // reviewing needs a live session.
    AppDiagnostics::logError(failure, std::nullopt, QStringLiteral("ai-panel"));
    if (!_disposed) {
        Changes back;
        back.phase = AiSessionPhase::reviewing;
        // The details went to the log; the author gets the plain failure message.
        back.error = Field<QString>::set(QString());
        _replace(back);
    }
    co_return AiPanelAcceptResult{};
}

// ---- Cancel and dispose

void AiPanelSessionController::cancelGeneration() {
    if (_disposed) return;
    // Makes every callback and pending await of the current run stale, including JSON runs and a
    // start still reading its tier, which have no token to cancel.
    ++_generation;
    if (_cancelToken) {
        // The member is emptied before cancel() is called, so code that runs during the cancel
        // finds no token to cancel again.
        const std::shared_ptr<CancelToken> token = std::move(_cancelToken);
        _cancelToken.reset();
        token->cancel();
    }
    Changes changes;
    changes.phase = AiSessionPhase::ready;
    changes.streamingText = QString();
    changes.completedText = QString();
    changes.error = Field<QString>::clear();
    _replace(changes);
}

void AiPanelSessionController::dispose() {
    if (_disposed) return;
    // Raised before the token is cancelled, so a callback triggered by the cancel is already stale
    // although _disposed is not yet set.
    ++_generation;
    if (_cancelToken) {
        const std::shared_ptr<CancelToken> token = std::move(_cancelToken);
        _cancelToken.reset();
        token->cancel();
    }
    if (_service) _service->dispose();
    // From here on _replace ignores changes, and coroutines that resume return at their next
    // check.
    _disposed = true;
    // Drops all receivers of changed, so nothing is delivered to a panel after disposal, even if
    // the controller object lives on.
    disconnect(this, &AiPanelSessionController::changed, nullptr, nullptr);
}

} // namespace inkvale

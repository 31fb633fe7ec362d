/*
 * Runs the drawer's flows as coroutines: creating missing chapters, drafting outlines with the AI,
 * summarising a chapter from its text, analysing and editing. A flow checks its guards, asks its
 * questions through the replaceable dialogs in _params, writes through the repository and then
 * reloads, so the list shows the stored state. They share the busy flag: a flow that writes raises
 * it and must lower it on each way out, because these flows return at once while it is set. The
 * selection can change during a wait, so the outline flow keeps a copy and compares it again
 * before going on.
 */
#include "features/library/presentation/rhythm_tree_chapter_planner_drawer.h"

#include "app/shell/app_snack_bar.h"
#include "data/database/app_database.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/presentation/ai_sheet_services.h"
#include "features/story/domain/plumet_types.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/summary_sync.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QDebug>
#include <QSet>

namespace inkvale {

namespace {

// The key is only the part after the shared prefix: "fillSuccess" looks up
// "rhythmTree.drawer.fillSuccess". `named` fills the placeholders of the text.
QString flowText(const char *key, const QHash<QString, QString> &named = {}) {
    return appText(QStringLiteral("rhythmTree.drawer.") + QString::fromLatin1(key), named);
}

// Told apart by its code, so the AI flows can show the message for a backend that is not
// configured instead of their own failure text.
bool backendMissing(std::exception_ptr error) {
    return aiSheetFailureCode(error) == QLatin1String("backend_not_configured");
}

// The text a failure is told by: the gateway's message for its code, else the failure's own.
QString flowFailureText(std::exception_ptr error) {
    // "ai_request_failed" is handled as the code that tells nothing specific: another code gets
    // its mapped message, this one falls through to the exception's own text.
    const QString code = aiSheetFailureCode(error);
    if (code != QLatin1String("ai_request_failed")) return aiDisplayErrorMessage(code);
    // Rethrowing is how the typed exception is got out of the pointer. The empty catch-all lets
    // other types drop to the description below.
    try {
        std::rethrow_exception(error);
    } catch (const AppException &failure) {
        return failure.message();
    } catch (...) {
    }
    return describeException(error);
}

// Stricter than _sameNode: a changed range, title or summary counts as another selection too,
// because the targets and the prompt were made from them.
bool sameSelection(const RhythmTreeMinorBeatSelection &a, const RhythmTreeMinorBeatSelection &b) {
    return a.nodeId == b.nodeId && a.startChapter == b.startChapter && a.endChapter == b.endChapter &&
           a.title == b.title && a.summary == b.summary;
}

} // namespace

// ---------------------------------------------------------------- creating chapters

// Plain work, not the drawer's: chapters asked for are all made even when the drawer closes
// meanwhile. True when an appendix kept the numbers from being reached.
static QCoro::Task<bool> addChaptersTo(std::shared_ptr<StoryRepository> repository, QString workId, qint64 number) {
    // Listed again here: chapters added elsewhere since the drawer loaded count too.
    const QList<StoryChapter> current = co_await repository->listChapters(workId);
    // The size stands for the highest number, as a number is a place in the whole list. With 5
    // chapters and 8 asked for, the loop below adds 6, 7 and 8; with 5 or less asked for it adds
    // none.
    const qint64 known = current.size();
    bool hasAppendix = false;
    for (const StoryChapter &chapter : current) {
        hasAppendix = hasAppendix || plumetChapterKindFromStorage(chapter.kind) == PlumetChapterKind::appendix;
    }
    // New body chapters go before an appendix, so they could not hold the numbers asked for.
    const bool appendixBlocks = number > known && hasAppendix;
    // An appendix in the way means no chapter is added, not some of them. Each insert is awaited
    // before the next, so the chapters are added in ascending order of number.
    for (qint64 m = known + 1; !appendixBlocks && m <= number; ++m) {
        StoryChapterDraft draft;
        draft.title = flowText("aiOutlineChapterLabel", {{QStringLiteral("number"), QString::number(m)}});
        draft.kind = PlumetChapterKind::chapter;
        co_await repository->addChapter(draft, workId);
    }
    // False when an appendix exists but no number is missing, so the caller then reports success.
    co_return appendixBlocks;
}

// `number` is the last chapter number that should exist, not how many to add.
UiTask<> RhythmTreeChapterPlannerDrawer::_ensureChaptersTo(qint64 number) {
    if (_busy || _params.readOnly) co_return;
    _setBusy(true);
    bool failed = false;
    try {
        // A QCoro task starts when it is called, so the adding is already under way here and the
        // await below only waits for its result.
        auto adding = addChaptersTo(_params.repository, _params.selection.workId, number);
        const bool appendixBlocks = co_await std::move(adding);
        co_await _reload();
        AppSnackBar::show(this, appendixBlocks ? flowText("appendixBlocksCreate") : flowText("fillSuccess"));
    } catch (...) {
        qWarning().noquote() << "[planner] chapters not created:" << describeException(std::current_exception());
        // A handler cannot contain co_await, so it only notes the failure and the reload follows
        // after it.
        failed = true;
    }
    // Some chapters may have been made before the failure, so the list is read again. An error of
    // that second read is swallowed, or the message would not be shown and the busy flag would
    // stay up.
    if (failed) {
        try {
            co_await _reload();
        } catch (...) {
        }
        AppSnackBar::show(this, flowText("expansionCreateFailed"));
    }
    _setBusy(false);
}

// ---------------------------------------------------------------- expansion dialog

UiTask<> RhythmTreeChapterPlannerDrawer::_openChapterExpansion(qint64 missing, qint64 outlined, qint64 total) {
    // The three counts are used for the dialog only: they fill its text, and `missing` also picks
    // the main action. What is done afterwards is worked out from the drawer's own state.
    if (_params.readOnly) co_return;
    bool needsSummary = false;
    for (const StoryChapter &chapter : _inRangeChapters()) needsSummary = needsSummary || TextRules::isBlank(chapter.summary);
    QList<PlannerDialogAction> actions;
    actions << PlannerDialogAction{QStringLiteral("cancel"), flowText("expansionCancel"), {}, false};
    // The outline entry needs the AI setting, a generator and at least one chapter in range with a
    // blank summary; without such a chapter _proposeChapterOutlines would find no targets.
    if (_aiEnabled && _params.generateText && needsSummary) {
        actions << PlannerDialogAction{QStringLiteral("outlines"), flowText("aiOutlineEntry"), QStringLiteral("notes"),
                                       false};
    }
    // With 0 missing the main action is editing by hand, with 1 or more it is creating the
    // chapters.
    if (missing < 1) actions << PlannerDialogAction{QStringLiteral("manual"), flowText("expansionEdit"), {}, true};
    else actions << PlannerDialogAction{QStringLiteral("create"), flowText("expansionCreate"), {}, true};
    const QString body = flowText("expansionExplanation", {{QStringLiteral("missing"), QString::number(missing)},
                                                          {QStringLiteral("outlined"), QString::number(outlined)},
                                                          {QStringLiteral("total"), QString::number(total)}});
    const QString title = flowText("expandChapters");
    const QString key = QStringLiteral("rhythm-expansion-dialog");
    // Copied into the coroutine, so the callable lives on while its dialog is open, whatever
    // becomes of _params.
    const auto choose = _params.dialogs.choose;
    const std::optional<QString> choice = co_await choose(this, title, body, actions, key);
    // No value means the dialog was closed without a button. The "cancel" id matches none of the
    // branches below, so it ends the same way.
    if (!choice) co_return;
    if (*choice == QLatin1String("create")) {
        // The end of the range is read after the dialog, so a range changed meanwhile is the one
        // that counts.
        co_await _ensureChaptersTo(_params.selection.endChapter);
    } else if (*choice == QLatin1String("outlines")) {
        co_await _proposeChapterOutlines();
    } else if (*choice == QLatin1String("manual")) {
        const QList<StoryChapter> inRange = _inRangeChapters();
        // The first chapter without a summary is opened; when all have one, the first of the
        // range. For chapters 4 to 6 with only 4 summarised, that is 5. An empty range opens
        // nothing.
        std::optional<StoryChapter> target;
        for (const StoryChapter &chapter : inRange) {
            if (TextRules::isBlank(chapter.summary)) {
                target = chapter;
                break;
            }
        }
        if (!target && !inRange.isEmpty()) target = inRange.first();
        if (target) co_await _editChapter(*target);
    }
}

// ---------------------------------------------------------------- AI chapter outlines

UiTask<> RhythmTreeChapterPlannerDrawer::_proposeChapterOutlines() {
    // Also refuses while loading, since the targets are taken from the loaded list.
    if (!_params.generateText || !_aiEnabled || _loading || _busy || _params.readOnly) co_return;
    QList<StoryChapter> targets;
    for (const PlannerChapterSlot &slot : _buildSlots()) {
        // One request covers at most three chapters in order of number. Slots without a chapter
        // and chapters with a summary do not count: for 1 to 6, with 2 summarised and 3 missing,
        // the targets are 1, 4 and 5.
        if (targets.size() == 3) break;
        if (slot.chapter && TextRules::isBlank(slot.chapter->summary)) targets << *slot.chapter;
    }
    if (targets.isEmpty()) {
        AppSnackBar::show(this, flowText("aiOutlineEmpty"));
        co_return;
    }
    // The state this flow works for. It is compared with the live selection after the waits,
    // because the drawer can be given another node meanwhile.
    const RhythmTreeMinorBeatSelection kept = _params.selection;
    // The chapters are drafted from the beat's own summary: without one there is nothing to
    // ask for, and the author learns what to write before any request.
    if (TextRules::isBlank(kept.summary) || TextRules::isBlank(kept.title)) {
        AppSnackBar::show(this, flowText("aiOutlineNeedsSummary"));
        co_return;
    }
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    // Read before the AI is asked and handed to the save later, together with the targets, so the
    // save receives the beat as it stood before the request.
    std::optional<StoryBlock> block;
    try {
        block = co_await repository->getBlock(kept.blockId);
    } catch (...) {
        qWarning().noquote() << "[planner] beat not read:" << describeException(std::current_exception());
        AppSnackBar::show(this, flowText("aiOutlineFailed"));
        co_return;
    }
    if (!_sameNode(kept.nodeId)) co_return;
    QList<PlannerDialogAction> consentActions;
    consentActions << PlannerDialogAction{QStringLiteral("no"), flowText("expansionCancel"), {}, false}
                   << PlannerDialogAction{QStringLiteral("yes"), flowText("aiOutlineStart"), {}, true};
    const QString consentTitle = flowText("aiOutlineConsentTitle");
    const QString consentBody =
        flowText("aiOutlineConsentBody", {{QStringLiteral("count"), QString::number(targets.size())}});
    const QString consentKey = QStringLiteral("rhythm-ai-outline-consent");
    const auto choose = _params.dialogs.choose;
    const std::optional<QString> consent = co_await choose(this, consentTitle, consentBody, consentActions, consentKey);
    // An empty optional is unequal to "yes", so closing the dialog counts as a refusal.
    if (!_sameNode(kept.nodeId) || consent != QStringLiteral("yes")) co_return;
    // The flag was not held during the question, so another flow may have started since the first
    // check.
    if (_busy) co_return;
    _setBusy(true);
    try {
        // Up to four chapters of the range that already have a summary, one line each, give the AI
        // the surroundings of the beat.
        QStringList context;
        for (const StoryChapter &chapter : _inRangeChapters()) {
            if (context.size() == 4) break;
            if (!TextRules::isBlank(chapter.summary)) context << chapter.title + QStringLiteral("：") + chapter.summary;
        }
        QList<RhythmChapterOutlineTarget> promptTargets;
        // The numbers asked for. The parser gets them with the answer, and the accepted outlines
        // are checked against them below.
        QList<qint64> numbers;
        for (const StoryChapter &chapter : targets) {
            promptTargets << RhythmChapterOutlineTarget{plannerChapterNumber(chapter), chapter.title};
            numbers << plannerChapterNumber(chapter);
        }
        const SummaryAiPrompt prompt =
            buildRhythmChapterOutlinePrompt(context.join(QLatin1Char('\n')), kept.summary, kept.title, promptTargets);
        const auto generate = _params.generateText;
        const QString answer = co_await generate(prompt);
        const QList<RhythmChapterOutlineCandidate> candidates = parseRhythmChapterOutlineCandidates(answer, numbers);
        // An answer for a node that is no longer selected is not shown. This early return skips
        // the end of the method, so it lowers the flag itself.
        if (!_sameNode(kept.nodeId)) {
            _setBusy(false);
            co_return;
        }
        const auto review = _params.dialogs.reviewOutlines;
        const std::optional<QList<RhythmChapterOutlineCandidate>> accepted = co_await review(this, candidates);
        if (!accepted || accepted->isEmpty() || !_sameNode(kept.nodeId)) {
            _setBusy(false);
            co_return;
        }
        // The review dialog can be replaced, so its result is checked before anything is written.
        // With targets 4, 5 and 6, a result holding 5 twice or a 7 throws, and no outline is
        // saved.
        QSet<qint64> seen;
        for (const RhythmChapterOutlineCandidate &candidate : *accepted) {
            if (seen.contains(candidate.chapterNumber) || !numbers.contains(candidate.chapterNumber)) {
                throw StateError(QStringLiteral("Invalid chapter outline selection"));
            }
            seen.insert(candidate.chapterNumber);
        }
        co_await _writeReviewedOutlines(kept, block, targets, *accepted);
        co_await _reload();
        AppSnackBar::show(this, flowText("aiOutlineSuccess", {{QStringLiteral("count"), QString::number(accepted->size())}}));
    } catch (...) {
        // Errors from the prompt, the request, the parsing, the check, the save and the reload all
        // end here; the log line keeps the detail that the short message leaves out.
        const std::exception_ptr error = std::current_exception();
        qWarning().noquote() << "[planner] chapter outlines failed:" << describeException(error);
        AppSnackBar::show(this, backendMissing(error) ? appText(MessageKeys::aiErrorBackendNotConfigured)
                                                      : flowText("aiOutlineFailed"));
    }
    _setBusy(false);
}

// Turns the accepted candidates into summaries by chapter id and saves them. Errors go to the
// caller, which holds the busy flag and tells the author.
UiTask<> RhythmTreeChapterPlannerDrawer::_writeReviewedOutlines(RhythmTreeMinorBeatSelection kept,
                                                                     std::optional<StoryBlock> block,
                                                                     QList<StoryChapter> targets,
                                                                     QList<RhythmChapterOutlineCandidate> accepted) {
    // The check below can run when the drawer is already destroyed. The pointer is null then, and
    // the check throws instead of reading a dead object.
    const QPointer<RhythmTreeChapterPlannerDrawer> self(this);
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    QHash<QString, QString> outlines;
    for (const StoryChapter &target : targets) {
        for (const RhythmChapterOutlineCandidate &candidate : accepted) {
            // Matched by number, stored by id. Targets 4, 5 and 6 with 4 and 6 accepted give two
            // entries, while all three targets are still passed to the save.
            if (candidate.chapterNumber == plannerChapterNumber(target)) outlines.insert(target.id, candidate.summary);
        }
    }
    // Passed to the repository to call during the save. It throws when the node, range, title or
    // summary differs from what the outlines were drafted for.
    const std::function<void()> checkCurrent = [self, kept] {
        if (!self || !sameSelection(self->selection(), kept)) {
            throw StateError(QStringLiteral("Selected rhythm changed while reviewing"));
        }
    };
    co_await repository->saveReviewedChapterOutlines(block, targets, outlines, checkCurrent);
}

// ---------------------------------------------------------------- summary from the text

UiTask<> RhythmTreeChapterPlannerDrawer::_reviewProseSummary(StoryChapter chapter) {
    // The busy flag is held from here through both dialogs and the request, unlike in the outline
    // flow, which raises it only after the consent.
    if (!_params.generateText || _busy || _params.readOnly) co_return;
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString chapterId = chapter.id;
    const auto offer = _params.offerAncestorReview;
    _setBusy(true);
    bool saved = false;
    try {
        // Read anew, because the chapter passed in comes from the loaded list and may be older.
        // This snapshot is also what the write compares against.
        const StoryChapterSourceSnapshot source = co_await repository->readVerifiedChapterSource(chapterId);
        // A chapter without text stops here, before the author is asked and before a request is
        // made.
        if (TextRules::isBlank(source.markdown)) throw StateError(flowText("proseEmpty"));
        QList<PlannerDialogAction> actions;
        actions << PlannerDialogAction{QStringLiteral("no"), flowText("proseReject"), {}, false}
                << PlannerDialogAction{QStringLiteral("yes"), flowText("proseGenerate"), {}, true};
        const QString title = flowText("proseReview");
        const QString body = flowText("proseBilling");
        const QString key = QStringLiteral("rhythm-prose-consent");
        const auto choose = _params.dialogs.choose;
        const std::optional<QString> consent = co_await choose(this, title, body, actions, key);
        if (consent != QStringLiteral("yes")) {
            _setBusy(false);
            co_return;
        }
        const SummaryAiPrompt prompt =
            buildChapterProseSummaryPrompt(source.chapter.title, source.chapter.summary, source.markdown);
        const auto generate = _params.generateText;
        const QString reply = co_await generate(prompt);
        const QString generated = TextRules::trim(reply);
        // Both sides are trimmed, so a reply differing only in outer white space counts as
        // unchanged and opens no review.
        if (generated == TextRules::trim(source.chapter.summary)) {
            AppSnackBar::show(this, flowText("proseUnchanged"));
            _setBusy(false);
            co_return;
        }
        const auto candidateDialog = _params.dialogs.proseCandidate;
        const std::optional<QString> accepted = co_await candidateDialog(this, generated);
        if (!accepted || TextRules::isBlank(*accepted)) {
            _setBusy(false);
            co_return;
        }
        const StoryChapter before = source.chapter;
        const QString text = *accepted;
        // The captures live in this function object and not in the coroutine's frame, so it must
        // be a named local that outlasts the await below. The drawer is not among them.
        const std::function<QCoro::Task<>()> write = [repository, chapterId, before, text]() -> QCoro::Task<> {
            // Read again under the lock: a save since the AI call must not be overwritten.
            const StoryChapterSourceSnapshot again = co_await repository->readVerifiedChapterSource(chapterId);
            const StoryChapter &now = again.chapter;
            // One difference is enough: if the revision went from 7 to 8 while the author was
            // reviewing, this throws and the summary is not written.
            if (now.revision != before.revision || now.contentHash != before.contentHash ||
                now.summary != before.summary || now.title != before.title) {
                throw StateError(flowText("proseStale"));
            }
            const SummaryTargetSnapshot target{chapterId, before.summary, before.revision, true};
            const SummaryPreparedChange change =
                prepareSummaryChange(SummarySyncDirection::fromChapterToRhythm, text, target, true);
            if (change.state == SummaryProposalState::ready) co_await repository->acceptChapterSummaryChange(change.proposal);
        };
        co_await repository->withChapterSourceLock(chapterId, write);
        saved = true;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        qWarning().noquote() << "[planner] summary from text failed:" << describeException(error);
        AppSnackBar::show(this, backendMissing(error)
                                    ? appText(MessageKeys::aiErrorBackendNotConfigured)
                                    : flowText("proseFailed", {{QStringLiteral("error"), flowFailureText(error)}}));
    }
    // Kept outside the try above: the summary is stored by now, and a failing reload or review
    // offer must not be told as a failed summary.
    if (saved) {
        try {
            co_await _reload();
        } catch (...) {
        }
        AppSnackBar::show(this, flowText("proseSaved"));
        if (offer) {
            try {
                co_await offer(chapterId);
            } catch (...) {
                qWarning().noquote() << "[planner] ancestor review not offered:"
                                     << describeException(std::current_exception());
            }
        }
    }
    _setBusy(false);
}

// ---------------------------------------------------------------- analysis and editing

UiTask<> RhythmTreeChapterPlannerDrawer::_analyzeChapter(StoryChapter chapter) {
    if (!_aiEnabled || _busy || _params.readOnly) co_return;
    // A chapter of 99 words asks first, one of 100 goes straight to the panel. Closing the
    // question counts as no.
    if (chapter.wordCount < 100) {
        QList<PlannerDialogAction> actions;
        actions << PlannerDialogAction{QStringLiteral("no"), flowText("backToPlanning"), {}, false}
                << PlannerDialogAction{QStringLiteral("yes"), flowText("aiContinue"), {}, true};
        const QString title = flowText("aiAnalyzeTitle");
        const QString body = RhythmDrawerAiStrings::shortChapterWarning(chapter.wordCount);
        const QString key = QStringLiteral("rhythm-analyze-short");
        const auto choose = _params.dialogs.choose;
        const std::optional<QString> answer = co_await choose(this, title, body, actions, key);
        if (answer != QStringLiteral("yes")) co_return;
    }
    const auto open = _params.openAnalysisPanel;
    // The callback is optional; without it the flow ends here.
    if (!open) co_return;
    const QString workId = _params.selection.workId;
    co_await open(this, chapter.id, workId);
}

UiTask<> RhythmTreeChapterPlannerDrawer::_editChapter(StoryChapter chapter) {
    if (_busy || _params.readOnly) co_return;
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const auto edit = _params.dialogs.editChapter;
    const qint64 number = plannerChapterNumber(chapter);
    const std::optional<ChapterEditResult> result = co_await edit(this, number, chapter.title, chapter.summary);
    // No result means the dialog was cancelled. The flag was down while it was open, so another
    // flow may hold it now.
    if (!result || _busy) co_return;
    _setBusy(true);
    try {
        // The summary comes before the title here, the reverse of their order in
        // ChapterEditResult.
        co_await repository->updateChapterOutline(chapter.id, result->summary, result->title);
        co_await _reload();
    } catch (...) {
        // The dialog is gone, so the author learns here that nothing was saved.
        const std::exception_ptr error = std::current_exception();
        qWarning().noquote() << "[planner] chapter not edited:" << describeException(error);
        // Only a StateError's own message is shown. For other exceptions it stays empty and the
        // general retry text takes its place.
        QString message;
        try {
            std::rethrow_exception(error);
        } catch (const StateError &state) {
            message = state.message();
        } catch (...) {
        }
        if (TextRules::isBlank(message)) message = appText(QStringLiteral("communityRetryTitle"));
        AppSnackBar::show(this, message);
    }
    _setBusy(false);
}

} // namespace inkvale

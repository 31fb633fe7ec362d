/*
 * Summarises a book from the bottom up: beats from their chapters, then stages and finally the
 * book from the nodes below them. run() aligns the stored ranges, loads the hierarchy into a Run
 * and reloads it after each level, because a level reads the summaries and payloads that the one
 * below has just written. _processNode decides whether a node is skipped, blocked, locked or
 * stale, and only a node that passes reaches _summarizeNode, which calls the model and stores the
 * result. At the book level the collected facts also become a plan of graph updates. The
 * composer's cost and the failure streak live on the runner and are reset by run(), so two
 * overlapping runs on one runner would mix them.
 */
#include "features/ai/data/whole_book_summary_ladder_runner.h"

#include "data/database/app_database.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/book_analysis_auto_adopter.h"
#include "features/ai/data/book_graph_suggestion_bridge.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/ai/domain/book_entity_evolution.h"
#include "features/ai/domain/summary_ladder_prompt.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/summary_sync.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

namespace {

constexpr QLatin1StringView nodeSummaryKind{"node_summary"};

// A missing key and a value of another type both give an empty string, so callers can't tell them
// apart. For a child's fingerprint, both mean that none is stored.
QString summaryLadderTextOf(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return {};
    return json::toQString(found->get<std::string>());
}

// At most three non-blank trimmed texts of a stored list.
QStringList summaryLadderThreads(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    if (found == payload.end()) return {};
    return RhythmSummaryComposer::_stringList(*found);
}

// Text that does not parse gives an empty list instead of an error, so a damaged card column costs
// a chapter its open threads but does not fail the node.
QStringList summaryLadderDecodeList(const QString &text) {
    const std::optional<Json> parsed = json::tryParse(text);
    if (!parsed) return {};
    return RhythmSummaryComposer::_stringList(*parsed);
}

// The switch names each enumerator without a default, which lets the compiler warn when a level is
// added. The return after it is reached only by a value outside the enumerators.
RhythmTreeOutlineLevel outlineLevelOf(SummaryLadderLevel level) {
    switch (level) {
    case SummaryLadderLevel::beat: return RhythmTreeOutlineLevel::beat;
    case SummaryLadderLevel::stage: return RhythmTreeOutlineLevel::stage;
    case SummaryLadderLevel::book: return RhythmTreeOutlineLevel::book;
    }
    return RhythmTreeOutlineLevel::beat;
}

// Counts UTF-16 code units after trimming. The sum is used only in the note about a short summary,
// not in the target or the fingerprint.
qint64 summaryLadderChildLength(const QList<SummaryChildInput> &children) {
    qint64 total = 0;
    for (const SummaryChildInput &child : children) total += TextRules::trim(child.summary).size();
    return total;
}

// Starts from an explicit array so that an empty list is stored as [] and not as null.
Json summaryLadderStringArray(const QStringList &texts) {
    Json out = Json::array();
    for (const QString &text : texts) out.push_back(json::string(text));
    return out;
}

} // namespace

// State of one call to run(). The helper coroutines take it by reference and keep it across
// suspensions, so it has to stay in the frame of run() until the last of them has finished.
struct WholeBookSummaryLadderRunner::Run {
    QSet<qint64> changed;
    QString runId;
    QString workId;
    ProgressCallback onProgress;
    SummaryLadderOutcome outcome;
    RhythmHierarchy hierarchy;
    // Storage number -> chapter, every kind; and back.
    QHash<qint64, StoryChapter> chapterByNumber;
    QHash<QString, int> numberByChapterId;

    // Does nothing without a callback. The index counts from 1 within the level, so the third of
    // eight beats reports 3 and 8, and the count restarts at the next level.
    void report(SummaryLadderLevel level, qsizetype index, qsizetype total, const QString &title,
                const QString &message) const {
        if (!onProgress) return;
        SummaryLadderProgress progress;
        progress.level = level;
        progress.index = index;
        progress.total = total;
        progress.title = title;
        progress.message = message;
        onProgress(progress);
    }
};

WholeBookSummaryLadderRunner::WholeBookSummaryLadderRunner(std::shared_ptr<StoryRepository> repository,
                                                           std::shared_ptr<WholeBookAnalysisRepository> runs,
                                                           std::shared_ptr<AiService> ai,
                                                           std::shared_ptr<RhythmHierarchyReader> reader,
                                                           RhythmSummaryComposer::Sleeper sleeper)
    : _repository(std::move(repository)), _runs(std::move(runs)), _ai(std::move(ai)), _reader(std::move(reader)),
      _sleeper(std::move(sleeper)) {
    // Without an injected reader, a default one is built on the same repository. This reads the
    // member because the constructor parameter has already been moved from.
    if (!_reader) _reader = std::make_shared<RhythmHierarchyReader>(_repository);
}

// Both ends are inclusive: with chapter 12 changed, a node covering 10 to 15 is visited and one
// covering 13 to 20 is not. An empty set matches no range, so a run with no changed chapters skips
// all nodes.
bool WholeBookSummaryLadderRunner::shouldVisitSummaryRange(const QSet<qint64> &changedChapterNumbers, qint64 start,
                                                           qint64 end) {
    for (const qint64 number : changedChapterNumbers) {
        if (start <= number && number <= end) return true;
    }
    return false;
}

// Filters the outline down to one level and puts the nodes in reading order. Nodes that agree on
// both start chapter and order keep their sequence from nodeIds, since the sort is stable.
QList<RhythmTreeOutlineNode> WholeBookSummaryLadderRunner::_nodesAtLevel(const RhythmTreeOutline &outline,
                                                                        SummaryLadderLevel level) {
    const RhythmTreeOutlineLevel wanted = outlineLevelOf(level);
    QList<RhythmTreeOutlineNode> nodes;
    for (const QString &id : outline.nodeIds) {
        const RhythmTreeOutlineNode &node = outline.nodesById[id];
        if (node.level == wanted) nodes << node;
    }
    std::stable_sort(nodes.begin(), nodes.end(), [](const RhythmTreeOutlineNode &a, const RhythmTreeOutlineNode &b) {
        if (a.startChapter != b.startChapter) return a.startChapter < b.startChapter;
        return a.order < b.order;
    });
    return nodes;
}

// Decides from the stored block alone. The blank test comes first, so a manual block whose summary
// was emptied counts as stale and may be filled again, while a manual block with text is locked
// whatever its fingerprint. A payload without a fingerprint is stale.
SummaryNodeState WholeBookSummaryLadderRunner::_classify(const StoryBlock &block, const QString &fingerprint) {
    if (TextRules::isBlank(block.summary)) return SummaryNodeState::stale;
    if (block.sourceType == QLatin1String("manual")) return SummaryNodeState::manualLocked;
    const Json payload = WholeBookAnalysisRepository::decodeJson(block.payloadJson);
    const auto stored = payload.find("summaryFingerprint");
    if (stored != payload.end() && stored->is_string() && json::toQString(stored->get<std::string>()) == fingerprint) {
        return SummaryNodeState::fresh;
    }
    return SummaryNodeState::stale;
}

// Drives the three levels and returns the collected counts, notes, failures and cost. A fatal
// error thrown by a node passes through here, so the caller then gets the exception and no
// outcome.
QCoro::Task<SummaryLadderOutcome> WholeBookSummaryLadderRunner::run(QSet<qint64> changedChapterNumbers, QString runId,
                                                                    QString workId, ProgressCallback onProgress) {
    // The composer is created on first use and kept for later runs, which is why its cost must be
    // cleared here; otherwise the second run would report the first one's spending too.
    if (!_composer) _composer = std::make_unique<RhythmSummaryComposer>(_ai, _sleeper);
    _composer->cost = AiNumber();
    _consecutiveFailures = 0;
    Run run;
    run.changed = std::move(changedChapterNumbers);
    run.runId = runId;
    run.workId = workId;
    run.onProgress = std::move(onProgress);

    // Must come before the load: the ranges it corrects decide both which nodes are visited and
    // which chapters a beat takes as children.
    const int reconciled = co_await _repository->reconcileRhythmRanges(workId);
    run.hierarchy = co_await _reader->load(workId);
    run.outcome.notes = run.hierarchy.warnings;
    if (reconciled > 0) {
        run.outcome.notes << QStringLiteral("已将 %1 个阶段/书节点的章节范围对齐到其子级实际覆盖的章节（此前范围停留在自动整理时的旧值）。")
                                 .arg(reconciled);
    }
    // Without an outline there are no nodes to climb, so the run ends normally with a note and not
    // with an error.
    if (!run.hierarchy.outline) {
        run.outcome.notes << QStringLiteral("作品尚未建立正式大纲；章节事实已保留，暂无法向上归纳。");
        co_return run.outcome;
    }
    if (!run.hierarchy.uncoveredChapterIds.isEmpty()) {
        run.outcome.notes << QStringLiteral("%1 章未被任何小节奏覆盖，这些章节不参与层级摘要")
                                 .arg(run.hierarchy.uncoveredChapterIds.size());
    }
    // Chapter numbers count from 1 while sortOrder counts from 0, so sortOrder 0 becomes chapter
    // 1. Node ranges and the changed set use these numbers. If two chapters shared a sortOrder,
    // the later one in the list would replace the earlier one in chapterByNumber. The maps are
    // built once and are not refreshed by the reloads between levels.
    for (const StoryChapter &chapter : std::as_const(run.hierarchy.chapters)) {
        run.chapterByNumber.insert(chapter.sortOrder + 1, chapter);
        run.numberByChapterId.insert(chapter.id, int(chapter.sortOrder + 1));
    }

    // The order matters: a stage needs the finished beat summaries as input, and the book needs
    // those of the stages.
    static constexpr SummaryLadderLevel levels[] = {SummaryLadderLevel::beat, SummaryLadderLevel::stage,
                                                    SummaryLadderLevel::book};
    for (const SummaryLadderLevel level : levels) {
        co_await _runLevel(run, level);
        // The next level reads the summaries and payloads just written.
        run.hierarchy = co_await _reader->load(workId);
    }
    run.outcome.cost = _composer->cost;
    co_return run.outcome;
}

// Checks the outline again because the hierarchy is reloaded between levels. The nodes are copied
// into a local list and visited one after another, so a failure streak is counted in reading
// order.
QCoro::Task<> WholeBookSummaryLadderRunner::_runLevel(Run &run, SummaryLadderLevel level) {
    if (!run.hierarchy.outline) co_return;
    const QList<RhythmTreeOutlineNode> nodes = _nodesAtLevel(*run.hierarchy.outline, level);
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const bool goOn = co_await _processNode(run, level, nodes.at(i), i + 1, nodes.size());
        if (!goOn) break;
    }
}

// Returns false only to stop the level; skipped, blocked, locked and failed nodes return true so
// that their siblings still run. The tests go from cheap to costly, and the model is called only
// after all of them.
QCoro::Task<bool> WholeBookSummaryLadderRunner::_processNode(Run &run, SummaryLadderLevel level,
                                                             RhythmTreeOutlineNode node, qsizetype index,
                                                             qsizetype total) {
    // The streak carries over between levels, so once the limit is reached at the beats, the later
    // levels stop at their first node as well. Only a written summary or a new run resets it;
    // skipped and blocked nodes leave it as it is.
    if (_consecutiveFailures >= maxConsecutiveFailures) {
        run.outcome.notes << QStringLiteral("逐级摘要连续失败 %1 次，已中止剩余节点（避免继续消耗砚点）；"
                                            "请在 AI Inbox 与运行历史里确认原因后重跑。")
                                 .arg(_consecutiveFailures);
        co_return false;
    }
    if (!shouldVisitSummaryRange(run.changed, node.startChapter, node.endChapter)) {
        ++run.outcome.nodesSkipped;
        co_return true;
    }
    const QList<SummaryChildInput> children = co_await _childrenOf(run, level, node);
    run.report(level, index, total, node.title, QStringLiteral("检查「") + node.title + QStringLiteral("」"));

    // A node without a block is counted as blocked but gets no skip item, because there is no
    // block id to attach one to.
    const auto found = run.hierarchy.blocksByNodeId.constFind(node.id());
    if (found == run.hierarchy.blocksByNodeId.constEnd()) {
        ++run.outcome.nodesBlocked;
        co_return true;
    }
    const StoryBlock block = *found;
    if (children.isEmpty()) {
        co_await _recordSkip(QStringLiteral("no_children"), run.runId, block.id, node.title);
        ++run.outcome.nodesBlocked;
        co_return true;
    }
    // One blank child blocks the whole node, so a parent is never written from partial input, and
    // one item is recorded however many children are blank. A child that failed in this run but
    // still holds an older summary does not block its parent.
    for (const SummaryChildInput &child : children) {
        if (!TextRules::isBlank(child.summary)) continue;
        co_await _recordSkip(QStringLiteral("missing_children_summary"), run.runId, block.id, node.title);
        ++run.outcome.nodesBlocked;
        co_return true;
    }

    // The target goes into the fingerprint as well as into the prompt, so the same values must be
    // passed on to _summarizeNode. Computing either of them again there could store a fingerprint
    // that does not match the text.
    const qint64 target = effectiveSummaryTarget(children, summaryLevelSpecFor(level));
    const QString fingerprint = computeSummaryFingerprint(children, level, target);
    const SummaryNodeState state = _classify(block, fingerprint);
    // A matching fingerprint is not enough: the payload must also hold the fact candidates,
    // because parent nodes collect theirs from it. A node without that key is generated again to
    // fill it in.
    if (state == SummaryNodeState::fresh &&
        WholeBookAnalysisRepository::decodeJson(block.payloadJson).contains("bookFactCandidates")) {
        ++run.outcome.nodesSkipped;
        if (level == SummaryLadderLevel::book) co_await _restoreBookGraph(run, node);
        co_return true;
    }
    if (state == SummaryNodeState::manualLocked) {
        ++run.outcome.nodesManualLocked;
        co_return true;
    }

    // The exception is carried out of the handler because C++ does not allow co_await inside a
    // catch block, and recording the skip has to await.
    std::exception_ptr failure;
    try {
        co_await _summarizeNode(run, level, node, block, children, target, fingerprint, index, total);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return true;
    // A fatal error ends the entire run. Other errors are kept as a failure entry and a skip item,
    // and add one to the streak.
    if (isWholeBookRunFatalError(failure)) std::rethrow_exception(failure);
    const QString message = describeAnalysisError(failure);
    WholeBookAnalysisFailure entry;
    entry.label = node.title;
    entry.message = message;
    entry.kind = WholeBookAnalysisFailureKind::summary;
    run.outcome.failures << entry;
    co_await _recordSkip(QStringLiteral("failed: ") + message, run.runId, block.id, node.title);
    ++run.outcome.nodesFailed;
    ++_consecutiveFailures;
    co_return true;
}

// Generates, checks for a concurrent edit, builds the payload and only then writes. Throwing
// before the write leaves the old summary in place and is handled in _processNode like a failed
// model call. The arguments are taken by value so that they live in this coroutine's own frame.
QCoro::Task<> WholeBookSummaryLadderRunner::_summarizeNode(Run &run, SummaryLadderLevel level,
                                                           RhythmTreeOutlineNode node, StoryBlock block,
                                                           QList<SummaryChildInput> children, qint64 target,
                                                           QString fingerprint, qsizetype index, qsizetype total) {
    const SummaryLevelSpec spec = summaryLevelSpecFor(level);
    run.report(level, index, total, node.title, QStringLiteral("正在生成「") + node.title + QStringLiteral("」"));
    // The composer's cost runs on through the whole run, so the difference from this value gives
    // the cost of this node alone.
    const AiNumber costBefore = _composer->cost;
    SummaryLadderOutcome *outcome = &run.outcome;
    std::function<void()> countCall = [outcome] { ++outcome->modelCalls; };
    const SummaryLadderGeneration generation =
        co_await _composer->generate(children, level, countCall, target, node.title);
    if (TextRules::isBlank(generation.summary)) throw StateError(QStringLiteral("模型未返回可用摘要"));
    const QString stored = trimSummaryToBudget(generation.summary, spec.maxChars).first;

    // Eighty percent of the target, rounded to the nearest whole number in integer arithmetic: a
    // target of 207 gives 1661 / 10 = 166, and 203 gives 1629 / 10 = 162. A shorter text is still
    // stored and only earns a note.
    const qint64 shortBelow = (target * 8 + 5) / 10;
    if (stored.size() < shortBelow) {
        run.outcome.notes << QStringLiteral("%1「%2」只有 %3 字，低于目标 %4 字（素材合计 %5 字）；多为模型过度压缩，可补章后再跑一次")
                                 .arg(summaryLadderLevelWord(level), node.title)
                                 .arg(stored.size())
                                 .arg(target)
                                 .arg(summaryLadderChildLength(children));
    }

    const QString graphId = run.hierarchy.graphId.value_or(QString());
    // The model call can take long enough for the author to edit the summary meanwhile. Reading
    // the target again and comparing it with the text loaded earlier keeps such an edit from being
    // overwritten, and also supplies the revision for the proposal.
    const SummaryTargetSnapshot current = co_await _repository->readSummaryTarget(graphId, block.id, run.workId);
    if (current.summary != block.summary) throw StateError(QStringLiteral("概要在生成期间被修改，已放弃写入"));

    const QList<BookFactCandidate> candidates = co_await _nodeFactCandidates(run, level, node);
    QList<BookEntityEvolution> evolutions;
    QList<BookGraphPlanEntry> plan;
    // Only the book node sees the facts gathered from the whole tree, so evolutions and the graph
    // plan are built at this level alone.
    if (level == SummaryLadderLevel::book) {
        evolutions = prepareBookEntityEvolutions(candidates, run.numberByChapterId);
        plan = co_await buildBookGraphCurationPlan(evolutions, *_repository, run.workId);
    }

    // Later code reads several of these keys back: _classify compares summaryFingerprint,
    // _childrenOf takes it and arcOpenThreads for the parent, and _nodeFactCandidates collects
    // bookFactCandidates. Renaming one means changing its readers too, or nodes look stale and
    // parents lose input.
    Json patch = Json::object();
    patch["summaryFingerprint"] = json::string(fingerprint);
    patch["summaryRunId"] = json::string(run.runId);
    patch["summaryWordCount"] = qint64(stored.size());
    patch["summaryLevel"] = json::string(memberName(level));
    patch["arcTurn"] = json::string(generation.turn);
    patch["arcOpenThreads"] = summaryLadderStringArray(generation.openThreads);
    patch["bookEntityChanges"] = summaryLadderStringArray(generation.entityChanges);
    patch["bookEntityChangeEvidence"] = linkBookSemanticChanges(candidates, generation.entityChanges);
    Json storedCandidates = Json::array();
    for (const BookFactCandidate &candidate : candidates) storedCandidates.push_back(candidate.toJson());
    patch["bookFactCandidates"] = storedCandidates;
    if (level == SummaryLadderLevel::book) {
        Json storedEvolutions = Json::array();
        for (const BookEntityEvolution &evolution : std::as_const(evolutions)) storedEvolutions.push_back(evolution.toJson());
        patch["bookEntityEvolutions"] = storedEvolutions;
        Json storedPlan = Json::array();
        for (const BookGraphPlanEntry &entry : std::as_const(plan)) storedPlan.push_back(entry.toJson());
        patch["bookGraphPlan"] = storedPlan;
    }

    const SummaryChangeProposal proposal = aiRhythmSummaryProposal(block.id, current.revision, current.summary, stored);
    Json after = recordedRhythmSummaryAfter(stored, fingerprint, run.runId);
    after["cost"] = (_composer->cost - costBefore).toJson();

    // The summary and the item that can undo it commit together: a summary without its item
    // could never be rolled back.
    const QString runId = run.runId;
    const QString levelName = memberName(level);
    const QString title = node.title;
    co_await writeRecordedRhythmSummary(*_repository, *_runs, proposal, patch, runId, levelName, title, after);

    // Comes after the summary is committed, so a problem while proposing graph updates cannot cost
    // the book its summary.
    if (level == SummaryLadderLevel::book) co_await _writeBookGraph(run, block, plan, candidates.size());

    _consecutiveFailures = 0;
    switch (level) {
    case SummaryLadderLevel::beat: ++run.outcome.beatSummariesWritten; break;
    case SummaryLadderLevel::stage: ++run.outcome.stageSummariesWritten; break;
    case SummaryLadderLevel::book: ++run.outcome.bookSummaryWritten; break;
    }
    run.report(level, index, total, node.title,
               QStringLiteral("已写入「") + node.title + QStringLiteral("」（") + QString::number(stored.size()) +
                   QStringLiteral(" 字）"));
}

// Works in two parts: it proposes the updates and applies the stable ones, then records how the
// plan was divided. A failure in the first part becomes a note, and the plan's counts are still
// recorded after it.
QCoro::Task<> WholeBookSummaryLadderRunner::_writeBookGraph(Run &run, StoryBlock block, QList<BookGraphPlanEntry> plan,
                                                            qint64 candidateCount) {
    const std::optional<QString> noChapter = QString();
    const std::optional<QString> targetId = block.id;
    const Json noBefore = Json::object();
    std::exception_ptr failure;
    try {
        const QStringList ids = co_await proposeBookGraphUpdates(plan, *_repository, run.workId);
        // Each change applied without the author is recorded under this run, so undoing the
        // run undoes it.
        auto adopter = std::make_shared<BookAnalysisAutoAdopter>(_repository, _runs);
        const QString runId = run.runId;
        // The captures belong to the closure object and not to the coroutine it starts, so the
        // closure must outlive the tasks it returns. As a local held across the awaited call
        // below, it does. The shared pointer keeps the adopter alive in the same way.
        BookGraphUpdateApply apply = [adopter, runId](QString id) -> QCoro::Task<> {
            const std::optional<QString> noChapterId;
            co_await adopter->applyRecorded(id, runId, noChapterId, false);
        };
        const int applied = co_await autoApplyStableBookGraphUpdates(plan, *_repository, ids, apply);
        Json after = Json::object();
        after["suggestionIds"] = summaryLadderStringArray(ids);
        after["autoApplied"] = applied;
        const QString kind = QStringLiteral("book_graph_suggestions");
        const QString action = QStringLiteral("propose");
        const Json noEvidence = Json::object();
        const std::optional<QString> noSuggestion;
        co_await _runs->addItem(run.runId, kind, noChapter, action, after, noBefore, noEvidence, noSuggestion,
                                targetId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        run.outcome.notes << QStringLiteral("全书图谱建议生成失败，可重新运行：") + describeAnalysisError(failure);
    }
    // These count plan entries, whereas candidateCount counts the facts before they were grouped
    // into evolutions, so the numbers need not add up. An entry with another action is in none of
    // the three.
    qint64 updates = 0;
    qint64 reviews = 0;
    qint64 chapterOnly = 0;
    for (const BookGraphPlanEntry &entry : std::as_const(plan)) {
        if (entry.action == BookGraphPlanAction::updateExisting) ++updates;
        if (entry.action == BookGraphPlanAction::review) ++reviews;
        if (entry.action == BookGraphPlanAction::keepChapterOnly) ++chapterOnly;
    }
    Json after = Json::object();
    after["candidateCount"] = candidateCount;
    after["updateCandidates"] = updates;
    after["reviewCandidates"] = reviews;
    after["chapterOnlyCandidates"] = chapterOnly;
    const QString kind = QStringLiteral("book_graph_curation");
    const QString action = QStringLiteral("review_plan");
    const Json noEvidence = Json::object();
    const std::optional<QString> noSuggestion;
    co_await _runs->addItem(run.runId, kind, noChapter, action, after, noBefore, noEvidence, noSuggestion, targetId);
}

// Runs when the book summary is fresh and no model call is needed. It rebuilds the plan from the
// stored facts and proposes it again, but applies nothing on its own and adds no run item. An
// error ends up in the notes and the node still counts as skipped.
QCoro::Task<> WholeBookSummaryLadderRunner::_restoreBookGraph(Run &run, RhythmTreeOutlineNode node) {
    std::exception_ptr failure;
    try {
        const QList<BookFactCandidate> candidates = co_await _nodeFactCandidates(run, SummaryLadderLevel::book, node);
        const QList<BookEntityEvolution> evolutions = prepareBookEntityEvolutions(candidates, run.numberByChapterId);
        const QList<BookGraphPlanEntry> plan = co_await buildBookGraphCurationPlan(evolutions, *_repository, run.workId);
        co_await proposeBookGraphUpdates(plan, *_repository, run.workId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) run.outcome.notes << QStringLiteral("全书图谱建议恢复失败：") + describeAnalysisError(failure);
}

// Gives a snapshot only if the chapter has a card whose content hash equals the chapter's trimmed
// current hash, so facts taken from older text are left out. A chapter without a hash is compared
// as an empty string.
QCoro::Task<std::optional<ChapterFactSnapshot>> WholeBookSummaryLadderRunner::_freshSnapshot(Run &run,
                                                                                            const StoryChapter &chapter) {
    const auto card = run.hierarchy.chapterCards.constFind(chapter.id);
    if (card == run.hierarchy.chapterCards.constEnd()) co_return std::nullopt;
    if (card->contentHash != TextRules::trim(chapter.contentHash.value_or(QString()))) co_return std::nullopt;
    const std::optional<StoryChapterCard> held = *card;
    co_return StoryRepository::freshChapterFactSnapshotFromCard(chapter, held);
}

// A beat takes its chapters by number range, and higher levels take their child nodes in outline
// order. The result feeds both the prompt and the fingerprint, so a change in what is collected
// here can make stored summaries stale.
QCoro::Task<QList<SummaryChildInput>> WholeBookSummaryLadderRunner::_childrenOf(Run &run, SummaryLadderLevel level,
                                                                                const RhythmTreeOutlineNode &node) {
    QList<SummaryChildInput> children;
    if (level == SummaryLadderLevel::beat) {
        for (qint64 number = node.startChapter; number <= node.endChapter; ++number) {
            const auto found = run.chapterByNumber.constFind(number);
            // Numbers in the range without a chapter are passed over, so gaps do not block a beat.
            // If no number matches, the list is empty and the node is blocked.
            if (found == run.chapterByNumber.constEnd()) continue;
            const StoryChapter chapter = *found;
            std::optional<StoryChapterCard> card;
            if (run.hierarchy.chapterCards.contains(chapter.id)) card = run.hierarchy.chapterCards.value(chapter.id);
            // A card made from older text is ignored: the chapter keeps its summary but supplies
            // no turn, threads or entity changes, and its fingerprint is computed without a
            // snapshot.
            const bool currentCard = card && card->contentHash == TextRules::trim(chapter.contentHash.value_or(QString()));
            std::optional<ChapterFactSnapshot> snapshot;
            if (currentCard) snapshot = co_await _freshSnapshot(run, chapter);
            SummaryChildInput child;
            child.id = chapter.id;
            child.summary = chapter.summary;
            child.summaryFingerprint = chapterSummaryDependencyFingerprint(snapshot, chapter.revision,
                                                                           chapter.contentHash.value_or(QString()));
            if (currentCard) {
                child.turn = card->functionKind;
                child.openThreads = summaryLadderDecodeList(card->openThreadsJson);
            }
            if (snapshot) {
                for (const ChapterFact &fact : snapshot->facts) {
                    // Only facts that were observed and carry at least one importance signal are
                    // passed up, in snapshot order, until the limit is reached.
                    if (fact.certainty != ChapterFactCertainty::observed || fact.importanceSignals.isEmpty()) continue;
                    // Cut on a code-unit count, never through a surrogate pair: a lone half
                    // would be repaired on write and the node would read as changed.
                    child.entityChanges << toWire(fact.kind) + QStringLiteral("·") + fact.canonicalName +
                                               QStringLiteral("：") +
                                               TextRules::cutUtf16(fact.statement, entityStatementChars);
                    if (child.entityChanges.size() == maxEntityChanges) break;
                }
            }
            children << child;
        }
        co_return children;
    }
    for (const RhythmTreeOutlineNode &outlineChild : node.children) {
        // Looks the child up again by id so that its summary comes from the outline's own table,
        // and falls back to the copy inside the parent if the id is not there.
        const RhythmTreeOutlineNode current = run.hierarchy.outline->nodesById.value(outlineChild.id(), outlineChild);
        SummaryChildInput child;
        child.id = current.id();
        child.summary = current.summary;
        const auto block = run.hierarchy.blocksByNodeId.constFind(current.id());
        if (block != run.hierarchy.blocksByNodeId.constEnd()) {
            const Json payload = WholeBookAnalysisRepository::decodeJson(block->payloadJson);
            child.summaryFingerprint = summaryLadderTextOf(payload, "summaryFingerprint");
            child.openThreads = summaryLadderThreads(payload, "arcOpenThreads");
        }
        children << child;
    }
    co_return children;
}

// Beats derive candidates from fresh chapter snapshots, while higher levels merge those stored in
// their children's payloads. The higher levels therefore depend on the reload after each level.
QCoro::Task<QList<BookFactCandidate>> WholeBookSummaryLadderRunner::_nodeFactCandidates(
    Run &run, SummaryLadderLevel level, const RhythmTreeOutlineNode &node) {
    if (level == SummaryLadderLevel::beat) {
        QList<ChapterFactSnapshot> snapshots;
        QHash<QString, QString> hashes;
        for (qint64 number = node.startChapter; number <= node.endChapter; ++number) {
            const auto found = run.chapterByNumber.constFind(number);
            if (found == run.chapterByNumber.constEnd()) continue;
            const StoryChapter chapter = *found;
            const std::optional<ChapterFactSnapshot> snapshot = co_await _freshSnapshot(run, chapter);
            if (!snapshot) continue;
            snapshots << *snapshot;
            hashes.insert(chapter.id, chapter.contentHash.value_or(QString()));
        }
        co_return collectBookFactCandidates(snapshots, hashes);
    }
    QList<BookFactCandidate> all;
    for (const RhythmTreeOutlineNode &child : node.children) {
        const auto block = run.hierarchy.blocksByNodeId.constFind(child.id());
        if (block == run.hierarchy.blocksByNodeId.constEnd()) continue;
        const Json payload = WholeBookAnalysisRepository::decodeJson(block->payloadJson);
        const auto stored = payload.find("bookFactCandidates");
        // A child without a block or without a candidate array adds nothing, and a single element
        // that cannot be decoded is dropped while the rest are kept.
        if (stored == payload.end() || !stored->is_array()) continue;
        for (const Json &element : *stored) {
            const std::optional<BookFactCandidate> candidate = bookFactCandidateFromJson(element);
            if (candidate) all << *candidate;
        }
    }
    co_return mergeBookFactCandidates(all);
}

// Leaves a trace in the run's items of why a node was not written, tied to its block through the
// target id. It changes neither the counters nor the streak; the caller does that.
QCoro::Task<> WholeBookSummaryLadderRunner::_recordSkip(QString reason, QString runId, QString blockId, QString title) {
    Json after = Json::object();
    after["title"] = json::string(title);
    after["reason"] = json::string(reason);
    const std::optional<QString> noChapter = QString();
    const std::optional<QString> targetId = blockId;
    const QString action = QStringLiteral("skip");
    const Json noBefore = Json::object();
    const Json noEvidence = Json::object();
    const std::optional<QString> noSuggestion;
    co_await _runs->addItem(runId, nodeSummaryKind, noChapter, action, after, noBefore, noEvidence, noSuggestion,
                            targetId);
}

} // namespace inkvale

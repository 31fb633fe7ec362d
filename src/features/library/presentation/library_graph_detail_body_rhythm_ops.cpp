/*
 * Adds and edits nodes of the rhythm tree and offers to carry a changed summary to other levels.
 * Creating and editing both ask a sheet first, then pass the write as a closure to
 * _runRhythmMutation, which reloads the bundle, selects the written node and refreshes the graph.
 * An edit that changed the summary goes on to an impact preview, and an intent chosen there starts
 * a detached task that asks for confirmation, runs the sync and lists its results. The sheets are
 * callables held in members, so these must be set before a flow opens one.
 */
#include "features/library/presentation/library_graph_detail_body.h"
#include "features/story/presentation/rhythm_tree_workspace.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_snack_bar.h"
#include "features/story/domain/chapter_title_formatter.h"
#include "features/library/presentation/library_summary_sync_sheets.h"
#include "features/story/application/rhythm_tree_mutation_service.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/chapter_numbering.h"
#include "features/story/presentation/rhythm_workspace_texts.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

const QString opsTaskSource = QStringLiteral("graph-body-rhythm-ops");
// These three kinds are compared with a block's kind, and the book kind also with a node's type
// when the node has no block yet.
const QString bookKind = QStringLiteral("rhythm_book");
const QString majorKind = QStringLiteral("rhythm_major");
const QString minorKind = QStringLiteral("rhythm_minor");

// Reads a chapter number from a payload and gives nothing when the key is absent or holds a
// non-number, such as the string "3". Fractions are cut toward zero, so 3.9 becomes 3. The finite
// check and the 1e12 bound come before the cast, because converting a double that does not fit
// qint64 is undefined behaviour.
std::optional<qint64> payloadChapter(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    if (found == payload.end() || !found->is_number()) return std::nullopt;
    const double value = found->get<double>();
    if (!std::isfinite(value) || std::abs(value) > 1e12) return std::nullopt;
    return static_cast<qint64>(std::trunc(value));
}

// Without a running localization runtime the fallback locale is used, so chapter labels can still
// be built.
QString currentLanguageCode() {
    const LocalizationRuntime *runtime = LocalizationRuntime::current();
    return runtime ? runtime->currentLocale() : LocalizationRuntime::fallbackLocale;
}

} // namespace

void LibraryGraphDetailBody::_installRhythmSheets() {
    // The results sheet's closure is stored in a member and may be called late, so it holds a
    // guarded pointer that turns null once the widget is destroyed.
    const QPointer<LibraryGraphDetailBody> self(this);
    rhythmCreateSheet = showRhythmNodeCreateSheet;
    // Adapts the edit sheet, which takes a title and a summary, to a callable that takes the whole
    // block.
    rhythmEditSheet = [](QWidget *context, StoryBlock block, std::optional<RhythmRangeConfig> range,
                         std::optional<qint64> start, std::optional<qint64> end) {
        return showRhythmNodeEditSheet(context, block.title, block.summary, range, start, end);
    };
    summaryImpactSheet = showSummaryImpactSheet;
    // The parameters are read through self at the time of the call, so the sheet gets the current
    // graph, work and repository rather than those present at installation.
    summaryResultsSheet = [self](QWidget *context, SummaryBatchResult result,
                                 QHash<QString, QString> names) -> QCoro::Task<> {
        // This lambda is not a coroutine itself, so it has to return a task. The small inner
        // coroutine supplies one that simply finishes when the widget is gone.
        if (!self) return []() -> QCoro::Task<> { co_return; }();
        SummarySyncResultsOptions options;
        options.names = std::move(names);
        const LibraryGraphDetailBodyParams &p = self->_params;
        return showSummarySyncResultsSheet(context, p.graphId, p.offerAncestorReview, p.repository, std::move(result),
                                           p.workId, std::move(options));
    };
}

// ---------------------------------------------------------------- the runner

UiTask<bool> LibraryGraphDetailBody::_runRhythmMutation(
    std::function<QCoro::Task<std::optional<StoryGraphNode>>()> mutation) {
    // Runs one write and brings the view in line with it. The result is true only when both the
    // write and the reload went through. A StateError from either is shown here, so callers just
    // stop on false; other exceptions travel on to the caller. The mutation is taken by value,
    // which keeps its closure alive in this frame while its coroutine is suspended.
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString graphId = _params.graphId;
    std::optional<StoryGraphNode> result;
    std::optional<StoryGraphBundle> bundle;
    try {
        result = co_await mutation();
        bundle = co_await repository->getGraphBundle(graphId);
    } catch (const StateError &error) {
        qWarning().noquote() << "[rhythm] change refused:" << error.message();
        _showStateError(error);
        co_return false;
    }
    // The shown bundle is replaced only after both awaits succeeded; a refused change leaves
    // bundle and selection as they were.
    _bundle = std::move(bundle);
    std::optional<QString> selected;
    // A mutation that returns no node clears the selection.
    if (result) selected = result->id;
    _setSelectedNodeId(selected);
    co_await _refreshGraphFutures();
    co_return true;
}

// ---------------------------------------------------------------- create

QString LibraryGraphDetailBody::_rhythmCreateTargetKind(bool asChild) const {
    // Works out the kind of the node about to be added from the block of the selected node. A
    // sibling takes the same kind; a child goes one level down, so rhythm_book gives rhythm_major
    // and rhythm_major gives rhythm_minor. The result is empty for a child of rhythm_minor, and
    // when the selection, its block or the snapshot is missing.
    const std::optional<StoryGraphNode> node = _findSelectedNode();
    if (!node || !node->blockId || !_rhythmSnapshot) return {};
    const StoryBlock *block = nullptr;
    for (const StoryBlock &candidate : _rhythmSnapshot->blocks) {
        if (candidate.id == *node->blockId) block = &candidate;
    }
    if (!block) return {};
    if (!asChild) return block->kind;
    if (block->kind == bookKind) return majorKind;
    if (block->kind == majorKind) return minorKind;
    return {};
}

std::optional<RhythmRangeConfig> LibraryGraphDetailBody::_buildRhythmCreateRangeConfig(bool asChild,
                                                                                       const QString &nodeId) const {
    // Needs both the bundle and the rhythm snapshot; until both are loaded the create sheet is
    // opened without a range.
    if (!_bundle || !_rhythmSnapshot) return std::nullopt;
    return buildRhythmCreateRangeConfig(*_bundle, _rhythmSnapshot->blocks, asChild, nodeId);
}

std::optional<RhythmRangeConfig> LibraryGraphDetailBody::_buildRhythmRangeConfig(const StoryBlock &block) const {
    if (!_rhythmSnapshot) return std::nullopt;
    return buildRhythmRangeConfig(_rhythmSnapshot->blocks, block);
}

UiTask<> LibraryGraphDetailBody::_createRhythmNode(StoryGraphNode node, bool asChild, bool compact) {
    if (_readOnly) co_return;
    // The selection must be set first, since _rhythmCreateTargetKind looks at the selected node
    // and not at the argument.
    _setSelectedNodeId(node.id);
    // Setting an id may still leave nothing selected, in which case the user gets the hint instead
    // of a sheet.
    if (!_selectedNodeId) {
        _showSelectNodeHint();
        co_return;
    }
    const QString kind = _rhythmCreateTargetKind(asChild);
    // The general child or sibling title stands unless the kind is known. Adding a child to a
    // rhythm_major block gives rhythm_minor and so the addBeat title; a sibling of a rhythm_minor
    // block ends at the same title.
    QString titleKey = asChild ? QStringLiteral("rhythmTree.toolbar.addChild") : QStringLiteral("rhythmTree.toolbar.addSibling");
    if (kind == majorKind) titleKey = QStringLiteral("rhythmTree.toolbar.addAct");
    if (kind == minorKind) titleKey = QStringLiteral("rhythmTree.toolbar.addBeat");
    const QString title = appText(titleKey);
    std::optional<RhythmRangeConfig> range;
    if (!compact) range = _buildRhythmCreateRangeConfig(asChild, node.id);
    // A local copy keeps the callable alive in this frame while the sheet is open, even if the
    // member is replaced meanwhile.
    const auto open = rhythmCreateSheet;
    const std::optional<RhythmNodeSheetResult> answer = co_await open(this, title, range);
    // A closed sheet gives no answer, and nothing has been written by then.
    if (!answer) co_return;

    const std::shared_ptr<RhythmTreeMutationService> mutations = _mutations();
    const QString graphId = _params.graphId;
    const QString nodeId = node.id;
    const RhythmNodeSheetResult fields = *answer;
    const auto mutation = [mutations, graphId, nodeId, asChild, fields]() -> QCoro::Task<std::optional<StoryGraphNode>> {
        // Held by the frame, not by the lambda's captures.
        const std::shared_ptr<RhythmTreeMutationService> service = mutations;
        const RhythmNodeSheetResult typed = fields;
        const StoryGraphNode written = co_await service->addNode(graphId, nodeId, asChild, typed.title, typed.summary,
                                                                 typed.startChapter, typed.endChapter);
        co_return written;
    };
    const bool written = co_await _runRhythmMutation(mutation);
    // The runner has already shown the refusal, or a StateError met while reloading.
    if (!written) co_return;
    // The map and its panel keep their own selection: hand them the new node, with the node it
    // went under unfolded, so the next tap on the parent selects it instead of opening it.
    const std::optional<QString> newId = _selectedNodeId;
    RhythmTreeWorkspace *workspace = _rhythmWorkspace;
    // The workspace may be absent, or may not hold the new node after the refresh; then the map's
    // own selection is left alone.
    if (!newId || !workspace || !workspace->_nodeById(*newId)) co_return;
    // Only a child can be hidden by its folded parent. Unfolding comes before selecting, so the
    // node is visible when the workspace selects it.
    if (asChild && workspace->collapsedIds().contains(nodeId)) {
        workspace->_expandNode(nodeId);
        workspace->_refreshFolding();
    }
    workspace->_selectNode(*newId);
}

// ---------------------------------------------------------------- edit

UiTask<> LibraryGraphDetailBody::_editRhythmNode(StoryGraphNode node, bool compact) {
    if (_readOnly) co_return;
    _setSelectedNodeId(node.id);
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString workId = _params.workId;
    StoryBlock block;
    Json payload = Json::object();
    if (!node.blockId) {
        // A node without a block can be edited only if it is the book; other types end here
        // without a message.
        if (node.nodeType != bookKind) co_return;
        // The book before any book block exists: the work stands in, never stored.
        const StoryWork work = co_await repository->getWorkOrThrow(workId);
        payload = _decodePayload(node.payloadJson);
        // A summary kept in the node's own payload wins over that of the work, which fills in only
        // when the payload yields none.
        const std::optional<QString> ownSummary = json::readOptionalString(payload, "summary");
        const QString summary = ownSummary.value_or(work.summary);
        payload["summary"] = json::toStd(summary);
        block.id = node.id;
        block.workId = work.id;
        block.kind = bookKind;
        block.title = work.title;
        block.summary = summary;
        block.payloadJson = json::dump(payload);
        block.sourceType = QStringLiteral("story_work");
        block.sourceRefJson = json::dump(Json::array({json::toStd(QStringLiteral("work:") + work.id)}));
        block.revision = work.revision;
        block.createdAt = node.createdAt;
        block.updatedAt = node.updatedAt;
    } else {
        const QString blockId = *node.blockId;
        const std::optional<StoryBlock> read = co_await repository->getBlock(blockId);
        // The block may have been removed since the graph was loaded; the edit then ends without
        // opening a sheet.
        if (!read) co_return;
        block = *read;
        payload = _decodePayload(block.payloadJson);
    }
    // The book gets no range choices, and its start and end are left empty again in the mutation
    // below, whatever the sheet returned.
    const bool book = block.kind == bookKind;
    std::optional<RhythmRangeConfig> range;
    if (!compact && !book) range = _buildRhythmRangeConfig(block);
    const std::optional<qint64> storedStart = payloadChapter(payload, "startChapter");
    const std::optional<qint64> storedEnd = payloadChapter(payload, "endChapter");
    const auto open = rhythmEditSheet;
    const std::optional<RhythmNodeSheetResult> answer = co_await open(this, block, range, storedStart, storedEnd);
    if (!answer) co_return;

    const std::shared_ptr<RhythmTreeMutationService> mutations = _mutations();
    const QString nodeId = node.id;
    const RhythmNodeSheetResult fields = *answer;
    const auto mutation = [mutations, nodeId, fields, book]() -> QCoro::Task<std::optional<StoryGraphNode>> {
        // Passed as an empty optional, because this edit brings no new content, only title,
        // summary and chapters.
        const std::optional<QString> keepContent;
        std::optional<qint64> start;
        std::optional<qint64> end;
        if (!book) {
            start = fields.startChapter;
            end = fields.endChapter;
        }
        const StoryGraphNode written =
            co_await mutations->updateNode(nodeId, fields.title, fields.summary, keepContent, start, end);
        co_return written;
    };
    const bool saved = co_await _runRhythmMutation(mutation);
    if (!saved) co_return;
    // Compared with the summary read before the sheet opened, ignoring outer spaces: "Rain "
    // against "Rain" counts as unchanged and asks for no preview.
    if (TextRules::trim(fields.summary) == TextRules::trim(block.summary)) co_return;
    co_await _showSummaryImpact(nodeId);
}

// ---------------------------------------------------------------- summaries across levels

QCoro::Task<QHash<QString, QString>> LibraryGraphDetailBody::_summaryTargetNames() {
    // One table serves node, block and chapter ids alike, so a sheet can look up a target without
    // knowing which sort of id it holds.
    QHash<QString, QString> names;
    if (_bundle) {
        // A sync names its beats by node or by block; both read as the beat's label.
        for (const StoryGraphNode &node : _bundle->nodes) {
            names.insert(node.id, TextRules::trim(node.label));
            if (node.blockId) names.insert(*node.blockId, TextRules::trim(node.label));
        }
    }
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString workId = _params.workId;
    QList<StoryChapter> chapters;
    try {
        // Failing to read chapters costs only their names. The error is logged, the list stays
        // empty, and the names gathered from the nodes are still returned.
        chapters = co_await repository->listChapters(workId);
    } catch (...) {
        qWarning().noquote() << "[rhythm] chapter names not read:" << describeException(std::current_exception());
    }
    QList<ChapterNumberingRow> rows;
    rows.reserve(chapters.size());
    // as_const stops the range loop from detaching Qt's implicitly shared list, which would copy
    // it.
    for (const StoryChapter &chapter : std::as_const(chapters)) {
        rows.append({chapter.id, int(chapter.sortOrder), chapter.kind});
    }
    const ChapterNumbering numbering = ChapterNumbering::fromRows(rows);
    const QString language = currentLanguageCode();
    for (const StoryChapter &chapter : std::as_const(chapters)) {
        // A chapter without a display number counts as 0 and gets no number label.
        const int number = numbering.displayNumberOfId(chapter.id).value_or(0);
        const QString label =
            number > 0 ? chapterNumberLabel(number, language, ChapterNumberStyle::chapterArabic) : QString();
        const QString title = TextRules::trim(chapter.title);
        QString name = label;
        // With a number and a title the name is the label, a middle dot and the title. With only
        // one of them it is that one alone, and with neither it is empty.
        if (!title.isEmpty()) name = label.isEmpty() ? title : label + QStringLiteral(" · ") + title;
        names.insert(chapter.id, name);
    }
    co_return names;
}

UiTask<> LibraryGraphDetailBody::_showSummaryImpact(QString sourceId) {
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString graphId = _params.graphId;
    const QString workId = _params.workId;
    // The failure is kept so that logging and the message come after the try block, once for all
    // steps inside it.
    std::exception_ptr failure;
    try {
        const SummaryImpactPlan plan = co_await repository->previewRhythmSummaryImpact(sourceId, graphId, workId);
        const QHash<QString, QString> names = co_await _summaryTargetNames();
        // Without a sync runner the sheet still shows the impact, but is told that syncing is
        // unavailable.
        const bool canSync = bool(_params.runSummarySync);
        const auto sheet = summaryImpactSheet;
        const std::optional<SummaryPropagationIntent> intent = co_await sheet(this, plan, names, canSync);
        // The sync goes on after this preview has completed.
        if (intent) detachTask(this, _confirmAndSyncSummary(sourceId, *intent), opsTaskSource);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    qWarning().noquote() << "[rhythm] impact not planned:" << describeException(failure);
    _showMessage(appText(QStringLiteral("rhythmTree.summaryImpact.failed"),
                               {{QStringLiteral("error"), summaryFlowErrorText(failure)}}));
}

UiTask<> LibraryGraphDetailBody::_confirmAndSyncSummary(QString sourceId, SummaryPropagationIntent intent) {
    // Does nothing when no runner is set, before any planning or question.
    if (!_params.runSummarySync) co_return;
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    const QString graphId = _params.graphId;
    const QString workId = _params.workId;
    std::exception_ptr failure;
    try {
        // Each target is one billed request: the count comes from the plan before asking.
        const SummaryImpactPlan plan = co_await repository->previewRhythmSummaryImpact(sourceId, graphId, workId);
        // Summarizing upward counts at most one call however many ancestors there are: 5 ancestors
        // give 1, none gives 0. Other intents count one per descendant, so 4 descendants give 4.
        const qsizetype calls = intent == SummaryPropagationIntent::summarizeUpward
                                    ? std::min<qsizetype>(1, plan.ancestorIds.size())
                                    : plan.descendantIds.size();
        SharedConfirmSheet sheet;
        sheet.title = appText(QStringLiteral("rhythmTree.summarySync.title"));
        sheet.body = appText(QStringLiteral("rhythmTree.summarySync.confirmBody")) + QStringLiteral("\n\n") +
                     appText(QStringLiteral("rhythmTree.summarySync.callCount"),
                             {{QStringLiteral("count"), QString::number(calls)}});
        sheet.cancelText = appText(QStringLiteral("cancel"));
        sheet.confirmText = appText(QStringLiteral("rhythmTree.summarySync.start"));
        sheet.objectPrefix = QStringLiteral("summary-sync-confirm");
        sheet.confirmName = QStringLiteral("start");
        const auto ask = confirm;
        const bool yes = co_await ask(this, std::move(sheet));
        if (!yes) co_return;
        // The runner is read again after the confirmation, because the parameters may have changed
        // while the sheet was open. The copy then keeps it alive during the run.
        const auto runner = _params.runSummarySync;
        if (!runner) co_return;
        const SummaryBatchResult result = co_await runner(sourceId, intent);
        // The results are shown before the graph is refreshed. Both steps lie inside the try, so a
        // failure in either is also reported as a failed sync.
        co_await showSummarySyncResult(result);
        co_await _refreshGraphFutures();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    qWarning().noquote() << "[rhythm] summaries not synced:" << describeException(failure);
    _showMessage(appText(QStringLiteral("rhythmTree.summarySync.failed"),
                               {{QStringLiteral("error"), summaryFlowErrorText(failure)}}));
}

UiTask<> LibraryGraphDetailBody::showSummarySyncResult(SummaryBatchResult result) {
    // Names are looked up after the sync, so the results are labelled from the bundle and chapters
    // as they are now.
    const QHash<QString, QString> names = co_await _summaryTargetNames();
    const auto sheet = summaryResultsSheet;
    const SummaryBatchResult shown = std::move(result);
    co_await sheet(this, shown, names);
}

} // namespace inkvale

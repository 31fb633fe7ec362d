/*
 * Works out which summaries a change affects and prepares new versions of them.
 * `planSummaryImpact` turns a flat node list into ancestors and descendants, the intent selects
 * one of these lists, and `executeSummaryBatch` reads and generates each target in turn. Each
 * target ends up as unchanged, as a pending change or as an error text. The results are proposals:
 * the batch itself does not apply them.
 */
#include "features/story/domain/summary_sync.h"
#include "features/story/domain/story_refusal.h"

#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QHash>
#include <QSet>

namespace inkvale {

namespace {

[[noreturn]] void summaryImpactCycleError() { throw StoryRefusal(StoryRefusal::summaryDependencyCycle); }

} // namespace

QString enumText(SummaryPropagationIntent intent) {
    switch (intent) {
    case SummaryPropagationIntent::keepLevel:
        return QStringLiteral("keepLevel");
    case SummaryPropagationIntent::summarizeUpward:
        return QStringLiteral("summarizeUpward");
    case SummaryPropagationIntent::reviseDownward:
        return QStringLiteral("reviseDownward");
    }
    return QStringLiteral("keepLevel");
}

QString enumText(SummarySyncDirection direction) {
    switch (direction) {
    case SummarySyncDirection::none:
        return QStringLiteral("none");
    case SummarySyncDirection::fromChapterToRhythm:
        return QStringLiteral("fromChapterToRhythm");
    case SummarySyncDirection::fromRhythmToChapter:
        return QStringLiteral("fromRhythmToChapter");
    }
    return QStringLiteral("none");
}

QString enumText(SummaryProposalState state) {
    switch (state) {
    case SummaryProposalState::ready:
        return QStringLiteral("ready");
    case SummaryProposalState::needsReview:
        return QStringLiteral("needsReview");
    case SummaryProposalState::unchanged:
        return QStringLiteral("unchanged");
    }
    // An unknown state is named as needing review, so it cannot pass for a ready one.
    return QStringLiteral("needsReview");
}

SummarySyncDirection summarySyncDirectionOf(SummaryPropagationIntent intent) {
    switch (intent) {
    case SummaryPropagationIntent::summarizeUpward:
        return SummarySyncDirection::fromChapterToRhythm;
    case SummaryPropagationIntent::reviseDownward:
        return SummarySyncDirection::fromRhythmToChapter;
    case SummaryPropagationIntent::keepLevel:
        break;
    }
    return SummarySyncDirection::none;
}

SummaryImpactPlan planSummaryImpact(const QString &sourceId, const QList<SummaryDependencyNode> &nodes) {
    QHash<QString, std::optional<QString>> parents;
    QHash<QString, QStringList> children;
    for (const SummaryDependencyNode &node : nodes) {
        // Checked before inserting, because a second insert would silently replace the first
        // node's parent.
        if (parents.contains(node.id)) throw StoryRefusal(StoryRefusal::summaryNodeRepeated,
                                                          {{QStringLiteral("id"), node.id}});
        parents.insert(node.id, node.parentId);
        if (node.parentId) children[*node.parentId] << node.id;
    }
    if (!parents.contains(sourceId)) throw StoryRefusal(StoryRefusal::summaryNodeMissing,
                                                        {{QStringLiteral("id"), sourceId}});
    // A separate pass, since a parent may stand after its child in the list and is known only once
    // all nodes are indexed.
    for (const SummaryDependencyNode &node : nodes) {
        if (node.parentId && !parents.contains(*node.parentId)) {
            throw StoryRefusal(StoryRefusal::summaryParentMissing, {{QStringLiteral("id"), *node.parentId}});
        }
    }

    SummaryImpactPlan plan;
    QSet<QString> visited{sourceId};
    // Collects the nearest ancestor first and ends at a node without a parent. If c lies under b
    // and b under a, the source c gives b, a.
    for (std::optional<QString> parent = parents.value(sourceId); parent; parent = parents.value(*parent)) {
        if (visited.contains(*parent)) summaryImpactCycleError();
        visited.insert(*parent);
        plan.ancestorIds << *parent;
    }

    // Walked with an explicit stack: a long parent chain read from storage must not exhaust
    // the call stack.
    struct Frame {
        QString id;
        qsizetype next = 0;
    };
    QList<Frame> path{{sourceId, 0}};
    QSet<QString> onPath{sourceId};
    QSet<QString> seen{sourceId};
    while (!path.isEmpty()) {
        // This reference into `path` must not be used after the append or the removal below; both
        // come last in their branch.
        Frame &top = path.last();
        const QStringList kids = children.value(top.id);
        if (top.next >= kids.size()) {
            // A finished node leaves the path but stays in `seen`: only a node still on the path
            // proves a cycle.
            onPath.remove(top.id);
            path.removeLast();
            continue;
        }
        // The index moves on before the child is pushed, so the walk resumes with the next sibling
        // when it returns to this frame.
        const QString child = kids.at(top.next++);
        // Tested before `seen`, which also holds every id on the path; the other order would skip
        // a cycle without reporting it.
        if (onPath.contains(child)) summaryImpactCycleError();
        if (seen.contains(child)) continue;
        seen.insert(child);
        onPath.insert(child);
        // Parents come before their children and siblings keep their input order: if a has b and
        // c, and b has d, the source a gives b, d, c.
        plan.descendantIds << child;
        path.append({child, 0});
    }
    return plan;
}

SummaryPropagationPlan planSummaryPropagation(const SummaryImpactPlan &plan, SummaryPropagationIntent intent) {
    switch (intent) {
    case SummaryPropagationIntent::summarizeUpward:
        return {plan.ancestorIds};
    case SummaryPropagationIntent::reviseDownward:
        return {plan.descendantIds};
    case SummaryPropagationIntent::keepLevel:
        break;
    }
    return {};
}

SummarySyncBatch prepareSummarySync(const SummarySyncRequest &request) {
    return {request.intent, planSummaryPropagation(request.plan, request.intent).targetIds};
}

// A StateError, StoryRefusal included, is given as "Bad state: " and its message. Anything else, a
// null pointer included, goes on to `describeException`.
QString summaryFailureText(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const StateError &state) {
        return QStringLiteral("Bad state: ") + state.message();
    } catch (...) {
    }
    return describeException(error);
}

// The parameters are taken by value so that the coroutine owns them while it is suspended;
// references could outlive the caller's objects.
QCoro::Task<SummaryBatchResult> executeSummaryBatch(SummarySyncBatch batch, SummaryGenerate generate,
                                                    SummaryTargetRead read) {
    const SummarySyncDirection direction = summarySyncDirectionOf(batch.intent);
    QStringList targets;
    if (batch.intent == SummaryPropagationIntent::summarizeUpward) {
        // Ancestors are listed nearest first, so an upward batch handles only the direct parent,
        // while a downward one takes every descendant. `keepLevel` leaves the targets empty.
        if (!batch.targetIds.isEmpty()) targets << batch.targetIds.first();
    } else if (batch.intent == SummaryPropagationIntent::reviseDownward) {
        targets = batch.targetIds;
    }

    SummaryBatchResult result;
    for (const QString &targetId : targets) {
        // The try block sits inside the loop so that a failure costs one target: if the second of
        // three throws, the first and third still get their results.
        try {
            const SummaryTargetSnapshot snapshot = co_await read(targetId);
            const QString text = co_await generate(snapshot);
            // Compared before the change is prepared, so two blank texts count as unchanged
            // instead of raising `aiSummaryEmpty`.
            if (TextRules::trim(text) == TextRules::trim(snapshot.summary)) {
                result.unchangedTargetIds << targetId;
            } else {
                // The direction is not `none` here and approval is false, so each pending change
                // has the state `needsReview`.
                result.pendingChanges << prepareSummaryChange(direction, text, snapshot, false);
            }
        } catch (...) {
            result.errorsByTarget.insert(targetId, summaryFailureText(std::current_exception()));
        }
    }
    co_return result;
}

SummaryAiPrompt buildSummaryGenerationPrompt(const QString &intentName, const QString &sourceText,
                                             const SummaryTargetSnapshot &target) {
    if (TextRules::isBlank(sourceText)) throw StoryRefusal(StoryRefusal::syncSourceBlank);
    SummaryAiPrompt prompt;
    // The model is told to answer with a JSON object, but `executeSummaryBatch` takes what
    // `generate` returns as the bare summary, so the reply has to be unpacked before it gets
    // there.
    prompt.system = QStringLiteral("你是小说创作助手。仅输出JSON对象：{\"summary\":\"更新后的概要\"}。"
                                   "保留已确定的人物、事件、时间线和设定；不要凭空补充事实。"
                                   "概要是作者与AI共同维护的唯一版本，不区分实际或预期概要。");
    prompt.user = QStringLiteral("同步方向：") + intentName + QStringLiteral("\n当前目标概要：") + target.summary +
                  QStringLiteral("\n来源概要：") + sourceText + QStringLiteral("\n请生成目标概要的新版本。");
    return prompt;
}

SummaryPreparedChange prepareSummaryChange(SummarySyncDirection direction, const QString &newSummary,
                                           const SummaryTargetSnapshot &target, bool authorApproved) {
    const QString summary = TextRules::trim(newSummary);
    if (summary.isEmpty()) throw StoryRefusal(StoryRefusal::aiSummaryEmpty);
    SummaryPreparedChange change;
    change.proposal.targetId = target.id;
    // Records which revision of the target the proposal was made from.
    change.proposal.baseRevision = target.revision;
    change.proposal.summary = summary;
    change.proposal.origin = SummaryChangeOrigin::ai;
    change.proposal.direction = direction;
    change.proposal.authorApproved = authorApproved;
    // Set even when the state below becomes `ready`; the two are independent.
    change.proposal.requiresApproval = true;
    change.proposal.previousSummary = target.summary;
    // Equality is decided first, so an approved but identical text is still `unchanged`. Otherwise
    // a change without a direction is ready even without approval.
    if (summary == TextRules::trim(target.summary)) {
        change.state = SummaryProposalState::unchanged;
    } else if (direction == SummarySyncDirection::none || authorApproved) {
        change.state = SummaryProposalState::ready;
    } else {
        change.state = SummaryProposalState::needsReview;
    }
    return change;
}

} // namespace inkvale
